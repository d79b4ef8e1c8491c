/*
 * Flattens the recorded tree into text lines; nodes count from 1, and parent 0 leaves the parent
 * key empty.
 */
#include "recording_events.h"

std::vector<std::string> RecordingEvents::treeLines() const {
    std::vector<std::string> out;
    for (int i = 1; i <= Tree.count(); ++i) {
        const auto& n = Tree.node(i);
        out.push_back(n.Key + "|" + (n.Parent ? Tree.node(n.Parent).Key : std::string()) + "|" + n.Text);
    }
    return out;
}
