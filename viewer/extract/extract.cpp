/*
 * Turns a loaded SGA catalogue and its tree into extraction plans, and supplies the entry data
 * when such a plan runs. The Plan functions read no archive data: they resolve node keys to
 * catalogue indexes and queue directories, report lines, progress and entry steps in order.
 * RunSgaExtractPlan then hands the plan to RunExtractPlan with a factory for SgaEntrySource, whose
 * copy() checks, reads, inflates and writes one entry. Entries are named by their index in the
 * catalogue's file table, so the catalogue must stay unchanged from planning to the end of the
 * run.
 */
#include "extract.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <unordered_set>
#include <utility>

#include "deflate_codec.h"
#include "errors.h"
#include "output_path.h"
#include "sga_tree.h"
#include "text.h"
#include "whole_file.h"

namespace {

std::string num(long long v) { return std::to_string(v); }

// Added in 64 bits, so a sum outside the 32-bit range stays visible to checkEntry instead of
// wrapping.
std::int64_t entryPosition(const SgaCatalogue& catalogue, const SgaFile& entry) {
    return static_cast<std::int64_t>(catalogue.FileHeader.DataOffset) + entry.EntryOffset;
}

// k is an index into DirectoryPaths, one less than the index into Directories; the root's files
// therefore have k = -1, and file 5 of the root has the key n-1\f5.
std::string directoryKey(int k) { return "n" + std::to_string(k); }
std::string fileKey(int k, int j) { return "n" + std::to_string(k) + "\\f" + std::to_string(j); }

// The path of file f of directory d below the output root.
std::string relativePath(const SgaCatalogue& catalogue, int d, int f) {
    // Directory 0 is the root and has no element in DirectoryPaths, hence the d - 1 below. A
    // directory without subdirectories whose path is "." adds nothing, so its files land directly
    // in the output root.
    const std::string& name = catalogue.FileNames[f];
    if (d == 0) return name;
    const SgaDirectory& dir = catalogue.Directories[d];
    const std::string& path = catalogue.DirectoryPaths[d - 1];
    if (dir.FirstSubDir == dir.NextSubDir && path == ".") return name;
    return path + "\\" + name;
}

// Prepare output root: the data directory and, unless the first TOC's alias
// upper-cased is "DATA" (or it is empty), the alias directory below it. Returns the
// output root, a disk path ending in the separator; nullopt after a line saying why
// the alias cannot be a directory name.
std::optional<std::string> planOutputRoot(ExtractPlan& plan, const SgaCatalogue& catalogue) {
    const std::string data = DataDirectory();
    plan.dataDirectory(data);
    std::string root = data + platform::kPathSeparator;
    // Tocs is used from element 1, so callers must have checked that it holds at least two
    // elements.
    const std::string& alias = catalogue.Tocs.at(1).Alias;
    if (alias.empty() || platform::ansiUpper(alias) == "DATA") return root;
    const OutputPath aliasPath = ArchivePathToDisk(root, alias);
    if (!aliasPath.ok()) {
        plan.line("Not extracting below the alias " + alias + ": " + aliasPath.Refusal);
        return std::nullopt;
    }
    // The directory is only queued here; aliasPath.Path is the disk path it will have, and becomes
    // the root of the entries planned later.
    plan.directory(root, alias, ShowAs::DiskPath);
    return aliasPath.Path + platform::kPathSeparator;
}

// The directory part of an SGA node key (see sga_tree.h): "" for the root and its
// files, DirectoryPaths element k + "\" for a file of directory k + 1; nullopt for a
// directory node or a key the catalogue cannot resolve.
std::optional<std::string> directoryPart(const SgaCatalogue& catalogue, const std::string& key) {
    // Matches both the root's own key and its files, such as n-1\f5. It must come before the
    // backslash test, which would otherwise turn the root node away.
    if (key.size() >= 3 && key.compare(1, 2, "-1") == 0) return std::string();
    if (key.find('\\') == std::string::npos) return std::nullopt;
    try {
        const SgaNodeKey k = ParseSgaNodeKey(key);
        // The key is text from the tree, so its index is checked against this catalogue: n0\f3
        // gives DirectoryPaths[0] plus a backslash, while an index past the end gives nullopt.
        if (k.DirectoryIndex < 0 || static_cast<std::size_t>(k.DirectoryIndex) >= catalogue.DirectoryPaths.size())
            return std::nullopt;
        return catalogue.DirectoryPaths[k.DirectoryIndex] + "\\";
    } catch (const platform::ArchiveError&) {
        return std::nullopt;
    }
}

// The path of the directory a directory node stands for; null for the root, a file
// node or a key the catalogue cannot resolve.
const std::string* directoryOfNode(const SgaCatalogue& catalogue, const std::string& key) {
    if (key.find('\\') != std::string::npos) return nullptr;
    try {
        const SgaNodeKey k = ParseSgaNodeKey(key);
        if (k.DirectoryIndex < 0 || static_cast<std::size_t>(k.DirectoryIndex) >= catalogue.DirectoryPaths.size())
            return nullptr;
        return &catalogue.DirectoryPaths[k.DirectoryIndex];
    } catch (const platform::ArchiveError&) {
        return nullptr;
    }
}

// The entry a file node stands for (its key's file index, if the catalogue holds it),
// or -1.
int entryOfNode(const SgaCatalogue& catalogue, const platform::KeyedTree::Node& node) {
    if (node.Key.find('\\') == std::string::npos) return -1;
    try {
        const SgaNodeKey k = ParseSgaNodeKey(node.Key);
        // Only the upper bound is tested here; the caller's test for entry >= 0 covers the lower
        // one as well as the -1.
        return k.FileIndex < static_cast<int>(catalogue.Files.size()) ? k.FileIndex : -1;
    } catch (const platform::ArchiveError&) {
        return -1;
    }
}

}  // namespace

