// The corpus of our own Lua 4.0 sources with their reference chunks and listings: every
// listing must match line for line, and every decompiled text must equal its source
// token for token, apart from the spellings listed below that compile to the same code.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "chunk.h"
#include "decompile.h"
#include "decompiler_chunk_writer.h"
#include "decompiler_normaliser.h"
#include "listing.h"
#include "temp_dir.h"

namespace {

const std::string corpusDir = CORVANE_CORPUS_DIR;

const char* const chunkNames[] = {
    "01_assign", "02_arith", "03_compare", "04_if", "05_loops", "06_generic_for", "07_tables",
    "08_functions", "09_methods", "10_upvalues", "10_upvalues.stripped", "11_globals",
    "12_while_complex", "13_locals_scopes", "14_ship_style", "14_ship_style.stripped",
    "15_event_style", "16_nested_functions", "17_and_or_statements", "18_strings",
    "19_numbers", "20_mixed_program", "20_mixed_program.stripped", "21_multret",
    "22_break_nested", "23_conditions_complex", "24_table_access", "25_numeric_for_vars",
    "26_closures_nested", "27_string_ops", "28_game_rules_style"};

std::string sourceName(const std::string& chunk) {
    std::string s = chunk;
    size_t dot = s.find(".stripped");
    if (dot != std::string::npos) s.erase(dot);
    return s;
}

// Where the decompiled text may spell a construct differently from our source: the
// reference compiler gives both spellings the same instructions, so the code cannot tell
// which one was written. Each edit turns the source into the spelling we write.
struct SourceEdit {
    const char* file;
    const char* from;
    const char* to;
    const char* why;
};

const SourceEdit sourceEdits[] = {
    {"02_arith", "not (a == b)", "a ~= b", "a negated comparison is the inverse jump"},
    {"12_while_complex", "not (a == 0)", "a ~= 0", "a negated comparison is the inverse jump"},
    {"04_if", "if n or nil then print(\"or\") end", "if not n then else print(\"or\") end",
     "an always-false nil operand compiles to the plain jump over an empty then part"},
    {"17_and_or_statements", "x > 0 and \"pos\" or x < 0 and \"neg\" or \"zero\"",
     "(x > 0 and \"pos\" or x < 0) and \"neg\" or \"zero\"",
     "the compiler joins the jump lists so that the code tests what we write"},
    {"22_break_nested", "repeat\n  n = n + 1\n  if n > 4 then break end\nuntil nil",
     "while 1 do\n  n = n + 1\n  if n > 4 then break end\nend",
     "until nil is the same backward jump as while 1"},
    {"23_conditions_complex", "not (a and b)", "not a or not b", "De Morgan: the same jumps"},
    {"23_conditions_complex", "(b == nil or c ~= 3)", "(not b or c ~= 3)",
     "a comparison with nil compiles to the plain test"},
    {"04_if", "if n > 1 then\n  if n > 2 then\n    print(\"nested\")\n  end\nend",
     "if n > 1 and n > 2 then print(\"nested\") end",
     "(stripped only) without lines an if holding only an if reads as one test with and"},
    {"22_break_nested",
     "  if i > 3 then\n    if i == 7 then\n      found = i\n      break\n    end\n  end",
     "  if i > 3 and i == 7 then found = i break end",
     "(stripped only) without lines an if holding only an if reads as one test with and"},
    {"27_string_ops", "(name .. count) .. (count .. name)", "(name .. count) .. count .. name",
     "a right operand concatenation merges into one CONCAT"},
};

std::string readFile(const std::string& name) { return readFileBytes(corpusDir + "/" + name); }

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

// The source of a corpus chunk with the edits above applied.
std::string editedSource(const std::string& name) {
    bool stripped = name.find(".stripped") != std::string::npos;
    std::string base = sourceName(name);
    std::string source = readFile(base + ".lua");
    for (const SourceEdit& edit : sourceEdits) {
        if (base != edit.file) continue;
        bool strippedOnly = std::string(edit.why).find("(stripped only)") == 0;
        if (strippedOnly && !stripped) continue;
        size_t at = source.find(edit.from);
        EXPECT_NE(at, std::string::npos) << "edit not found in " << base << ": " << edit.from;
        if (at != std::string::npos) source.replace(at, std::string(edit.from).size(), edit.to);
    }
    return source;
}

// Fails the test where text and source differ after normalisation, showing both.
void expectSameTokens(const std::string& name, const std::string& source,
                      const std::string& text, bool generatedNames) {
    std::vector<lua40test::Token> want = lua40test::normalise(source);
    std::vector<lua40test::Token> got = lua40test::normalise(text);
    long at = lua40test::firstDifference(want, got, generatedNames);
    EXPECT_EQ(at, -1) << name << ": source has  " << lua40test::tokenText(want, at, 12)
                      << "\ndecompiled has " << lua40test::tokenText(got, at, 12) << "\n"
                      << text;
}

TEST_P(CorpusTest, DecompiledTextEqualsSource) {
    std::string name = GetParam();
    bool stripped = name.find(".stripped") != std::string::npos;
    std::string source = editedSource(name);
    corvane::Chunk chunk = corvane::loadChunk(readFile(name + ".luac"));
    expectSameTokens(name, source, corvane::decompileChunk(chunk), stripped);
}

// With debug information, statements land on the lines of the source.
TEST_P(CorpusTest, StatementsKeepTheirLines) {
    std::string name = GetParam();
    if (name.find(".stripped") != std::string::npos) GTEST_SKIP() << "no line information";
    corvane::Chunk chunk = corvane::loadChunk(readFile(name + ".luac"));
    std::string text = corvane::decompileChunk(chunk);
    std::string source = editedSource(name);
    // every line of the decompiled text that holds a statement start also starts a
    // statement with the same first word in the source, unless it is empty there
    std::vector<std::string> a, b;
    auto lines = [](const std::string& s) {
        std::vector<std::string> v;
        size_t p = 0;
        while (p <= s.size()) {
            size_t q = s.find('\n', p);
            v.push_back(s.substr(p, q == std::string::npos ? std::string::npos : q - p));
            if (q == std::string::npos) break;
            p = q + 1;
        }
        return v;
    };
    a = lines(source);
    b = lines(text);
    auto firstWord = [](const std::string& l) {
        size_t s = l.find_first_not_of(' ');
        if (s == std::string::npos) return std::string();
        size_t e = l.find_first_of(" (=.,[:", s);
        return l.substr(s, e == std::string::npos ? std::string::npos : e - s);
    };
    int checked = 0;
    for (size_t k = 0; k < b.size() && k < a.size(); ++k) {
        std::string wb = firstWord(b[k]);
        if (wb.empty() || wb == "end" || wb == "else" || wb == "until" || wb == "}") continue;
        std::string wa = firstWord(a[k]);
        // comments, and lines that go on with an expression (the code of "{" or a
        // constant gets the line of the token before it, so it may sit one line up)
        if (wa == "--" || wa.empty() || !(std::isalpha(static_cast<unsigned char>(wa[0])) || wa[0] == '_'))
            continue;
        EXPECT_EQ(wa, wb) << name << " line " << (k + 1) << ": source \"" << a[k]
                          << "\", decompiled \"" << b[k] << "\"";
        ++checked;
    }
    EXPECT_GT(checked, 0);
}

// Every chunk once more without its debug information: generated names, same code.
TEST_P(CorpusTest, StrippedCopyDecompilesToTheSameCode) {
    std::string name = GetParam();
    corvane::Chunk chunk = corvane::loadChunk(readFile(name + ".luac"));
    lua40test::ChunkWriter w;
    w.header();
    w.function(lua40test::stripped(chunk.main));
    corvane::Chunk bare = corvane::loadChunk(w.bytes());
    std::string source = editedSource(sourceName(name) + ".stripped");
    expectSameTokens(name, source, corvane::decompileChunk(bare), true);
}

INSTANTIATE_TEST_SUITE_P(Lua40, CorpusTest, testing::ValuesIn(chunkNames),
                         [](const testing::TestParamInfo<const char*>& info) {
                             std::string s = info.param;
                             for (char& c : s)
                                 if (c == '.') c = '_';
                             return s;
                         });

// The normaliser itself: layout and comments vanish, values decide.
TEST(Normaliser, IgnoresLayoutCommentsAndSpelling) {
    auto a = lua40test::normalise("x = 'a\\n' -- note\n y = 1e2 t = {1, 2,}");
    auto b = lua40test::normalise("x = \"a\\010\"\n\n  y = 100 t = {1, 2}");
    EXPECT_EQ(lua40test::firstDifference(a, b, false), -1);
    auto c = lua40test::normalise("s = [[\nlong]] t[\"k\"] = 1 function a:b(x) end");
    auto d = lua40test::normalise("s = \"long\" t.k = 1 function a.b(self, x) end");
    EXPECT_EQ(lua40test::firstDifference(c, d, false), -1);
    auto g = lua40test::normalise("local a, b = f(), {1, 2} local c, d = g() local e = nil");
    auto h = lua40test::normalise("local a = f() local b = {1, 2} local c, d = g() local e");
    EXPECT_EQ(lua40test::firstDifference(g, h, false), -1);
    auto e = lua40test::normalise("x = 1");
    auto f = lua40test::normalise("x = 2");
    EXPECT_EQ(lua40test::firstDifference(e, f, false), 2);
}

}  // namespace
