#pragma once
// The syntax tree that the decompiler builds and the printer writes: Lua 4.0 expressions
// and statements, each node holding the instructions the compiler emits for it. The
// printer walks the tree in the compiler's own order and knows from these numbers after
// which token each instruction is emitted, so it can give every instruction its line.
//
// Nodes live in arrays and refer to each other by index, so that no tree, however deep,
// is destroyed or copied by recursion.
#include <cstdint>
#include <string>
#include <vector>

namespace corvane {

using ExprId = int32_t;
using StatId = int32_t;
using BlockId = int32_t;
constexpr int32_t none = -1;

enum class ExprKind : uint8_t {
    Nil,       // pc: PUSHNIL, or none when it is merged into the PUSHNIL before it
    Number,    // number; pc: PUSHINT, PUSHNUM, PUSHNEGNUM (or the ADDI it is the operand of)
    String,    // text; pc: PUSHSTRING (or the GETDOTTED whose key it is)
    Global,    // text; pc: GETGLOBAL, loaded when the expression is needed on the stack
    Local,     // text; pc: GETLOCAL (or the GETINDEXED whose key it is)
    Upvalue,   // text; pc: PUSHUPVALUE
    Index,     // a[b]; pc: GETTABLE, none when merged (GETDOTTED, GETINDEXED)
    Call,      // a(list...), or a:text(list...) when method; pc: CALL or TAILCALL; pc2: PUSHSELF
    Function,  // aux: the nested function (index in SyntaxTree::functions); pc: CLOSURE
    Table,     // aux: index in SyntaxTree::tables; pc: CREATETABLE
    Binary,    // a op b: arithmetic or comparison; pc: the operation, or the comparison's
               // jump; none when merged (ADDI, and "x ~= nil" whose jump is its nil's pc)
    Unary,     // op a; pc: MINUS or NOT (or the jump a NOT turned into), none when merged
    Concat,    // list joined by ".."; pc: CONCAT
    Logical,   // a and/or b; pc: the jump testing a, none when a's code ends in a jump
};

enum class Operator : uint8_t {
    Add, Sub, Mul, Div, Pow,       // arithmetic
    Ne, Eq, Lt, Le, Gt, Ge,        // comparisons, in the order of JMPNE..JMPGE
    Neg, Not,                      // unary
    And, Or,                       // logical
};

struct Expr {
    ExprKind kind = ExprKind::Nil;
    Operator op = Operator::Add;
    bool method = false;     // Call: a:text(...)
    int32_t pc = none;
    int32_t pc2 = none;
    ExprId a = none;
    ExprId b = none;
    int32_t aux = 0;
    double number = 0;
    std::string text;
    std::vector<ExprId> list;
    // When the expression ends in jumps but is needed as a value: the instructions that
    // turn its jumps into a value (JMP, POP, PUSHNILJMP, PUSHINT 1), [valueBegin, valueEnd).
    int32_t valueBegin = none;
    int32_t valueEnd = none;
    int32_t firstPc = none;  // the first instruction of its code (for messages and choices)
};

// A table constructor: at most one list part and one record part, in either order.
struct TableData {
    bool recordFirst = false;
    std::vector<ExprId> list;                           // list items
    std::vector<std::pair<ExprId, ExprId>> record;      // key, value
    std::vector<int32_t> listFlushes;                   // SETLIST of each group of 62
    std::vector<int32_t> recordFlushes;                 // SETMAP of each group of 31
};

enum class StatKind : uint8_t {
    Assign,       // targets = values; pcs: adjust, stores..., pop
    Local,        // local names = values; adjust
    CallStat,     // values[0]: the call
    Return,       // return values; pc: RETURN (none when merged into a TAILCALL)
    Break,        // pcs: the POP, the JMP, the PUSHNIL after it (none when absent)
    If,           // clauses, elseBlock
    While,        // while cond do body end; pc: the jump back
    Repeat,       // repeat body until cond
    NumericFor,   // for names[0] = values[0], values[1][, values[2]] do body end
    TableFor,     // for names[0], names[1] in values[0] do body end
    Do,           // do body end
};

struct Clause {
    ExprId cond = none;      // none: the condition compiled to nothing ("1")
    int32_t testPc = none;   // the jump emitted after the condition, none when merged
    BlockId block = none;
    int32_t escapePc = none; // the JMP after the block to the end of the if
};

struct Stat {
    StatKind kind = StatKind::Assign;
    bool asFunction = false;       // Assign of one function: written "function name(...)"
    std::vector<ExprId> targets;
    std::vector<ExprId> values;
    std::vector<std::string> names;
    std::vector<int32_t> stores;   // Assign: the store instructions in code order
    int32_t adjustPc = none;       // PUSHNIL or POP that fits the values to the names
    int32_t popPc = none;          // Assign: the POP of the targets' tables and keys
                                   // Break: its POP
    int32_t pc = none;             // Return: RETURN; Break: JMP; While: the jump back;
                                   // For: FORLOOP/LFORLOOP
    int32_t pc2 = none;            // Break: PUSHNIL; For: FORPREP/LFORPREP
    int32_t stepPc = none;         // NumericFor: the PUSHINT 1 of a step left out
    ExprId cond = none;            // While, Repeat
    int32_t testPc = none;         // While, Repeat
    BlockId body = none;           // While, Repeat, For, Do
    std::vector<Clause> clauses;   // If
    BlockId elseBlock = none;      // If
    int32_t firstPc = none;        // the first instruction of the statement's code
};

struct Block {
    std::vector<StatId> stats;
    int32_t endPopPc = none;       // the POP of the block's locals at its end
};

struct FunctionTree {
    std::vector<std::string> params;
    bool vararg = false;
    bool method = false;           // the first parameter is "self"
    int lineDefined = 0;
    size_t codeOffset = 0;         // where its code starts in the chunk
    BlockId body = none;
    int32_t endPc = none;          // END
    std::vector<int> lines;        // line of every instruction (empty when stripped)
    std::vector<int> lineInfo;     // the line information as stored (empty when stripped)
    int maxStack = 0;              // the stack size the chunk records
    int codeStack = 0;             // the most its instructions hold (a merged operand counted)
    std::vector<int> depth;        // stack depth before every instruction (and after the last)
};

struct SyntaxTree {
    std::vector<Expr> exprs;
    std::vector<Stat> stats;
    std::vector<Block> blocks;
    std::vector<TableData> tables;
    std::vector<FunctionTree> functions;  // main first, then nested ones depth first

    ExprId add(Expr e) {
        exprs.push_back(std::move(e));
        return ExprId(exprs.size() - 1);
    }
    StatId add(Stat s) {
        stats.push_back(std::move(s));
        return StatId(stats.size() - 1);
    }
    BlockId addBlock() {
        blocks.emplace_back();
        return BlockId(blocks.size() - 1);
    }
};

}  // namespace corvane