std::string DataDirectory() { return platform::nativePath(".\\data"); }

// Compares the header's counts with what was really stored, counting a negative one as 0. The root
// has no path, so 5 directories and 40 files need 5 Directories, 4 DirectoryPaths, 40 Files and 40
// FileNames. PlanSgaExtractAll relies on this before it indexes Directories by the header's count.
bool SgaCatalogueLoaded(const SgaCatalogue& catalogue) {
    const SgaDataHeader& dh = catalogue.DataHeader;
    const std::size_t directories = dh.NumDirectories > 0 ? static_cast<std::size_t>(dh.NumDirectories) : 0;
    const std::size_t files = dh.NumFiles > 0 ? static_cast<std::size_t>(dh.NumFiles) : 0;
    return catalogue.Tocs.size() >= 2 && catalogue.Directories.size() == directories &&
           catalogue.DirectoryPaths.size() == (directories > 0 ? directories - 1 : 0) &&
           catalogue.Files.size() == files && catalogue.FileNames.size() == files;
}

namespace {

// The checks made before an entry is read: kEntryRefused with refusal set, or 0 with
// origSize the real size inflating may give (for a compressed entry).
int checkEntry(const SgaCatalogue& catalogue, std::int64_t archiveSize, int i, std::int32_t& origSize,
               std::string& refusal) {
    auto refuse = [&](const std::string& why) {
        refusal = why;
        return kEntryRefused;
    };
    // at() throws for an index outside the file table, which lets the callers use the unchecked []
    // on the same index afterwards.
    const SgaFile& entry = catalogue.Files.at(static_cast<std::size_t>(i));
    // No flag marks compression: two equal sizes mean that the bytes are stored as they are.
    const bool compressed = entry.CompressedSize != entry.UncompressedSize;
    const std::int64_t position = entryPosition(catalogue, entry);
    const std::int64_t stored = entry.CompressedSize;
    // The order matters: later tests and the arithmetic on stored and position assume that the
    // earlier ones have ruled out negative values.
    if (stored < 0) return refuse("its stored size " + num(stored) + " is beyond the 32-bit range");
    if (compressed && entry.UncompressedSize < 0)
        return refuse("its size " + num(entry.UncompressedSize) + " is beyond the 32-bit range");
    if (position < 0) return refuse("its position " + num(position) + " lies before the start of the archive");
    if (position > std::numeric_limits<std::int32_t>::max())
        return refuse("its position " + num(position) + " is beyond the 32-bit range");
    // Both operands are 64-bit and the position is at most 2147483647 here, so the sum cannot
    // overflow. An entry that ends exactly at the archive's end is accepted.
    if (position + stored > archiveSize)
        return refuse("its " + num(stored) + " bytes at " + num(position) + " reach past the end of the archive (" +
                      num(archiveSize) + " bytes)");
    if (compressed && stored == 0) return refuse("it is compressed but holds no bytes");

    // The stored length only sizes the work buffer: no stream of these bytes can
    // inflate past maxInflatedLength, so a larger claim changes nothing but memory.
    origSize = entry.UncompressedSize;
    if (compressed) {
        // 100 stored bytes inflate to at most 103200, so an entry claiming 1000000 gets origSize
        // 103200, and one claiming 5000 keeps 5000.
        origSize = static_cast<std::int32_t>(std::min<std::int64_t>(origSize, clsZlib::maxInflatedLength(stored)));
        try {
            // Called only for its exception. A size of 2130000000 fits 32 bits, but its work
            // buffer of about 2151300012 bytes does not; refusing it here spares the callers an
            // exception in the middle of an entry.
            clsZlib::workCapacity(origSize);
        } catch (const platform::AppError&) {
            return refuse("its size " + num(entry.UncompressedSize) + " is beyond the 32-bit range");
        }
    }
    return 0;
}

// Bytes of a streamed entry read at once.
constexpr std::size_t kStreamPiece = std::size_t{1} << 20;

bool compressed(const SgaFile& f) { return f.CompressedSize != f.UncompressedSize; }

// What reading entry f whole holds in memory: its stored bytes, and its inflated ones.
std::int64_t wholeEntryMemory(const SgaFile& f) {
    // Negative sizes count as 0, since this estimate is also made for entries that checkEntry will
    // refuse. For 100 stored bytes and a claimed 5000 the result is 5100.
    const std::int64_t stored = std::max(f.CompressedSize, 0);
    if (!compressed(f)) return stored;
    return stored + std::min(clsZlib::maxInflatedLength(stored), static_cast<std::int64_t>(std::max(f.UncompressedSize, 0)));
}

}  // namespace

