// The decompiler: for every function of the chunk, control-flow structuring, then
// statements (which rebuild their expressions on the symbolic stack) into one syntax tree;
// then the printer writes the tree.
#include "decompile.h"

#include <algorithm>
#include <utility>

#include "control_flow.h"
#include "listing.h"
#include "opcode_table.h"
#include "printer.h"
#include "statements.h"

namespace corvane {

namespace {

bool hasLocals(const Function& main) {
    std::vector<const Function*> work{&main};
    while (!work.empty()) {
        const Function* f = work.back();
        work.pop_back();
        if (!f->locals.empty()) return true;
        for (const Function& g : f->functions) work.push_back(&g);
    }
    return false;
}

// The functions depth first (main first), each with the tree indices of its children.
std::vector<FunctionPlan> planFunctions(const Chunk& chunk) {
    std::vector<FunctionPlan> plans(1);
    plans[0].proto = &chunk.main;
    std::vector<std::pair<size_t, size_t>> work{{0, 0}};  // plan, next child
    while (!work.empty()) {
        size_t p = work.back().first;
        size_t next = work.back().second;
        const Function& f = *plans[p].proto;
        if (next == f.functions.size()) {
            work.pop_back();
            continue;
        }
        ++work.back().second;
        size_t c = plans.size();
        plans.emplace_back();
        plans[c].proto = &f.functions[next];
        plans[c].index = int(c);
        plans[p].children.push_back(int(c));
        work.push_back({c, 0});
    }
    return plans;
}

// A local's name as the function's code knows it at pc.
std::string nameAt(const Function& f, int index, int slot, int pc, bool debug) {
    if (debug)
        if (const std::string* n = localName(f, slot, pc)) return *n;
    if (f.isVararg && slot == f.numParams) return "arg";
    return generatedName(index, slot);
}

// The names of the upvalues of every nested function: the locals and globals that the
// code pushes right before the CLOSURE.
void nameUpvalues(std::vector<FunctionPlan>& plans, bool debug) {
    for (FunctionPlan& p : plans) {
        const Function& f = *p.proto;
        for (int pc = 0; pc < int(f.code.size()); ++pc) {
            uint32_t i = f.code[size_t(pc)];
            if (opOf(i) != OP_CLOSURE) continue;
            int a = argA(i), b = argB(i);
            if (size_t(a) >= p.children.size()) continue;
            std::vector<std::string> names;
            for (int k = pc - b; k < pc; ++k) {
                if (k < 0) cannotDecompile(f, pc, "upvalue that is no plain name");
                uint32_t u = f.code[size_t(k)];
                if (opOf(u) == OP_GETLOCAL)
                    names.push_back(nameAt(f, p.index, argU(u), k, debug));
                else if (opOf(u) == OP_GETGLOBAL)
                    names.push_back(f.strings[size_t(argU(u))]);
                else
                    cannotDecompile(f, pc, "upvalue that is no plain name");
            }
            plans[size_t(p.children[size_t(a)])].upvalues = std::move(names);
        }
    }
}

// The most the stack holds as the compiler counts it: the depths between instructions,
// and the operand that an instruction took into itself (the key of GETDOTTED, the local
// of GETINDEXED, the number of ADDI) pushed on top before it was merged.
int stackReached(const Function& f, const std::vector<int>& depth) {
    int reached = 0;
    for (size_t pc = 0; pc < depth.size(); ++pc) {
        int d = depth[pc];
        if (pc < f.code.size()) {
            int op = opOf(f.code[pc]);
            if (op == OP_GETDOTTED || op == OP_GETINDEXED || op == OP_ADDI) ++d;
        }
        reached = std::max(reached, d);
    }
    return reached;
}

}  // namespace

std::string decompileChunk(const Chunk& chunk) {
    bool debug = !chunk.main.lineInfo.empty() || hasLocals(chunk.main);
    std::vector<FunctionPlan> plans = planFunctions(chunk);
    nameUpvalues(plans, debug);
    SyntaxTree tree;
    tree.functions.resize(plans.size());
    // room made once: about one expression an instruction, and fewer statements and blocks
    size_t code = 0;
    for (const FunctionPlan& p : plans) code += p.proto->code.size();
    tree.exprs.reserve(code + 16);
    tree.stats.reserve(code / 2 + 16);
    tree.blocks.reserve(code / 4 + 16);
    for (const FunctionPlan& p : plans) {
        const Function& f = *p.proto;
        FunctionTree& ft = tree.functions[size_t(p.index)];
        for (int k = 0; k < f.numParams; ++k) ft.params.push_back(nameAt(f, p.index, k, 0, debug));
        ft.vararg = f.isVararg;
        ft.method = debug && !ft.params.empty() && ft.params[0] == "self";
        ft.lineDefined = f.lineDefined;
        ft.codeOffset = f.codeOffset;
        ft.lines = f.lines;
        ft.lineInfo = f.lineInfo;
        ft.maxStack = f.maxStackSize;
    }
    for (const FunctionPlan& p : plans) {
        structureAndUse(*p.proto, [&](const ControlFlow& flow) {
            // a body that fails gives the function no body; what it added to the tree goes,
            // for another reading of the jumps
            FunctionTree& ft = tree.functions[size_t(p.index)];
            // (cut back as the failure passes through)
            struct Rollback {
                SyntaxTree& tree;
                size_t exprs = tree.exprs.size(), stats = tree.stats.size(), blocks = tree.blocks.size(),
                       tables = tree.tables.size();
                bool kept = false;
                ~Rollback() {
                    if (kept) return;
                    tree.exprs.resize(exprs);
                    tree.stats.resize(stats);
                    tree.blocks.resize(blocks);
                    tree.tables.resize(tables);
                }
            } rollback{tree};
            ft.depth = flow.facts.depth;
            ft.codeStack = stackReached(*p.proto, ft.depth);
            buildFunction(tree, p, flow, debug);
            rollback.kept = true;
        });
    }
    return printTree(tree);
}

}  // namespace corvane
