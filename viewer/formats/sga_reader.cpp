/*
 * Loads an SGA archive in one forward pass: file header, data header, the TOC, directory and file
 * tables, then the directory names and the file names as NUL-terminated strings. Each stage starts
 * where the one before it left the reader, so the order of the reads is fixed by the format.
 * Counts from the data header size the tables and drive the name loops. The tree grows alongside:
 * the root once the tables are in, each directory as its name arrives, and the files after the
 * last file name.
 */
#include "sga_reader.h"

#include <functional>
#include <vector>

#include "byte_reader.h"
#include "diagnostic_log.h"
#include "errors.h"
#include "paths.h"
#include "sga_tree.h"
#include "text.h"

namespace {

std::string num(long long v) { return std::to_string(v); }

// A tab goes before each value but the first, so {3, 0, 12} gives "3", tab, "0", tab, "12".
std::string tabbed(std::initializer_list<long long> values) {
    std::string out;
    for (long long v : values) {
        if (!out.empty()) out.push_back('\t');
        out += std::to_string(v);
    }
    return out;
}

// Reads count fixed-size records after checking that the file holds them.
template <typename Record, typename Parse>
std::vector<Record> readTable(ByteReader& in, int count, std::size_t size, const char* what, Parse parse,
                              const std::function<void(int, const Record&)>& each) {
    // Checked before reserve, so a count the file cannot hold fails here and not as a huge
    // allocation.
    in.require(count, static_cast<std::int64_t>(size), what);
    std::vector<Record> table;
    table.reserve(count);
    std::vector<unsigned char> buf(size);
    for (int i = 0; i < count; ++i) {
        in.read(buf.data(), size, what);
        table.push_back(parse(buf.data()));
        // Called right after each record is parsed, so the rows before a failing read have already
        // been reported. The table itself reaches the caller only when complete.
        each(i, table.back());
    }
    return table;
}

}  // namespace

