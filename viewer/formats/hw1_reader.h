#pragma once
// The Homeworld 1 catalogue reader: lists an HW1 ".big" archive in catalogue and in
// its tree, reporting its lines to events and its rows to the debug file. It reads
// no entry data (hw1_extract.h does).
//
// Tree nodes: "Root" (text: the archive's file name); one node per directory level
// of the names, keyed by the directory's path (d, d\e) and showing its own name;
// one node per file keyed by its full name and showing the text after its last "\".
// A node whose key is taken or whose parent is missing is left out.
#include <string>
#include <vector>

#include "hw1_format.h"
#include "keyed_tree.h"
#include "viewer_events.h"

// One HW1 catalogue. The three arrays have Header.Records elements after a complete
// load; element i of each describes catalogue record i.
struct Hw1Catalogue {
    Hw1Header Header;
    std::vector<Hw1Record> Entries;
    std::vector<std::string> Names;      // unscrambled, with their backslashes
    std::vector<std::string> LeafNames;  // the text after the last "\" of each name
};

inline constexpr const char* kHw1RootKey = "Root";

// Reads sArchivePath into catalogue and tree (emptied first; only the root expanded).
// Returns true after a complete load, false when the header's
// identifier is not "RBF" (after the "Invalid Archive File" message). Throws
// ArchiveError or IoError when the header, the catalogue or the names cannot be read
// (a record count below 1, a table or a name that the file cannot hold, a name
// position outside the file); what was shown so far stays, and the archive and the
// debug file are closed. From the tree on, a step that fails is left out and the
// load goes on.
bool ReadHw1Archive(ViewerEvents& events, Hw1Catalogue& catalogue, platform::KeyedTree& tree,
                    const std::string& sArchivePath);

// The archive's file name as the root node shows it: the path's text after its last
// separator ("\" or "/" on Windows, "/" elsewhere), as code page 1252.
std::string Hw1RootText(const std::string& sArchivePath);
