/*
 * Loads an HW1 archive in three passes over its records: the fixed-size table entries, then the
 * names, then the tree nodes. Budget checks stand between the passes, so that sizes claimed by the
 * file are tested before the memory they would cost is spent. The first two passes throw on bad
 * input, while in the node pass most steps swallow their own failure and the load goes on. Order
 * matters throughout, because a node whose parent key is absent is dropped.
 */
#include "hw1_reader.h"

#include <exception>
#include <optional>

#include "byte_reader.h"
#include "diagnostic_log.h"
#include "errors.h"
#include "fs.h"
#include "number_format.h"
#include "paths.h"
#include "text.h"

namespace {

std::string num(long long v) { return std::to_string(v); }

// Bytes of tree keys and directory lines that one file size may justify: a name with
// k backslashes and n characters costs about k * n bytes of keys (and three times that
// of debug lines), so a short hostile name of many backslashes would otherwise cost
// gigabytes.
constexpr std::int64_t kTreeBudgetBase = 64ll * 1024 * 1024;
constexpr std::int64_t kTreeBudgetPerFileByte = 16;

// Runs one step of the tree building; a step that fails is left out.
template <typename Step>
void skipOnFailure(Step&& step) {
    // Only exceptions derived from std::exception stop here, and whatever the step did before
    // throwing stays done.
    try {
        step();
    } catch (const std::exception&) {
    }
}

// Adds a node unless its key is taken or its parent is missing (the usual case for a
// directory that earlier names share, so it is tested first rather than thrown).
void addNode(platform::KeyedTree& tree, const std::string& parentKey, const std::string& key,
             const std::string& text) {
    // When two records carry the same full name, the first keeps the node and the second adds
    // none.
    if (tree.find(key) != 0 || tree.find(parentKey) == 0) return;
    skipOnFailure([&] { tree.add(parentKey, key, text); });
}

// The stored bytes of record i's name, after checking that the file holds them.
std::string readStoredName(platform::InputFile& file, const Hw1Record& r, std::int32_t i) {
    const std::int64_t size = file.size();
    // An offset equal to the size passes, which suits an empty name at the very end; a longer name
    // there fails the range test below.
    if (r.Offset < 0 || r.Offset > size)
        throw platform::ArchiveError("the name of record " + num(i) + " is at position " + num(r.Offset) +
                                     ", outside the file (size " + num(size) + ")");
    // A negative size counts as an empty name, and returning here keeps it from the unsigned cast
    // below, where it would become a huge length.
    if (r.NameSize <= 0) return std::string();
    // The sum is formed in 64 bits, so an offset near 2147483647 cannot wrap to a negative value
    // and pass.
    if (static_cast<std::int64_t>(r.Offset) + r.NameSize > size)
        throw platform::ArchiveError("the name of record " + num(i) + " (" + num(r.NameSize) + " bytes at " +
                                     num(r.Offset) + ") runs past the end of the file (size " + num(size) + ")");
    std::string stored(static_cast<std::size_t>(r.NameSize), '\0');
    file.readAt(r.Offset, stored.data(), stored.size());
    return stored;
}

// Throws unless the names and the tree built from them stay within what the file can
// justify (see kTreeBudgetBase).
void checkNameBudget(const Hw1Catalogue& catalogue, std::int64_t fileSize) {
    // Each name may fit the file by itself while many records point at the same bytes. 1000
    // records sharing one 10,000-byte range sum to 10,000,000, which a 50,000-byte file cannot
    // justify.
    std::int64_t nameBytes = 0;
    for (const Hw1Record& r : catalogue.Entries)
        if (r.NameSize > 0) nameBytes += r.NameSize;
    if (nameBytes > fileSize)
        throw platform::ArchiveError("the names hold " + num(nameBytes) + " bytes, more than the file (size " +
                                     num(fileSize) + ")");
}

void checkTreeBudget(const Hw1Catalogue& catalogue, std::int64_t fileSize) {
    // A file of 1 MiB may cost 64 + 16 = 80 MiB.
    const std::int64_t budget = kTreeBudgetBase + kTreeBudgetPerFileByte * fileSize;
    std::int64_t cost = 0;
    for (const std::string& name : catalogue.Names) {
        if (name.size() > 32767) continue;  // counted as a name without backslash
        std::int64_t k = 0;
        for (char c : name)
            if (c == '\\') ++k;
        // For d\e\f.txt this adds 2 * 9 = 18. The sum is tested after each name, so the loop stops
        // at the first one that exceeds the budget.
        cost += k * static_cast<std::int64_t>(name.size());
        if (cost > budget)
            throw platform::ArchiveError("the names nest too deeply for the file's size (" + num(fileSize) +
                                         " bytes)");
    }
}

// The tree nodes of record i (one name), with its directory lines.
void addNameToTree(platform::KeyedTree& tree, DiagnosticLog& log, Hw1Catalogue& catalogue, std::int32_t i) {
    const std::string& name = catalogue.Names[i];
    // A reference into the catalogue, so LeafNames is filled even when the node itself is left
    // out; the caller's status line reads it.
    std::string& leaf = catalogue.LeafNames[i];

    std::int16_t k = 0;
    // CountBackslashes throws for a name over 32767 characters. k then stays 0 and the whole name
    // becomes one node under the root.
    skipOnFailure([&] { k = CountBackslashes(name); });
    if (k == 0) {
        leaf = name;
        addNode(tree, kHw1RootKey, leaf, leaf);
        return;
    }

    const std::size_t last = name.rfind('\\');
    leaf = name.substr(last + 1);
    // The last backslash is kept, so this text holds exactly k of them and the find in each turn
    // below succeeds.
    const std::string sJustDirectory = name.substr(0, last + 1);
    std::size_t searchStart = 0;  // 0-based
    std::string parentKey;
    // Walks the directory levels from the outside in. For d\e\f.txt, turn 1 adds key d under Root,
    // and turn 2 adds key d\e with text e under d.
    for (int j = 1; j <= k; ++j) {
        const std::size_t p = sJustDirectory.find('\\', searchStart);
        std::string sDirectory = sJustDirectory.substr(0, p);
        std::string sCurrentDirectory;
        if (j == 1) {
            sCurrentDirectory = sDirectory;
            parentKey = kHw1RootKey;
        } else {
            sCurrentDirectory = sDirectory.substr(sDirectory.rfind('\\') + 1);
        }
        searchStart = p + 1;
        // Logging has its own guard, so a debug line that fails does not cost the node added after
        // it.
        skipOnFailure([&] {
            if (log.debugActive())
                log.dText("sJustDirectory(" + num(i) + ":" + num(j) + "): " + sJustDirectory + " | sDirectory: " +
                          sDirectory + " | sCurrentDirectory: " + sCurrentDirectory);
        });
        addNode(tree, parentKey, sDirectory, sCurrentDirectory);
        // Done even when addNode added nothing, since a directory shared with an earlier name is
        // still the parent of the next level.
        parentKey = std::move(sDirectory);
    }
    addNode(tree, sJustDirectory.substr(0, sJustDirectory.size() - 1), name, leaf);
}

}  // namespace