// Sets capacity only when 0 is returned. For a compressed entry it is the work buffer, not the
// real size: 1000 bytes give 1022.
int CheckEntry(const SgaCatalogue& catalogue, std::int64_t archiveSize, int i, std::int64_t& capacity,
               std::string& refusal) {
    std::int32_t origSize = 0;
    if (checkEntry(catalogue, archiveSize, i, origSize, refusal) == kEntryRefused) return kEntryRefused;
    const SgaFile& entry = catalogue.Files[static_cast<std::size_t>(i)];
    capacity = compressed(entry) ? clsZlib::workCapacity(origSize) : entry.CompressedSize;
    return 0;
}

// Leaves the entry's real bytes in buffer and returns 0, kEntryRefused with refusal set, or the
// codec's result. After any result but 0 the buffer's content must not be used as the entry.
int ReadEntry(const SgaCatalogue& catalogue, platform::InputFile& archive, int i, clsZlib& oZlib,
              clsZlib::ByteArray& buffer, std::string& refusal) {
    std::int32_t origSize = 0;
    if (checkEntry(catalogue, archive.size(), i, origSize, refusal) == kEntryRefused) return kEntryRefused;
    const SgaFile& entry = catalogue.Files[static_cast<std::size_t>(i)];
    // Must have the exact stored length, since the read below takes its length from buffer.size().
    clsZlib::resizeForFill(buffer, static_cast<std::size_t>(entry.CompressedSize));
    archive.readAt(entryPosition(catalogue, entry), buffer.data(), buffer.size());
    if (!compressed(entry)) return 0;
    const int result = oZlib.DecompressByteArray(buffer, origSize);
    // DecompressByteArray noted the size limited by checkEntry; the property is put back to the
    // size the catalogue gives.
    oZlib.OriginalSize(entry.UncompressedSize);
    // A sound stream that yields nothing is reported as refused, so that no empty file is written
    // for an entry expected to hold data.
    if (result == 0 && buffer.empty()) {
        refusal = "it inflates to no bytes";
        return kEntryRefused;
    }
    return result;
}

