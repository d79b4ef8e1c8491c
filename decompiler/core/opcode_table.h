#pragma once
// The 49 Lua 4.0 opcodes in one table: name, argument form, what the argument designates,
// and the effect on the stack. The loader's checks, the listing and the decompiler all
// read it, so that each opcode's behaviour is written down once.
#include <cstdint>

namespace corvane {

enum Op : int {
    OP_END, OP_RETURN, OP_CALL, OP_TAILCALL, OP_PUSHNIL, OP_POP, OP_PUSHINT, OP_PUSHSTRING,
    OP_PUSHNUM, OP_PUSHNEGNUM, OP_PUSHUPVALUE, OP_GETLOCAL, OP_GETGLOBAL, OP_GETTABLE,
    OP_GETDOTTED, OP_GETINDEXED, OP_PUSHSELF, OP_CREATETABLE, OP_SETLOCAL, OP_SETGLOBAL,
    OP_SETTABLE, OP_SETLIST, OP_SETMAP, OP_ADD, OP_ADDI, OP_SUB, OP_MULT, OP_DIV, OP_POW,
    OP_CONCAT, OP_MINUS, OP_NOT, OP_JMPNE, OP_JMPEQ, OP_JMPLT, OP_JMPLE, OP_JMPGT, OP_JMPGE,
    OP_JMPT, OP_JMPF, OP_JMPONT, OP_JMPONF, OP_JMP, OP_PUSHNILJMP, OP_FORPREP, OP_FORLOOP,
    OP_LFORPREP, OP_LFORLOOP, OP_CLOSURE,
    OP_COUNT
};

// How the 26 argument bits are read.
enum class ArgForm : uint8_t { None, U, S, AB };

// What the argument (U, or A of an AB pair) designates.
enum class Operand : uint8_t {
    None,            // no argument, or a plain count
    StringValue,     // U: a string constant pushed as a value
    Name,            // U: a string constant used as a name (global, field, method)
    Number,          // U: a number constant
    Upvalue,         // U: an upvalue of the running closure
    LocalSlot,       // U: a local's stack slot
    Function,        // A: a nested function
    Jump,            // S: a jump relative to the next instruction
};

// A count of stack slots, fixed or read from the argument.
enum class Slots : uint8_t { N0, N1, N2, N3, ArgU, ArgB, TwiceArgU };

// How an instruction changes the stack depth on the path that falls through.
enum class DepthRule : uint8_t {
    PopPush,     // pops `pops`, then pushes `pushes`
    ToArgU,      // the depth becomes U (RETURN)
    ToArgB,      // the depth becomes B (TAILCALL)
    Call,        // the depth becomes A + B results (B 255: at least one)
};

// What a jump does to the stack on the path that jumps.
enum class JumpKind : uint8_t {
    None,
    Always,      // JMP: the stack as it is
    Test,        // conditional: pops its operands on both paths
    KeepOnJump,  // JMPONT/JMPONF: keeps the tested value on the path that jumps
    SkipNext,    // PUSHNILJMP: pushes nil and skips the next instruction
    ForPrep,     // pops the three loop values when it jumps past the loop
    ForLoop,     // jumps back keeping the three values; falls through without them
    TablePrep,   // pops the table when it jumps past the loop (falls through with 2 more)
    TableLoop,   // jumps back keeping table, key and value; falls through without them
};

struct OpInfo {
    const char* name;
    ArgForm form;
    Operand operand;
    DepthRule rule;
    Slots pops;
    Slots pushes;
    JumpKind jump;
};

extern const OpInfo opInfo[OP_COUNT];

constexpr int maxArgS = 33554431;  // bias of the signed argument
constexpr int multipleResults = 255;  // CALL's B for "keep every result"

inline int opOf(uint32_t i) { return static_cast<int>(i & 0x3F); }
inline int argU(uint32_t i) { return static_cast<int>(i >> 6); }
inline int argS(uint32_t i) { return argU(i) - maxArgS; }
inline int argA(uint32_t i) { return static_cast<int>(i >> 15); }
inline int argB(uint32_t i) { return static_cast<int>((i >> 6) & 0x1FF); }

// Instructions built from their fields (for tests and for writing chunks).
inline uint32_t makeU(int op, int u) { return uint32_t(op) | uint32_t(u) << 6; }
inline uint32_t makeS(int op, int s) { return makeU(op, s + maxArgS); }
inline uint32_t makeAB(int op, int a, int b) {
    return uint32_t(op) | uint32_t(b) << 6 | uint32_t(a) << 15;
}

// True for the opcodes whose S argument is a jump relative to the next instruction.
inline bool isJump(int op) { return opInfo[op].jump != JumpKind::None && op != OP_PUSHNILJMP; }

// The target of the jump at pc (isJump(opOf(i)) must hold).
inline int jumpTarget(uint32_t i, int pc) { return pc + 1 + argS(i); }

// The slots instruction i pops when it falls through (for the PopPush rule).
int popsOf(uint32_t i);

// The depth after instruction i that falls through, given the depth before it.
int depthAfter(uint32_t i, int depthBefore);

// The depth where the jump of instruction i lands, given the depth before it.
int depthAtTarget(uint32_t i, int depthBefore);

}  // namespace corvane
