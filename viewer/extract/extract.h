#pragma once
// Extracting SGA entries: the plans of the viewer's extract commands (Save Selected,
// Save All, and extracting a selection into a chosen folder) and the entry copy they
// share. The plans run through RunExtractPlan (extract_plan.h). Entries that cannot be
// written safely are named in the report and skipped; input and output errors stop a
// run, and what was written stays.
#include <optional>
#include <string>
#include <vector>

#include "cls_zlib.h"
#include "extract_plan.h"
#include "fs.h"
#include "output_file.h"
#include "keyed_tree.h"
#include "sga_format.h"
#include "thread_pool.h"
#include "viewer_events.h"

// Report lines of the commands run without a catalogue or a selected node.
inline constexpr std::string_view kNoArchiveLine = "No SGA archive is loaded: nothing to extract";
inline constexpr std::string_view kNoNodeLine = "No tree node is selected: nothing to extract";

// What ReadEntry returns for an entry it refused before reading it.
inline constexpr int kEntryRefused = 1;

// The data directory, ".\data" below the current directory, in the platform's form.
std::string DataDirectory();

// True when catalogue holds a complete SGA catalogue: a first TOC and tables of the
// sizes its data header gives.
bool SgaCatalogueLoaded(const SgaCatalogue& catalogue);

// ReadEntry's checks of entry i, made without reading the archive (of archiveSize
// bytes): 0 with capacity set to the most bytes reading it may give (its stored size,
// or the work buffer of its inflation), or kEntryRefused with refusal saying why.
int CheckEntry(const SgaCatalogue& catalogue, std::int64_t archiveSize, int i, std::int64_t& capacity,
               std::string& refusal);

// Reads entry i's stored bytes into buffer and inflates them through oZlib when its
// two sizes differ. Returns 0 when buffer holds the entry, zlib's result when inflating
// failed, or kEntryRefused (with refusal saying why) for an entry whose bytes lie
// outside the archive or whose sizes cannot be honoured; nothing is allocated for such
// an entry. Throws IoError when reading fails.
int ReadEntry(const SgaCatalogue& catalogue, platform::InputFile& archive, int i, clsZlib& oZlib,
              clsZlib::ByteArray& buffer, std::string& refusal);

// ReadEntry's checks, then entry i inflated in pieces into out (a stream is never held
// whole): the results ReadEntry gives, out holding the inflated bytes when it is 0.
// Throws IoError when reading or writing fails.
int StreamEntry(const SgaCatalogue& catalogue, platform::InputFile& archive, int i, platform::OutputFile& out,
                std::string& refusal);

// Compressed entries whose copy would hold more than this (stored and inflated bytes)
// are inflated in pieces (StreamEntry) rather than whole.
inline constexpr std::int64_t kSgaStreamAbove = std::int64_t{64} << 20;

// Entry copy for the entries of one SGA archive, opened by the constructor (IoError
// when it cannot be). A copied entry is written only when complete and sound; a
// failed inflation writes nothing and reports "Error: ..." to the debug file and the
// report; an entry whose path would leave the output root or go through a link below
// it (one on disk already), whose bytes lie outside the archive or whose sizes cannot
// be honoured is skipped with one report line.
// Copies run on several threads at once: each thread takes a reader of its own (the
// archive open, a clsZlib, a buffer kept between entries); the first reader inflates
// through oZlib, the others through a clsZlib of their own.
class SgaEntrySource : public EntrySource {
public:
    SgaEntrySource(const SgaCatalogue& catalogue, const std::string& archivePath, clsZlib& oZlib,
                   std::int64_t streamAbove = kSgaStreamAbove);
    EntryResult copy(const EntryStep& step, const OutputTree::Place& out) override;
    std::int64_t memory(const EntryStep& step) const override;

private:
    bool streamed(const SgaFile& f) const;

    struct Reader {
        platform::InputFile Archive;
        std::unique_ptr<clsZlib> Own;
        clsZlib& Zlib;
        clsZlib::ByteArray Buffer;
        Reader(const std::string& path, clsZlib* shared);
    };
    const SgaCatalogue& catalogue_;
    std::int64_t streamAbove_;
    platform::Shelf<Reader> readers_;
};

// The entry step of entry i, named by p and written to root + p.
EntryStep SgaEntryStep(const SgaCatalogue& catalogue, int i, std::string p, std::string root);

// Save Selected's plan for tree node nodeIndex (1-based): its first line, the output
// root below the data directory, the entry's directories and the entry that the node
// stands for (the first of Files whose Path is its directory part and text). A
// directory node copies nothing. tree is the catalogue's tree; it may be partial.
ExtractPlan PlanSgaExtractSelected(const SgaCatalogue& catalogue, const platform::KeyedTree& tree, int nodeIndex);

// Save All's plan: every directory below the output root, then every entry directory
// by directory, with progress and a checkpoint after each directory, each entry as the
// status, and its position in sArchivePath + ".debug.extract.txt". A catalogue whose
// load ended early (not SgaCatalogueLoaded) gives the entries its tree holds.
ExtractPlan PlanSgaExtractAll(const SgaCatalogue& catalogue, const platform::KeyedTree& tree,
                              const std::string& sArchivePath);

// The plan of extracting tree nodes into folder (a disk path), keeping the archive's
// paths below it: a file node's entry, everything below a directory node, the whole
// archive for no node or the root. Directories first, then the entries in tree order,
// each once, with progress after each.
ExtractPlan PlanSgaExtractTo(const SgaCatalogue& catalogue, const platform::KeyedTree& tree,
                             const std::vector<int>& nodes, const std::string& folder);

// The SGA file nodes among nodes and below them, in tree order, each once.
std::vector<int> SgaFileNodes(const platform::KeyedTree& tree, const std::vector<int>& nodes);

// Runs plan on the entries of the SGA archive at sArchivePath, copying entries on
// threads threads (0: the default count). Rethrows what stopped the run (IoError when
// the archive cannot be read or an output cannot be written).
ExtractOutcome RunSgaExtractPlan(const ExtractPlan& plan, ViewerEvents& events, const SgaCatalogue& catalogue,
                                 const std::string& sArchivePath, clsZlib& oZlib, int threads = 0);

// Save Selected and Save All as one call each: plan, run (RunSgaExtractPlan).
ExtractOutcome ExtractSelected(ViewerEvents& events, const SgaCatalogue& catalogue, const platform::KeyedTree& tree,
                               const std::string& sArchivePath, int nodeIndex, clsZlib& oZlib, int threads = 0);
ExtractOutcome ExtractAll(ViewerEvents& events, const SgaCatalogue& catalogue, const platform::KeyedTree& tree,
                          const std::string& sArchivePath, clsZlib& oZlib, int threads = 0);