std::string Hw1RootText(const std::string& sArchivePath) {
#ifdef _WIN32
    const std::size_t last = sArchivePath.find_last_of("\\/");  // Windows takes "/" for "\" too
#else
    const std::size_t last = sArchivePath.rfind('/');
#endif
    return platform::pathToAnsi(last == std::string::npos ? sArchivePath : sArchivePath.substr(last + 1));
}

bool ReadHw1Archive(ViewerEvents& events, Hw1Catalogue& catalogue, platform::KeyedTree& tree,
                    const std::string& sArchivePath) {
    // Opened before the log starts the load, so an exception here leaves the tree untouched. The
    // optional lets the end of the load close the file early through reset.
    std::optional<platform::InputFile> file(std::in_place, sArchivePath);
    DiagnosticLog log(events);
    log.startLoad(sArchivePath, tree);

    // Zero-filled, so parsing a file shorter than the header still reads defined bytes.
    unsigned char header[kHw1HeaderSize] = {};
    const std::size_t got = file->readSomeAt(0, header, sizeof header);
    catalogue.Header = parseHw1Header(header);
    const Hw1Header& h = catalogue.Header;
    // Tested before the length, so a short file of another kind gets the message and false, while
    // a short one with the right identifier throws.
    if (h.Identifier != kHw1Identifier) {
        events.message("Invalid Archive File");
        log.endDebugFile();
        return false;
    }
    if (got < sizeof header)
        throw platform::ArchiveError("the file ends inside the header (file size " + num(file->size()) + ")");

    log.sText("Identifier=" + h.Identifier);
    log.sText("Version=" + h.Version);
    log.sText("Records=" + num(h.Records));
    log.sText("Sort Flag=" + num(h.SortFlag));
    log.sText("");

    if (h.Records < 1) throw platform::ArchiveError("the archive has " + num(h.Records) + " records");
    ViewerProgress progress;
    progress.LastStep = h.Records;
    events.progress(progress);

    ByteReader in(*file, kHw1HeaderSize);
    // Must precede the assign, so that a record count the file cannot hold is refused before
    // memory is taken for it.
    in.require(h.Records, kHw1RecordSize, "the catalogue");
    catalogue.Entries.assign(static_cast<std::size_t>(h.Records), Hw1Record{});
    log.dText("CRC              \tName Sz\tCompr  \tUncompr\tOffset");
    const std::string separator = platform::decimalSeparator();
    unsigned char raw[kHw1RecordSize];
    for (std::int32_t i = 0; i < h.Records; ++i) {
        in.read(raw, sizeof raw, "the catalogue");
        const Hw1Record& r = catalogue.Entries[i] = parseHw1Record(raw);
        if (log.debugActive())
            log.dText(FormatHw1Crc(r.crcValue(), separator) + "\t" + num(r.NameSize) + "\t" + num(r.ComprSize) +
                      "\t" + num(r.UncomprSize) + "\t" + num(r.Offset));
    }
    log.dText("");

    // Needs the complete Entries table and runs before any name is read.
    checkNameBudget(catalogue, file->size());
    catalogue.Names.assign(static_cast<std::size_t>(h.Records), std::string());
    // Sized here because addNameToTree assigns by index and does not grow the array.
    catalogue.LeafNames.assign(static_cast<std::size_t>(h.Records), std::string());
    for (std::int32_t i = 0; i < h.Records; ++i) {
        catalogue.Names[i] = UnscrambleHw1Name(readStoredName(*file, catalogue.Entries[i], i));
        if (log.debugActive()) log.dText(num(i) + ": " + catalogue.Names[i]);
        progress.Step = i;
        events.progress(progress);
        events.status("Reading: " + catalogue.Names[i]);
    }
    checkTreeBudget(catalogue, file->size());

    // The root must exist before the first name, as addNode would otherwise drop every node. It is
    // not guarded, so a failure here ends the load.
    tree.addTopLevel(kHw1RootKey, Hw1RootText(sArchivePath));
    progress.Step = 0;
    events.progress(progress);

    for (std::int32_t i = 0; i < h.Records; ++i) {
        addNameToTree(tree, log, catalogue, i);
        // Kept apart from the tree step: a display that fails loses neither the nodes already
        // added nor the remaining records.
        skipOnFailure([&] {
            progress.Step = i;
            events.progress(progress);
            events.status("Processing: " + catalogue.LeafNames[i]);
        });
    }
    // Each closing step is guarded separately, so one that fails does not keep the later ones from
    // running, and the result is still true.
    skipOnFailure([&] {
        if (int root = tree.find(kHw1RootKey)) tree.expand(root);
    });
    skipOnFailure([&] { events.status(platform::pathToAnsi(sArchivePath)); });
    skipOnFailure([&] { file.reset(); });
    skipOnFailure([&] { log.endDebugFile(); });
    return true;
}
