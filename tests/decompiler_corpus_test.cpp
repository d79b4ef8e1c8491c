// The corpus of our own Lua 4.0 sources with their reference chunks and listings: every
// listing must match line for line, and every chunk must come back byte for byte when
// its decompiled text is compiled again by the reference compiler (with -s for the
// stripped ones): the same instructions, constants, functions, locals and lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chunk.h"
#include "decompile.h"
#include "decompiler_chunk_writer.h"
#include "listing.h"
#include "lua40_reference.h"
#include "temp_dir.h"

namespace {

const std::string corpusDir = CORVANE_CORPUS_DIR;
const std::string compiler = LUA40_REFERENCE_COMPILER;

const char* const chunkNames[] = {
    "01_assign", "02_arith", "03_compare", "04_if", "05_loops", "06_generic_for", "07_tables",
    "08_functions", "09_methods", "10_upvalues", "10_upvalues.stripped", "11_globals",
    "12_while_complex", "13_locals_scopes", "14_ship_style", "14_ship_style.stripped",
    "15_event_style", "16_nested_functions", "17_and_or_statements", "18_strings",
    "19_numbers", "20_mixed_program", "20_mixed_program.stripped", "21_multret",
    "22_break_nested", "23_conditions_complex", "24_table_access", "25_numeric_for_vars",
    "26_closures_nested", "27_string_ops", "28_game_rules_style", "29_table_layouts",
    "30_call_layouts", "31_else_if_layouts", "32_assignment_counts", "33_loops_in_loops",
    "34_repeat_in_for", "35_function_lines", "35_function_lines.stripped",
    "36_parenthesised_lines", "37_tests_and_extra_values", "38_condition_lines", "39_block_ends",
    "40_bare_returns", "41_constant_conditions", "42_return_in_do",
    "43_loop_of_functions", "44_loops_and_values", "45_conditions_and_loops",
    "46_constants_in_and", "47_and_nil_chains", "49_not_around_groups",
    "50_nil_comparisons", "51_nil_tests", "52_loop_conditions",
    "53_constants_after_tests", "54_loops_at_loop_starts", "55_not_nil_groups",
    "56_dropped_constants", "57_kept_nots", "58_skipped_operands", "59_break_before_else",
    "60_locals_in_nils",
    "61_constants_left_behind", "62_constants_in_operands", "63_closing_tokens",
    "64_empty_then_blocks", "65_breaks_after_then_blocks", "66_loops_before_else", "67_nil_loops_after_for",
    "68_second_readings", "69_shorter_conditions", "70_loop_condition_nils", "71_loops_in_loop_bodies",
    "72_not_groups_before_tests", "73_operands_after_left_out_constants",
    "74_negated_values_and_breaks", "75_lines_of_tests", "76_exits_and_breaks",
    "77_names_and_nils_before_constants", "78_nils_before_or_in_conditions",
    "79_left_out_numbers_and_loop_exits", "80_nested_repeats_and_shared_nils", "81_groups_around_left_out_operands",
    "82_nil_jumps_and_shared_loop_starts", "83_values_and_pops_between_statements",
    "84_values_kept_inside_two_nots", "85_until_exits_through_the_jump_back",
    "86_once_loops_around_loops_and_else_jumps"};

std::string readFile(const std::string& name) { return readFileBytes(corpusDir + "/" + name); }

// The file a chunk was compiled from: its source name without the "@".
std::string sourceFile(const std::string& chunk) {
    std::string s = chunk;
    size_t dot = s.find(".stripped");
    if (dot != std::string::npos) s.erase(dot);
    return s + ".lua";
}

// Why the round trip cannot run here, or "" when it can.
std::string whyNoCompiler() { return lua40test::whyNoLua40Compiler(compiler); }

// Decompiles bytes, compiles the text again as file `name` and expects the same bytes.
void expectRoundTrip(const std::string& what, const std::string& bytes, const std::string& name, bool stripped) {
    std::string text = corvane::decompileChunk(corvane::loadChunk(bytes));
    lua40test::Compiled again = lua40test::compileLua40(compiler, text, name, stripped);
    ASSERT_TRUE(again.Ok) << what << ": the decompiled text does not compile: " << again.Message << "\n" << text;
    if (again.Chunk == bytes) return;
    ADD_FAILURE() << what << " comes back different\n--- original\n"
                  << lua40test::listLua40(compiler, bytes) << "--- recompiled\n"
                  << lua40test::listLua40(compiler, again.Chunk) << "--- decompiled text\n"
                  << text;
}

class CorpusTest : public testing::TestWithParam<const char*> {};

TEST_P(CorpusTest, ListingMatchesReference) {
    std::string name = GetParam();
    corvane::Chunk chunk = corvane::loadChunk(readFile(name + ".luac"));
    std::string expected = readFile(name + ".lst");
    std::string actual = corvane::listChunk(chunk);
    // compare line by line for a readable failure
    size_t a = 0, b = 0;
    int line = 1;
    while (a < expected.size() || b < actual.size()) {
        size_t ea = expected.find('\n', a), eb = actual.find('\n', b);
        std::string le = expected.substr(a, ea == std::string::npos ? std::string::npos : ea - a);
        std::string lb = actual.substr(b, eb == std::string::npos ? std::string::npos : eb - b);
        ASSERT_EQ(le, lb) << name << ".lst line " << line;
        if (ea == std::string::npos || eb == std::string::npos) {
            ASSERT_EQ(ea == std::string::npos, eb == std::string::npos) << "line count";
            break;
        }
        a = ea + 1;
        b = eb + 1;
        ++line;
    }
}

TEST_P(CorpusTest, RecompilesToTheSameBytes) {
    std::string why = whyNoCompiler();
    if (!why.empty()) GTEST_SKIP() << why;
    std::string name = GetParam();
    bool stripped = name.find(".stripped") != std::string::npos;
    expectRoundTrip(name, readFile(name + ".luac"), sourceFile(name), stripped);
}

// Every chunk once more without its debug information, as "luac40 -s" writes it: its
// locals get generated names, and the code comes back the same.
TEST_P(CorpusTest, StrippedCopyRecompilesToTheSameBytes) {
    std::string why = whyNoCompiler();
    if (!why.empty()) GTEST_SKIP() << why;
    std::string name = GetParam();
    corvane::Chunk chunk = corvane::loadChunk(readFile(name + ".luac"));
    lua40test::ChunkWriter w;
    w.header();
    w.function(lua40test::stripped(chunk.main));
    expectRoundTrip(name + " stripped", w.bytes(), sourceFile(name), true);
}

INSTANTIATE_TEST_SUITE_P(Lua40, CorpusTest, testing::ValuesIn(chunkNames),
                         [](const testing::TestParamInfo<const char*>& info) {
                             std::string s = info.param;
                             for (char& c : s)
                                 if (c == '.') c = '_';
                             return s;
                         });

}  // namespace
