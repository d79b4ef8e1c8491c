#pragma once
// Reading and extracting Homeworld 1 entries. A record's data is its ComprSize bytes
// after the name and its NUL, stored as they are or as an LZSS stream (lzss.h) that
// expands to UncomprSize bytes, as the record's compression flag says. Extraction
// runs through the plans of extract_plan.h, as SGA extraction does: the output root is
// the data directory, each entry goes to its name below it (folders as stored, letter
// case kept), and each written file gets the record's timestamp as its modification
// time.
#include <string>
#include <string_view>
#include <vector>

#include "cls_zlib.h"
#include "extract_plan.h"
#include "fs.h"
#include "hw1_format.h"
#include "hw1_reader.h"
#include "keyed_tree.h"
#include "thread_pool.h"

enum class Hw1EntryResult {
    Read,     // the buffer holds the entry, UncomprSize bytes
    Refused,  // its flag, sizes or position cannot be honoured; nothing was read
    Damaged,  // its data does not give its size (a damaged stream, a stored entry of another size)
};

struct Hw1EntryRead {
    Hw1EntryResult Result = Hw1EntryResult::Read;
    std::string Why;  // for Refused and Damaged: what is wrong, "its compressed stream ..."

    bool ok() const { return Result == Hw1EntryResult::Read; }
};

// The work buffers of entry reads, reused between entries of one thread.
struct Hw1EntryBuffers {
    clsZlib::ByteArray Data;    // the entry
    clsZlib::ByteArray Stored;  // a compressed entry's stream
};

// Reads the entry of record from archive into buffers.Data. Everything is checked
// before anything is allocated: the flag (0 or 1), the sizes (not negative) and the
// stored bytes lying inside the archive; so memory stays within the archive's size
// (and eight times that for a stream). Data is empty unless the result is Read.
// Throws IoError when the archive cannot be read.
Hw1EntryRead ReadHw1Entry(const Hw1Record& record, platform::InputFile& archive, Hw1EntryBuffers& buffers);

// The memory ReadHw1Entry may hold for record, in bytes.
std::int64_t Hw1EntryMemory(const Hw1Record& record);

// Report line of the commands run without a Homeworld 1 catalogue.
inline constexpr std::string_view kNoHw1ArchiveLine = "No Homeworld 1 archive is loaded: nothing to extract";

// True when catalogue holds a complete load: Records records, each with its name.
bool Hw1CatalogueLoaded(const Hw1Catalogue& catalogue);

// Entry copy for the entries of one Homeworld 1 archive, opened by the constructor
// (IoError when it cannot be); copies run on several threads at once, each with a
// reader of its own. A copied entry is written only when complete and sound, with the
// record's timestamp as its modification time; a damaged entry writes nothing and
// reports "Damaged entry ..." to the debug file and the report; an entry whose name
// would leave the output root or go through a link below it, or whose flag, sizes or position cannot be honoured, is
// skipped with one report line.
class Hw1EntrySource : public EntrySource {
public:
    Hw1EntrySource(const Hw1Catalogue& catalogue, const std::string& archivePath);
    EntryResult copy(const EntryStep& step, const OutputTree::Place& out) override;

private:
    struct Reader {
        platform::InputFile Archive;
        Hw1EntryBuffers Buffers;
        explicit Reader(const std::string& path) : Archive(path) {}
    };
    const Hw1Catalogue& catalogue_;
    platform::Shelf<Reader> readers_;
};

// The entry step of record i, named by its name and written below root.
EntryStep Hw1EntryStep(const Hw1Catalogue& catalogue, int i, std::string root);

// Save Selected's plan for tree node nodeIndex (1-based): its first line, the data
// directory, the entry's folders and the first record whose name is the node's key.
// The root and a node with children are folders: they copy nothing.
ExtractPlan PlanHw1ExtractSelected(const Hw1Catalogue& catalogue, const platform::KeyedTree& tree, int nodeIndex);

// Save All's plan: every folder of the names below the data directory, then every
// record in catalogue order, with progress and a checkpoint after each, its name as
// the status and its data position in sArchivePath + ".debug.extract.txt". A record
// whose name repeats an earlier one's, or names a folder that other names run
// through, is skipped with one line (it would overwrite, or could not be written).
ExtractPlan PlanHw1ExtractAll(const Hw1Catalogue& catalogue, const std::string& sArchivePath);

// The plan of extracting tree nodes into folder (a disk path), keeping the names'
// folders below it: a file node's entry (the first record of its name), everything
// below a folder node, the whole archive for no node or the root. Folders first, then
// the entries in tree order, each once, with progress after each.
ExtractPlan PlanHw1ExtractTo(const Hw1Catalogue& catalogue, const platform::KeyedTree& tree,
                             const std::vector<int>& nodes, const std::string& folder);

// True when node (1-based) of an HW1 tree is a file node: neither the root nor a node
// with children (a folder).
bool Hw1FileNode(const platform::KeyedTree& tree, int node);

// The file nodes among nodes and below them, in tree order, each once.
std::vector<int> Hw1FileNodes(const platform::KeyedTree& tree, const std::vector<int>& nodes);
