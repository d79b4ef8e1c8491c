// The chunk loader on damaged, foreign and hand-made chunks: every failure is a
// ChunkError of the right kind that names what is wrong and where, never a crash.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "bit_index.h"
#include "chunk.h"
#include "corvane.h"
#include "decompile.h"
#include "listing.h"
#include "opcode_table.h"
#include "decompiler_chunk_writer.h"
#include "temp_dir.h"

namespace {

using corvane::ChunkError;
using corvane::FailureKind;
using corvane::Function;
using lua40test::ChunkWriter;

const std::string corpusDir = CORVANE_CORPUS_DIR;

// The opcode fills the low 6 bits and the unsigned operand the bits above. The shift binds tighter
// than the or, so no brackets are needed.
uint32_t insU(int op, int u) { return uint32_t(op) | uint32_t(u) << 6; }
// Signed operands are stored with maxArgS added, so a negative jump such as -4 becomes a
// non-negative number before insU shifts it into place.
uint32_t insS(int op, int s) { return insU(op, s + corvane::maxArgS); }
// Two-operand form: B starts at bit 6 and A at bit 15, which leaves B 9 bits. The argument order
// is A first, as in listings, although B lies lower in the word.
uint32_t insAB(int op, int a, int b) { return uint32_t(op) | uint32_t(b) << 6 | uint32_t(a) << 15; }

// The stack size of 4 is a rule for the callers: a test that uses slot 4 or higher has to raise
// it, and the GETLOCAL 9 and five-parameter cases below rely on it being too small.
Function simpleFunction(std::vector<uint32_t> code) {
    Function f;
    f.source = "@t.lua";
    f.maxStackSize = 4;
    f.code = std::move(code);
    return f;
}

// The function becomes the main function of a complete chunk. With big set, the writer puts out
// the other byte order, which the loader has to detect from the header.
std::string chunkOf(const Function& f, bool big = false) {
    ChunkWriter w(big);
    w.header();
    w.function(f);
    return w.bytes();
}

// Loads bytes and returns the error it gives, failing the test when it loads.
ChunkError loadError(const std::string& bytes) {
    // loadChunk's result is dropped, because only the exception matters here. An exception of
    // another type is not caught and fails the test by itself.
    try {
        corvane::loadChunk(bytes);
    } catch (const ChunkError& e) {
        return e;
    }
    // ASSERT macros need a void function, so the failure is recorded without leaving. The None
    // kind returned next matches no kind that the callers expect, so their own checks fail too.
    ADD_FAILURE() << "chunk loaded";
    return ChunkError(FailureKind::None, "");
}

// A small selection, because the truncation test loads each of these once for every byte it holds.
// A stripped chunk is among them, to cover functions without debug information.
const char* const someChunks[] = {"08_functions", "07_tables", "10_upvalues.stripped",
                                  "20_mixed_program", "18_strings"};

TEST(ChunkLoader, WriterReproducesCorpusChunksInBothByteOrders) {
    for (const char* name : someChunks) {
        std::string bytes = readFileBytes(corpusDir + "/" + name + ".luac");
        corvane::Chunk c = corvane::loadChunk(bytes);
        // Only the main function is handed over and the writer makes the header anew, so equal
        // bytes prove both that loading lost nothing and that the writer's header is the one the
        // corpus has.
        EXPECT_EQ(chunkOf(c.main), bytes) << name;
        corvane::Chunk big = corvane::loadChunk(chunkOf(c.main, true));
        EXPECT_TRUE(big.bigEndian);
        // The bytes of the two orders differ, so the comparison goes through the listing, which
        // must not depend on the byte order.
        EXPECT_EQ(corvane::listChunk(big), corvane::listChunk(c)) << name;
    }
}

TEST(ChunkLoader, EveryTruncationIsDamageWithItsOffset) {
    for (const char* name : someChunks) {
        std::string bytes = readFileBytes(corpusDir + "/" + name + ".luac");
        // n is the number of bytes kept, from none up to all but the last. Even a cut of one byte
        // has to be noticed.
        for (size_t n = 0; n < bytes.size(); ++n) {
            ChunkError e = loadError(bytes.substr(0, n));
            std::string what = e.what();
            // With no bytes at all there is no signature to recognise, so this one length counts
            // as a foreign file. From one byte on, the start of the signature is enough to call it
            // a damaged chunk.
            if (n == 0) {
                EXPECT_EQ(e.kind(), FailureKind::NotAChunk);
                continue;
            }
            ASSERT_EQ(e.kind(), FailureKind::DamagedChunk) << name << " cut at " << n << ": " << what;
            EXPECT_NE(what.find("truncated"), std::string::npos) << what;
            size_t at = what.find("at offset ");
            ASSERT_NE(at, std::string::npos) << what;
            // "at offset " is 10 characters long, so the number starts at + 10, and stoul stops at
            // the first character that is not a digit. The offset may equal n, the place of the
            // cut, but may not lie beyond it.
            EXPECT_LE(std::stoul(what.substr(at + 10)), n) << what;
        }
    }
}

TEST(ChunkLoader, OtherVersionsAreRefusedByName) {
    struct Case {
        uint8_t version;
        const char* message;
    };
    // The version byte holds the major number in its high four bits and the minor in its low four,
    // so 0x54 must be reported as 5.4.
    const Case cases[] = {{0x50, "Lua 5.0 chunk: not supported"},
                          {0x51, "Lua 5.1 chunk: not supported"},
                          {0x54, "Lua 5.4 chunk: not supported"},
                          {0x32, "Lua 3.2 chunk: not supported"},
                          {0x31, "Lua 3.1 chunk: not supported"}};
    std::string bytes = chunkOf(simpleFunction({insU(corvane::OP_END, 0)}));
    for (const Case& c : cases) {
        std::string b = bytes;
        // Byte 4 follows the four signature bytes, ESC and "Lua". The rest stays a valid 4.0
        // chunk, so the version alone decides the outcome.
        b[4] = char(c.version);
        ChunkError e = loadError(b);
        EXPECT_EQ(e.kind(), FailureKind::UnsupportedVersion);
        EXPECT_STREQ(e.what(), c.message);
    }
}

TEST(ChunkLoader, HeaderFieldsAreChecked) {
    struct Case {
        size_t offset;
        uint8_t value;
        FailureKind kind;
        const char* fragment;
    };
    // Offsets 0 to 3 are the signature, 5 is the byte order, 6 to 12 are sizes and bit widths, and
    // the test number starts at 13. A changed size means another build's format, hence
    // UnsupportedVersion, while a byte order of 2 has no meaning at all and is damage.
    const Case cases[] = {
        {5, 2, FailureKind::DamagedChunk, "endianness byte 2"},
        {6, 8, FailureKind::UnsupportedVersion, "size of int 8"},
        {7, 8, FailureKind::UnsupportedVersion, "size of size_t 8"},
        {8, 8, FailureKind::UnsupportedVersion, "size of Instruction 8"},
        {9, 64, FailureKind::UnsupportedVersion, "bits of an instruction 64"},
        {10, 7, FailureKind::UnsupportedVersion, "bits of the opcode 7"},
        {11, 8, FailureKind::UnsupportedVersion, "bits of argument B 8"},
        {12, 4, FailureKind::UnsupportedVersion, "size of a number 4"},
        {14, 0, FailureKind::UnsupportedVersion, "test number"},
        {0, 'X', FailureKind::NotAChunk, "not a Lua chunk"},
        {3, 'A', FailureKind::NotAChunk, "not a Lua chunk"},
    };
    std::string bytes = chunkOf(simpleFunction({insU(corvane::OP_END, 0)}));
    // The untouched chunk has to load, otherwise the cases below could fail for a reason other
    // than the byte they change.
    ASSERT_NO_THROW(corvane::loadChunk(bytes));
    for (const Case& c : cases) {
        std::string b = bytes;
        b[c.offset] = char(c.value);
        ChunkError e = loadError(b);
        EXPECT_EQ(e.kind(), c.kind) << c.fragment;
        EXPECT_NE(std::string(e.what()).find(c.fragment), std::string::npos) << e.what();
    }
    EXPECT_EQ(loadError("print(\"hello\")\n").kind(), FailureKind::NotAChunk);
    // The literal converts to a string that ends at its first NUL, so the loader gets four bytes:
    // ESC, L, J and 2. The third byte is what sets this signature apart from "Lua".
    ChunkError jit = loadError("\x1bLJ\x02\x00");
    EXPECT_EQ(jit.kind(), FailureKind::UnsupportedVersion);
    EXPECT_STREQ(jit.what(), "LuaJIT chunk: not supported");
}

// Function layouts that are wrong in one field each.
TEST(ChunkLoader, InconsistentFunctionsAreDamage) {
    using namespace corvane;
    struct Case {
        const char* fragment;
        Function f;
    };
    // Each case pairs a function with the fragment its message must contain, so that a chunk
    // refused for some other reason does not pass unnoticed.
    std::vector<Case> cases;
    cases.push_back({"unknown opcode 63", simpleFunction({63, insU(OP_END, 0)})});
    cases.push_back({"does not end with END", simpleFunction({insU(OP_PUSHNIL, 1)})});
    cases.push_back({"does not end with END", simpleFunction({})});
    // Jumps count from the following instruction and messages number instructions from 1. Here 0 +
    // 1 + 10 is index 11, reported as 12; in the next case 0 + 1 - 2 is index -1, reported as 0.
    cases.push_back({"JMP jumps to 12", simpleFunction({insS(OP_JMP, 10), insU(OP_END, 0)})});
    cases.push_back({"JMPF jumps to 0", simpleFunction({insS(OP_JMPF, -2), insU(OP_END, 0)})});
    cases.push_back({"FORLOOP jumps to", simpleFunction({insS(OP_FORLOOP, -5), insU(OP_END, 0)})});
    // Both numbers matter in "0 of 0": the index is refused even though it is 0, because the
    // constant table is empty. The two cases that follow do the same for numbers and nested
    // functions.
    cases.push_back({"PUSHSTRING string 0 of 0", simpleFunction({insU(OP_PUSHSTRING, 0), insU(OP_END, 0)})});
    cases.push_back({"PUSHNUM number 2 of 0", simpleFunction({insU(OP_PUSHNUM, 2), insU(OP_END, 0)})});
    cases.push_back({"CLOSURE function 0 of 0", simpleFunction({insAB(OP_CLOSURE, 0, 0), insU(OP_END, 0)})});
    cases.push_back({"GETLOCAL slot 9", simpleFunction({insU(OP_GETLOCAL, 9), insU(OP_END, 0)})});
    Function locals = simpleFunction({insU(OP_END, 0)});
    // The local claims to live up to instruction 5 of a function that has a single instruction.
    locals.locals.push_back({"x", 0, 5});
    cases.push_back({"has range 0..5 outside its code", locals});
    Function lines = simpleFunction({insU(OP_END, 0)});
    // A non-negative entry is the index at which the next line starts, and INT_MAX - 2 closes the
    // list. The 3 therefore points past the only instruction.
    lines.lineInfo = {0, 3, INT_MAX - 2};
    cases.push_back({"line information", lines});
    Function noSentinel = simpleFunction({insU(OP_END, 0)});
    // A negative entry skips lines and 0 starts one, but the closing entry is absent, so a reader
    // walking the list would find no end.
    noSentinel.lineInfo = {-1, 0};
    cases.push_back({"line information", noSentinel});
    Function params = simpleFunction({insU(OP_END, 0)});
    // Parameters occupy the first stack slots, so five of them cannot fit in the stack of 4 that
    // simpleFunction gives.
    params.numParams = 5;
    cases.push_back({"below the parameter count", params});
    Function stack = simpleFunction({insU(OP_END, 0)});
    stack.maxStackSize = -1;
    cases.push_back({"stack size -1", stack});
    for (const Case& c : cases) {
        ChunkError e = loadError(chunkOf(c.f));
        EXPECT_EQ(e.kind(), FailureKind::DamagedChunk) << c.fragment;
        EXPECT_NE(std::string(e.what()).find(c.fragment), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("at offset"), std::string::npos) << e.what();
    }
}

// Counts and lengths larger than the bytes left fail before anything is allocated.
TEST(ChunkLoader, CountsBeyondTheFileAreRefused) {
    struct Case {
        int field;  // which count: 0 locals, 1 lines, 2 strings, 3 numbers, 4 functions, 5 code
        const char* fragment;
    };
    const Case cases[] = {{0, "local count"}, {1, "line info count"}, {2, "string constant count"},
                          {3, "number constant count"}, {4, "function count"},
                          {5, "instruction count"}};
    // The largest int, a negative count, and 1000, which looks plausible but still exceeds what is
    // left, since nothing follows the count in these chunks.
    for (int value : {0x7fffffff, -1, 1000}) {
        for (const Case& c : cases) {
            ChunkWriter w;
            w.header();
            // The fields before the first count: source name, line, parameter count, vararg byte
            // and stack size. They must be valid and in this order for the loader to reach the
            // counts.
            w.string("@t.lua");
            w.i32(0);
            w.i32(0);
            w.byte(0);
            w.i32(2);
            // Every count ahead of the tested one is 0 and so has no elements behind it. For field
            // 3 three zeros are written, and value then stands where the number constants are
            // counted.
            for (int k = 0; k < c.field; ++k) w.i32(0);
            w.i32(value);
            ChunkError e = loadError(w.bytes());
            EXPECT_EQ(e.kind(), FailureKind::DamagedChunk);
            EXPECT_NE(std::string(e.what()).find(c.fragment), std::string::npos) << e.what();
        }
    }
    // a string length beyond the end, and a string without its NUL
    ChunkWriter w;
    w.header();
    // Close to 2 to the power of 32, so adding it to a 32-bit offset would wrap round to a small
    // number. The length has to be compared with the bytes that are left.
    w.u32(0xFFFFFFF0u);
    EXPECT_NE(std::string(loadError(w.bytes()).what()).find("bad source name length"), std::string::npos);
    ChunkWriter v;
    v.header();
    // A stored length includes the closing NUL, so 3 would fit "ab" and its NUL. Here the third
    // byte is 'c'.
    v.u32(3);
    v.bytes() += "abc";
    EXPECT_NE(std::string(loadError(v.bytes()).what()).find("does not end in NUL"), std::string::npos);
}

TEST(ChunkLoader, TrailingBytesAndDeepNestingAreRefused) {
    // END has no operand, so the bare opcode is already the whole instruction.
    std::string bytes = chunkOf(simpleFunction({corvane::OP_END}));
    EXPECT_NE(std::string(loadError(bytes + "x").what()).find("1 bytes after the end"), std::string::npos);
    Function f = simpleFunction({corvane::OP_END});
    // Each round wraps the function built so far in a new one, giving maxFunctionDepth + 6 levels
    // in the end. Moving f in and out avoids copying the whole nest in every round.
    for (int k = 0; k < corvane::maxFunctionDepth + 5; ++k) {
        Function outer = simpleFunction({corvane::OP_END});
        outer.functions.push_back(std::move(f));
        f = std::move(outer);
    }
    ChunkError e = loadError(chunkOf(f));
    EXPECT_EQ(e.kind(), FailureKind::DamagedChunk);
    EXPECT_NE(std::string(e.what()).find("nested deeper"), std::string::npos) << e.what();
}

// Code that loads but that no compiler writes: a clear error, never a crash.
// The nearest member before and after every number, after inserts and erases, as an
// ordered set gives them; sizes on both sides of each level's word boundary.
TEST(BitIndexSet, NearestMembersMatchAnOrderedSet) {
    // One 64-bit word covers 64 numbers, two levels cover 4096 and three cover 262144, so the last
    // size needs one level more than three full ones.
    for (size_t n : {size_t(1), size_t(63), size_t(64), size_t(65), size_t(4095), size_t(4096), size_t(4097),
                     size_t(64 * 64 * 64 + 1)}) {
        corvane::BitIndex bits(n);
        std::set<long> members;
        // Seeded with the size, so a failure comes back with the same numbers on the next run.
        std::mt19937 draw{unsigned(n)};
        // Compares both queries with the set for one k, where -1 as an answer means there is no
        // such member. A failed ASSERT leaves only this lambda, so the checks of other numbers go
        // on.
        auto check = [&](long k) {
            auto after = members.upper_bound(k);
            long want = after == members.end() ? -1 : *after;
            ASSERT_EQ(bits.after(k), want) << "after " << k << " of " << n;
            // upper_bound gives the first member above k, so the one before it is the largest that
            // is at most k. When it is already the first member, nothing at or below k exists.
            auto atOrBefore = members.upper_bound(k);
            want = atOrBefore == members.begin() ? -1 : *std::prev(atOrBefore);
            ASSERT_EQ(bits.atOrBefore(k), want) << "at or before " << k << " of " << n;
        };
        for (int round = 0; round < 3; ++round) {
            size_t changes = std::min<size_t>(n, 300);
            for (size_t c = 0; c < changes; ++c) {
                long k = long(draw() % n);
                // The first two rounds insert about three times in four, and the last only erases.
                // Numbers are drawn with repeats, so inserting a present member and erasing an
                // absent one both occur. With n = 1 the last round leaves the set empty.
                if (round < 2 && draw() % 4 != 0) {
                    bits.insert(size_t(k));
                    members.insert(k);
                } else {
                    bits.erase(size_t(k));
                    members.erase(k);
                }
            }
            // the ends, both sides of every member, and numbers at random
            for (long k : {-1L, 0L, long(n) - 1}) check(k);
            // The neighbours of a member are where an answer changes. The filter keeps k within -1
            // and n - 1; -1 is a valid question, meaning "from the start".
            for (long m : members)
                for (long k : {m - 1, m, m + 1})
                    if (k >= -1 && k < long(n)) check(k);
            for (int c = 0; c < 200; ++c) check(long(draw() % n));
        }
    }
}

TEST(Decompiler, ShapesOfNoSourceAreUnsupported) {
    using namespace corvane;
    // Each instruction is valid by itself, so the loader accepts it, but the values it works on
    // are not there: ADD on an empty stack, FORPREP after one value instead of three, or SETLIST
    // above a nil where a table should be.
    const std::vector<std::vector<uint32_t>> codes = {
        {insU(OP_ADD, 0), insU(OP_END, 0)},
        {insU(OP_POP, 3), insU(OP_END, 0)},
        {insS(OP_FORLOOP, -1), insU(OP_END, 0)},
        {insU(OP_PUSHINT, 0), insS(OP_FORPREP, 0), insU(OP_END, 0)},
        {insU(OP_PUSHNILJMP, 0), insU(OP_END, 0)},
        {insAB(OP_CALL, 3, 0), insU(OP_END, 0)},
        {insU(OP_RETURN, 3), insU(OP_END, 0)},
        {insU(OP_PUSHNIL, 1), insAB(OP_SETTABLE, 3, 3), insU(OP_END, 0)},
        {insU(OP_PUSHNIL, 2), insAB(OP_SETLIST, 0, 1), insU(OP_END, 0)},
    };
    for (const auto& code : codes) {
        Chunk c = loadChunk(chunkOf(simpleFunction(code)));
        try {
            decompileChunk(c);
            ADD_FAILURE() << "decompiled: " << decompileChunk(c);
        } catch (const ChunkError& e) {
            EXPECT_EQ(e.kind(), FailureKind::Unsupported) << e.what();
            EXPECT_NE(std::string(e.what()).find("instruction"), std::string::npos) << e.what();
        }
    }
}

TEST(Decompiler, EndlessLoopAndEmptyFunction) {
    using namespace corvane;
    // The jump at index 0 goes to 0 + 1 - 1 = 0, itself. The number 1 counts as true in Lua, so a
    // loop on it needs no test in the code.
    Chunk loop = loadChunk(chunkOf(simpleFunction({insS(OP_JMP, -1), insU(OP_END, 0)})));
    EXPECT_EQ(decompileChunk(loop), "while 1 do\nend\n");
    Chunk empty = loadChunk(chunkOf(simpleFunction({insU(OP_END, 0)})));
    // A function without statements still gives one line end and not an empty text.
    EXPECT_EQ(decompileChunk(empty), "\n");
}

// The compiler sends a jump to a jump straight to the final target; loops nested at the
// end of loops read back all the same.
TEST(Decompiler, ThreadedJumpsOfNestedLoops) {
    using namespace corvane;
    // The inner test at index 3 leaves to 3 + 1 - 4 = 0, the start of the outer loop, and not to
    // index 7, whose jump back would lead there anyway. Index 6 returns to 2 and index 7 to 0,
    // which is how the two loops can be told apart.
    Function inner = simpleFunction({insU(OP_GETGLOBAL, 0), insS(OP_JMPF, 6),
                                     insU(OP_GETGLOBAL, 1), insS(OP_JMPF, -4),
                                     insU(OP_GETGLOBAL, 2), insAB(OP_CALL, 0, 0),
                                     insS(OP_JMP, -5), insS(OP_JMP, -8), insU(OP_END, 0)});
    inner.strings = {"a", "b", "x"};
    EXPECT_EQ(decompileChunk(loadChunk(chunkOf(inner))),
              "while a do\n  while b do\n    x()\n  end\nend\n");
    // Here the break at index 4 is also sent straight to 0, the same target as the failed test at
    // index 3. Only the jump at index 5, back to 2, shows that an inner loop exists.
    Function brk = simpleFunction({insU(OP_GETGLOBAL, 0), insS(OP_JMPF, 5),
                                   insU(OP_GETGLOBAL, 1), insS(OP_JMPF, -4), insS(OP_JMP, -5),
                                   insS(OP_JMP, -4), insS(OP_JMP, -7), insU(OP_END, 0)});
    brk.strings = {"a", "b"};
    EXPECT_EQ(decompileChunk(loadChunk(chunkOf(brk))),
              "while a do\n  while b do\n    break\n  end\nend\n");
}

TEST(Decompiler, EmptyBodiesAndLongElseifChains) {
    using namespace corvane;
    // The first JMPF skips nothing and lands on index 2, an if with an empty body. The second goes
    // to 5, past a jump at index 4 that returns to 2, which makes it a while.
    Function empty = simpleFunction({insU(OP_GETGLOBAL, 0), insS(OP_JMPF, 0),
                                     insU(OP_GETGLOBAL, 0), insS(OP_JMPF, 1), insS(OP_JMP, -3),
                                     insU(OP_END, 0)});
    empty.strings = {"a"};
    EXPECT_EQ(decompileChunk(loadChunk(chunkOf(empty))),
              "if a then\nend\nwhile a do\nend\n");
    // if x == 1 then f(1) elseif x == 2 then f(2) ... else f(0) end
    const int n = 300;
    // Every arm takes seven instructions. JMPNE at the third skips 4 and so lands on the next
    // arm's first instruction, or on the else part after the last arm.
    Function chain = simpleFunction({});
    chain.strings = {"x", "f"};
    std::vector<size_t> skips;
    for (int k = 1; k <= n; ++k) {
        chain.code.push_back(insU(OP_GETGLOBAL, 0));
        chain.code.push_back(insS(OP_PUSHINT, k));
        chain.code.push_back(insS(OP_JMPNE, 4));
        chain.code.push_back(insU(OP_GETGLOBAL, 1));
        chain.code.push_back(insS(OP_PUSHINT, k));
        chain.code.push_back(insAB(OP_CALL, 0, 0));
        // The distance to the end is not known yet, so a 0 holds the place of the jump and its
        // index is remembered.
        skips.push_back(chain.code.size());
        chain.code.push_back(0);
    }
    chain.code.push_back(insU(OP_GETGLOBAL, 1));
    chain.code.push_back(insS(OP_PUSHINT, 0));
    chain.code.push_back(insAB(OP_CALL, 0, 0));
    // This has to run after the else part and before END is added, because the code size is then
    // the index END will get. For the first arm, 2103 - 6 - 1 = 2096, and 6 + 1 + 2096 is 2103
    // again.
    for (size_t at : skips) chain.code[at] = insS(OP_JMP, int(chain.code.size() - at - 1));
    chain.code.push_back(insU(OP_END, 0));
    std::string text = decompileChunk(loadChunk(chunkOf(chain)));
    size_t count = 0;
    for (size_t p = text.find("elseif"); p != std::string::npos; p = text.find("elseif", p + 1))
        ++count;
    // The first arm is written with "if", so 300 arms give 299 elseifs.
    EXPECT_EQ(count, size_t(n - 1));
    EXPECT_EQ(text.substr(0, 24), "if x == 1 then\n  f(1)\nel");
    // The last arm stands at the left margin with a single end after it. An if nested in each else
    // would be indented ever deeper and need an end of its own.
    EXPECT_NE(text.find("elseif x == 300 then\n  f(300)\nelse\n  f(0)\nend\n"), std::string::npos);
}

// Operands and arguments whose code is on a later line go to that line.
TEST(Decompiler, ContinuationLinesFollowTheLineInformation) {
    using namespace corvane;
    Function f = simpleFunction({insU(OP_PUSHSTRING, 1), insU(OP_PUSHSTRING, 2),
                                 insU(OP_CONCAT, 2), insU(OP_SETGLOBAL, 0),
                                 insU(OP_GETGLOBAL, 3), insS(OP_PUSHINT, 1), insS(OP_PUSHINT, 2),
                                 insAB(OP_CALL, 0, 0), insU(OP_END, 0)});
    f.strings = {"s", "a", "b", "f"};
    f.lineInfo = {0, 1, -1, 4, 6, INT_MAX - 2};  // lines 1, 2, 4 (pc 4), 5 (pc 6)
    EXPECT_EQ(decompileChunk(loadChunk(chunkOf(f))),
              "s = \"a\"\n  .. \"b\"\n\nf(1,\n  2)\n");
}

// Returns in both branches inside a table loop, without debug information.
TEST(Decompiler, ReturnsInsideATableLoop) {
    using namespace corvane;
    // Slot 0 is the parameter, 1 the table, 2 the key and 3 the value, so RETURN 4 returns what
    // lies above them. Generated names end in the slot number, as in l_0_2. The jump at index 6,
    // behind a return, goes to the loop's end at index 9 and marks the else.
    Function f = simpleFunction({insU(OP_GETLOCAL, 0), insS(OP_LFORPREP, 8),
                                 insU(OP_GETLOCAL, 3), insS(OP_JMPF, 3), insU(OP_GETLOCAL, 2),
                                 insU(OP_RETURN, 4), insS(OP_JMP, 2), insU(OP_PUSHNIL, 1),
                                 insU(OP_RETURN, 4), insS(OP_LFORLOOP, -8), insU(OP_END, 0)});
    f.numParams = 1;
    f.maxStackSize = 5;  // what the compiler records for this code (6 would ask for "~= nil")
    EXPECT_EQ(decompileChunk(loadChunk(chunkOf(f))),
              "for l_0_2, l_0_3 in l_0_0 do\n  if l_0_3 then\n    return l_0_2\n  else\n"
              "    return nil\n  end\nend\n");
}

// Values beyond the names are evaluated and popped before the stores: they stay.
TEST(Decompiler, ExtraValuesOfAnAssignmentStay) {
    using namespace corvane;
    // POP drops the 3, and the stores then take values from the top: b gets 2 and a gets 1. The
    // names therefore appear in the code in reverse order.
    Function f = simpleFunction({insS(OP_PUSHINT, 1), insS(OP_PUSHINT, 2), insS(OP_PUSHINT, 3),
                                 insU(OP_POP, 1), insU(OP_SETGLOBAL, 1), insU(OP_SETGLOBAL, 0),
                                 insU(OP_END, 0)});
    f.strings = {"a", "b"};
    EXPECT_EQ(decompileChunk(loadChunk(chunkOf(f))), "a, b = 1, 2, 3\n");
    // The call starts at slot 2 and keeps no results, so nothing has to be popped. It must still
    // appear as the third value, after 1 and 2, and not as a statement of its own.
    Function g = simpleFunction({insS(OP_PUSHINT, 1), insS(OP_PUSHINT, 2), insU(OP_GETGLOBAL, 2),
                                 insAB(OP_CALL, 2, 0), insU(OP_SETGLOBAL, 1),
                                 insU(OP_SETGLOBAL, 0), insU(OP_END, 0)});
    g.strings = {"a", "b", "f"};
    EXPECT_EQ(decompileChunk(loadChunk(chunkOf(g))), "a, b = 1, 2, f()\n");
}

TEST(Decompiler, StringsAndNumbersReadBackExactly) {
    using namespace corvane;
    Function f = simpleFunction({insU(OP_PUSHSTRING, 1), insU(OP_SETGLOBAL, 0),
                                 insU(OP_PUSHNUM, 0), insU(OP_SETGLOBAL, 0),
                                 insU(OP_PUSHNEGNUM, 1), insU(OP_SETGLOBAL, 0),
                                 insU(OP_PUSHNUM, 2), insU(OP_SETGLOBAL, 0), insU(OP_END, 0)});
    // The length is given because the text contains a NUL, and the literal is split so that the 9
    // is not read as part of the hex escape before it.
    f.strings = {"s", std::string("a\0b\"\\\n\x01\x7f" "9\xe9", 10)};
    // The last product overflows to infinity. It has no literal in Lua, so the text uses 1e9999,
    // which overflows to the same value when read.
    f.numbers = {0.1, 1.0 / 3.0, 1e300 * 1e10};
    std::string text = decompileChunk(loadChunk(chunkOf(f)));
    // Control bytes are written with three digits, so the 9 after \127 stays a character of its
    // own. Byte 0xE9 is passed through as it is.
    EXPECT_EQ(text, "s = \"a\\000b\\\"\\\\\\n\\001\\1279\xe9\"\ns = 0.1\n"
                    "s = -0.3333333333333333\ns = 1e9999\n");
}

// Inputs the fuzz target once stumbled on: each ends in a result code, nothing worse.
TEST(Library, FuzzFindingsEndInAResult) {
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(CORVANE_FUZZ_DIR)) {
        std::string source, error;
        corvane::Result r = corvane::decompileBytes(readFileBytes(entry.path().string()), source, error);
        EXPECT_TRUE(r == corvane::resultOk || !error.empty()) << entry.path();
        // A limit of 16 MiB on the text, so an input that makes the output explode is noticed as
        // well.
        EXPECT_LT(source.size(), size_t(1) << 24) << entry.path();
        ++files;
    }
    // An empty directory would otherwise pass without testing anything.
    EXPECT_GT(files, 0);
}