// Does the work of ReadEntry for a compressed entry without holding it whole. Output has already
// reached out when a damaged stream is noticed, so the caller must close the file only after a
// result of 0.
int StreamEntry(const SgaCatalogue& catalogue, platform::InputFile& archive, int i, platform::OutputFile& out,
                std::string& refusal) {
    std::int32_t origSize = 0;
    if (checkEntry(catalogue, archive.size(), i, origSize, refusal) == kEntryRefused) return kEntryRefused;
    const SgaFile& entry = catalogue.Files[static_cast<std::size_t>(i)];
    // Small entries get a piece of their own size; the minimum of 1 keeps the vector from being
    // empty.
    std::vector<unsigned char> piece(std::min<std::size_t>(kStreamPiece, std::max(entry.CompressedSize, 1)));
    // The inflater gets the same output limit that ReadEntry's work buffer would have, so both
    // ways use one size rule.
    platform::StreamInflater inflater(static_cast<std::size_t>(clsZlib::workCapacity(origSize)));
    std::int64_t at = entryPosition(catalogue, entry);
    std::int64_t left = entry.CompressedSize;
    int result = platform::StreamInflater::kMore;
    while (result == platform::StreamInflater::kMore) {
        const std::size_t take = static_cast<std::size_t>(std::min<std::int64_t>(left, piece.size()));
        archive.readAt(at, piece.data(), take);
        at += static_cast<std::int64_t>(take);
        left -= static_cast<std::int64_t>(take);
        // left is reduced before the call, so the third argument is true exactly when this piece
        // ends the stored bytes. An entry of 2.5 MiB is fed as 1, 1 and 0.5 MiB, and only the last
        // call has it set.
        result = inflater.feed(
            piece.data(), take, left == 0,
            [](void* file, const unsigned char* p, std::size_t n) { static_cast<platform::OutputFile*>(file)->write(p, n); },
            &out);
    }
    if (result == 0 && inflater.produced() == 0) {
        refusal = "it inflates to no bytes";
        return kEntryRefused;
    }
    return result;
}

// Zlib refers either to the shared object or to *Own, so Own must be declared before Zlib in the
// class to be built first.
SgaEntrySource::Reader::Reader(const std::string& path, clsZlib* shared)
    : Archive(path), Own(shared ? nullptr : std::make_unique<clsZlib>()), Zlib(shared ? *shared : *Own) {}

SgaEntrySource::SgaEntrySource(const SgaCatalogue& catalogue, const std::string& archivePath, clsZlib& oZlib,
                               std::int64_t streamAbove)
    : catalogue_(catalogue), streamAbove_(streamAbove), readers_([archivePath, shared = &oZlib]() mutable {
          // The first reader takes oZlib; every later one a clsZlib of its own.
          return std::make_unique<Reader>(archivePath, std::exchange(shared, nullptr));
      }) {
    readers_.take();  // opens the archive now: a missing one fails the run before it starts
}

// Handles one entry from start to end and puts its outcome into the returned EntryResult: a
// refused place or entry becomes Skipped with a log line, a codec error becomes Failed. File
// errors are not caught here and leave as exceptions.
EntryResult SgaEntrySource::copy(const EntryStep& step, const OutputTree::Place& out) {
    EntryResult r;
    auto skip = [&](const std::string& why) {
        r.Status = EntryStatus::Skipped;
        r.Lines.push_back({ReportLine::To::Log, "Skipped entry " + num(step.Index) + " " + step.Text + ": " + why});
        return r;
    };
    // Tested before a reader is taken, so a refused output path costs no archive access.
    if (!out.ok()) return skip(out.Refusal);

    const auto reader = readers_.take();
    struct Trim {  // whatever happens, the reader keeps no large buffer
        Reader& r;
        // Runs on the early returns and on exceptions too, and before the reader is released,
        // because trim is declared after it and so destroyed first.
        ~Trim() { clsZlib::trimBuffer(r.Buffer); }
    } trim{*reader};
    std::string refusal;
    // A large compressed entry is inflated in pieces straight into its file, which is
    // dropped unless the whole stream was sound; any other is read and inflated whole.
    std::optional<platform::OutputFile> file;
    int result = 0;
    // memory() asks the same streamed() question, so what is announced for a step fits the way it
    // is read here.
    if (streamed(catalogue_.Files.at(static_cast<std::size_t>(step.Index)))) {
        file.emplace(out.Dir, out.Name);
        result = StreamEntry(catalogue_, reader->Archive, step.Index, *file, refusal);
    } else {
        result = ReadEntry(catalogue_, reader->Archive, step.Index, reader->Zlib, reader->Buffer, refusal);
    }
    // Must precede the test for a nonzero result, which would report the refusal code as a codec
    // error.
    if (result == kEntryRefused) return skip(refusal);
    if (result != 0) {
        const std::string line = "Error: " + num(result) + ", Extract of " + num(step.Index) + " " + step.Text + " Failed";
        r.Status = EntryStatus::Failed;
        r.ZlibResult = result;
        r.Lines.push_back({ReportLine::To::Debug, line});
        r.Lines.push_back({ReportLine::To::Log, line});
        return r;
    }
    // Both ways touch the final file only after a result of 0: the streamed one is completed by
    // close(), the other is written here in one go.
    if (file)
        file->close();
    else
        platform::writeFileReplacing(out.Dir, out.Name, reader->Buffer.data(), reader->Buffer.size());
    return r;
}

