// Times the SGA reader on the largest catalogue the layout holds: 32,767 directories
// (the root, 31 top-level directories, 992 below them, the rest one level lower) and
// 32,767 files, one per directory, loaded through events that do nothing but keep the
// tree.
//
//   bench_sga_load generate ARCHIVE          writes the archive
//   bench_sga_load load ARCHIVE [RUNS] [--debug]
//                                            loads it RUNS times (default 7) and prints
//                                            each time, then the median, in ms
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "errors.h"
#include "sga_reader.h"
#include "sga_writer.h"

namespace {

constexpr int kCount = 32767;

// Events that show nothing; the tree is kept because building it is part of a load.
class NullEvents : public ViewerEvents {
public:
    bool debug = false;
    platform::KeyedTree tree;
    void logLine(std::string_view) override {}
    bool debugToFile() const override { return debug; }
    void message(std::string_view) override {}
};

// Directories in breadth-first order, so that every directory's subdirectories are
// one contiguous range and parents come before their children.
void generate(const std::string& path) {
    SgaWriter w;
    w.ArchiveType = "Tarrock benchmark archive";
    std::vector<std::string> paths = {""};
    std::vector<std::vector<int>> children(1);
    for (std::size_t parent = 0; paths.size() < static_cast<std::size_t>(kCount); ++parent) {
        const int fanOut = parent == 0 ? 31 : 32;
        for (int c = 0; c < fanOut && paths.size() < static_cast<std::size_t>(kCount); ++c) {
            const std::string own = (parent == 0 ? "dir" : "sub") + std::to_string(c);
            paths.push_back(paths[parent].empty() ? own : paths[parent] + "\\" + own);
            children[parent].push_back(static_cast<int>(paths.size()) - 1);
            children.emplace_back();
        }
    }
    w.Directories.clear();
    for (std::size_t d = 0; d < paths.size(); ++d) {
        const auto first = static_cast<std::int16_t>(children[d].empty() ? kCount : children[d].front());
        const auto next = static_cast<std::int16_t>(children[d].empty() ? kCount : children[d].back() + 1);
        const auto file = static_cast<std::int16_t>(d);
        w.Directories.push_back({paths[d], first, next, file, static_cast<std::int16_t>(file + 1)});
        w.addStored("file" + std::to_string(d) + ".dat", "entry " + std::to_string(d) + "\r\n");
    }
    w.Tocs[0].EndDir = kCount;
    w.Tocs[0].EndFile = kCount;
    w.writeTo(path);
    std::printf("wrote %s: %zu directories, %zu files\n", path.c_str(), w.Directories.size(), w.Files.size());
}

int load(const std::string& path, int runs, bool debug) {
    std::vector<double> ms;
    int nodes = 0;
    for (int r = 0; r < runs; ++r) {
        NullEvents events;
        events.debug = debug;
        SgaCatalogue catalogue;
        const auto start = std::chrono::steady_clock::now();
        if (!ReadSgaArchive(events, catalogue, events.tree, path)) {
            std::fprintf(stderr, "%s is not an SGA archive\n", path.c_str());
            return 1;
        }
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        nodes = events.tree.count();
        std::printf("run %d: %.1f ms\n", r + 1, ms.back());
    }
    std::sort(ms.begin(), ms.end());
    const double median = ms.size() % 2 ? ms[ms.size() / 2] : (ms[ms.size() / 2 - 1] + ms[ms.size() / 2]) / 2;
    std::printf("median %.1f ms over %d runs, %d tree nodes, debug %s\n", median, runs, nodes, debug ? "on" : "off");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        if (argc == 3 && std::strcmp(argv[1], "generate") == 0) {
            generate(argv[2]);
            return 0;
        }
        if (argc >= 3 && std::strcmp(argv[1], "load") == 0) {
            int runs = 7;
            bool debug = false;
            for (int i = 3; i < argc; ++i) {
                if (std::strcmp(argv[i], "--debug") == 0) debug = true;
                else runs = std::max(1, std::atoi(argv[i]));
            }
            return load(argv[2], runs, debug);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    std::fprintf(stderr, "usage: bench_sga_load generate ARCHIVE | load ARCHIVE [RUNS] [--debug]\n");
    return 2;
}
