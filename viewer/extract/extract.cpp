#include "extract.h"

#include <algorithm>
#include <limits>

#include "errors.h"
#include "output_path.h"
#include "sga_tree.h"
#include "text.h"
#include "whole_file.h"

namespace {

std::string num(long long v) { return std::to_string(v); }

bool isSeparator(char c) { return c == '\\' || c == '/'; }

std::int64_t entryPosition(const SgaCatalogue& catalogue, const SgaFile& entry) {
    return static_cast<std::int64_t>(catalogue.FileHeader.DataOffset) + entry.EntryOffset;
}

// How a created directory is named in its "Creating directory: " line.
enum class ShowAs {
    DiskPath,     // the whole disk path, output root included
    ArchivePath,  // the path below the output root, as the archive writes it
};

// Creates every missing level of the directory rel below the output root, outermost
// first, with one "Creating directory: " line each. A path that may not be written
// below the root, or only through a link, is not created: one line names it. Returns
// true when a level was created. Throws IoError when a level cannot be created.
bool createDirectoryLevels(DiagnosticLog& log, OutputTree& root, std::string_view rel, ShowAs show) {
    while (!rel.empty() && isSeparator(rel.back())) rel.remove_suffix(1);
    bool created = false;
    std::string refusal;
    root.directory(rel, true, refusal, [&](std::string_view level, const std::string& disk) {
        log.sText("Creating directory: " + (show == ShowAs::DiskPath ? platform::pathToAnsi(disk) : std::string(level)));
        created = true;
    });
    if (!refusal.empty()) log.sText("Skipped directory " + std::string(rel) + ": " + refusal);
    return created;
}

// The path of file f of directory d below the output root.
std::string relativePath(const SgaCatalogue& catalogue, int d, int f) {
    const std::string& name = catalogue.FileNames[f];
    if (d == 0) return name;
    const SgaDirectory& dir = catalogue.Directories[d];
    const std::string& path = catalogue.DirectoryPaths[d - 1];
    if (dir.FirstSubDir == dir.NextSubDir && path == ".") return name;
    return path + "\\" + name;
}

}  // namespace

std::string DataDirectory() { return platform::nativePath(".\\data"); }

bool SgaCatalogueLoaded(const SgaCatalogue& catalogue) {
    const SgaDataHeader& dh = catalogue.DataHeader;
    const std::size_t directories = dh.NumDirectories > 0 ? static_cast<std::size_t>(dh.NumDirectories) : 0;
    const std::size_t files = dh.NumFiles > 0 ? static_cast<std::size_t>(dh.NumFiles) : 0;
    return catalogue.Tocs.size() >= 2 && catalogue.Directories.size() == directories &&
           catalogue.DirectoryPaths.size() == (directories > 0 ? directories - 1 : 0) &&
           catalogue.Files.size() == files && catalogue.FileNames.size() == files;
}

std::optional<OutputTree> PrepareOutputRoot(DiagnosticLog& log, const SgaCatalogue& catalogue) {
    const std::string data = DataDirectory();
    platform::Directory dataDirectory;
    try {
        bool created = false;
        dataDirectory = platform::Directory::open(".").child("data", true, &created);
        if (created) log.sText("Creating directory: " + platform::pathToAnsi(data));
    } catch (const platform::LinkError&) {
        log.sText("Not extracting below " + platform::pathToAnsi(data) + ": it is a link");
        return std::nullopt;
    }
    OutputTree root(std::move(dataDirectory), data + platform::kPathSeparator);
    const std::string& alias = catalogue.Tocs.at(1).Alias;
    if (alias.empty() || platform::ansiUpper(alias) == "DATA") return root;
    const OutputPath aliasPath = ArchivePathToDisk(root.path(), alias);
    std::string refusal = aliasPath.Refusal;
    platform::Directory aliasDirectory;
    if (refusal.empty())
        aliasDirectory = root.directory(alias, true, refusal, [&](std::string_view, const std::string& disk) {
            log.sText("Creating directory: " + platform::pathToAnsi(disk));
        });
    if (!refusal.empty()) {
        log.sText("Not extracting below the alias " + alias + ": " + refusal);
        return std::nullopt;
    }
    return OutputTree(std::move(aliasDirectory), aliasPath.Path + platform::kPathSeparator);
}

