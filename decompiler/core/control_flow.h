#pragma once
// Control-flow structuring: from a function's jumps (and the stack depth the compiler
// keeps between them) to a tree of regions: blocks, straight runs of statements, if with
// its clauses, while, repeat, the two for loops and break. Conditions are ranges of
// instructions with the places their jumps mean "true" and "false"; the expression stage
// turns them into and/or trees.
#include <cstdint>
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

struct ControlFlow {
    FlowFacts facts;
    std::vector<Region> regions;
    int root = 0;
};

// Limits how deeply blocks, expressions and functions may nest; beyond it a chunk fails
// with "nested too deeply".
constexpr int maxNesting = 200;

// The stack depth before every instruction as the compiler counts it (dead code included),
// checked against every jump; throws ChunkError (Unsupported) where the code has no
// consistent depth.
FlowFacts analyseFlow(const Function& f);

// The region tree of f's code; throws ChunkError (Unsupported) for jumps of no known shape.
ControlFlow structure(const Function& f);

// A ChunkError (Unsupported) about instruction pc of f, naming its byte offset.
[[noreturn]] void cannotDecompile(const Function& f, int pc, const std::string& what);

}  // namespace corvane
