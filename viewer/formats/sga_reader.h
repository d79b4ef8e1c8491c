#pragma once
// The SGA catalogue reader: loads a Homeworld 2, Impossible Creatures or Dawn of War
// archive into catalogue and its tree, reporting its lines to events and its rows to
// the debug file. The data header tells the file entries' width (SgaLayoutToRead).
#include <string>

#include "keyed_tree.h"
#include "sga_format.h"
#include "viewer_events.h"

// Reads sArchivePath into catalogue and tree (emptied first; only the root expanded).
// Returns true after a complete load, false when the file is not an SGA archive (after
// the "Invalid Archive File" message). Throws ArchiveError, IoError or TreeError when
// the load ends early; what was reported and read so far stays (a partial tree
// included), and the archive and the debug file are closed.
bool ReadSgaArchive(ViewerEvents& events, SgaCatalogue& catalogue, platform::KeyedTree& tree,
                    const std::string& sArchivePath);
