/*
 * Keeps the list in memory and writes the whole of it back to the store after a change; without a
 * store it lasts as long as the object.
 */
#include "recent_files.h"

#include <algorithm>

namespace {
constexpr const char* kKey = "RecentFiles";
}

RecentFiles::RecentFiles(SettingsStore* store) : store_(store) {
    if (!store_) return;
    const std::optional<std::string> text = store_->value(kKey);
    if (!text) return;
    std::size_t start = 0;
    while (start < text->size() && paths_.size() < kMaxRecentFiles) {
        std::size_t end = text->find('\n', start);
        if (end == std::string::npos) end = text->size();
        // Empty lines are skipped: "a\n\nb\n" gives a and b.
        if (end > start) paths_.push_back(text->substr(start, end - start));
        start = end + 1;
    }
}

void RecentFiles::add(const std::string& path) {
    // A line break separates the stored entries, so a path holding one would come back as two.
    if (path.empty() || path.find('\n') != std::string::npos) return;
    std::erase(paths_, path);
    paths_.insert(paths_.begin(), path);
    if (paths_.size() > kMaxRecentFiles) paths_.resize(kMaxRecentFiles);
    store();
}

void RecentFiles::remove(const std::string& path) {
    if (std::erase(paths_, path)) store();
}

void RecentFiles::store() {
    if (!store_) return;
    std::string text;
    for (const std::string& p : paths_) text += p + "\n";
    store_->setValue(kKey, text);
}
