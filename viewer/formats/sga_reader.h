#pragma once
// The SGA catalogue reader: loads a Homeworld 2, Impossible Creatures or Dawn of War
// archive into catalogue, reporting to the log box, the debug file and the tree
// through ports. The data header tells the file entries' width (SgaLayoutToRead).
#include <string>

#include "sga_format.h"
#include "viewer_ports.h"

// Reads sArchivePath. Returns true after a complete load, false when the file is not
// an SGA archive (after the "Invalid Archive File" message). Throws ArchiveError,
// IoError or TreeError when the load ends early; what was shown and read so far stays,
// and the archive and the debug file are closed.
bool ReadSgaArchive(ViewerPorts& ports, SgaCatalogue& catalogue, const std::string& sArchivePath);
