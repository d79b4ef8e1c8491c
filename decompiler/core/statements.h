#pragma once
// Statements over the region tree: one function's body as syntax-tree blocks, with its
// locals named from the debug information (or l_F_S without it: function F in depth-first
// order with main as 0, stack slot S) and their scopes as do-blocks where they end early.
#include <string>
#include <vector>

#include "chunk.h"
#include "control_flow.h"
#include "syntax_tree.h"

namespace corvane {

// Everything known about a function before its body is built: its place in the tree, its
// nested functions' places and the names of its upvalues.
struct FunctionPlan {
    const Function* proto = nullptr;
    int index = 0;                        // in SyntaxTree::functions
    std::vector<int> children;            // tree index of each nested function
    std::vector<std::string> upvalues;
};

// Fills tree.functions[plan.index] (its parameters are already set) with the body of
// plan.proto. Throws ChunkError (Unsupported) for code no Lua 4.0 source gives.
void buildFunction(SyntaxTree& tree, const FunctionPlan& plan, const ControlFlow& flow, bool debug);

// The name a local of function `index` in stack slot `slot` gets without debug information.
std::string generatedName(int index, int slot);

}  // namespace corvane