// An uncompressed entry is never streamed, whatever its size, since StreamEntry passes the bytes
// through the inflater.
bool SgaEntrySource::streamed(const SgaFile& f) const { return compressed(f) && wholeEntryMemory(f) > streamAbove_; }

std::int64_t SgaEntrySource::memory(const EntryStep& step) const {
    // An index outside the table falls back to the step's own figure instead of throwing; copy()
    // reports such an index through at().
    if (step.Index < 0 || static_cast<std::size_t>(step.Index) >= catalogue_.Files.size()) return step.Memory;
    const SgaFile& f = catalogue_.Files[static_cast<std::size_t>(step.Index)];
    // A streamed entry is charged a flat 2 MiB, two pieces, however large it is.
    return streamed(f) ? static_cast<std::int64_t>(2 * kStreamPiece) : wholeEntryMemory(f);
}

// i is not checked here and must be a valid index into Files. Bytes is the real size, with a
// negative one counted as 0, while Memory assumes that the entry is read whole;
// SgaEntrySource::memory() gives the lower figure for a streamed one.
EntryStep SgaEntryStep(const SgaCatalogue& catalogue, int i, std::string p, std::string root) {
    EntryStep s;
    s.Index = i;
    s.Text = std::move(p);
    s.Root = std::move(root);
    s.Bytes = std::max(catalogue.Files[i].UncompressedSize, 0);
    s.Memory = wholeEntryMemory(catalogue.Files[i]);
    return s;
}

// Plans the one entry behind a node. When there is nothing to extract, the plan's Nothing holds
// the reason, though lines and directories queued before that point stay in the plan.
ExtractPlan PlanSgaExtractSelected(const SgaCatalogue& catalogue, const platform::KeyedTree& tree, int nodeIndex) {
    ExtractPlan plan;
    if (catalogue.Tocs.size() < 2) {
        plan.line(std::string(kNoArchiveLine));
        plan.Nothing = kNoArchiveLine;
        return plan;
    }
    if (nodeIndex < 1 || nodeIndex > tree.count()) {
        plan.line(std::string(kNoNodeLine));
        plan.Nothing = kNoNodeLine;
        return plan;
    }
    const platform::KeyedTree::Node& node = tree.node(nodeIndex);
    plan.OpensArchive = true;
    // A node with children gets this message but does not end the planning: the output root is
    // still queued, and the method stops at one of the later exits.
    plan.line(node.Children.empty() ? "Extracting: " + node.Text : "Cannot extract directory");
    const std::optional<std::string> root = planOutputRoot(plan, catalogue);
    if (!root) {
        plan.Nothing = "the alias " + catalogue.Tocs[1].Alias + " cannot be a folder";
        return plan;
    }
    // Empty and missing differ: "" is a file of the root, which needs no directory of its own,
    // while nullopt means that the node is not a file or its key does not resolve.
    const std::optional<std::string> part = directoryPart(catalogue, node.Key);
    if (!part) {
        plan.Nothing = "Cannot extract directory";
        return plan;
    }
    if (!part->empty()) plan.directory(*root, *part, ShowAs::DiskPath);

    // The entry is found by its full path, not by the index in its key. The part ends in a
    // backslash, so "art\" and "a.tga" give "art\a.tga".
    const std::string path = *part + node.Text;
    for (std::size_t i = 0; i < catalogue.Files.size(); ++i) {
        const SgaFile& entry = catalogue.Files[i];
        if (entry.Path != path) continue;
        plan.line(num(entryPosition(catalogue, entry)) + ": " + entry.Path);
        plan.entry(SgaEntryStep(catalogue, static_cast<int>(i), entry.Path, *root));
        // The first match in file table order wins, so of several entries with the same path only
        // that one is planned.
        return plan;
    }
    // Reached when no path matched, which includes the root node: its part is "", so it gets past
    // the test above and is told apart by its children.
    plan.Nothing = node.Children.empty() ? "no entry has the path " + path : "Cannot extract directory";
    return plan;
}

