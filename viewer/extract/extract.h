#pragma once
// The two extract commands of the viewer and the procedures they share: preparing the
// output root below the data directory and copying one entry to disk. They report
// to ViewerEvents and throw IoError when the archive cannot be read or an output
// cannot be written (what was written stays); entries that cannot be written safely
// are named in the log box and skipped.
#include <optional>
#include <string>

#include "cls_zlib.h"
#include "diagnostic_log.h"
#include "fs.h"
#include "sga_format.h"
#include "keyed_tree.h"
#include "output_path.h"
#include "viewer_events.h"

// Log-box lines of the commands run without a catalogue or a selected node.
inline constexpr std::string_view kNoArchiveLine = "No SGA archive is loaded: nothing to extract";
inline constexpr std::string_view kNoNodeLine = "No tree node is selected: nothing to extract";

// What Entry copy returns for an entry it refused before reading it.
inline constexpr int kEntryRefused = 1;

// The data directory, ".\data" below the current directory, in the platform's form.
std::string DataDirectory();

// True when catalogue holds a complete SGA catalogue: a first TOC and tables of the
// sizes its data header gives.
bool SgaCatalogueLoaded(const SgaCatalogue& catalogue);

// Prepare output root: creates the data directory and, unless the first TOC's alias
// upper-cased is "DATA" (or it is empty), the alias directory below it, each with a
// "Creating directory: " line. Returns the output root (its path a disk path ending in
// the separator); nullopt after logging why the alias cannot be a directory name, or
// that the data directory or a level of the alias is a link, which nothing is written
// through.
std::optional<OutputTree> PrepareOutputRoot(DiagnosticLog& log, const SgaCatalogue& catalogue);

// Reads entry i's stored bytes into buffer and inflates them through oZlib when its
// two sizes differ. Returns 0 when buffer holds the entry, zlib's result when inflating
// failed, or kEntryRefused (with refusal saying why) for an entry whose bytes lie
// outside the archive or whose sizes cannot be honoured; nothing is allocated for such
// an entry. Throws IoError when reading fails.
int ReadEntry(const SgaCatalogue& catalogue, platform::InputFile& archive, int i, clsZlib& oZlib,
              clsZlib::ByteArray& buffer, std::string& refusal);

// Entry copy of entry i: reads its stored bytes, inflates them through oZlib when its
// two sizes differ, and writes them to outputRoot + p (p also names the entry in the
// lines), whose directory must exist. The file is replaced only when the entry is
// complete and sound. buffer is the caller's, reused between entries. Returns the zlib result (0 when written); a
// failed inflation writes nothing and logs "Error: ..." to the log box and the debug
// file. An entry whose path would leave the output root or go through a link (one
// already on disk below the root), whose bytes lie outside the archive, or whose
// sizes cannot be honoured is skipped with one log-box line and kEntryRefused is
// returned. Throws IoError when reading or writing fails.
int EntryCopy(DiagnosticLog& log, const SgaCatalogue& catalogue, platform::InputFile& archive, int i,
              const std::string& p, OutputTree& outputRoot, clsZlib& oZlib, clsZlib::ByteArray& buffer);

// Extract selected: writes the entry that node nodeIndex (1-based) of catalogue's tree
// stands for below the output root, creating its directories. A directory node writes
// nothing.
void ExtractSelected(ViewerEvents& events, const SgaCatalogue& catalogue, const platform::KeyedTree& tree,
                     const std::string& sArchivePath, int nodeIndex, clsZlib& oZlib);

// The entries Extract all writes (those of every directory whose subdirectory range is
// not inverted, within the file table) and their real sizes.
struct ExtractAllTotals {
    std::int64_t Entries = 0, Bytes = 0;
};
ExtractAllTotals CountExtractAll(const SgaCatalogue& catalogue);

// Extract all: creates every directory of the archive below the output root, then
// writes every entry directory by directory, with progress after each directory (its
// index as the step; the entries and bytes of the directories done so far), the entry
// as the status, a checkpoint after each directory, and the positions in
// sArchivePath + ".debug.extract.txt" while "Debug to File" is on.
void ExtractAll(ViewerEvents& events, const SgaCatalogue& catalogue, const std::string& sArchivePath,
                clsZlib& oZlib);
