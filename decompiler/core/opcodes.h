#pragma once
// The 49 Lua 4.0 opcodes, their names and argument forms, and instruction field access.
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

enum class ArgKind { None, U, S, AB };

struct OpInfo {
    const char* name;
    ArgKind args;
};

extern const OpInfo opInfo[OP_COUNT];

constexpr int maxArgS = 33554431;  // bias of the signed argument

inline int opOf(uint32_t i) { return static_cast<int>(i & 0x3F); }
inline int argU(uint32_t i) { return static_cast<int>(i >> 6); }
inline int argS(uint32_t i) { return argU(i) - maxArgS; }
inline int argA(uint32_t i) { return static_cast<int>(i >> 15); }
inline int argB(uint32_t i) { return static_cast<int>((i >> 6) & 0x1FF); }

// True for the opcodes whose S argument is a jump relative to the next instruction.
inline bool isJump(int op) {
    return (op >= OP_JMPNE && op <= OP_JMP) || (op >= OP_FORPREP && op <= OP_LFORLOOP);
}

}  // namespace corvane
