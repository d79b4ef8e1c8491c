// The chunks of deep nesting and long chains that the decompiler's fuzz target builds are
// the reference compiler's chunks of the same programs, byte for byte, so that what the
// fuzzer finds is what real scripts can hold; and the decompiler takes them at sizes far
// beyond any script.
#include <gtest/gtest.h>

#include <string>

#include "corvane.h"
#include "lua40_reference.h"
#include "lua40_roundtrip.h"
#include "lua40_shapes.h"

namespace {

const std::string compiler = LUA40_REFERENCE_COMPILER;

using lua40test::Shape;

class ShapeChunk : public testing::TestWithParam<int> {};

TEST_P(ShapeChunk, IsTheCompilersChunk) {
    std::string why = lua40test::whyNoLua40Compiler(compiler);
    if (!why.empty()) GTEST_SKIP() << why;
    lua40test::ShapeSpec spec;
    spec.shape = Shape(GetParam());
    // variants in every order: each byte picks one (level kind, operator, body, else)
    const std::string choices[] = {"", std::string(1, '\1'), std::string(1, '\2'), std::string(1, '\3'),
                                   "\0\1\2\3\4", "\3\2\1\0\1\1\0\0\4", "\1\0\0\1\1\1\0\1\0\0\3\2\2\1"};
    for (int size : {1, 2, 3, 5, 14}) {
        for (const std::string& c : choices) {
            for (bool stripped : {false, true}) {
                spec.size = size;
                spec.choices = c;
                spec.stripped = stripped;
                std::string source = lua40test::shapeSource(spec);
                lua40test::Compiled expected = lua40test::compileLua40(compiler, source, "prog.lua", stripped);
                ASSERT_TRUE(expected.Ok) << source << expected.Message;
                std::string built = lua40test::shapeChunk(spec);
                EXPECT_EQ(lua40test::chunkDifference(compiler, expected.Chunk, built), "")
                    << (stripped ? "stripped: " : "") << source;
            }
        }
    }
}

// Deep nesting and long chains, far beyond what scripts hold: each comes back as text or
// as a clear "nested too deeply" naming where, never a crash of the machine stack.
TEST_P(ShapeChunk, DeepOrLongDecompilesOrSaysNestedTooDeeply) {
    lua40test::ShapeSpec spec;
    spec.shape = Shape(GetParam());
    const std::string choices[] = {"", std::string(1, '\1'), std::string("\0\1\2\3\4", 5)};
    for (int size : {30000, 100000}) {
        for (const std::string& c : choices) {
            spec.size = size;
            spec.choices = c;
            std::string source, error;
            corvane::Result r = corvane::decompileBytes(lua40test::shapeChunk(spec), source, error);
            std::string what = lua40test::shapeName(spec.shape) + std::string(" of size ") + std::to_string(size);
            if (r == corvane::resultOk) {
                EXPECT_FALSE(source.empty()) << what;
            } else if (error.find("nested too deeply") != std::string::npos) {
                EXPECT_NE(error.find("at offset"), std::string::npos) << what << ": " << error;
            } else {
                // chunks the loader refuses as no compiler writes them (a stack beyond its size)
                EXPECT_EQ(r, corvane::resultDamagedChunk) << what << ": " << error;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Lua40, ShapeChunk, testing::Range(0, lua40test::shapeCount),
                         [](const testing::TestParamInfo<int>& info) {
                             std::string name = lua40test::shapeName(Shape(info.param));
                             for (char& ch : name)
                                 if (ch == '-') ch = '_';
                             return name;
                         });

}  // namespace