// Plans the directories first, then the files directory by directory with their report lines,
// status and progress. For a catalogue that is not completely loaded, only items whose keys the
// tree holds are planned.
ExtractPlan PlanSgaExtractAll(const SgaCatalogue& catalogue, const platform::KeyedTree& tree,
                              const std::string& sArchivePath) {
    ExtractPlan plan;
    // A load that ended early: only what its tree holds was read.
    const bool partial = !SgaCatalogueLoaded(catalogue);
    // A partial load with an empty tree is treated like having no archive, since every item would
    // be filtered out.
    if (catalogue.Tocs.size() < 2 || (partial && tree.count() == 0)) {
        plan.line(std::string(kNoArchiveLine));
        plan.Nothing = kNoArchiveLine;
        return plan;
    }
    plan.OpensArchive = true;
    plan.DebugFile = sArchivePath + std::string(kExtractDebugSuffix);
    const std::optional<std::string> root = planOutputRoot(plan, catalogue);
    if (!root) {
        plan.Nothing = "the alias " + catalogue.Tocs[1].Alias + " cannot be a folder";
        return plan;
    }

    for (std::size_t k = 0; k < catalogue.DirectoryPaths.size(); ++k) {
        const std::string& p = catalogue.DirectoryPaths[k];
        // k is already the index that directory keys use, so no shift is needed here, unlike for
        // the files below.
        if (p.empty() || (partial && tree.find(directoryKey(static_cast<int>(k))) == 0)) continue;
        plan.directory(*root, p, ShowAs::ArchivePath, true);
    }

    // A single directory still gets a range that can be filled.
    const int numDirectories = partial ? static_cast<int>(catalogue.Directories.size())
                                       : catalogue.DataHeader.NumDirectories;
    // 5 directories give 4 as the last step; a single one would give 0 and is raised to 1.
    plan.LastStep = std::max(numDirectories - 1, 1);
    plan.progress(0);
    plan.line("\r\nStarting file extract...");

    // The step moves by directories; the entries and bytes after each entry.
    int step = 0;
    const int numFiles = static_cast<int>(catalogue.Files.size());
    for (int d = 0; d < numDirectories; ++d) {
        const SgaDirectory& dir = catalogue.Directories[d];
        // A directory whose subdirectory range runs backwards contributes no files, but still
        // moves the progress.
        if (dir.FirstSubDir <= dir.NextSubDir) {
            // The file range is half-open and cut to the table, so the loop below can index Files
            // and FileNames without checks.
            const int first = std::max<int>(dir.FirstFile, 0);
            const int next = std::min<int>(dir.NextFile, numFiles);
            if (dir.FirstFile < dir.NextFile && (dir.FirstFile < 0 || dir.NextFile > numFiles)) {
                plan.line("Skipped the files of directory " + num(d) + " outside the file table of " + num(numFiles));
                // With 10 files in the table, a range of 8 to 12 plans 2 entries and counts 4 - 2
                // = 2 as missing. A range of 12 to 15 leaves first above next; max() makes the
                // planned part 0, so all 3 are missing.
                plan.MissingEntries += (dir.NextFile - dir.FirstFile) - std::max(0, next - first);
            }
            for (int f = first; f < next; ++f) {
                // File keys carry the DirectoryPaths index, hence d - 1; the root's files are
                // looked up under -1.
                if (partial && tree.find(fileKey(d - 1, f)) == 0) continue;
                const std::string r = relativePath(catalogue, d, f);
                plan.debugLine(num(entryPosition(catalogue, catalogue.Files[f])) + ": .\\" + r);
                plan.status(r);
                plan.entry(SgaEntryStep(catalogue, f, r, *root));
                // step still has the value of the directory before this one. With three
                // directories the entries report 0, 0 and 1, and the ends of the directories 0, 1
                // and 2.
                plan.progress(step);
            }
        }
        // A single directory jumps straight to LastStep, because d would stay at 0 and the range
        // of 1 would never fill.
        step = numDirectories > 1 ? d : plan.LastStep;
        plan.progress(step);
        plan.checkpoint();
    }
    // Without directories the loop never runs, so the progress is completed here.
    if (numDirectories < 1) plan.progress(plan.LastStep);

    plan.line("...Extract finished");
    // The last entry's path would otherwise stay in the status; the archive path is converted
    // since the view's texts are not native path strings.
    plan.status(platform::pathToAnsi(sArchivePath));
    return plan;
}

