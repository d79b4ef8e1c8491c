#pragma once
// Extracting the archive a load showed: the one place where the archive kind picks
// the extraction plans and the entry source (SGA: extract.h; Homeworld 1:
// hw1_extract.h). The window and tarrock-cli both come through here.
#include <memory>
#include <string>
#include <vector>

#include "archive_kind.h"
#include "catalogue.h"
#include "cls_zlib.h"
#include "extract_plan.h"
#include "keyed_tree.h"

// The archive a load showed: its kind, its catalogues, its tree and its path.
struct ShownArchive {
    ArchiveKind Kind = ArchiveKind::Sga;
    const modBIG& Catalogues;
    const platform::KeyedTree& Tree;
    const std::string& Path;
};

// True when node (1-based) is a file node of the archive's tree: one that stands for
// an entry.
bool IsFileNode(const ShownArchive& archive, int node);
// The file nodes among nodes and below them, in tree order, each once.
std::vector<int> FileNodes(const ShownArchive& archive, const std::vector<int>& nodes);

// Save Selected's plan for node, Save All's plan, and the plan of extracting nodes
// (none: the whole archive) into folder keeping the archive's folders.
ExtractPlan PlanExtractSelected(const ShownArchive& archive, int node);
ExtractPlan PlanExtractAll(const ShownArchive& archive);
ExtractPlan PlanExtractTo(const ShownArchive& archive, const std::vector<int>& nodes, const std::string& folder);

// Opens the entry source of the archive for a run (oZlib inflates SGA entries).
SourceOpener EntrySourceOpener(const ShownArchive& archive, clsZlib& oZlib);
