/*
 * Builds the catalogue tree in steps that the reader calls in order: root, directories one by one,
 * expansion, files. Nodes are linked by key strings alone, so a parent has to be added before its
 * children. The file step also writes each file's full path back into the catalogue.
 * ParseSgaNodeKey is the reverse of the key builders, turning a node's key into catalogue indexes.
 */
#include "sga_tree.h"

#include <charconv>

#include "errors.h"
#include "paths.h"

namespace {

// An index of -1 gives "n-1", the same text as kSgaRootKey.
std::string directoryKey(int k) { return "n" + std::to_string(k); }

std::string fileKey(int k, int j) { return "n" + std::to_string(k) + "\\f" + std::to_string(j); }

}  // namespace

void SgaTreeAddRoot(platform::KeyedTree& tree, const SgaCatalogue& catalogue) {
    tree.addTopLevel(kSgaRootKey, catalogue.Tocs.at(1).Alias);
}

void SgaTreeAddDirectory(platform::KeyedTree& tree, DiagnosticLog& log, const SgaCatalogue& catalogue,
                         std::size_t k) {
    const std::string& path = catalogue.DirectoryPaths.at(k);
    const int c = CountBackslashes(path);
    // A directory whose path is "." gets no node of its own.
    if (path == ".") return;
    const std::string key = directoryKey(static_cast<int>(k));
    if (c != 0) {
        // The parent is looked up by path, so its path must already be in the catalogue: for "a\b"
        // the parent is "a" and the node's text is "b".
        const int p = FindDirectoryPath(catalogue, ParentPath(path));
        log.dText(key);
        tree.add(directoryKey(p), key, path.substr(path.rfind('\\') + 1));
    } else {
        log.dText(key);
        tree.add(kSgaRootKey, key, path);
    }
}

void SgaTreeExpandRoot(platform::KeyedTree& tree) {
    if (int root = tree.find(kSgaRootKey)) tree.expand(root);
}

void SgaTreeAddFiles(platform::KeyedTree& tree, DiagnosticLog& log, SgaCatalogue& catalogue) {
    const int numDirectories = catalogue.DataHeader.NumDirectories;
    const std::int64_t numFiles = static_cast<std::int64_t>(catalogue.Files.size());

    // Overlapping ranges are allowed, but a few hundred bytes of table must not be able
    // to ask for billions of nodes.
    std::int64_t covered = 0;
    for (int i = 0; i < numDirectories; ++i) {
        const SgaDirectory& d = catalogue.Directories[i];
        // The same test as in the loop below, so the sum is the number of file nodes that loop
        // would add.
        if (d.FirstSubDir <= d.NextSubDir && d.FirstFile < d.NextFile) covered += d.NextFile - d.FirstFile;
    }
    // A table of 10 files allows up to 1,064 nodes.
    if (covered > 4 * numFiles + 1024)
        throw platform::ArchiveError("the directories' file ranges cover " + std::to_string(covered) +
                                     " entries of a file table of " + std::to_string(numFiles));

    for (int i = 0; i < numDirectories; ++i) {
        const SgaDirectory& d = catalogue.Directories[i];
        if (!(d.FirstSubDir <= d.NextSubDir && d.FirstFile < d.NextFile)) continue;
        for (int j = d.FirstFile; j < d.NextFile; ++j) {
            if (j < 0 || j >= numFiles)
                throw platform::ArchiveError("directory " + std::to_string(i) + " names file " + std::to_string(j) +
                                             ", outside the file table of " + std::to_string(numFiles));
            const std::string& name = catalogue.FileNames[j];
            SgaFile& file = catalogue.Files[j];
            if (i == 0) {
                tree.add(kSgaRootKey, fileKey(-1, j), name);
                // A file that lies in several ranges gets a node in each, but keeps the Path of
                // the last directory that names it.
                file.Path = name;
            } else {
                tree.add(directoryKey(i - 1), fileKey(i - 1, j), name);
                file.Path = catalogue.DirectoryPaths[i - 1] + "\\" + name;
            }
            log.dText(file.Path);
        }
    }
}

SgaNodeKey ParseSgaNodeKey(const std::string& key) {
    auto bad = [&]() { return platform::ArchiveError("\"" + key + "\" is not a catalogue node key"); };
    if (key.size() < 2 || key[0] != 'n') throw bad();
    SgaNodeKey out;
    const char* begin = key.data() + 1;
    const char* end = key.data() + key.size();
    auto r = std::from_chars(begin, end, out.DirectoryIndex);
    // from_chars accepts a minus sign, so "n-1" parses as the root, and anything lower is refused
    // here.
    if (r.ec != std::errc() || out.DirectoryIndex < -1) throw bad();
    if (r.ptr == end) return out;
    // What follows the directory number must be "\f" and at least one more character: "n3\f12"
    // gives directory index 3 and file index 12.
    if (end - r.ptr < 3 || r.ptr[0] != '\\' || r.ptr[1] != 'f') throw bad();
    out.IsFile = true;
    auto r2 = std::from_chars(r.ptr + 2, end, out.FileIndex);
    // The number must run to the end of the key, so trailing characters are refused.
    if (r2.ec != std::errc() || r2.ptr != end || out.FileIndex < 0) throw bad();
    return out;
}
