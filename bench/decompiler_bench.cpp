// Decompiles every .luac file of a directory ROUNDS times on one thread and reports the
// time: corvane_bench [DIR [ROUNDS]]. Files are read once; the time covers loading the
// chunk from memory and decompiling it, as the library does per script.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "chunk.h"
#include "corvane.h"
#include "decompile.h"

int main(int argc, char** argv) {
    std::string dir = argc > 1 ? argv[1] : "tests/data/lua40";
    int rounds = argc > 2 ? std::atoi(argv[2]) : 500;
    std::vector<std::string> chunks;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        if (entry.path().extension() == ".luac")
            chunks.push_back(corvane::readWholeFile(entry.path().string()));
    if (chunks.empty() || rounds <= 0) {
        std::fprintf(stderr, "usage: corvane_bench [DIR [ROUNDS]] (DIR needs .luac files)\n");
        return 2;
    }
    size_t bytes = 0, failures = 0;
    auto start = std::chrono::steady_clock::now();
    std::clock_t cpuStart = std::clock();
    for (int r = 0; r < rounds; ++r) {
        for (const std::string& c : chunks) {
            std::string source, error;
            if (corvane::decompileBytes(c, source, error) != corvane::resultOk) ++failures;
            bytes += source.size();
        }
    }
    double cpu = double(std::clock() - cpuStart) / CLOCKS_PER_SEC;
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    size_t total = chunks.size() * size_t(rounds);
    std::printf("%zu chunks (%zu files x %d rounds): %.3f s wall, %.3f s cpu, %.1f us per chunk, "
                "%zu failures, %zu bytes of source\n",
                total, chunks.size(), rounds, wall, cpu, wall * 1e6 / double(total), failures,
                bytes);
    return failures ? 1 : 0;
}
