// Runs the viewer's Extract all on an archive from a terminal, for the extraction
// benchmark: loads the catalogue, changes into OUTDIR and extracts below ./data.
//
//   extract_driver ARCHIVE OUTDIR            Extract all, as the window runs it
//   extract_driver ARCHIVE OUTDIR --phases   the same primitives, timed one by one:
//                                            creating directories, reading, inflating,
//                                            writing
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "cls_zlib.h"
#include "errors.h"
#include "extract.h"
#include "fs.h"
#include "sga_reader.h"
#include "whole_file.h"

namespace {

// Events that show nothing but count log lines.
class QuietEvents : public ViewerEvents {
public:
    // Main prints this at the end. With --phases it covers loading only, as phases() is not given
    // the events.
    int lines = 0;
    platform::KeyedTree tree;
    void logLine(std::string_view) override { ++lines; }
    void message(std::string_view text) override { std::fprintf(stderr, "%.*s\n", int(text.size()), text.data()); }
};

using Clock = std::chrono::steady_clock;
double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Extract all's directory and file passes on the catalogue, with each primitive timed.
void phases(const SgaCatalogue& cat, const std::string& archivePath) {
    Clock::duration dirs{}, reading{}, inflating{}, writing{};
    // Ends in a separator, so relative paths can be appended directly.
    const std::string root = platform::nativePath(".\\data\\");
    auto t = Clock::now();
    platform::createDirectory(platform::nativePath(".\\data"));
    for (const std::string& p : cat.DirectoryPaths) platform::createDirectory(root + platform::nativePath(p));
    dirs = Clock::now() - t;

    platform::InputFile in(archivePath);
    clsZlib zlib;
    clsZlib::ByteArray buffer;
    long long inflated = 0, stored = 0;
    // FirstFile and NextFile form a half-open range of indices into Files and FileNames.
    for (int d = 0; d < cat.DataHeader.NumDirectories; ++d) {
        const SgaDirectory& dir = cat.Directories[d];
        for (int f = dir.FirstFile; f < dir.NextFile; ++f) {
            const SgaFile& e = cat.Files[f];
            auto t0 = Clock::now();
            // The buffer is reused for all entries and sized to the stored length, which is also
            // how much readAt asks for. Both steps count as reading.
            clsZlib::resizeForFill(buffer, static_cast<std::size_t>(e.CompressedSize));
            in.readAt(static_cast<std::int64_t>(cat.FileHeader.DataOffset) + e.EntryOffset, buffer.data(), buffer.size());
            auto t1 = Clock::now();
            // Equal sizes mark a stored entry, whose bytes go to the file as read. Otherwise the
            // bytes are inflated within the same buffer, so its size below is that of the finished
            // file.
            if (e.CompressedSize != e.UncompressedSize) {
                zlib.DecompressByteArray(buffer, e.UncompressedSize);
                ++inflated;
            } else {
                ++stored;
            }
            auto t2 = Clock::now();
            // DirectoryPaths leaves out the root, so directory d has its path at d - 1 and the
            // root's files get no prefix. Building the path counts as writing.
            const std::string rel = d == 0 ? cat.FileNames[f] : cat.DirectoryPaths[d - 1] + "\\" + cat.FileNames[f];
            platform::writeFileReplacing(root + platform::nativePath(rel), buffer.data(), buffer.size());
            auto t3 = Clock::now();
            reading += t1 - t0;
            inflating += t2 - t1;
            writing += t3 - t2;
        }
    }
    // The directory count adds one for data itself, which is not in DirectoryPaths.
    std::printf("phases: directories %.3f s (%zu), reading %.3f s, inflating %.3f s (%lld entries), writing %.3f s "
                "(%lld entries incl. %lld stored)\n",
                seconds(dirs), cat.DirectoryPaths.size() + 1, seconds(reading), seconds(inflating), inflated,
                seconds(writing), inflated + stored, stored);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s ARCHIVE OUTDIR [--phases]\n", argv[0]);
        return 2;
    }
    // Made absolute before the change into OUTDIR, after which a relative path would point
    // somewhere else.
    const std::string archive = std::filesystem::absolute(argv[1]).string();
    const bool timedPhases = argc > 3 && std::strcmp(argv[3], "--phases") == 0;
    try {
        QuietEvents events;
        SgaCatalogue cat;
        auto t0 = Clock::now();
        if (!ReadSgaArchive(events, cat, events.tree, archive)) return 1;
        auto t1 = Clock::now();
        // OUTDIR must exist: current_path throws otherwise, and the handler below reports it and
        // returns 1.
        std::filesystem::current_path(argv[2]);
        if (timedPhases) {
            // Replaces the normal extraction rather than adding to it, so the extract time printed
            // below covers one pass in either mode.
            phases(cat, archive);
        } else {
            clsZlib oZlib;
            ExtractAll(events, cat, events.tree, archive, oZlib);
        }
        auto t2 = Clock::now();
        std::printf("load %.3f s, extract %.3f s, %d log lines\n", seconds(t1 - t0), seconds(t2 - t1), events.lines);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "extract_driver: %s\n", e.what());
        return 1;
    }
    return 0;
}
