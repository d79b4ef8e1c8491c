#pragma once
// Control-flow structuring: from a function's jumps (and the stack depth the compiler
// keeps between them) to a tree of regions: blocks, straight runs of statements, if with
// its clauses, while, repeat, the two for loops and break. Conditions are ranges of
// instructions with the places their jumps mean "true" and "false"; the expression stage
// turns them into and/or trees.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "chunk.h"

namespace corvane {

// Code that computes one value with jumps inside it (and, or, a comparison used as a
// value): the instructions [begin, final); the value is complete at `final`, in `slot`.
// Its first operand may be a nil that the compiler pushed with those before it in one
// PUSHNIL.
struct ValueRegion {
    int begin = 0;
    int final = 0;
    int slot = 0;
    int nilsBefore = 0;  // of a PUSHNIL at begin, the nils that belong to the code before
    int nilsAfter = 0;   // of a PUSHNIL at final - 1, the nils after the value's own
    bool mergedLast = false;  // its last operand is the constant (or local) merged into the
                              // instruction at final that takes the value
};

// What the code says before any structure is known.
struct FlowFacts {
    std::vector<int> depth;         // stack depth before each instruction
    std::vector<ValueRegion> regions;
    std::vector<int> regionAt;      // innermost value region holding each pc, or -1
};

// A condition: leaves in [begin, end), the last one's jump at end - 1. A jump to one of
// onTrue means "the condition holds", to one of onFalse that it does not.
struct CondRange {
    int begin = 0;
    int end = 0;
    std::vector<int> onTrue;
    std::vector<int> onFalse;
    // Every jump goes to "true" and the code after them is "true" too: the condition ends
    // in a number the compiler tests by leaving the test out ("a or 1").
    bool endsTrue = false;
};

enum class RegionKind : uint8_t { Block, Straight, If, While, Repeat, NumericFor, TableFor, Break };

struct Region {
    RegionKind kind = RegionKind::Block;
    int begin = 0;
    int end = 0;
    std::vector<int> items;          // Block: its regions in order
    std::vector<CondRange> conds;    // If: one per clause; While, Repeat: the condition
    std::vector<int> blocks;         // If: each clause's block, then the else block; loops: body
    std::vector<int> escapes;        // If: the JMP after each clause's block, or -1
    bool hasElse = false;
    int closer = -1;                 // While: the jump back; For: FORLOOP/LFORLOOP
    int prep = -1;                   // For: FORPREP/LFORPREP
    int breakPop = -1;               // Break: its POP, or -1
    int breakNil = -1;               // Break: the PUSHNIL after it, or -1
    int mergedPops = 0;              // Straight: slots its last SETTABLE pops for a break after it;
                                     // Break: those, where its nils are also the next statement's
    int nilsBefore = 0;              // If, For: of a PUSHNIL at begin, the nils of the statement before
};

// Where the jumps allow more than one reading, the structurer takes its first guess unless
// told otherwise. Each such place is a choice: which decision, the instruction it is about,
// how many readings it has (the first guess is reading 0) and which one was taken.
enum class ChoiceKind : uint8_t {
    ConditionLength,  // how many leaves make an if's condition
    JmpAfterThen,     // a JMP after a then-block into a loop's exit: break or the jump over an else part
    ElseAfterTrue,    // a condition whose jumps all go to its end: before an else part, or an empty block
    UntilAtStart,     // a test back to the start of a while body: a repeat there, or an if's false exit
    EmptyWhile,       // a loop closed by a JMP whose tests after its body leave it: a repeat's until,
                      // or the condition of a while whose body is empty
    TrueOverElse,     // a condition whose jumps all go where the JMP after it goes: its then-block,
                      // or an empty one whose JMP over an else part took them along
};

struct Choice {
    ChoiceKind kind = ChoiceKind::ConditionLength;
    int pc = 0;
    int readings = 1;
    int taken = 0;
};

struct ControlFlow {
    FlowFacts facts;
    std::vector<Region> regions;
    int root = 0;
    std::vector<Choice> choices;  // the choices met, in the order they were made
};

// Limits how deeply blocks, expressions and functions may nest; beyond it a chunk fails
// with "nested too deeply".
constexpr int maxNesting = 200;

// The stack depth before every instruction as the compiler counts it (dead code included),
// checked against every jump; throws ChunkError (Unsupported) where the code has no
// consistent depth.
FlowFacts analyseFlow(const Function& f);

// The region tree of f's code, taking the readings given (kind, pc and taken of each) in
// place of the first guess at those choices; throws ChunkError (Unsupported) for jumps of no
// known shape (a ShapeError where another reading of an earlier choice might fit).
ControlFlow structure(const Function& f, const FlowFacts& facts, const std::vector<Choice>& readings = {});
ControlFlow structure(const Function& f);

// A ChunkError (Unsupported) about instruction pc of f, naming its byte offset.
[[noreturn]] void cannotDecompile(const Function& f, int pc, const std::string& what);

// The failure of code that fits no shape as the structurer read it: the same message as
// cannotDecompile, and the instruction it is about.
class ShapeError : public ChunkError {
public:
    ShapeError(const std::string& message, int pc) : ChunkError(FailureKind::Unsupported, message), pc_(pc) {}
    int pc() const { return pc_; }

private:
    int pc_;
};
[[noreturn]] void noKnownShape(const Function& f, int pc, const std::string& what);

// Structures f and hands the tree to use; where that fails with a ShapeError, structures f
// again with other readings of the choices made before the failure, the nearest to it first,
// then pairs of them, within a fixed number of tries (each costs one structuring of f and
// one call of use). use must leave nothing behind when it throws. Throws the first failure
// when no reading fits.
void structureAndUse(const Function& f, const std::function<void(const ControlFlow&)>& use);

}  // namespace corvane
