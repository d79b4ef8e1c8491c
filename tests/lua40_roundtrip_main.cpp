// lua40_roundtrip: the round trip of generated programs over a range of seeds, for long
// runs (fuzz/lua40_roundtrip.sh runs several at once).
//   lua40_roundtrip [--first N] [--count N] [--variant debug|stripped|both] [--out DIR]
//                   [--progress FILE] [--seconds N] [--compiler PATH] [--with-size]
//   lua40_roundtrip --file PROGRAM.lua [--variant ...] [--compiler PATH]
// Prints one line per failed case, "SEED VARIANT REASON" (the known-failures file's
// form; --with-size: "SEED VARIANT BYTES REASON", BYTES the program's size), then
// "checked P programs, C round trips, F failed". --out: each failed
// program goes to DIR/SEED.lua and its report to DIR/SEED.VARIANT.txt. --progress: the
// seed being checked is kept in FILE, so that whoever runs this can name the seed
// when it crashes or is stopped by the time limit (--seconds per seed, default 60).
// --file: the round trip of one program of your own, printing the whole report of each
// variant that fails.
// Exit status 0 when every case came back, 1 when one failed, 2 on a usage error.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "lua40_gen.h"
#include "lua40_roundtrip.h"
#include "temp_dir.h"

namespace {

int usage() {
    std::fprintf(stderr,
                 "usage: lua40_roundtrip [--first N] [--count N] [--variant debug|stripped|both]\n"
                 "                       [--out DIR] [--progress FILE] [--seconds N] [--compiler PATH]\n"
                 "                       [--with-size]\n"
                 "       lua40_roundtrip --file PROGRAM.lua [--variant debug|stripped|both] [--compiler PATH]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    uint64_t first = 1, count = 1000;
    unsigned seconds = 60;
    std::string variant = "both", out, progress, file, compiler = LUA40_REFERENCE_COMPILER;
    bool withSize = false;
    for (int k = 1; k < argc; ++k) {
        std::string a = argv[k];
        if (a == "--with-size") {
            withSize = true;
            continue;
        }
        if (k + 1 >= argc) return usage();
        std::string v = argv[++k];
        if (a == "--first") first = std::strtoull(v.c_str(), nullptr, 10);
        else if (a == "--count") count = std::strtoull(v.c_str(), nullptr, 10);
        else if (a == "--seconds") seconds = unsigned(std::strtoul(v.c_str(), nullptr, 10));
        else if (a == "--variant") variant = v;
        else if (a == "--out") out = v;
        else if (a == "--progress") progress = v;
        else if (a == "--compiler") compiler = v;
        else if (a == "--file") file = v;
        else return usage();
    }
    if (variant != "debug" && variant != "stripped" && variant != "both") return usage();
    if (compiler.empty() || access(compiler.c_str(), X_OK) != 0) {
        std::fprintf(stderr, "lua40_roundtrip: no reference compiler at \"%s\"\n", compiler.c_str());
        return 2;
    }
    std::error_code made;
    if (!out.empty() && !std::filesystem::create_directories(out, made) && made) {
        std::fprintf(stderr, "lua40_roundtrip: cannot create \"%s\": %s\n", out.c_str(), made.message().c_str());
        return 2;
    }
    if (!file.empty()) {
        std::string program = readFileBytes(file);
        int failures = 0;
        for (const char* name : {"debug", "stripped"}) {
            if (variant != "both" && variant != name) continue;
            lua40test::RoundTrip r = lua40test::roundTripLua40(compiler, program, std::string(name) == "stripped");
            if (r.Outcome == lua40test::RoundTripOutcome::Same) {
                std::printf("%s: same bytes\n", name);
            } else {
                ++failures;
                std::printf("%s: %s\n%s\n", name, lua40test::outcomeName(r.Outcome), r.Report.c_str());
            }
        }
        return failures == 0 ? 0 : 1;
    }
    uint64_t programs = 0, trips = 0, failed = 0;
    for (uint64_t seed = first; seed < first + count; ++seed) {
        if (!progress.empty()) writeFileBytes(progress, std::to_string(seed) + "\n");
        alarm(seconds);
        std::string program = lua40test::generateLua40Program(seed);
        bool wrote = false;
        for (const char* name : {"debug", "stripped"}) {
            if (variant != "both" && variant != name) continue;
            lua40test::RoundTrip r = lua40test::roundTripLua40(compiler, program, std::string(name) == "stripped");
            ++trips;
            if (r.Outcome == lua40test::RoundTripOutcome::Same) continue;
            ++failed;
            std::string size = withSize ? " " + std::to_string(program.size()) : "";
            std::printf("%llu %s%s %s\n", static_cast<unsigned long long>(seed), name, size.c_str(), r.Reason.c_str());
            std::fflush(stdout);
            if (out.empty()) continue;
            std::string base = out + "/" + std::to_string(seed);
            if (!wrote) writeFileBytes(base + ".lua", program);
            wrote = true;
            writeFileBytes(base + "." + name + ".txt",
                           "seed " + std::to_string(seed) + " (" + lua40test::lua40ProgramKind(seed) + "), " +
                               name + "\n" + r.Report);
        }
        ++programs;
    }
    alarm(0);
    std::printf("checked %llu programs, %llu round trips, %llu failed\n",
                static_cast<unsigned long long>(programs), static_cast<unsigned long long>(trips),
                static_cast<unsigned long long>(failed));
    return failed == 0 ? 0 : 1;
}