bool ReadSgaArchive(ViewerEvents& events, SgaCatalogue& catalogue, platform::KeyedTree& tree,
                    const std::string& sArchivePath) {
    platform::InputFile file(sArchivePath);
    DiagnosticLog log(events);
    log.startLoad(sArchivePath, tree);

    ByteReader in(file);
    // Zero-filled because the read may return fewer bytes than asked; the parser then sees zeros
    // in the rest.
    unsigned char header[kSgaFileHeaderSize] = {};
    const std::size_t got = file.readSomeAt(0, header, sizeof header);
    catalogue.FileHeader = parseSgaFileHeader(header);
    // Tested before the length, so a short file of another kind gets the message and false, while
    // a file with the right identifier that ends inside the header throws.
    if (catalogue.FileHeader.Identifier != kSgaIdentifier) {
        events.message("Invalid Archive File");
        log.endDebugFile();
        return false;
    }
    if (got < sizeof header)
        throw platform::ArchiveError("the file ends inside the file header (file size " + num(file.size()) + ")");
    // readSomeAt was given its own position, so the sequential reader is set past the header here.
    // From now on no seek is made: the table offsets in the data header are logged, not jumped to.
    in.seek(kSgaFileHeaderSize);
    const SgaFileHeader& fh = catalogue.FileHeader;

    log.sText("Identifier=" + fh.Identifier);
    log.sText("Version=" + num(fh.Version));
    log.sText("");
    log.sText("Archive Type=" + StripNuls(fh.ArchiveType));
    log.sText("Data Header Size=" + num(fh.DataHeaderSize));
    log.sText("Data Offset=" + num(fh.DataOffset));
    log.sText("");

    unsigned char dataHeader[kSgaDataHeaderSize];
    in.read(dataHeader, sizeof dataHeader, "the data header");
    catalogue.DataHeader = parseSgaDataHeader(dataHeader);
    const SgaDataHeader& dh = catalogue.DataHeader;
    log.sText("TOC Offset=" + num(dh.TocOffset));
    log.sText("Num TOCs=" + num(dh.NumTocs));
    log.sText("Directory Offset=" + num(dh.DirectoryOffset));
    log.sText("Num Directories=" + num(dh.NumDirectories));
    log.sText("File Offset=" + num(dh.FileOffset));
    log.sText("Num Files=" + num(dh.NumFiles));
    log.sText("Items Offset=" + num(dh.ItemsOffset));
    log.sText("Num Items=" + num(dh.NumItems));
    log.sText("");

    // At least one TOC is needed because SgaTreeAddRoot takes the root's text from element 1.
    if (dh.NumTocs < 1) throw platform::ArchiveError("the archive has " + num(dh.NumTocs) + " TOC entries");
    catalogue.Tocs = readTable<SgaToc>(in, dh.NumTocs, kSgaTocSize, "the TOC table", parseSgaToc,
                                       [&](int, const SgaToc& t) {
                                           log.sText("TOC Alias=" + t.Alias);
                                           log.sText("TOC Start Name=" + t.StartName);
                                           log.sText("TOC Start Dir=" + num(t.StartDir) + ", End Dir=" +
                                                     num(t.EndDir) + ", Start File=" + num(t.StartFile) +
                                                     ", End File=" + num(t.EndFile));
                                           log.sText("TOC Folder Offset=" + num(t.FolderOffset));
                                           log.sText("");
                                       });
    catalogue.Tocs.insert(catalogue.Tocs.begin(), SgaToc{});  // Tocs counts from 1

    if (dh.NumDirectories < 0) throw platform::ArchiveError("negative directory count " + num(dh.NumDirectories));
    in.require(dh.NumDirectories, kSgaDirectorySize, "the directory table");
    // Directory 0 is the root and has no path, so 5 directories give 4 paths, and path k belongs
    // to directory k + 1.
    catalogue.resetDirectoryPaths(dh.NumDirectories > 1 ? dh.NumDirectories - 1 : 0);
    log.dText("ID\tOff\t1stDir\tNxtDir\t1stFil\tNxtFil");
    catalogue.Directories = readTable<SgaDirectory>(
        in, dh.NumDirectories, kSgaDirectorySize, "the directory table", parseSgaDirectory,
        [&](int i, const SgaDirectory& d) {
            if (log.debugActive())
                log.dText(tabbed({i, d.NameOffset, d.FirstSubDir, d.NextSubDir, d.FirstFile, d.NextFile}));
        });

    if (dh.NumFiles < 0) throw platform::ArchiveError("negative file count " + num(dh.NumFiles));
    // Dawn of War rows also show the flags, which only that layout gives a meaning.
    const SgaLayout layout = SgaLayoutToRead(dh);
    // The two layouts have entries of different width, so the layout must be settled before the
    // file table is measured or read.
    const std::size_t fileEntrySize = SgaFileEntrySize(layout);
    catalogue.Layout = layout;
    // readTable checks this too, but FileNames is sized from the same count first.
    in.require(dh.NumFiles, static_cast<std::int64_t>(fileEntrySize), "the file table");
    catalogue.FileNames.assign(dh.NumFiles, std::string());
    catalogue.Files = readTable<SgaFile>(
        in, dh.NumFiles, fileEntrySize, "the file table",
        [layout](const unsigned char* p) { return parseSgaFile(p, layout); },
        [&](int j, const SgaFile& f) {
            if (!log.debugActive()) return;
            if (layout == SgaLayout::DawnOfWar)
                log.dText(tabbed({j, f.NameOffset, f.Flags, f.EntryOffset, f.CompressedSize, f.UncompressedSize}));
            else
                log.dText(tabbed({j, f.NameOffset, f.EntryOffset, f.CompressedSize, f.UncompressedSize}));
        });

    in.readByte("the empty name of directory 0");
    SgaTreeAddRoot(tree, catalogue);
    std::string prefix;
    // With 3 directories k takes 0 and 1; with none or one the loop does not run.
    for (int k = 0; k + 2 <= dh.NumDirectories; ++k) {
        std::string path = prefix + ReadNulTerminated(in);
        // Only possible while prefix is empty: an empty name then marks the root of the second
        // TOC. That directory takes the TOC's alias as its path, and later names are put under it:
        // with alias "Extra", the name "ships" becomes "Extra\ships".
        if (path.empty()) {
            if (dh.NumTocs < 2)
                throw platform::ArchiveError("directory " + num(k + 1) +
                                             " is the root of a second TOC, but the archive has one TOC");
            path = catalogue.Tocs[2].Alias;
            prefix = path + "\\";
        }
        if (log.debugActive()) log.dText(num(k + 1) + ": " + path);
        // The path must be stored before the tree step, which reads it back from the catalogue by
        // k.
        catalogue.setDirectoryPath(k, std::move(path));
        SgaTreeAddDirectory(tree, log, catalogue, k);
    }
    SgaTreeExpandRoot(tree);

    for (int j = 0; j < dh.NumFiles; ++j) {
        catalogue.FileNames[j] = ReadNulTerminated(in);
        if (log.debugActive()) log.dText(num(j + 1) + ": " + catalogue.FileNames[j]);
    }
    // Needs every file name and directory path in place, since it joins them into each file's
    // Path.
    SgaTreeAddFiles(tree, log, catalogue);

    events.status(platform::pathToAnsi(sArchivePath));
    log.endDebugFile();
    return true;
}