TEST(Library, ResultCodesPerFailureKind) {
    TempDir dir;
    std::string good = readFileBytes(corpusDir + "/08_functions.luac");
    struct Case {
        std::string bytes;
        corvane::Result code;
    };
    std::string v50 = good;
    v50[4] = char(0x50);
    // The order matters: files are named s0, s1 and so on by position, and the checks after the
    // loop use s0 as the good chunk and s1 as the source text.
    const Case cases[] = {{good, corvane::resultOk},
                          {"-- source text\n", corvane::resultNotAChunk},
                          {v50, corvane::resultUnsupportedVersion},
                          {good.substr(0, good.size() - 3), corvane::resultDamagedChunk},
                          {chunkOf(simpleFunction({insU(corvane::OP_ADD, 0), corvane::OP_END})),
                           corvane::resultUnsupportedCode}};
    int k = 0;
    for (const Case& c : cases) {
        std::string path = dir.file("s" + std::to_string(k++) + ".luac");
        writeFileBytes(path, c.bytes);
        std::string source, error;
        EXPECT_EQ(corvane::decompilePath(path, source, error), c.code) << error;
        EXPECT_EQ(corvane::decompileFile(path, source, error), c.code == corvane::resultOk);
        if (c.code != corvane::resultOk) {
            // The message has to begin with the path, so find must return 0 and not merely
            // succeed.
            EXPECT_EQ(error.find(path), 0u) << error;
        }
        EXPECT_EQ(readFileBytes(path), c.bytes);  // the input is never touched
    }
    std::string source, error;
    EXPECT_EQ(corvane::decompilePath(dir.file("missing.luac"), source, error),
              corvane::resultIoError);
    // output through a temporary file: the old output stays when decompiling fails
    std::string out = dir.file("out.lua");
    writeFileBytes(out, "old");
    EXPECT_EQ(corvane::decompileToFile(dir.file("s1.luac"), out, error), corvane::resultNotAChunk);
    EXPECT_EQ(readFileBytes(out), "old");
    EXPECT_EQ(corvane::decompileToFile(dir.file("s0.luac"), out, error), corvane::resultOk);
    EXPECT_NE(readFileBytes(out).find("function add(a, b)\r\n  return a + b\r\nend\r\n"), std::string::npos);
    // The input is good and only the output directory is absent, so the I/O code must cover
    // failures in writing as well as in reading.
    EXPECT_EQ(corvane::decompileToFile(dir.file("s0.luac"), dir.file("nodir/x.lua"), error),
              corvane::resultIoError);
}

}  // namespace