int ReadEntry(const SgaCatalogue& catalogue, platform::InputFile& archive, int i, clsZlib& oZlib,
              clsZlib::ByteArray& buffer, std::string& refusal) {
    auto refuse = [&](const std::string& why) {
        refusal = why;
        return kEntryRefused;
    };
    const SgaFile& entry = catalogue.Files.at(static_cast<std::size_t>(i));
    const bool compressed = entry.CompressedSize != entry.UncompressedSize;
    const std::int64_t position = entryPosition(catalogue, entry);
    const std::int64_t stored = entry.CompressedSize;
    if (stored < 0) return refuse("its stored size " + num(stored) + " is beyond the 32-bit range");
    if (compressed && entry.UncompressedSize < 0)
        return refuse("its size " + num(entry.UncompressedSize) + " is beyond the 32-bit range");
    if (position < 0) return refuse("its position " + num(position) + " lies before the start of the archive");
    if (position > std::numeric_limits<std::int32_t>::max())
        return refuse("its position " + num(position) + " is beyond the 32-bit range");
    if (position + stored > archive.size())
        return refuse("its " + num(stored) + " bytes at " + num(position) + " reach past the end of the archive (" +
                      num(archive.size()) + " bytes)");
    if (compressed && stored == 0) return refuse("it is compressed but holds no bytes");

    // The stored length only sizes the work buffer: no stream of these bytes can
    // inflate past maxInflatedLength, so a larger claim changes nothing but memory.
    std::int32_t origSize = entry.UncompressedSize;
    if (compressed) {
        origSize = static_cast<std::int32_t>(std::min<std::int64_t>(origSize, clsZlib::maxInflatedLength(stored)));
        try {
            clsZlib::workCapacity(origSize);
        } catch (const platform::AppError&) {
            return refuse("its size " + num(entry.UncompressedSize) + " is beyond the 32-bit range");
        }
    }

    clsZlib::resizeForFill(buffer, static_cast<std::size_t>(stored));
    archive.readAt(position, buffer.data(), buffer.size());
    if (!compressed) return 0;
    const int result = oZlib.DecompressByteArray(buffer, origSize);
    oZlib.OriginalSize(entry.UncompressedSize);
    if (result == 0 && buffer.empty()) return refuse("it inflates to no bytes");
    return result;
}

int EntryCopy(DiagnosticLog& log, const SgaCatalogue& catalogue, platform::InputFile& archive, int i,
              const std::string& p, OutputTree& outputRoot, clsZlib& oZlib, clsZlib::ByteArray& buffer) {
    auto skip = [&](const std::string& why) {
        log.sText("Skipped entry " + num(i) + " " + p + ": " + why);
        return kEntryRefused;
    };
    const OutputTree::Place out = outputRoot.place(p);
    if (!out.ok()) return skip(out.Refusal);

    std::string refusal;
    const int result = ReadEntry(catalogue, archive, i, oZlib, buffer, refusal);
    if (result == kEntryRefused) return skip(refusal);
    if (result != 0) {
        const std::string line = "Error: " + num(result) + ", Extract of " + num(i) + " " + p + " Failed";
        log.dText(line);
        log.sText(line);
        return result;
    }
    platform::writeFileReplacing(out.Dir, out.Name, buffer.data(), buffer.size());
    return result;
}

void ExtractSelected(ViewerEvents& events, const SgaCatalogue& catalogue, const platform::KeyedTree& tree,
                     const std::string& sArchivePath, int nodeIndex, clsZlib& oZlib) {
    DiagnosticLog log(events);
    if (!SgaCatalogueLoaded(catalogue)) return log.sText(kNoArchiveLine);
    if (nodeIndex < 1 || nodeIndex > tree.count()) return log.sText(kNoNodeLine);
    const platform::KeyedTree::Node& node = tree.node(nodeIndex);

    platform::InputFile archive(sArchivePath);
    if (!node.Children.empty())
        log.sText("Cannot extract directory");
    else
        log.sText("Extracting: " + node.Text);
    std::optional<OutputTree> root = PrepareOutputRoot(log, catalogue);
    if (!root) return;

    std::string directoryPart;
    const bool rootLevel = node.Key.size() >= 3 && node.Key.compare(1, 2, "-1") == 0;
    if (!rootLevel) {
        if (node.Key.find('\\') == std::string::npos) return;  // a directory node
        const SgaNodeKey key = ParseSgaNodeKey(node.Key);
        directoryPart = catalogue.DirectoryPaths.at(static_cast<std::size_t>(key.DirectoryIndex)) + "\\";
        createDirectoryLevels(log, *root, directoryPart, ShowAs::DiskPath);
    }

    const std::string path = directoryPart + node.Text;
    for (std::size_t i = 0; i < catalogue.Files.size(); ++i) {
        const SgaFile& entry = catalogue.Files[i];
        if (entry.Path != path) continue;
        log.sText(num(entryPosition(catalogue, entry)) + ": " + entry.Path);
        clsZlib::ByteArray buffer;
        EntryCopy(log, catalogue, archive, static_cast<int>(i), entry.Path, *root, oZlib, buffer);
        return;
    }
}

