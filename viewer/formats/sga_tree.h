#pragma once
// The SGA catalogue tree. Node keys encode the catalogue element a node stands for:
//   "n-1"             the root (text: the first TOC's alias)
//   "n" + k           directory k + 1 of the table (DirectoryPaths element k)
//   "n-1\f" + j       file j of directory 0
//   "n" + k + "\f" + j  file j of directory k + 1
// A key holds "\" exactly when it is a file node.
#include <cstdint>
#include <string>

#include "diagnostic_log.h"
#include "keyed_tree.h"
#include "sga_format.h"

inline constexpr const char* kSgaRootKey = "n-1";

// Root step: adds the root node. Tocs element 1 must exist.
void SgaTreeAddRoot(platform::KeyedTree& tree, const SgaCatalogue& catalogue);
// Directory step for DirectoryPaths element k, right after it has been built.
// Throws TreeError when the node's parent does not exist.
void SgaTreeAddDirectory(platform::KeyedTree& tree, DiagnosticLog& log, const SgaCatalogue& catalogue,
                         std::size_t k);
// Root expansion: expands the node keyed "n-1".
void SgaTreeExpandRoot(platform::KeyedTree& tree);
// File step: adds the file nodes of every directory and fills each file's Path.
// Throws ArchiveError for a file index outside the file table or file ranges that
// cover far more entries than the table holds, TreeError for a missing parent.
void SgaTreeAddFiles(platform::KeyedTree& tree, DiagnosticLog& log, SgaCatalogue& catalogue);

// The parts of a node key (see above).
struct SgaNodeKey {
    bool IsFile = false;
    int DirectoryIndex = -1;  // DirectoryPaths index, -1 for the root
    int FileIndex = -1;       // Files index of a file node
};
// Decodes a key of the forms above; throws ArchiveError for anything else.
SgaNodeKey ParseSgaNodeKey(const std::string& key);
