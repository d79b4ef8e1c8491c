// Mirelund's script scan on a large generated tree.
//   scan_bench generate ROOT DIRS FILES   makes a tree of DIRS directories and FILES files
//   scan_bench scan ROOT [RUNS]           scans ROOT for all 21 kinds RUNS times (default 1)
//                                         and prints the counts and the best time
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "scan.h"
#include "script_kinds.h"

namespace {

int generate(const std::string& root, int dirs, int files) {
    namespace fs = std::filesystem;
    // Directory i (1-based) hangs below directory (i - 1) / 8, 0 being the root: a
    // tree five levels deep with eight subdirectories per directory.
    std::vector<std::string> paths = {root};
    fs::create_directories(root);
    for (int i = 1; i <= dirs; ++i) {
        std::string p = paths[static_cast<std::size_t>((i - 1) / 8)] + "/dir" + std::to_string(i);
        fs::create_directory(p);
        paths.push_back(p);
    }
    // Two files of three are scripts of one of the kinds, some with upper-case
    // extensions; the rest are textures and text that no kind matches.
    const char* others[] = {"tga", "txt", "rot"};
    for (int j = 0; j < files; ++j) {
        const std::string& dir = paths[static_cast<std::size_t>(1 + j % dirs)];
        std::string ext;
        if (j % 3 == 2) {
            ext = others[(j / 3) % 3];
        } else {
            ext = std::string(mirelund::kScriptKinds[static_cast<std::size_t>(j % 21)].Caption);
            if (j % 7 == 0)
                for (char& c : ext) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
        std::ofstream(dir + "/file" + std::to_string(j) + "." + ext);
    }
    return 0;
}

int scan(const std::string& root, int runs) {
    std::vector<std::string> kinds;
    for (const auto& k : mirelund::kScriptKinds) kinds.emplace_back(k.Caption);
    double best = 1e300;
    mirelund::ScanResult r;
    for (int i = 0; i < runs; ++i) {
        auto t0 = std::chrono::steady_clock::now();
        r = mirelund::scanForScripts(root, kinds);
        double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        if (ms < best) best = ms;
    }
    std::printf("directories %zu scripts %zu unreadable %zu best_ms %.1f\n", r.Directories.size(), r.Scripts.size(),
                r.UnreadableDirectories, best);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "generate" && argc == 5) return generate(argv[2], std::atoi(argv[3]), std::atoi(argv[4]));
    if (mode == "scan" && (argc == 3 || argc == 4)) return scan(argv[2], argc == 4 ? std::atoi(argv[3]) : 1);
    std::fprintf(stderr, "usage: scan_bench generate ROOT DIRS FILES | scan_bench scan ROOT [RUNS]\n");
    return 2;
}