namespace {

// The file range of directory d that Extract all writes: [first, next), clipped to
// the file table; empty for a directory with an inverted subdirectory range.
struct FileRange {
    int first = 0, next = 0;
};
FileRange extractedFiles(const SgaCatalogue& catalogue, int d) {
    const SgaDirectory& dir = catalogue.Directories[d];
    if (dir.FirstSubDir > dir.NextSubDir) return {};
    const int numFiles = static_cast<int>(catalogue.Files.size());
    return {std::max<int>(dir.FirstFile, 0), std::min<int>(dir.NextFile, numFiles)};
}

}  // namespace

ExtractAllTotals CountExtractAll(const SgaCatalogue& catalogue) {
    ExtractAllTotals totals;
    const int numDirectories = std::min<int>(catalogue.DataHeader.NumDirectories, catalogue.Directories.size());
    for (int d = 0; d < numDirectories; ++d) {
        const FileRange r = extractedFiles(catalogue, d);
        for (int f = r.first; f < r.next; ++f) {
            ++totals.Entries;
            totals.Bytes += std::max(catalogue.Files[f].UncompressedSize, 0);
        }
    }
    return totals;
}

void ExtractAll(ViewerEvents& events, const SgaCatalogue& catalogue, const std::string& sArchivePath,
                clsZlib& oZlib) {
    DiagnosticLog log(events);
    if (!SgaCatalogueLoaded(catalogue)) return log.sText(kNoArchiveLine);

    platform::InputFile archive(sArchivePath);
    if (events.debugToFile()) log.startDebugFile(sArchivePath, kExtractDebugSuffix);
    std::optional<OutputTree> root = PrepareOutputRoot(log, catalogue);
    if (!root) return log.endDebugFile();

    for (const std::string& p : catalogue.DirectoryPaths) {
        if (p.empty()) continue;
        if (createDirectoryLevels(log, *root, p, ShowAs::ArchivePath)) {
            events.status(p);
            events.checkpoint();
        }
    }

    // A single directory still gets a range that can be filled.
    const int numDirectories = catalogue.DataHeader.NumDirectories;
    const ExtractAllTotals totals = CountExtractAll(catalogue);
    ViewerProgress progress;
    progress.LastStep = std::max(numDirectories - 1, 1);
    progress.EntriesTotal = totals.Entries;
    progress.BytesTotal = totals.Bytes;
    events.progress(progress);
    log.sText("\r\nStarting file extract...");

    const int numFiles = static_cast<int>(catalogue.Files.size());
    clsZlib::ByteArray buffer;
    for (int d = 0; d < numDirectories; ++d) {
        const SgaDirectory& dir = catalogue.Directories[d];
        const FileRange range = extractedFiles(catalogue, d);
        if (dir.FirstSubDir <= dir.NextSubDir && dir.FirstFile < dir.NextFile &&
            (dir.FirstFile < 0 || dir.NextFile > numFiles))
            log.sText("Skipped the files of directory " + num(d) + " outside the file table of " + num(numFiles));
        for (int f = range.first; f < range.next; ++f) {
            const std::string r = relativePath(catalogue, d, f);
            if (log.debugActive()) log.dText(num(entryPosition(catalogue, catalogue.Files[f])) + ": .\\" + r);
            events.status(r);
            EntryCopy(log, catalogue, archive, f, r, *root, oZlib, buffer);
            ++progress.EntriesDone;
            progress.BytesDone += std::max(catalogue.Files[f].UncompressedSize, 0);
        }
        progress.Step = numDirectories > 1 ? d : progress.LastStep;
        events.progress(progress);
        events.checkpoint();
    }
    if (numDirectories < 1) {
        progress.Step = progress.LastStep;
        events.progress(progress);
    }

    log.sText("...Extract finished");
    events.status(platform::pathToAnsi(sArchivePath));
    log.endDebugFile();
}
