// Times the LZSS expander of Homeworld 1 entries on one core, beside zlib's inflate of
// the same bytes for scale. Three kinds of entry, each 4 MiB, compressed once by the
// test encoder: script-like text (words, indentation, repeats at every distance), long
// runs (the best case: 17 bytes per 17 bits) and noise (the worst: literals only, 9
// bits per byte). Each is expanded until 256 MiB have come out, RUNS times.
//
//   bench_lzss [RUNS]   prints one line per kind: median MiB/s of output, and zlib's
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>
#include <zlib.h>

#include "lzss.h"
#include "lzss_encoder.h"

namespace {

constexpr std::size_t kEntry = 4u << 20;
constexpr std::size_t kOutputPerRun = 256u << 20;

std::string scriptLike(std::mt19937& rng) {
    static const char* const words[] = {"function", "local", "end", "if", "then", "return", "nil", "Ship",
                                        "SetHealth", "(", ")", "=", "0.5", ",", "\"fighter\"", "for",
                                        "in", "pairs", "do", "table", "insert", "self", "weapon", "1"};
    std::string out;
    while (out.size() < kEntry) {
        out.append(rng() % 4 * 4, ' ');
        for (int i = 2 + rng() % 8; i > 0; --i) {
            out += words[rng() % (sizeof words / sizeof *words)];
            out += ' ';
        }
        if (rng() % 5 == 0) out += "-- " + std::to_string(rng() % 100000);
        out += "\r\n";
    }
    out.resize(kEntry);
    return out;
}

std::string runs(std::mt19937& rng) {
    std::string out;
    while (out.size() < kEntry) out.append(64 + rng() % 4000, static_cast<char>(rng()));
    out.resize(kEntry);
    return out;
}

std::string noise(std::mt19937& rng) {
    std::string out(kEntry, '\0');
    for (char& c : out) c = static_cast<char>(rng());
    return out;
}

double seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

// MiB of output per second of expanding stream into size bytes, over kOutputPerRun.
template <typename Expand>
double rate(Expand expand) {
    const auto start = std::chrono::steady_clock::now();
    std::size_t out = 0;
    while (out < kOutputPerRun) out += expand();
    return static_cast<double>(out) / (1 << 20) / seconds(std::chrono::steady_clock::now() - start);
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
    const int runCount = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    std::mt19937 rng(18);
    const struct {
        const char* name;
        std::string data;
    } kinds[] = {{"script-like text", scriptLike(rng)}, {"long runs", runs(rng)}, {"noise", noise(rng)}};
    for (const auto& k : kinds) {
        const std::string stream = lzssCompress(k.data);
        uLongf zn = compressBound(k.data.size());
        std::string z(zn, '\0');
        compress2(reinterpret_cast<Bytef*>(z.data()), &zn, reinterpret_cast<const Bytef*>(k.data.data()),
                  k.data.size(), 6);
        z.resize(zn);

        clsZlib::ByteArray out;
        std::vector<unsigned char> inflated(k.data.size());
        std::vector<double> lzss, zlib;
        for (int r = 0; r < runCount; ++r) {
            lzss.push_back(rate([&] {
                const LzssOutcome o = LzssExpand(reinterpret_cast<const unsigned char*>(stream.data()), stream.size(),
                                                 static_cast<std::int64_t>(k.data.size()), out);
                if (!o.ok()) std::abort();
                return out.size();
            }));
            zlib.push_back(rate([&] {
                uLongf n = inflated.size();
                if (uncompress(inflated.data(), &n, reinterpret_cast<const Bytef*>(z.data()), z.size()) != Z_OK)
                    std::abort();
                return static_cast<std::size_t>(n);
            }));
        }
        if (std::string(out.begin(), out.end()) != k.data) std::abort();
        std::printf("%-16s 4 MiB, LZSS stream %5.1f %% of it: %7.0f MiB/s; zlib level 6 (%5.1f %%): %7.0f MiB/s\n",
                    k.name, 100.0 * stream.size() / k.data.size(), median(lzss), 100.0 * z.size() / k.data.size(),
                    median(zlib));
    }
    return 0;
}
