// The opcode table and the stack effects read from it.
#include "opcode_table.h"

namespace corvane {

namespace {

using A = ArgForm;
using O = Operand;
using R = DepthRule;
using S = Slots;
using J = JumpKind;

// Turns a table entry into a number of slots for instruction i. The fixed counts ignore i; the
// others read its argument, so a SETMAP with U 3 pops 6 slots, a key and a value for each of three
// pairs.
int slots(Slots s, uint32_t i) {
    switch (s) {
    case Slots::N0: return 0;
    case Slots::N1: return 1;
    case Slots::N2: return 2;
    case Slots::N3: return 3;
    case Slots::ArgU: return argU(i);
    case Slots::ArgB: return argB(i);
    case Slots::TwiceArgU: return 2 * argU(i);
    }
    return 0;
}

}  // namespace

// The opcode is the row number, so the rows must stay in the order of enum Op: moving one gives
// wrong names and stack effects to the others it shifts. A missing row would still compile and
// leave a null name at the end. The pops and pushes describe the path that falls through;
// depthAtTarget works out the jumping path from the last column. Rows whose rule is not PopPush
// leave both counts at N0, since their depth comes from the argument.
const OpInfo opInfo[OP_COUNT] = {
    {"END", A::None, O::None, R::PopPush, S::N0, S::N0, J::None},
    {"RETURN", A::U, O::None, R::ToArgU, S::N0, S::N0, J::None},
    {"CALL", A::AB, O::None, R::Call, S::N0, S::N0, J::None},
    {"TAILCALL", A::AB, O::None, R::ToArgB, S::N0, S::N0, J::None},
    {"PUSHNIL", A::U, O::None, R::PopPush, S::N0, S::ArgU, J::None},
    {"POP", A::U, O::None, R::PopPush, S::ArgU, S::N0, J::None},
    {"PUSHINT", A::S, O::None, R::PopPush, S::N0, S::N1, J::None},
    {"PUSHSTRING", A::U, O::StringValue, R::PopPush, S::N0, S::N1, J::None},
    {"PUSHNUM", A::U, O::Number, R::PopPush, S::N0, S::N1, J::None},
    {"PUSHNEGNUM", A::U, O::Number, R::PopPush, S::N0, S::N1, J::None},
    {"PUSHUPVALUE", A::U, O::Upvalue, R::PopPush, S::N0, S::N1, J::None},
    {"GETLOCAL", A::U, O::LocalSlot, R::PopPush, S::N0, S::N1, J::None},
    {"GETGLOBAL", A::U, O::Name, R::PopPush, S::N0, S::N1, J::None},
    {"GETTABLE", A::None, O::None, R::PopPush, S::N2, S::N1, J::None},
    {"GETDOTTED", A::U, O::Name, R::PopPush, S::N1, S::N1, J::None},
    {"GETINDEXED", A::U, O::LocalSlot, R::PopPush, S::N1, S::N1, J::None},
    {"PUSHSELF", A::U, O::Name, R::PopPush, S::N1, S::N2, J::None},
    {"CREATETABLE", A::U, O::None, R::PopPush, S::N0, S::N1, J::None},
    {"SETLOCAL", A::U, O::LocalSlot, R::PopPush, S::N1, S::N0, J::None},
    {"SETGLOBAL", A::U, O::Name, R::PopPush, S::N1, S::N0, J::None},
    {"SETTABLE", A::AB, O::None, R::PopPush, S::ArgB, S::N0, J::None},
    {"SETLIST", A::AB, O::None, R::PopPush, S::ArgB, S::N0, J::None},
    {"SETMAP", A::U, O::None, R::PopPush, S::TwiceArgU, S::N0, J::None},
    {"ADD", A::None, O::None, R::PopPush, S::N2, S::N1, J::None},
    {"ADDI", A::S, O::None, R::PopPush, S::N1, S::N1, J::None},
    {"SUB", A::None, O::None, R::PopPush, S::N2, S::N1, J::None},
    {"MULT", A::None, O::None, R::PopPush, S::N2, S::N1, J::None},
    {"DIV", A::None, O::None, R::PopPush, S::N2, S::N1, J::None},
    {"POW", A::None, O::None, R::PopPush, S::N2, S::N1, J::None},
    {"CONCAT", A::U, O::None, R::PopPush, S::ArgU, S::N1, J::None},
    {"MINUS", A::None, O::None, R::PopPush, S::N1, S::N1, J::None},
    {"NOT", A::None, O::None, R::PopPush, S::N1, S::N1, J::None},
    {"JMPNE", A::S, O::Jump, R::PopPush, S::N2, S::N0, J::Test},
    {"JMPEQ", A::S, O::Jump, R::PopPush, S::N2, S::N0, J::Test},
    {"JMPLT", A::S, O::Jump, R::PopPush, S::N2, S::N0, J::Test},
    {"JMPLE", A::S, O::Jump, R::PopPush, S::N2, S::N0, J::Test},
    {"JMPGT", A::S, O::Jump, R::PopPush, S::N2, S::N0, J::Test},
    {"JMPGE", A::S, O::Jump, R::PopPush, S::N2, S::N0, J::Test},
    {"JMPT", A::S, O::Jump, R::PopPush, S::N1, S::N0, J::Test},
    {"JMPF", A::S, O::Jump, R::PopPush, S::N1, S::N0, J::Test},
    {"JMPONT", A::S, O::Jump, R::PopPush, S::N1, S::N0, J::KeepOnJump},
    {"JMPONF", A::S, O::Jump, R::PopPush, S::N1, S::N0, J::KeepOnJump},
    {"JMP", A::S, O::Jump, R::PopPush, S::N0, S::N0, J::Always},
    // the code after PUSHNILJMP is only reached by jumps: it counts as pushing nothing
    {"PUSHNILJMP", A::None, O::None, R::PopPush, S::N0, S::N0, J::SkipNext},
    {"FORPREP", A::S, O::Jump, R::PopPush, S::N0, S::N0, J::ForPrep},
    {"FORLOOP", A::S, O::Jump, R::PopPush, S::N3, S::N0, J::ForLoop},
    {"LFORPREP", A::S, O::Jump, R::PopPush, S::N0, S::N2, J::TablePrep},
    {"LFORLOOP", A::S, O::Jump, R::PopPush, S::N3, S::N0, J::TableLoop},
    {"CLOSURE", A::AB, O::Function, R::PopPush, S::ArgB, S::N1, J::None},
};

// Gives 0 for CALL, TAILCALL and RETURN, whatever they take from the stack, because their rows
// hold no counts. Use depthAfter for those.
int popsOf(uint32_t i) { return slots(opInfo[opOf(i)].pops, i); }

int depthAfter(uint32_t i, int depthBefore) {
    const OpInfo& info = opInfo[opOf(i)];
    switch (info.rule) {
    // A CONCAT with U 3 at depth 5 gives 5 - 3 + 1 = 3.
    case DepthRule::PopPush: return depthBefore - slots(info.pops, i) + slots(info.pushes, i);
    case DepthRule::ToArgU: return argU(i);
    case DepthRule::ToArgB: return argB(i);
    // A is the depth that stays below the results, so depthBefore plays no part: A 2 and B 1 give
    // 3. With every result kept the number is unknown here, and the open list counts as one slot.
    case DepthRule::Call: return argA(i) + (argB(i) == multipleResults ? 1 : argB(i));
    }
    return depthBefore;
}

// Meaningful for instructions that jump; for the others it hands back the depth unchanged. Compare
// with depthAfter, which follows the other path of the same instruction.
int depthAtTarget(uint32_t i, int depthBefore) {
    switch (opInfo[opOf(i)].jump) {
    case JumpKind::None: case JumpKind::Always: return depthBefore;
    // The operands are gone on both paths, so the fall-through depth holds at the target too.
    case JumpKind::Test: return depthAfter(i, depthBefore);
    // The tested value survives the jump: from depth 4 it lands at 4, while falling through leaves
    // 3.
    case JumpKind::KeepOnJump: return depthBefore;
    // The nil is counted here and not in the table row, where the path to the next instruction
    // pushes nothing.
    case JumpKind::SkipNext: return depthBefore + 1;
    // Skipping the loop drops its three control values: from depth 6 it lands at 3, the same depth
    // FORLOOP leaves when the loop ends.
    case JumpKind::ForPrep: return depthBefore - 3;
    case JumpKind::ForLoop: case JumpKind::TableLoop: return depthBefore;
    // From depth 4, an LFORPREP that skips the loop lands at 3. Entering the loop gives 6, and
    // LFORLOOP falling through from 6 also leaves 3, so both ways out agree.
    case JumpKind::TablePrep: return depthBefore - 1;
    }
    return depthBefore;
}

}  // namespace corvane
