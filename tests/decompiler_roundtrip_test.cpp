// Generated Lua 4.0 programs come back byte for byte: each is compiled with the reference
// compiler (with debug information, and stripped), decompiled, compiled again the same
// way, and the two chunks compared. The cases listed in the known-failures file are what
// the decompiler does not rebuild yet: they may fail, and one that passes fails the test
// until its line is removed, so the list only shrinks.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <map>
#include <ostream>
#include <sstream>
#include <string>

#include "lua40_gen.h"
#include "lua40_reference.h"
#include "lua40_roundtrip.h"

namespace {

const std::string compiler = LUA40_REFERENCE_COMPILER;
const std::string knownFailuresFile = LUA40_ROUNDTRIP_KNOWN_FAILURES;

// The fixed seeds, in blocks of one test each.
constexpr uint64_t firstSeed = 1;
constexpr uint64_t blockSize = 20;
constexpr uint64_t blocks = 12;

struct Variant {
    const char* name;
    bool stripped;
};
const Variant variants[] = {{"debug", false}, {"stripped", true}};
void PrintTo(const Variant& v, std::ostream* os) { *os << v.name; }

// Why the round trip cannot run here, or "" when it can.
std::string whyNoCompiler() { return lua40test::lua40CompilerMissing(compiler); }

struct KnownFailure {
    int line;
    std::string reason;
};
using KnownFailures = std::map<std::pair<uint64_t, std::string>, KnownFailure>;

// The list: "SEED VARIANT REASON", '#' comments. Malformed lines are test failures.
KnownFailures readKnownFailures() {
    KnownFailures known;
    std::ifstream in(knownFailuresFile);
    EXPECT_TRUE(in) << "cannot read " << knownFailuresFile;
    int n = 0;
    for (std::string line; std::getline(in, line);) {
        ++n;
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        uint64_t seed = 0;
        std::string variant, reason;
        fields >> seed >> variant;
        std::getline(fields >> std::ws, reason);
        bool validVariant = variant == "debug" || variant == "stripped";
        EXPECT_TRUE(fields || !reason.empty()) << knownFailuresFile << ":" << n << ": " << line;
        EXPECT_TRUE(seed >= firstSeed && seed < firstSeed + blocks * blockSize && validVariant)
            << knownFailuresFile << ":" << n << ": not a case of the fixed set: " << line;
        bool added = known.emplace(std::make_pair(seed, variant), KnownFailure{n, reason}).second;
        EXPECT_TRUE(added) << knownFailuresFile << ":" << n << ": listed twice: " << line;
    }
    return known;
}

class GeneratedRoundTrip : public testing::TestWithParam<std::tuple<uint64_t, Variant>> {};

TEST_P(GeneratedRoundTrip, RecompilesToTheSameBytes) {
    std::string why = whyNoCompiler();
    if (!why.empty()) GTEST_SKIP() << why;
    auto [block, variant] = GetParam();
    KnownFailures known = readKnownFailures();
    for (uint64_t seed = firstSeed + block * blockSize; seed < firstSeed + (block + 1) * blockSize; ++seed) {
        std::string program = lua40test::generateLua40Program(seed);
        lua40test::RoundTrip r = lua40test::roundTripLua40(compiler, program, variant.stripped);
        auto listed = known.find({seed, variant.name});
        std::string which = "seed " + std::to_string(seed) + " (" + lua40test::lua40ProgramKind(seed) +
                            "), " + variant.name;
        if (r.Outcome == lua40test::RoundTripOutcome::Rejected) {
            ADD_FAILURE() << which << ": the program generator wrote a program the compiler rejects\n" << r.Report;
        } else if (r.Outcome != lua40test::RoundTripOutcome::Same && listed == known.end()) {
            ADD_FAILURE() << which << ": " << lua40test::outcomeName(r.Outcome) << "\n" << r.Report
                          << "(to accept it for now, add \"" << seed << " " << variant.name << " "
                          << r.Reason << "\" to " << knownFailuresFile << ")";
        } else if (r.Outcome == lua40test::RoundTripOutcome::Same && listed != known.end()) {
            ADD_FAILURE() << which << " comes back byte for byte now: remove line " << listed->second.line
                          << " of " << knownFailuresFile;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Seeds, GeneratedRoundTrip,
    testing::Combine(testing::Range<uint64_t>(0, blocks), testing::ValuesIn(variants)),
    [](const testing::TestParamInfo<std::tuple<uint64_t, Variant>>& info) {
        uint64_t from = firstSeed + std::get<0>(info.param) * blockSize;
        return "From" + std::to_string(from) + "To" + std::to_string(from + blockSize - 1) + "_" +
               std::get<1>(info.param).name;
    });

// The generator itself: the known failures name seeds, so one seed must give one text.
TEST(Lua40Generator, SameSeedSameText) {
    for (uint64_t seed = 0; seed < 16; ++seed)
        EXPECT_EQ(lua40test::generateLua40Program(seed), lua40test::generateLua40Program(seed)) << seed;
    EXPECT_NE(lua40test::generateLua40Program(1), lua40test::generateLua40Program(2));
}

}  // namespace
