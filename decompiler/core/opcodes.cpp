// Names and argument forms of the Lua 4.0 opcodes, in opcode order.
#include "opcodes.h"

namespace corvane {

// Indexed by opcode, reading the rows left to right and then down, so the order must follow enum
// Op exactly: END is 0, RETURN 1, CALL 2. The second field says which accessors fit the
// instruction: argU for U, argS for S, argA with argB for AB, and none where the argument bits are
// unused. An extra entry fails to compile, but a missing one leaves a null name at the end, so add
// an opcode in both places.
const OpInfo opInfo[OP_COUNT] = {
    {"END", ArgKind::None},       {"RETURN", ArgKind::U},      {"CALL", ArgKind::AB},
    {"TAILCALL", ArgKind::AB},    {"PUSHNIL", ArgKind::U},     {"POP", ArgKind::U},
    {"PUSHINT", ArgKind::S},      {"PUSHSTRING", ArgKind::U},  {"PUSHNUM", ArgKind::U},
    {"PUSHNEGNUM", ArgKind::U},   {"PUSHUPVALUE", ArgKind::U}, {"GETLOCAL", ArgKind::U},
    {"GETGLOBAL", ArgKind::U},    {"GETTABLE", ArgKind::None}, {"GETDOTTED", ArgKind::U},
    {"GETINDEXED", ArgKind::U},   {"PUSHSELF", ArgKind::U},    {"CREATETABLE", ArgKind::U},
    {"SETLOCAL", ArgKind::U},     {"SETGLOBAL", ArgKind::U},   {"SETTABLE", ArgKind::AB},
    {"SETLIST", ArgKind::AB},     {"SETMAP", ArgKind::U},      {"ADD", ArgKind::None},
    {"ADDI", ArgKind::S},         {"SUB", ArgKind::None},      {"MULT", ArgKind::None},
    {"DIV", ArgKind::None},       {"POW", ArgKind::None},      {"CONCAT", ArgKind::U},
    {"MINUS", ArgKind::None},     {"NOT", ArgKind::None},      {"JMPNE", ArgKind::S},
    {"JMPEQ", ArgKind::S},        {"JMPLT", ArgKind::S},       {"JMPLE", ArgKind::S},
    {"JMPGT", ArgKind::S},        {"JMPGE", ArgKind::S},       {"JMPT", ArgKind::S},
    {"JMPF", ArgKind::S},         {"JMPONT", ArgKind::S},      {"JMPONF", ArgKind::S},
    {"JMP", ArgKind::S},          {"PUSHNILJMP", ArgKind::None}, {"FORPREP", ArgKind::S},
    {"FORLOOP", ArgKind::S},      {"LFORPREP", ArgKind::S},    {"LFORLOOP", ArgKind::S},
    {"CLOSURE", ArgKind::AB},
};

}  // namespace corvane
