// Generated Lua 4.0 programs, and the corpus entries that came from them, come back byte
// for byte: each is compiled with the reference compiler (with debug information, and
// stripped), decompiled, compiled again the same way, and the two chunks compared. The cases listed in the known-failures file are what
// the decompiler does not rebuild yet: they may fail, and one that passes fails the test
// until its line is removed, so the list only shrinks.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <initializer_list>
#include <map>
#include <ostream>
#include <sstream>
#include <string>

#include "lua40_gen.h"
#include "lua40_reference.h"
#include "lua40_roundtrip.h"
#include "temp_dir.h"

namespace {

const std::string compiler = LUA40_REFERENCE_COMPILER;
const std::string knownFailuresFile = LUA40_ROUNDTRIP_KNOWN_FAILURES;
const std::string corpusDir = LUA40_CORPUS_DIR;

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

// The corpus entries whose layouts first failed in generated programs, small programs of
// our own kept in the corpus (tests/data/lua40) beside the chunks of the reference compiler.
const char* const corpusEntries[] = {"29_table_layouts", "30_call_layouts",  "31_else_if_layouts",
                                     "32_assignment_counts", "33_loops_in_loops", "34_repeat_in_for",
                                     "35_function_lines", "36_parenthesised_lines",
                                     "38_condition_lines", "39_block_ends", "40_bare_returns",
                                     "41_constant_conditions", "43_loop_of_functions",
                                     "46_constants_in_and", "48_first_tokens", "49_not_around_groups",
                                     "50_nil_comparisons", "51_nil_tests", "52_loop_conditions",
                                     "53_constants_after_tests", "54_loops_at_loop_starts",
                                     "55_not_nil_groups", "56_dropped_constants", "57_kept_nots",
                                     "58_skipped_operands", "59_break_before_else", "60_locals_in_nils",
                                     "61_constants_left_behind", "62_constants_in_operands",
                                     "63_closing_tokens", "64_empty_then_blocks", "65_breaks_after_then_blocks",
                                     "66_loops_before_else", "67_nil_loops_after_for", "68_second_readings",
                                     "69_shorter_conditions", "70_loop_condition_nils", "71_loops_in_loop_bodies",
                                     "72_not_groups_before_tests", "73_operands_after_left_out_constants",
                                     "74_negated_values_and_breaks", "75_lines_of_tests",
                                     "76_exits_and_breaks", "77_names_and_nils_before_constants",
                                     "78_nils_before_or_in_conditions", "79_left_out_numbers_and_loop_exits",
                                     "80_nested_repeats_and_shared_nils", "81_groups_around_left_out_operands",
                                     "82_nil_jumps_and_shared_loop_starts",
                                     "83_values_and_pops_between_statements",
                                     "84_values_kept_inside_two_nots", "85_until_exits_through_the_jump_back",
                                     "86_once_loops_around_loops_and_else_jumps"};

bool isCorpusEntry(const std::string& name) {
    for (const char* e : corpusEntries)
        if (name == e) return true;
    return false;
}

struct KnownFailure {
    int line;
    std::string reason;
};
// by case (a seed, or a corpus entry's name) and variant
using KnownFailures = std::map<std::pair<std::string, std::string>, KnownFailure>;

// The list: "CASE VARIANT REASON", '#' comments. Malformed lines are test failures.
KnownFailures readKnownFailures() {
    KnownFailures known;
    std::ifstream in(knownFailuresFile);
    EXPECT_TRUE(in) << "cannot read " << knownFailuresFile;
    int n = 0;
    for (std::string line; std::getline(in, line);) {
        ++n;
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string which, variant, reason;
        fields >> which >> variant;
        std::getline(fields >> std::ws, reason);
        bool seed = !which.empty() && which.find_first_not_of("0123456789") == std::string::npos;
        bool inSet = seed ? std::stoull(which) >= firstSeed && std::stoull(which) < firstSeed + blocks * blockSize
                          : isCorpusEntry(which);
        EXPECT_TRUE(inSet && (variant == "debug" || variant == "stripped") && !reason.empty())
            << knownFailuresFile << ":" << n << ": not a case of the fixed set with its reason: " << line;
        bool added = known.emplace(std::make_pair(which, variant), KnownFailure{n, reason}).second;
        EXPECT_TRUE(added) << knownFailuresFile << ":" << n << ": listed twice: " << line;
    }
    return known;
}

// Fails the test where the outcome of a case and the list disagree.
void expectAsListed(const KnownFailures& known, const std::string& which, const std::string& described,
                    const Variant& variant, const lua40test::RoundTrip& r) {
    auto listed = known.find({which, variant.name});
    std::string title = described + ", " + variant.name;
    if (r.Outcome == lua40test::RoundTripOutcome::Rejected) {
        ADD_FAILURE() << title << ": the compiler rejects the program itself\n" << r.Report;
    } else if (r.Outcome != lua40test::RoundTripOutcome::Same && listed == known.end()) {
        ADD_FAILURE() << title << ": " << lua40test::outcomeName(r.Outcome) << "\n" << r.Report
                      << "(to accept it for now, add \"" << which << " " << variant.name << " " << r.Reason
                      << "\" to " << knownFailuresFile << ")";
    } else if (r.Outcome == lua40test::RoundTripOutcome::Same && listed != known.end()) {
        ADD_FAILURE() << title << " comes back byte for byte now: remove line " << listed->second.line << " of "
                      << knownFailuresFile;
    }
}

class GeneratedRoundTrip : public testing::TestWithParam<std::tuple<uint64_t, Variant>> {};

TEST_P(GeneratedRoundTrip, RecompilesToTheSameBytes) {
    std::string why = lua40test::whyNoLua40Compiler(compiler);
    if (!why.empty()) GTEST_SKIP() << why;
    auto [block, variant] = GetParam();
    KnownFailures known = readKnownFailures();
    for (uint64_t seed = firstSeed + block * blockSize; seed < firstSeed + (block + 1) * blockSize; ++seed) {
        std::string program = lua40test::generateLua40Program(seed);
        lua40test::RoundTrip r = lua40test::roundTripLua40(compiler, program, variant.stripped);
        expectAsListed(known, std::to_string(seed),
                       "seed " + std::to_string(seed) + " (" + lua40test::lua40ProgramKind(seed) + ")", variant, r);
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

class CorpusRoundTrip : public testing::TestWithParam<std::tuple<const char*, Variant>> {};

TEST_P(CorpusRoundTrip, RecompilesToTheSameBytes) {
    std::string why = lua40test::whyNoLua40Compiler(compiler);
    if (!why.empty()) GTEST_SKIP() << why;
    auto [name, variant] = GetParam();
    std::string program = readFileBytes(corpusDir + "/" + name + ".lua");
    ASSERT_FALSE(program.empty()) << corpusDir << "/" << name << ".lua";
    lua40test::RoundTrip r = lua40test::roundTripLua40(compiler, program, variant.stripped, std::string(name) + ".lua");
    expectAsListed(readKnownFailures(), name, name, variant, r);
}

INSTANTIATE_TEST_SUITE_P(Corpus, CorpusRoundTrip,
                         testing::Combine(testing::ValuesIn(corpusEntries), testing::ValuesIn(variants)),
                         [](const testing::TestParamInfo<std::tuple<const char*, Variant>>& info) {
                             return std::string("E") + std::get<0>(info.param) + "_" + std::get<1>(info.param).name;
                         });

// Each source, compiled with and without debug information, comes back byte for byte.
void expectSameBytes(std::initializer_list<const char*> sources) {
    for (const Variant& v : variants)
        for (const char* src : sources) {
            lua40test::RoundTrip r = lua40test::roundTripLua40(compiler, src, v.stripped);
            EXPECT_EQ(r.Outcome, lua40test::RoundTripOutcome::Same) << v.name << ": " << src << r.Report;
        }
}

// A POP ending a block right after a SETTABLE. The compiler folds such a POP into the store
// unless a jump may end between them: where the store took the POP of a block it ended
// too, and the POP after it was kept apart by an if whose end no jump marks ("if f() or 1
// then ... end"), the text has something with no code stand between them. Where an if or
// a loop ends between the two, the same layout comes back.
TEST(Lua40RoundTrip, PopAfterStore) {
    std::string why = lua40test::whyNoLua40Compiler(compiler);
    if (!why.empty()) GTEST_SKIP() << why;
    expectSameBytes({
        "do local item = 1 while item do end if f() or 8800 then local b; b.p, item = 1, 2 end end\n",
        "do local a = 1 if f() or 1 then do local b b.p = 1 end end end\n",
        "do local a = 1 if f() then local b b.p = 1 end end\n",
        "do local a = 1 while f() do local b b.p = 1 end end\n",
        "do local a = 1 do local b b.p = 1 end end\n",
    });
}

// A value read as a local that the debug information does not name: that reading is not
// the compiler's (its text would add a local to the chunk), so with debug information the
// chunk fails to decompile rather than coming back with other locals. Stripped, the same
// reading compiles to the same chunk; and a local the debug information names comes back.
TEST(Lua40RoundTrip, LocalsTheDebugInformationDoesNotName) {
    std::string why = lua40test::whyNoLua40Compiler(compiler);
    if (!why.empty()) GTEST_SKIP() << why;
    const char* const unnamed =
        "while c do repeat if 9800 then local r = f() g(r) break else if h() then k() end end until 73 end\n";
    lua40test::RoundTrip debug = lua40test::roundTripLua40(compiler, unnamed, false);
    EXPECT_EQ(debug.Outcome, lua40test::RoundTripOutcome::NotDecompiled) << debug.Report;
    EXPECT_NE(debug.Reason.find("local that the debug information does not name"), std::string::npos) << debug.Reason;
    EXPECT_EQ(lua40test::roundTripLua40(compiler, unnamed, true).Outcome, lua40test::RoundTripOutcome::Same);
    expectSameBytes({"while c do local r = f() g(r) if h() then k() end end\n"});
}

// A value whose only reading we have tests with "~= nil" where the recorded stack size
// leaves no room for that nil: the text would compile with a bigger stack, so the chunk
// fails to decompile. Where the stack has room, or a reading inside "not (...)" needs no
// such nil, the same value comes back.
TEST(Lua40RoundTrip, NilTestsBeyondTheStackSize) {
    std::string why = lua40test::whyNoLua40Compiler(compiler);
    if (!why.empty()) GTEST_SKIP() << why;
    const char* const refused[] = {
        "x = not (not (a and not b) or c)\n",
        "f(not (not (a and b) or c) and e)\n",
    };
    for (const Variant& v : variants)
        for (const char* src : refused) {
            lua40test::RoundTrip r = lua40test::roundTripLua40(compiler, src, v.stripped);
            EXPECT_EQ(r.Outcome, lua40test::RoundTripOutcome::NotDecompiled) << v.name << ": " << src << r.Report;
            EXPECT_NE(r.Reason.find("value whose test of nil goes beyond the stack size"), std::string::npos) << r.Reason;
        }
    expectSameBytes({
        "x = not (not .5 and not (3 or N))\n",
        "f(not (not .5 and not (3 or N)))\n",
        "x = not (not .5 and not (3 or N)) g(1, 2, 3)\n",
        "x, y = not (not .5 and not (3 or N)), g(1, 2, 3)\n",
        "x = .5 ~= nil or N\n",
        "x = not (not (nil and 2 or 3) or \"s\")\n",
    });
}

// The generator itself: the known failures name seeds, so one seed must give one text.
TEST(Lua40Generator, SameSeedSameText) {
    for (uint64_t seed = 0; seed < 16; ++seed)
        EXPECT_EQ(lua40test::generateLua40Program(seed), lua40test::generateLua40Program(seed)) << seed;
    EXPECT_NE(lua40test::generateLua40Program(1), lua40test::generateLua40Program(2));
}

}  // namespace
