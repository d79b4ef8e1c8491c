/*
 * Forwards each call to the Homeworld 1 or the SGA function according to the Kind of the
 * ShownArchive; a kind other than Hw1 takes the SGA branch.
 */
#include "extract_archive.h"

#include "extract.h"
#include "hw1_extract.h"

namespace {

bool hw1(const ShownArchive& archive) { return archive.Kind == ArchiveKind::Hw1; }

}  // namespace

bool IsFileNode(const ShownArchive& archive, int node) {
    if (hw1(archive)) return Hw1FileNode(archive.Tree, node);
    if (node < 1 || node > archive.Tree.count()) return false;
    // For SGA a file node is told by a backslash in its key. Node 0 (no selection) and numbers
    // past the tree's end were answered with false above, before the node is looked up.
    return archive.Tree.node(node).Key.find('\\') != std::string::npos;
}

std::vector<int> FileNodes(const ShownArchive& archive, const std::vector<int>& nodes) {
    return hw1(archive) ? Hw1FileNodes(archive.Tree, nodes) : SgaFileNodes(archive.Tree, nodes);
}

ExtractPlan PlanExtractSelected(const ShownArchive& archive, int node) {
    return hw1(archive) ? PlanHw1ExtractSelected(archive.Catalogues.Hw1, archive.Tree, node)
                        : PlanSgaExtractSelected(archive.Catalogues.Sga, archive.Tree, node);
}

ExtractPlan PlanExtractAll(const ShownArchive& archive) {
    return hw1(archive) ? PlanHw1ExtractAll(archive.Catalogues.Hw1, archive.Path)
                        : PlanSgaExtractAll(archive.Catalogues.Sga, archive.Tree, archive.Path);
}

ExtractPlan PlanExtractTo(const ShownArchive& archive, const std::vector<int>& nodes, const std::string& folder) {
    return hw1(archive) ? PlanHw1ExtractTo(archive.Catalogues.Hw1, archive.Tree, nodes, folder)
                        : PlanSgaExtractTo(archive.Catalogues.Sga, archive.Tree, nodes, folder);
}

SourceOpener EntrySourceOpener(const ShownArchive& archive, clsZlib& oZlib) {
    // The opener keeps its own copy of the path but only a reference to the catalogues and, for
    // SGA, to oZlib. Both must outlive it, and the catalogues must not be reloaded while a run
    // uses it.
    const modBIG& catalogues = archive.Catalogues;
    const std::string path = archive.Path;
    if (hw1(archive))
        return [&catalogues, path]() -> std::unique_ptr<EntrySource> {
            return std::make_unique<Hw1EntrySource>(catalogues.Hw1, path);
        };
    return [&catalogues, path, &oZlib]() -> std::unique_ptr<EntrySource> {
        return std::make_unique<SgaEntrySource>(catalogues.Sga, path, oZlib);
    };
}