// PlanExtractNodesTo does the planning; the lambda only tells it what a node stands for. A node
// that is neither a known entry nor a known directory, such as the root, keeps the default target.
ExtractPlan PlanSgaExtractTo(const SgaCatalogue& catalogue, const platform::KeyedTree& tree,
                             const std::vector<int>& nodes, const std::string& folder) {
    ExtractPlan plan;
    if (catalogue.Tocs.size() < 2 || tree.count() == 0) {
        plan.line(std::string(kNoArchiveLine));
        plan.Nothing = kNoArchiveLine;
        return plan;
    }
    return PlanExtractNodesTo(tree, nodes, folder, [&](int n) {
        NodeTarget t;
        const platform::KeyedTree::Node& node = tree.node(n);
        const std::optional<std::string> part = directoryPart(catalogue, node.Key);
        const int entry = entryOfNode(catalogue, node);
        if (part && entry >= 0) {
            t.What = NodeTarget::Kind::Entry;
            // The root stays empty because the destination is given to PlanExtractNodesTo as
            // folder. Unlike in PlanSgaExtractSelected, the entry comes from the key's index, so
            // entries sharing a path remain distinct.
            t.Entry = SgaEntryStep(catalogue, entry, *part + node.Text, std::string());
        } else if (const std::string* path = directoryOfNode(catalogue, node.Key)) {
            t.What = NodeTarget::Kind::Directory;
            t.Directory = *path;
        }
        return t;
    });
}

// Only a file key contains a backslash, so the key's text is enough; the result is not checked
// against a catalogue.
std::vector<int> SgaFileNodes(const platform::KeyedTree& tree, const std::vector<int>& nodes) {
    std::vector<int> out;
    ForChosenNodes(tree, nodes, [&](int n) {
        if (tree.node(n).Key.find('\\') != std::string::npos) out.push_back(n);
    });
    return out;
}

// The first reader works with oZlib itself, so the caller must not use that object until this
// returns. An error kept in the outcome is thrown again here, so callers see it as an exception
// and get no outcome for that run.
ExtractOutcome RunSgaExtractPlan(const ExtractPlan& plan, ViewerEvents& events, const SgaCatalogue& catalogue,
                                 const std::string& sArchivePath, clsZlib& oZlib, int threads) {
    RunOptions options;
    options.Threads = threads;
    // The source is made by a factory, and its constructor opens the archive, so RunExtractPlan
    // decides when that happens.
    ExtractOutcome outcome = RunExtractPlan(
        plan, [&] { return std::make_unique<SgaEntrySource>(catalogue, sArchivePath, oZlib); }, events, options);
    if (outcome.ErrorObject) std::rethrow_exception(outcome.ErrorObject);
    return outcome;
}

ExtractOutcome ExtractSelected(ViewerEvents& events, const SgaCatalogue& catalogue, const platform::KeyedTree& tree,
                               const std::string& sArchivePath, int nodeIndex, clsZlib& oZlib, int threads) {
    return RunSgaExtractPlan(PlanSgaExtractSelected(catalogue, tree, nodeIndex), events, catalogue, sArchivePath, oZlib,
                             threads);
}

ExtractOutcome ExtractAll(ViewerEvents& events, const SgaCatalogue& catalogue, const platform::KeyedTree& tree,
                          const std::string& sArchivePath, clsZlib& oZlib, int threads) {
    return RunSgaExtractPlan(PlanSgaExtractAll(catalogue, tree, sArchivePath), events, catalogue, sArchivePath, oZlib,
                             threads);
}
