// The decompiler: a symbolic run over each function's code that rebuilds expressions on a
// stack of texts, recognises the shapes the Lua 4.0 code generator gives every statement,
// and writes the source with line markers that a final pass turns into line breaks.
#include "decompile.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "opcode_table.h"

namespace corvane {

namespace {

// Operator priorities, low to high.
enum Prec : int {
    precOr = 1, precAnd = 2, precCmp = 3, precConcat = 4, precAdd = 5, precMul = 6,
    precUnary = 7, precPow = 8, precAtom = 9
};

// Markers in the produced text: resolved into line breaks and indentation at the end.
constexpr char markHard = '\x01';   // statement start: "\x01<line>\x02"
constexpr char markEnd = '\x02';
constexpr char indentIn = '\x03';
constexpr char indentOut = '\x04';
constexpr char markSoft = '\x05';   // break only to reach a known later line
constexpr char markRoom = '\x06';   // own line when the next statement leaves room
constexpr char markTight = '\x07';  // like markSoft, without a space on the same line

constexpr int lblTrue = -10;   // value context: the condition holds (value 1 or the operand)
constexpr int lblFalse = -11;  // value context: the condition fails (value nil)
constexpr int noLine = INT_MAX;
constexpr int maxNesting = 1000;

// Markers with their line (-1 when unknown), resolved by layout().
std::string hardMark(int line) {
    return std::string(1, markHard) + std::to_string(line == noLine ? -1 : line) + markEnd;
}
std::string softMark(int line) {
    return std::string(1, markSoft) + std::to_string(line == noLine ? -1 : line) + markEnd;
}
std::string tightMark(int line) {
    return std::string(1, markTight) + std::to_string(line == noLine ? -1 : line) + markEnd;
}
std::string endMark(int line) {
    return line == noLine ? std::string(1, markRoom) : softMark(line);
}

// True for a name that Lua 4.0 reads as a name (not a keyword).
bool isIdentifier(const std::string& s) {
    static const char* const keywords[] = {"and", "break", "do", "else", "elseif", "end",
                                           "for", "function", "if", "in", "local", "nil",
                                           "not", "or", "repeat", "return", "then", "until",
                                           "while"};
    if (s.empty()) return false;
    unsigned char c0 = static_cast<unsigned char>(s[0]);
    if (!(std::isalpha(c0) || c0 == '_')) return false;
    for (unsigned char c : s)
        if (!(std::isalnum(c) || c == '_')) return false;
    for (const char* k : keywords)
        if (s == k) return false;
    return true;
}

// A string constant in double quotes with escapes for what cannot stand as it is.
std::string quoteString(const std::string& s) {
    std::string out = "\"";
    out.reserve(s.size() + 2);
    for (unsigned char c : s) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\a': out += "\\a"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\v': out += "\\v"; break;
        default:
            if (c < 32 || c == 127) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\%03d", c);
                out += buf;
            } else {
                out += char(c);
            }
        }
    }
    out += '"';
    return out;
}

// A number written so that reading it back gives the same double.
std::string numberText(double d) {
    if (d != d) return "(0/0)";
    if (d > 1.7976931348623157e308) return "1e9999";
    if (d < -1.7976931348623157e308) return "-1e9999";
    char buf[64];
    for (int digits : {14, 15, 16, 17}) {
        std::snprintf(buf, sizeof buf, "%.*g", digits, d);
        if (std::strtod(buf, nullptr) == d) break;
    }
    return buf;
}

struct FuncParts;
struct TableParts;

struct Expr {
    enum Kind : uint8_t {
        Plain, Nil, Int, Num, Str, Global, Local, Upval, Index, Call, Cont, SelfSlot, Method,
        Table, Func, LocalSlot
    };
    Kind kind = Plain;
    bool implicitNil = false;  // pushed by PUSHNIL: may be left out of a list's end
    bool open = false;         // call keeping all results
    int prec = precAtom;
    int line = noLine;         // smallest line of the code that computed it
    int width = 1;             // stack slots it fills (calls keeping several results)
    int intValue = 0;
    std::string text;          // the source (for Str: the raw value; Global/Local: the name)
    std::shared_ptr<TableParts> table;
    std::shared_ptr<FuncParts> func;
};

struct TableParts {
    struct Part {
        bool list;
        std::vector<std::string> items;
    };
    std::vector<Part> parts;
    int closeLine = noLine;
    int openLine = noLine;
    int firstItemLine = noLine;
};

struct FuncParts {
    std::vector<std::string> params;
    bool vararg = false;
    std::string body;
    int endLine = noLine;
    int lineDefined = 0;
};

// A condition with two exits, as a small tree so that it can be negated.
struct Cond {
    enum Kind : uint8_t { Value, Compare, Not, And, Or } kind = Value;
    int cmp = 0;  // index into compareOps
    std::string text;  // Value: operand text
    int prec = precAtom;
    std::string lhs, rhs;
    std::shared_ptr<Cond> a, b;
    int line = noLine;  // where the code of the test begins
};

const char* const compareOps[] = {"~=", "==", "<", "<=", ">", ">="};
const int negatedCompare[] = {1, 0, 5, 4, 3, 2};

// text in parentheses when need.
std::string paren(const std::string& text, bool need) { return need ? "(" + text + ")" : text; }

// The priority of a condition written out.
int condPrec(const Cond& c) {
    switch (c.kind) {
    case Cond::Value: return c.prec;
    case Cond::Compare: return precCmp;
    case Cond::Not: return precUnary;
    case Cond::And: return precAnd;
    case Cond::Or: return precOr;
    }
    return precAtom;
}

// A condition as source, with the parentheses its operands need.
std::string condText(const Cond& c) {
    switch (c.kind) {
    case Cond::Value: return c.text;
    case Cond::Compare: return c.lhs + " " + compareOps[c.cmp] + " " + c.rhs;
    case Cond::Not: return "not " + paren(condText(*c.a), condPrec(*c.a) < precUnary);
    case Cond::And:
        return paren(condText(*c.a), condPrec(*c.a) < precAnd) + " and" + softMark(c.b->line) +
               paren(condText(*c.b), condPrec(*c.b) <= precAnd);
    case Cond::Or:
        return paren(condText(*c.a), condPrec(*c.a) < precOr) + " or" + softMark(c.b->line) +
               paren(condText(*c.b), condPrec(*c.b) <= precOr);
    }
    return {};
}

// The negation of c: comparisons turn, "not" falls away, the rest gets a "not".
std::shared_ptr<Cond> negate(const std::shared_ptr<Cond>& c) {
    if (c->kind == Cond::Compare) {
        auto n = std::make_shared<Cond>(*c);
        n->cmp = negatedCompare[c->cmp];
        return n;
    }
    if (c->kind == Cond::Not) return c->a;
    auto n = std::make_shared<Cond>();
    n->kind = Cond::Not;
    n->a = c;
    n->line = c->line;
    return n;
}

// How many "not"s negating c adds (or removes, when negative).
int flipCost(const Cond& c) {
    switch (c.kind) {
    case Cond::Compare: return 0;
    case Cond::Not: return -1;
    default: return 1;
    }
}

// One condition group: the code from start to its last jump, with its two exits.
struct Group {
    std::shared_ptr<Cond> cond;
    int onTrue = 0, onFalse = 0;
    int start = 0;
    void flip() {
        cond = negate(cond);
        std::swap(onTrue, onFalse);
    }
};

// A conditional jump collected while reading a condition.
struct Branch {
    int pc = 0;
    int op = 0;
    int target = 0;
    int start = 0;  // first pc of the code computing its operands
    int line = noLine;
    std::shared_ptr<Cond> cond;  // "jump when cond holds" for the opcode's own sense
    bool jumpsOnTrue = true;
};

struct LoopContext {
    int start = 0;    // where the loop continues
    int exit = 0;     // where break goes
    int backPc = 0;   // the jump that closes the loop
    bool isRepeat = false;
};

// What a decompiled block holds, for the elseif form.
struct BlockText {
    std::string text;
    int statements = 0;
    bool singleIf = false;
    std::string ifCond;   // when singleIf: its parts
    std::string ifThen;
    std::string ifRest;   // "elseif..."/"else..." continuation, without the final end
    int ifLine = noLine;
};

[[noreturn]] void unsupported(const Function& f, int pc, const std::string& what) {
    throw ChunkError(FailureKind::Unsupported,
                     "cannot decompile instruction " + std::to_string(pc + 1) +
                         " of the function defined at line " + std::to_string(f.lineDefined) +
                         ": " + what);
}

class ChunkDecompiler;

class FunctionDecompiler {
public:
    FunctionDecompiler(ChunkDecompiler& chunk, const Function& f, int index,
                       std::vector<std::string> upvalues, int depth);
    std::shared_ptr<FuncParts> run();

private:
    ChunkDecompiler& chunk_;
    const Function& f_;
    int index_;
    std::vector<std::string> upvalues_;
    int depth_;
    bool debug_;
    std::vector<Expr> stack_;
    std::vector<std::string> localNames_;  // active locals, by slot
    size_t nextLocal_ = 0;
    int nesting_ = 0;
    std::vector<std::vector<int>> backSources_;  // backward jumps by target

    struct Scope {
        std::string* buffer;
        std::vector<std::pair<int, size_t>> declared;  // slot, offset of its declaration
        int statements = 0;
        bool lastIf = false;
        int end = 0;  // first pc after the block
    };
    std::vector<int> depthBefore_;  // stack depth before each instruction (-1: unreachable)
    void computeDepths();
    int lowestDepthAhead(int pc, int e) const;
    int operandSlots(int pc) const;
    bool untilFound_ = false;
    std::vector<std::string> extraValues_;  // values past the targets, popped before the stores
    int tentative_ = 0;  // inside a run that may be undone: no declarations then
    struct TentativeStop {};
    long work_ = 0;        // instructions run, tentative runs included
    long workLimit_ = 0;
    std::vector<std::shared_ptr<FuncParts>> closures_;  // nested functions, decompiled once
    BlockText* ifCapture_ = nullptr;  // receives the parts of the if statement written next
    void promote(int slot, int pc);
    void restoreStack(const std::vector<Expr>& saved);
    std::vector<Scope*> scopes_;

    int lineAt(int pc) const { return f_.lines.empty() ? noLine : f_.lines[pc]; }
    int op(int pc) const { return opOf(f_.code[pc]); }
    int jumpTarget(int pc) const { return pc + 1 + argS(f_.code[pc]); }
    int depth() const { return int(stack_.size()); }
    int nactive() const { return int(localNames_.size()); }

    std::string generatedName(int slot) const {
        return "l_" + std::to_string(index_) + "_" + std::to_string(slot);
    }

    // expression building
    std::string render(const Expr& e) const;
    std::string renderFunction(const FuncParts& fp, const std::string& name, bool method) const;
    std::string prefixText(const Expr& e) const;
    Expr pop(int pc);
    void push(Expr e) {
        if (depth() >= f_.maxStackSize) throw ChunkError(FailureKind::Unsupported,
            "cannot decompile the function defined at line " + std::to_string(f_.lineDefined) +
            ": code pushes beyond its stack size " + std::to_string(f_.maxStackSize));
        stack_.push_back(std::move(e));
    }
    Expr binary(const Expr& l, const char* opText, int p, const Expr& r, bool rightAssoc, int line);
    std::string listText(size_t from, size_t to, bool dropImplicitNil) const;
    std::string argumentText(size_t from) const;
    std::string indexText(const Expr& t, const Expr& k) const;

    // statements
    void emit(std::string& out, int line, const std::string& text);
    void declarePending(std::string& out, int upto, int pc);
    void declareSlots(std::string& out, int upto);
    void declareLocals(std::string& out, int pc);
    bool isExpressionOp(int pc) const;
    void execExpression(int& pc);
    int handleBranch(std::string& out, int pc, int e, LoopContext* loop, bool valueOnly);
    bool collectBranches(int& pc, int base, int limit, std::vector<Branch>& branches);
    void collectFrom(int& pc, int base, int limit, std::vector<Branch>& branches);
    bool valueRegion(int base, std::vector<Branch>& branches, int& endPc);
    bool reduceGroups(std::vector<Group>& groups, int trueLbl, int falseLbl);
    bool conditionFor(const std::vector<Branch>& branches, size_t k, int e,
                      std::shared_ptr<Cond>& cond, int& falseTarget, int wantFalse);
    int canonical(int target, int s, int e) const;
    bool leadsTo(int from, int target) const;
    void block(BlockText& out, int s, int e, LoopContext* loop);
    int assignment(std::string& out, int pc);
    int ifStatement(std::string& out, int stmtLine, std::shared_ptr<Cond> cond, int t, int fl,
                    int e, LoopContext* loop, BlockText* single);
    int whileLoop(std::string& out, int p, int q);
    int repeatLoop(std::string& out, int p, int q);
    int forLoop(std::string& out, int pc, int e, bool generic);
    Expr closure(int pc);
};

class ChunkDecompiler {
public:
    explicit ChunkDecompiler(const Chunk& c) : chunk(c) {
        debug = !c.main.lineInfo.empty() || hasLocals(c.main);
    }
    const Chunk& chunk;
    bool debug;
    // preorder index of nested function k of a function whose own index is base
    static int subtreeSize(const Function& f) {
        int n = 1;
        for (const Function& g : f.functions) n += subtreeSize(g);
        return n;
    }
    static bool hasLocals(const Function& f) {
        if (!f.locals.empty()) return true;
        for (const Function& g : f.functions)
            if (hasLocals(g)) return true;
        return false;
    }
};

FunctionDecompiler::FunctionDecompiler(ChunkDecompiler& chunk, const Function& f, int index,
                                       std::vector<std::string> upvalues, int depth)
    : chunk_(chunk), f_(f), index_(index), upvalues_(std::move(upvalues)), depth_(depth) {
    debug_ = chunk.debug;
    workLimit_ = 100000 + long(f.code.size()) * 64;
    computeDepths();
    closures_.resize(f.functions.size());
    backSources_.resize(f.code.size());
    for (int pc = 0; pc < int(f.code.size()); ++pc) {
        int o = op(pc);
        if ((o >= OP_JMPNE && o <= OP_JMP)) {
            int t = jumpTarget(pc);
            if (t <= pc) backSources_[t].push_back(pc);
        }
    }
}

// A nested function as source; name may be empty; method drops the first parameter.
std::string FunctionDecompiler::renderFunction(const FuncParts& fp, const std::string& name,
                                               bool method) const {
    std::string s = "function";
    if (!name.empty()) s += " " + name;
    s += "(";
    bool first = true;
    for (size_t k = method ? 1 : 0; k < fp.params.size(); ++k) {
        if (!first) s += ", ";
        s += fp.params[k];
        first = false;
    }
    if (fp.vararg) s += first ? "..." : ", ...";
    s += ")";
    s += indentIn;
    s += fp.body;
    s += indentOut;
    s += endMark(fp.endLine);
    s += "end";
    return s;
}

// The source of an expression (tables and functions are put together here).
std::string FunctionDecompiler::render(const Expr& e) const {
    if (e.kind == Expr::Table) {
        const TableParts& t = *e.table;
        std::string s = "{";
        s += indentIn;
        bool firstPart = true;
        for (const TableParts::Part& p : t.parts) {
            if (!firstPart) s += ";";
            firstPart = false;
            for (size_t k = 0; k < p.items.size(); ++k) {
                if (k) s += ",";
                s += p.items[k];
            }
        }
        s += indentOut;
        if (t.closeLine != noLine && !t.parts.empty()) s += softMark(t.closeLine);
        s += "}";
        return s;
    }
    if (e.kind == Expr::Func) return renderFunction(*e.func, "", false);
    if (e.kind == Expr::Str) return quoteString(e.text);
    return e.text;
}

// The text of e where a call or an index must follow it.
std::string FunctionDecompiler::prefixText(const Expr& e) const {
    switch (e.kind) {
    case Expr::Global: case Expr::Local: case Expr::Upval: case Expr::Index: case Expr::Call:
        return render(e);
    default:
        return "(" + render(e) + ")";
    }
}

// Takes the top value; fails when only locals are left.
Expr FunctionDecompiler::pop(int pc) {
    if (int(stack_.size()) <= nactive()) unsupported(f_, pc, "stack underflow");
    Expr e = std::move(stack_.back());
    stack_.pop_back();
    return e;
}

// l op r with the parentheses the priorities need.
Expr FunctionDecompiler::binary(const Expr& l, const char* opText, int p, const Expr& r,
                                bool rightAssoc, int line) {
    Expr e;
    bool lp = rightAssoc ? l.prec <= p : l.prec < p;
    bool rp = rightAssoc ? r.prec < (p == precPow ? precUnary : p) : r.prec <= p;
    // the right operand goes to the line of its code when that is later
    e.text = paren(render(l), lp) + " " + opText + softMark(r.line) + paren(render(r), rp);
    e.prec = p;
    e.line = std::min({l.line, r.line, line});
    return e;
}

// t.k for a name key, else t[k].
std::string FunctionDecompiler::indexText(const Expr& t, const Expr& k) const {
    if (k.kind == Expr::Str && isIdentifier(k.text)) return prefixText(t) + "." + k.text;
    return prefixText(t) + "[" + render(k) + "]";
}

// The expressions of stack slots [from, to) separated by commas, each slot's value once.
std::string FunctionDecompiler::listText(size_t from, size_t to, bool dropImplicitNil) const {
    size_t end = to;
    if (dropImplicitNil)
        while (end > from && stack_[end - 1].kind == Expr::Nil && stack_[end - 1].implicitNil)
            --end;
    std::string s;
    bool first = true;
    for (size_t k = from; k < end; ++k) {
        const Expr& e = stack_[k];
        if (e.kind == Expr::Cont || e.kind == Expr::SelfSlot) continue;
        if (!first) s += ", ";
        s += render(e);
        first = false;
    }
    return s;
}

// The arguments of a call in slots [from, top), each on the line of its code when that
// is later than the call's.
std::string FunctionDecompiler::argumentText(size_t from) const {
    std::string s;
    bool first = true;
    for (size_t k = from; k < stack_.size(); ++k) {
        const Expr& e = stack_[k];
        if (e.kind == Expr::Cont || e.kind == Expr::SelfSlot) continue;
        s += first ? tightMark(e.line) : "," + softMark(e.line);
        s += render(e);
        first = false;
    }
    return s;
}

// Appends a statement starting on line to out and counts it in its block.
void FunctionDecompiler::emit(std::string& out, int line, const std::string& text) {
    out += hardMark(line);
    out += text;
    if (!scopes_.empty() && scopes_.back()->buffer == &out) {
        ++scopes_.back()->statements;
        scopes_.back()->lastIf = false;
    }
}

// A local slot that the code reads or writes while its value is still pending: the
// values up to it belong to locals declared before the current statement.
void FunctionDecompiler::promote(int slot, int pc) {
    if (slot < nactive()) return;
    if (tentative_ > 0) throw TentativeStop{};
    if (slot >= depth() || scopes_.empty()) unsupported(f_, pc, "local slot not declared");
    std::string& out = *scopes_.back()->buffer;
    // values that stay on the stack for the rest of the block are locals as well
    int upto = std::max(slot + 1, std::min(depth(), lowestDepthAhead(pc, scopes_.back()->end)));
    declarePending(out, upto, pc);
}

// The stack depth before every instruction, following the code's paths from the start.
void FunctionDecompiler::computeDepths() {
    int n = int(f_.code.size());
    depthBefore_.assign(size_t(n), -1);
    std::vector<std::pair<int, int>> work{{0, debug_ ? 0 : f_.numParams + (f_.isVararg ? 1 : 0)}};
    if (debug_) work[0].second = f_.numParams + (f_.isVararg ? 1 : 0);
    auto add = [&](int pc, int d) {
        if (pc >= 0 && pc < n && d >= 0 && d <= 100000 && depthBefore_[pc] < 0)
            work.push_back({pc, d});
    };
    while (!work.empty()) {
        auto [pc, d] = work.back();
        work.pop_back();
        if (depthBefore_[pc] >= 0) continue;
        depthBefore_[pc] = d;
        uint32_t i = f_.code[pc];
        int o = opOf(i);
        if (o == OP_END || o == OP_RETURN || o == OP_TAILCALL) continue;
        if (o == OP_PUSHNILJMP) {
            add(pc + 2, depthAtTarget(i, d));
            continue;
        }
        if (o != OP_JMP) add(pc + 1, depthAfter(i, d));
        if (isJump(o)) add(corvane::jumpTarget(i, pc), depthAtTarget(i, d));
    }
}

// How many slots at the top instruction pc takes as operands (or ends, for a table that
// it stores into), before it pushes anything.
int FunctionDecompiler::operandSlots(int pc) const {
    uint32_t i = f_.code[pc];
    switch (opOf(i)) {
    case OP_GETTABLE: case OP_ADD: case OP_SUB: case OP_MULT: case OP_DIV: case OP_POW:
    case OP_JMPNE: case OP_JMPEQ: case OP_JMPLT: case OP_JMPLE: case OP_JMPGT: case OP_JMPGE:
        return 2;
    case OP_GETDOTTED: case OP_GETINDEXED: case OP_PUSHSELF: case OP_SETLOCAL:
    case OP_SETGLOBAL: case OP_ADDI: case OP_MINUS: case OP_NOT: case OP_JMPT: case OP_JMPF:
    case OP_JMPONT: case OP_JMPONF: case OP_LFORPREP:
        return 1;
    case OP_SETTABLE: return std::max(argA(i), argB(i));
    case OP_SETLIST: return argB(i) + 1;
    case OP_SETMAP: return 2 * argU(i) + 1;
    case OP_CONCAT: case OP_POP: return argU(i);
    case OP_CLOSURE: return argB(i);
    case OP_FORPREP: case OP_FORLOOP: case OP_LFORLOOP: return 3;
    case OP_CALL: return std::max(0, depthBefore_[pc] - argA(i));
    default: return 0;
    }
}

// The lowest stack depth that the code from pc to the end e of its block reaches while
// it takes operands (a POP closing the block left out): the slots below stay put.
int FunctionDecompiler::lowestDepthAhead(int pc, int e) const {
    int lowest = INT_MAX;
    int last = std::min(e, int(f_.code.size()) - 1);
    if (last > pc && e - 1 >= 0 && op(e - 1) == OP_POP) --last;
    for (int k = pc; k <= last && k < pc + 4096; ++k)
        if (depthBefore_[k] >= 0) lowest = std::min(lowest, depthBefore_[k] - operandSlots(k));
    return lowest == INT_MAX ? 0 : std::max(lowest, 0);
}

// Puts back a stack saved before a tentative run, keeping the slots that became locals.
void FunctionDecompiler::restoreStack(const std::vector<Expr>& saved) {
    stack_ = saved;
    for (int k = 0; k < nactive() && k < depth(); ++k) {
        stack_[k] = Expr{};
        stack_[k].kind = Expr::LocalSlot;
    }
}

// Slots between the active locals and `upto` are values of locals declared earlier
// without names in the chunk: declare them with generated names.
void FunctionDecompiler::declarePending(std::string& out, int upto, int pc) {
    if (upto > depth()) unsupported(f_, pc, "stack underflow");
    // one declaration per value (a call giving several values declares them together),
    // so that a do ... end block can open at any of them
    while (nactive() < upto) {
        int first = nactive();
        int last = first + 1;
        while (last < upto && stack_[last].kind == Expr::Cont) ++last;
        declareSlots(out, last);
    }
}

// Declares the pending slots up to upto in one local statement.
void FunctionDecompiler::declareSlots(std::string& out, int upto) {
    int first = nactive();
    std::string names;
    int line = noLine;
    for (int s = first; s < upto; ++s) {
        if (s > first) names += ", ";
        names += generatedName(s);
        line = std::min(line, stack_[s].line);
    }
    std::string values = listText(size_t(first), size_t(upto), true);
    if (!scopes_.empty()) scopes_.back()->declared.push_back({first, out.size()});
    emit(out, line, "local " + names + (values.empty() ? "" : " = " + values));
    for (int s = first; s < upto; ++s) {
        localNames_.push_back(generatedName(s));
        stack_[s] = Expr{};
        stack_[s].kind = Expr::LocalSlot;
    }
}

// Declares the locals of the debug information that become active at pc.
void FunctionDecompiler::declareLocals(std::string& out, int pc) {
    if (!debug_) return;
    size_t n = 0;
    while (nextLocal_ + n < f_.locals.size() && f_.locals[nextLocal_ + n].startPc == pc) ++n;
    if (n == 0) return;
    int first = nactive();
    int slots = depth() - first;
    if (slots < int(n)) {
        for (int k = slots; k < int(n); ++k) {
            Expr nil;
            nil.kind = Expr::Nil;
            nil.text = "nil";
            nil.implicitNil = true;
            push(nil);
        }
    } else if (slots > int(n)) {
        declarePending(out, depth() - int(n), pc);
        first = nactive();
    }
    std::string names;
    int line = noLine;
    for (size_t k = 0; k < n; ++k) {
        if (k) names += ", ";
        names += f_.locals[nextLocal_ + k].name;
    }
    for (int s = first; s < depth(); ++s) line = std::min(line, stack_[s].line);
    if (line == noLine) line = lineAt(pc > 0 ? pc - 1 : pc);
    std::string values = listText(size_t(first), stack_.size(), extraValues_.empty());
    for (const std::string& x : extraValues_) values += (values.empty() ? "" : ", ") + x;
    extraValues_.clear();
    if (!scopes_.empty()) scopes_.back()->declared.push_back({first, out.size()});
    // a single function value declared as a local keeps the assignment form
    emit(out, line, "local " + names + (values.empty() ? "" : " = " + values));
    for (size_t k = 0; k < n; ++k) {
        localNames_.push_back(f_.locals[nextLocal_ + k].name);
        stack_[first + int(k)] = Expr{};
        stack_[first + int(k)].kind = Expr::LocalSlot;
    }
    nextLocal_ += n;
}

// True for instructions that only compute values on the stack.
bool FunctionDecompiler::isExpressionOp(int pc) const {
    uint32_t i = f_.code[pc];
    switch (opOf(i)) {
    case OP_PUSHNIL: case OP_PUSHINT: case OP_PUSHSTRING: case OP_PUSHNUM: case OP_PUSHNEGNUM:
    case OP_PUSHUPVALUE: case OP_GETLOCAL: case OP_GETGLOBAL: case OP_GETTABLE:
    case OP_GETDOTTED: case OP_GETINDEXED: case OP_PUSHSELF: case OP_CREATETABLE:
    case OP_SETLIST: case OP_SETMAP: case OP_ADD: case OP_ADDI: case OP_SUB: case OP_MULT:
    case OP_DIV: case OP_POW: case OP_CONCAT: case OP_MINUS: case OP_NOT: case OP_CLOSURE:
        return true;
    case OP_CALL:
        return argB(i) != 0;
    default:
        return false;
    }
}

// CLOSURE at pc: the nested function decompiled with its upvalue names.
Expr FunctionDecompiler::closure(int pc) {
    uint32_t i = f_.code[pc];
    int a = argA(i), b = argB(i);
    if (b > depth() - nactive()) unsupported(f_, pc, "CLOSURE takes more values than pushed");
    std::vector<std::string> names;
    int line = lineAt(pc);
    for (int k = depth() - b; k < depth(); ++k) {
        const Expr& e = stack_[k];
        if (e.kind == Expr::Global || e.kind == Expr::Local)
            names.push_back(e.text);
        else
            unsupported(f_, pc, "upvalue that is no plain name");
        line = std::min(line, e.line);
    }
    stack_.resize(size_t(depth() - b));
    int childIndex = index_ + 1;
    for (int k = 0; k < a; ++k) childIndex += ChunkDecompiler::subtreeSize(f_.functions[k]);
    if (!closures_[a]) {
        FunctionDecompiler child(chunk_, f_.functions[a], childIndex, names, depth_ + 1);
        closures_[a] = child.run();
    }
    Expr e;
    e.kind = Expr::Func;
    e.func = closures_[a];
    e.line = std::min(line, f_.functions[a].lines.empty() ? noLine : f_.functions[a].lineDefined);
    return e;
}

// Runs one expression instruction at pc on the stack (conditional jumps above the base
// start a value region) and moves pc past what it used.
void FunctionDecompiler::execExpression(int& pc) {
    if (++work_ > workLimit_) unsupported(f_, pc, "code too tangled to follow");
    uint32_t i = f_.code[pc];
    int o = opOf(i);
    int line = lineAt(pc);
    Expr e;
    e.line = line;
    switch (o) {
    case OP_PUSHNIL: {
        int n = argU(i);
        if (n > f_.maxStackSize) unsupported(f_, pc, "PUSHNIL count beyond the stack size");
        e.kind = Expr::Nil;
        e.text = "nil";
        e.implicitNil = true;
        for (int k = 0; k < n; ++k) push(e);
        break;
    }
    case OP_PUSHINT:
        e.kind = Expr::Int;
        e.intValue = argS(i);
        e.text = std::to_string(argS(i));
        if (argS(i) < 0) e.prec = precUnary;
        push(e);
        break;
    case OP_PUSHSTRING:
        e.kind = Expr::Str;
        e.text = f_.strings[argU(i)];
        push(e);
        break;
    case OP_PUSHNUM: case OP_PUSHNEGNUM: {
        double d = f_.numbers[argU(i)];
        e.kind = Expr::Num;
        e.text = numberText(o == OP_PUSHNEGNUM ? -d : d);
        if (e.text[0] == '-' || e.text[0] == '(') e.prec = precUnary;
        push(e);
        break;
    }
    case OP_PUSHUPVALUE: {
        int u = argU(i);
        e.kind = Expr::Upval;
        e.text = "%" + (size_t(u) < upvalues_.size() ? upvalues_[u] : "u" + std::to_string(u));
        if (size_t(u) >= upvalues_.size()) unsupported(f_, pc, "upvalue out of range");
        push(e);
        break;
    }
    case OP_GETLOCAL: {
        int u = argU(i);
        promote(u, pc);
        e.kind = Expr::Local;
        e.text = localNames_[u];
        push(e);
        break;
    }
    case OP_GETGLOBAL: {
        const std::string& name = f_.strings[argU(i)];
        if (!isIdentifier(name)) {
            e.kind = Expr::Call;
            e.text = "getglobal(" + quoteString(name) + ")";
        } else {
            e.kind = Expr::Global;
            e.text = name;
        }
        push(e);
        break;
    }
    case OP_GETTABLE: {
        Expr k = pop(pc);
        Expr t = pop(pc);
        e.kind = Expr::Index;
        e.text = k.kind == Expr::Str ? prefixText(t) + "[" + render(k) + "]" : indexText(t, k);
        e.line = std::min({line, t.line, k.line});
        push(e);
        break;
    }
    case OP_GETDOTTED: {
        Expr t = pop(pc);
        Expr k;
        k.kind = Expr::Str;
        k.text = f_.strings[argU(i)];
        e.kind = Expr::Index;
        e.text = indexText(t, k);
        e.line = std::min(line, t.line);
        push(e);
        break;
    }
    case OP_GETINDEXED: {
        int u = argU(i);
        promote(u, pc);
        Expr t = pop(pc);
        e.kind = Expr::Index;
        e.text = prefixText(t) + "[" + localNames_[u] + "]";
        e.line = std::min(line, t.line);
        push(e);
        break;
    }
    case OP_PUSHSELF: {
        Expr t = pop(pc);
        const std::string& name = f_.strings[argU(i)];
        if (!isIdentifier(name)) unsupported(f_, pc, "method name that is no identifier");
        e.kind = Expr::Method;
        e.text = prefixText(t) + ":" + name;
        e.line = std::min(line, t.line);
        push(e);
        Expr self;
        self.kind = Expr::SelfSlot;
        self.line = e.line;
        push(self);
        break;
    }
    case OP_CREATETABLE:
        e.kind = Expr::Table;
        e.table = std::make_shared<TableParts>();
        e.table->openLine = line;
        push(e);
        break;
    case OP_SETLIST: case OP_SETMAP: {
        int n = o == OP_SETLIST ? argB(i) : argU(i) * 2;
        int tpos = depth() - n - 1;
        if (n < 0 || tpos < nactive() || stack_[tpos].kind != Expr::Table)
            unsupported(f_, pc, "table store without its table");
        TableParts& t = *stack_[tpos].table;
        bool list = o == OP_SETLIST;
        if (t.parts.empty() || t.parts.back().list != list) t.parts.push_back({list, {}});
        std::vector<std::string>& items = t.parts.back().items;
        for (int k = tpos + 1; k < depth(); k += list ? 1 : 2) {
            const Expr& v = stack_[k];
            if (v.kind == Expr::Cont) continue;
            std::string item;
            if (list) {
                // a table item goes where its first own item is: its "{" has no code
                int at = v.kind == Expr::Table && v.table->firstItemLine != noLine
                             ? v.table->firstItemLine
                             : v.line;
                item = softMark(at) + render(v);
            } else {
                const Expr& val = stack_[k + 1];
                int l = std::min(v.line, val.line);
                if (v.kind == Expr::Str && isIdentifier(v.text))
                    item = softMark(l) + v.text + " = " + render(val);
                else
                    item = softMark(l) + "[" + render(v) + "] = " + render(val);
            }
            if (t.firstItemLine == noLine) t.firstItemLine = v.line;
            items.push_back(item);
            stack_[tpos].line = std::min(stack_[tpos].line, v.line);
        }
        t.closeLine = line;
        stack_.resize(size_t(tpos + 1));
        break;
    }
    case OP_ADD: case OP_SUB: case OP_MULT: case OP_DIV: case OP_POW: {
        Expr r = pop(pc);
        Expr l = pop(pc);
        static const char* const names[] = {"+", "?", "-", "*", "/", "^"};
        static const int precs[] = {precAdd, 0, precAdd, precMul, precMul, precPow};
        int k = o - OP_ADD;
        push(binary(l, names[k], precs[k], r, o == OP_POW, line));
        break;
    }
    case OP_ADDI: {
        Expr l = pop(pc);
        Expr r;
        r.kind = Expr::Int;
        int s = argS(i);
        r.text = std::to_string(s < 0 ? -(long long)s : s);
        push(binary(l, s < 0 ? "-" : "+", precAdd, r, false, line));
        break;
    }
    case OP_CONCAT: {
        int n = argU(i);
        if (n < 2 || n > depth() - nactive()) unsupported(f_, pc, "CONCAT count");
        std::string s;
        int l = line;
        for (int k = depth() - n; k < depth(); ++k) {
            if (k > depth() - n) s += " .." + softMark(stack_[k].line);
            s += paren(render(stack_[k]), stack_[k].prec <= precConcat);
            l = std::min(l, stack_[k].line);
        }
        stack_.resize(size_t(depth() - n));
        e.text = s;
        e.prec = precConcat;
        e.line = l;
        push(e);
        break;
    }
    case OP_MINUS: case OP_NOT: {
        Expr x = pop(pc);
        std::string t = render(x);
        bool p = x.prec < precUnary || (o == OP_MINUS && !t.empty() && t[0] == '-');
        e.text = std::string(o == OP_MINUS ? "-" : "not ") + paren(t, p);
        e.prec = precUnary;
        e.line = std::min(line, x.line);
        push(e);
        break;
    }
    case OP_CLOSURE:
        push(closure(pc));
        break;
    case OP_CALL: {
        int a = argA(i), b = argB(i);
        if (a < nactive() || a >= depth()) unsupported(f_, pc, "CALL of a slot not pushed");
        const Expr& fn = stack_[a];
        std::string s = fn.kind == Expr::Method ? fn.text : prefixText(fn);
        s += "(" + argumentText(size_t(a + 1)) + ")";
        int l = line;
        for (int k = a; k < depth(); ++k) l = std::min(l, stack_[k].line);
        stack_.resize(size_t(a));
        e.kind = Expr::Call;
        e.text = s;
        e.line = l;
        if (b == 255) {
            e.open = true;
            push(e);
        } else {
            if (b > f_.maxStackSize) unsupported(f_, pc, "CALL result count beyond the stack size");
            e.width = b;
            push(e);
            Expr cont;
            cont.kind = Expr::Cont;
            cont.line = l;
            for (int k = 1; k < b; ++k) push(cont);
        }
        break;
    }
    default:
        unsupported(f_, pc, std::string("unexpected ") + opInfo[o].name);
    }
    ++pc;
}

// True when control at from reaches target through plain jumps (or is there).
bool FunctionDecompiler::leadsTo(int from, int target) const {
    int x = from;
    for (int k = 0; k < 16; ++k) {
        if (x == target) return true;
        if (x < 0 || x >= int(f_.code.size()) || op(x) != OP_JMP) return false;
        x = jumpTarget(x);
    }
    return x == target;
}

// Follows a target outside [s, e] to e when the code at e leads there by plain jumps.
int FunctionDecompiler::canonical(int target, int s, int e) const {
    if (target >= s && target <= e) return target;
    int x = e;
    for (int k = 0; k < 16 && x < int(f_.code.size()); ++k) {
        if (x == target) return e;
        if (op(x) != OP_JMP) break;
        x = jumpTarget(x);
    }
    if (x == target) return e;
    return target;
}

// From pc (at a conditional jump whose operands are on the stack, or at the start of a
// condition) collects the jumps that test values at stack depth base, running the code
// between them. Stops before the first instruction that is not part of such a chain.
bool FunctionDecompiler::collectBranches(int& pc, int base, int limit,
                                         std::vector<Branch>& branches) {
    struct Tentative {
        int& n;
        explicit Tentative(int& c) : n(c) { ++n; }
        ~Tentative() { --n; }
    } tentative(tentative_);
    try {
        collectFrom(pc, base, limit, branches);
    } catch (const TentativeStop&) {
        // the code ahead declares locals: the test ends before it
    }
    return !branches.empty();
}

// The loop of collectBranches; may stop by TentativeStop.
void FunctionDecompiler::collectFrom(int& pc, int base, int limit, std::vector<Branch>& branches) {
    int segStart = pc;
    std::vector<int> targets;
    while (pc < limit) {
        int o = op(pc);
        if (o >= OP_JMPNE && o <= OP_JMPONF) {
            int nops = o <= OP_JMPGE ? 2 : 1;
            if (depth() - nops == base) {
                Branch b;
                b.pc = pc;
                b.op = o;
                b.target = jumpTarget(pc);
                b.start = segStart;
                b.cond = std::make_shared<Cond>();
                if (nops == 2) {
                    Expr r = pop(pc);
                    Expr l = pop(pc);
                    b.cond->kind = Cond::Compare;
                    b.cond->cmp = o - OP_JMPNE;
                    b.cond->lhs = paren(render(l), l.prec <= precCmp);
                    b.cond->rhs = paren(render(r), r.prec <= precCmp);
                    b.line = std::min({l.line, r.line, lineAt(pc)});
                    b.jumpsOnTrue = true;
                } else {
                    Expr x = pop(pc);
                    b.cond->kind = Cond::Value;
                    b.cond->text = render(x);
                    b.cond->prec = x.prec;
                    b.line = std::min(x.line, lineAt(pc));
                    b.jumpsOnTrue = o == OP_JMPT || o == OP_JMPONT;
                }
                b.cond->line = b.line;
                branches.push_back(b);
                targets.push_back(b.target);
                ++pc;
                segStart = pc;
                continue;
            }
            if (depth() - nops < base) break;
            // a value region nested in an operand
            std::string noStatements;  // a value region writes none
            int next = handleBranch(noStatements, pc, limit, nullptr, true);
            if (next < 0) break;
            pc = next;
            continue;
        }
        if (pc != segStart && depth() != base &&
            std::find(targets.begin(), targets.end(), pc) != targets.end())
            break;
        if (debug_ && nextLocal_ < f_.locals.size() && f_.locals[nextLocal_].startPc == pc &&
            pc != segStart)
            break;
        if (!isExpressionOp(pc)) break;
        execExpression(pc);
    }
}

// Reduces adjacent groups into and/or until one is left; false when they do not fit.
bool FunctionDecompiler::reduceGroups(std::vector<Group>& groups, int trueLbl, int falseLbl) {
    while (groups.size() > 1) {
        bool merged = false;
        for (size_t i = 0; i + 1 < groups.size(); ++i) {
            Group& g1 = groups[i];
            Group& g2 = groups[i + 1];
            int s2 = g2.start;
            int j;
            if (g1.onTrue == s2)
                j = g1.onFalse;
            else if (g1.onFalse == s2)
                j = g1.onTrue;
            else
                continue;
            if (j == s2) continue;
            Group g2o = g2;
            bool fixed = g2o.onFalse == trueLbl || g2o.onTrue == falseLbl ||
                         g2o.onTrue == trueLbl || g2o.onFalse == falseLbl;
            if (g2o.onFalse == trueLbl || g2o.onTrue == falseLbl) g2o.flip();
            // when the second group may turn, take the reading with fewer "not"s
            if (!fixed) {
                int keepCost = (g1.onTrue == j) == (g2o.onFalse == j) ? flipCost(*g1.cond) : 0;
                int turnCost = flipCost(*g2o.cond) +
                               ((g1.onTrue == j) == (g2o.onTrue == j) ? flipCost(*g1.cond) : 0);
                if (turnCost < keepCost) g2o.flip();
            }
            Group g1o = g1;
            auto node = std::make_shared<Cond>();
            if (j == g2o.onFalse) {
                if (g1o.onTrue == j) g1o.flip();
                node->kind = Cond::And;
            } else if (j == g2o.onTrue) {
                if (g1o.onFalse == j) g1o.flip();
                node->kind = Cond::Or;
            } else {
                continue;
            }
            node->a = g1o.cond;
            node->b = g2o.cond;
            node->line = std::min(g1o.cond->line, g2o.cond->line);
            Group g;
            g.cond = node;
            g.onTrue = g2o.onTrue;
            g.onFalse = g2o.onFalse;
            g.start = g1.start;
            groups[i] = g;
            groups.erase(groups.begin() + long(i) + 1);
            merged = true;
            break;
        }
        if (!merged) return false;
    }
    Group& g = groups[0];
    if (g.onTrue != g.onFalse && (g.onFalse == trueLbl || g.onTrue == falseLbl)) g.flip();
    return g.onTrue == trueLbl && g.onFalse == falseLbl;
}

// The condition of branches [0, k) read as the test of a statement: it goes on at the
// end of branch k-1 when true. falseTarget receives the other exit (canonical in [s, e]),
// or must equal wantFalse when that is not negative.
bool FunctionDecompiler::conditionFor(const std::vector<Branch>& branches, size_t k, int e,
                                       std::shared_ptr<Cond>& cond, int& falseTarget,
                                      int wantFalse) {
    int t = branches[k - 1].pc + 1;
    std::vector<int> starts;
    for (size_t i = 1; i < k; ++i) starts.push_back(branches[i].start);
    int f = INT_MIN;
    std::vector<Group> groups;
    for (size_t i = 0; i < k; ++i) {
        const Branch& b = branches[i];
        if (b.op == OP_JMPONT || b.op == OP_JMPONF) return false;
        int target = b.target;
        bool internal = target == t || std::find(starts.begin(), starts.end(), target) != starts.end();
        if (!internal) {
            if (wantFalse >= 0 && leadsTo(wantFalse, target)) target = wantFalse;
            target = wantFalse >= 0 && target == wantFalse ? target : canonical(target, t, e);
            if (f == INT_MIN)
                f = target;
            else if (f != target)
                return false;
        }
        Group g;
        g.cond = b.cond;
        g.start = b.start;
        int fall = b.pc + 1;
        if (b.jumpsOnTrue) {
            g.onTrue = target;
            g.onFalse = fall;
        } else {
            g.onTrue = fall;
            g.onFalse = target;
        }
        groups.push_back(g);
    }
    if (f == INT_MIN) {
        // every jump goes to where the test goes on: an empty then part
        if (branches[k - 1].target != t || wantFalse >= 0) return false;
        f = t;
    }
    if (wantFalse >= 0 && f != wantFalse) return false;
    if (wantFalse < 0 && (f < t || f > e)) return false;
    if (!reduceGroups(groups, t, f)) return false;
    cond = groups[0].cond;
    falseTarget = f;
    return true;
}

// Reads a value region whose branches were collected: the value of an and/or chain or of
// a comparison, left at depth base + 1 where the code goes on. endPc receives that pc.
bool FunctionDecompiler::valueRegion(int base, std::vector<Branch>& branches, int& endPc) {
    int pN = -1;
    int valueEnd = -1;
    bool keeps = false;
    for (const Branch& b : branches) {
        int t = b.target;
        int cand = -1;
        if (t < int(f_.code.size()) && op(t) == OP_PUSHNILJMP)
            cand = t;
        else if (t >= 1 && op(t - 1) == OP_PUSHNILJMP)
            cand = t - 1;
        if (b.op == OP_JMPONT || b.op == OP_JMPONF) {
            keeps = true;
            if (cand < 0) {
                if (valueEnd >= 0 && valueEnd != t) return false;
                valueEnd = t;
            }
        }
        if (cand >= 0) {
            if (pN >= 0 && pN != cand) return false;
            pN = cand;
        }
    }
    if (pN < 0 && !keeps) return false;
    int e = pN >= 0 ? pN + 2 : valueEnd;
    if (valueEnd >= 0 && valueEnd != e) return false;
    if (e > int(f_.code.size())) return false;
    // the last value, when one follows the last jump
    int p = branches.back().pc + 1;
    std::vector<Group> groups;
    auto label = [&](const Branch& b, int t) {
        if (t == e) return b.jumpsOnTrue ? lblTrue : lblFalse;
        if (pN >= 0 && t == pN) return lblFalse;
        if (pN >= 0 && t == pN + 1) return lblTrue;
        return t;
    };
    bool hasValue = p != pN;
    Group valueGroup;
    if (hasValue) {
        stack_.resize(size_t(base));
        int stop = pN >= 0 ? pN : e;
        while (p < stop) {
            int o = op(p);
            if (o == OP_JMP && depth() == base + 1 && jumpTarget(p) == e) break;
            if (o >= OP_JMPNE && o <= OP_JMPONF) {
                int nops = o <= OP_JMPGE ? 2 : 1;
                if (depth() - nops <= base) return false;
                std::string noStatements;  // a value region writes none
                int next = handleBranch(noStatements, p, stop, nullptr, true);
                if (next < 0) return false;
                p = next;
                continue;
            }
            if (!isExpressionOp(p)) return false;
            execExpression(p);
        }
        if (depth() != base + 1) return false;
        if (p < stop) {
            // JMP over the materialisation, maybe with a dead POP after it
            int q = p + 1;
            if (q < stop && op(q) == OP_POP) ++q;
            if (q != pN) return false;
        }
        Expr v = pop(p);
        valueGroup.cond = std::make_shared<Cond>();
        valueGroup.cond->text = render(v);
        valueGroup.cond->prec = v.prec;
        valueGroup.cond->line = v.line;
        valueGroup.onTrue = lblTrue;
        valueGroup.onFalse = lblFalse;
        valueGroup.start = branches.back().pc + 1;
    }
    for (size_t i = 0; i < branches.size(); ++i) {
        const Branch& b = branches[i];
        Group g;
        g.cond = b.cond;
        g.start = b.start;
        int fall = b.pc + 1;
        if (i + 1 == branches.size() && !hasValue) fall = lblFalse;
        int t = label(b, b.target);
        if (b.jumpsOnTrue) {
            g.onTrue = t;
            g.onFalse = fall;
        } else {
            g.onTrue = fall;
            g.onFalse = t;
        }
        groups.push_back(g);
    }
    if (hasValue) groups.push_back(valueGroup);
    if (!reduceGroups(groups, lblTrue, lblFalse)) return false;
    int line = noLine;
    for (const Branch& b : branches) line = std::min(line, b.line);
    stack_.resize(size_t(base));
    Expr r;
    r.text = condText(*groups[0].cond);
    r.prec = condPrec(*groups[0].cond);
    r.line = line;
    push(r);
    endPc = e;
    return true;
}

// At a conditional jump: a value region (valueOnly, or when the jumps keep values) or
// the test of an if or of a repeat loop ending here. Returns the pc to go on at, or -1
// when valueOnly and no value region fits.
int FunctionDecompiler::handleBranch(std::string& out, int pc, int e, LoopContext* loop,
                                     bool valueOnly) {
    if (++nesting_ > maxNesting) unsupported(f_, pc, "nested too deeply");
    struct Guard {
        int& n;
        ~Guard() { --n; }
    } guard{nesting_};
    int o = op(pc);
    int nops = o <= OP_JMPGE ? 2 : 1;
    int base = depth() - nops;
    if (base < nactive()) unsupported(f_, pc, "jump tests a value that was not pushed");
    std::vector<Expr> saved = stack_;
    size_t savedLocal = nextLocal_;
    std::vector<Branch> branches;
    int p = pc;
    collectBranches(p, base, valueOnly ? e : int(f_.code.size()), branches);
    int endPc;
    {
        std::vector<Expr> afterCollect = stack_;
        if (valueRegion(base, branches, endPc)) return endPc;
        restoreStack(afterCollect);
    }
    if (valueOnly) {
        restoreStack(saved);
        nextLocal_ = savedLocal;
        return -1;
    }
    stack_.resize(size_t(base));
    nextLocal_ = savedLocal;
    declarePending(out, base, pc);
    // a repeat loop whose test ends here
    if (loop && loop->isRepeat) {
        for (size_t k = 0; k < branches.size(); ++k) {
            if (branches[k].pc != loop->backPc) continue;
            std::shared_ptr<Cond> cond;
            int ft;
            if (conditionFor(branches, k + 1, loop->backPc + 1, cond, ft,
                             loop->start)) {
                int line = branches[0].line;
                out += indentOut;
                out += endMark(line);
                out += "until " + condText(*cond);
                out += indentIn;
                untilFound_ = true;
                return loop->backPc + 1;
            }
        }
    }
    // an if statement: the longest test whose parts stay on one line, else the shortest
    size_t sameLine = 1;
    while (sameLine < branches.size() &&
           (f_.lines.empty() || lineAt(branches[sameLine].start) == lineAt(branches[sameLine - 1].pc)))
        ++sameLine;
    std::shared_ptr<Cond> cond;
    int ft = 0;
    size_t chosen = 0;
    for (size_t k = sameLine; k >= 1; --k) {
        if (conditionFor(branches, k, e, cond, ft, -1)) {
            chosen = k;
            break;
        }
    }
    if (!chosen)
        for (size_t k = sameLine + 1; k <= branches.size(); ++k)
            if (conditionFor(branches, k, e, cond, ft, -1)) {
                chosen = k;
                break;
            }
    if (!chosen) unsupported(f_, pc, "conditional jump of no known shape");
    int t = branches[chosen - 1].pc + 1;
    BlockText* capture = ifCapture_;
    ifCapture_ = nullptr;
    int next = ifStatement(out, branches[0].line, cond, t, ft, e, loop, capture);
    if (!scopes_.empty() && scopes_.back()->buffer == &out) scopes_.back()->lastIf = capture != nullptr;
    return next;
}

// Writes "if cond then ... [elseif/else ...] end" for a test that goes on at t when true
// and at fl when false; returns the pc after the statement.
int FunctionDecompiler::ifStatement(std::string& out, int stmtLine, std::shared_ptr<Cond> cond,
                                    int t, int fl, int e, LoopContext* loop,
                                    BlockText* single) {
    int thenEnd = fl;
    int elseEnd = -1;
    if (fl - 1 >= t && op(fl - 1) == OP_JMP) {
        int x = jumpTarget(fl - 1);
        int cx = canonical(x, fl, e);
        if (x == fl) {
            thenEnd = fl - 1;  // an empty else part
        } else if (cx > fl && cx <= e && !(loop && x == loop->exit && cx == x)) {
            thenEnd = fl - 1;
            elseEnd = cx;
        }
    }
    BlockText thenText;
    ifCapture_ = nullptr;
    block(thenText, t, thenEnd, loop);
    std::string text = "if " + condText(*cond) + " then";
    std::string rest;
    if (elseEnd > fl) {
        BlockText elseText;
        ifCapture_ = nullptr;
        block(elseText, fl, elseEnd, loop);
        if (elseText.singleIf) {
            rest = std::string(1, markRoom) + "elseif " + elseText.ifCond + " then" + indentIn +
                   elseText.ifThen + indentOut + elseText.ifRest;
        } else {
            rest = std::string(1, markRoom) + "else" + indentIn + elseText.text + indentOut;
        }
    }
    if (single) {
        single->ifCond = condText(*cond);
        single->ifThen = thenText.text;
        single->ifRest = rest;
        single->ifLine = stmtLine;
    }
    emit(out, stmtLine, text + indentIn + thenText.text + indentOut + rest + markRoom + "end");
    return elseEnd > fl ? elseEnd : fl;
}

// A loop from p closed by the jump back at q: "while test do" or "while 1 do".
int FunctionDecompiler::whileLoop(std::string& out, int p, int q) {
    LoopContext loop{p, q + 1, q, false};
    // a test at the start that leaves the loop when false
    std::vector<Expr> saved = stack_;
    size_t savedLocal = nextLocal_;
    int base = depth();
    std::vector<Branch> branches;
    int pc = p;
    if (isExpressionOp(pc) || (op(pc) >= OP_JMPNE && op(pc) <= OP_JMPF)) {
        collectBranches(pc, base, q, branches);
    }
    restoreStack(saved);
    nextLocal_ = savedLocal;
    std::shared_ptr<Cond> cond;
    int ft;
    int bodyStart = p;
    std::string head = "while 1 do";
    int line = lineAt(p) == noLine ? noLine : lineAt(p) - 1;
    for (size_t k = branches.size(); k >= 1; --k) {
        if (branches[k - 1].op == OP_JMPONT || branches[k - 1].op == OP_JMPONF) continue;
        if (conditionFor(branches, k, q, cond, ft, q + 1)) {
            bodyStart = branches[k - 1].pc + 1;
            head = "while " + condText(*cond) + " do";
            line = branches[0].line;
            break;
        }
    }

    BlockText body;
    block(body, bodyStart, q, &loop);
    emit(out, line, head + indentIn + body.text + indentOut + markRoom + "end");
    return q + 1;
}

// A loop from p closed by the conditional jump at q: "repeat ... until test".
int FunctionDecompiler::repeatLoop(std::string& out, int p, int q) {
    LoopContext loop{p, q + 1, q, true};
    BlockText body;
    untilFound_ = false;
    block(body, p, q + 1, &loop);
    if (!untilFound_) unsupported(f_, q, "loop test not found");
    untilFound_ = false;
    emit(out, lineAt(p) == noLine ? noLine : lineAt(p) - 1,
         "repeat" + std::string(1, indentIn) + body.text + indentOut);
    return q + 1;
}

// FORPREP or LFORPREP at pc: the numeric or the table loop up to its closing instruction.
int FunctionDecompiler::forLoop(std::string& out, int pc, int e, bool generic) {
    int nvals = generic ? 1 : 3;
    int base = depth() - nvals;
    if (base < nactive()) unsupported(f_, pc, "loop without its start values");
    declarePending(out, base, pc);
    int t = jumpTarget(pc);
    int loopPc = t - 1;
    int loopOp = generic ? OP_LFORLOOP : OP_FORLOOP;
    if (loopPc <= pc || loopPc >= e || op(loopPc) != loopOp || jumpTarget(loopPc) != pc + 1)
        unsupported(f_, pc, "loop without its closing instruction");
    int line = lineAt(pc);
    for (int k = base; k < depth(); ++k) line = std::min(line, stack_[k].line);
    std::string head;
    std::vector<std::string> names(3);
    bool named = debug_ && nextLocal_ + 3 <= f_.locals.size() &&
                 f_.locals[nextLocal_].startPc == pc + 1;
    for (int k = 0; k < 3; ++k)
        names[k] = named ? f_.locals[nextLocal_ + k].name : generatedName(base + k);
    if (generic) {
        head = "for " + names[1] + ", " + names[2] + " in " + render(stack_[base]) + " do";
    } else {
        const Expr& step = stack_[base + 2];
        head = "for " + names[0] + " = " + render(stack_[base]) + ", " + render(stack_[base + 1]);
        if (!(step.kind == Expr::Int && step.intValue == 1)) head += ", " + render(step);
        head += " do";
    }
    stack_.resize(size_t(base));
    for (int k = 0; k < 3; ++k) {
        localNames_.push_back(names[k]);
        Expr slot;
        slot.kind = Expr::LocalSlot;
        stack_.push_back(slot);
    }
    if (named) nextLocal_ += 3;
    LoopContext loop{pc + 1, t, loopPc, false};
    BlockText body;
    block(body, pc + 1, loopPc, &loop);
    localNames_.resize(size_t(base));
    stack_.resize(size_t(base));
    emit(out, line, head + indentIn + body.text + indentOut + markRoom + "end");
    return t;
}

// One assignment statement: the run of stores at pc, targets and values paired from the
// top of the stack. Returns the pc after it.
int FunctionDecompiler::assignment(std::string& out, int pc) {
    struct Store {
        std::string target;
        Expr value;
        bool global = false;
        std::string tableText, keyName;  // for function t.k / t:k
        bool dottedGlobal = false;
    };
    std::vector<Store> stores;
    std::vector<bool> consumed(stack_.size(), false);
    int closedByStore = 0;
    int line = noLine;
    int start = pc;
    while (pc < int(f_.code.size())) {
        uint32_t i = f_.code[pc];
        int o = opOf(i);
        if (o != OP_SETLOCAL && o != OP_SETGLOBAL && o != OP_SETTABLE) break;
        if (pc != start && depth() == nactive()) break;  // nothing of this statement left
        if (debug_ && pc != start && nextLocal_ < f_.locals.size() &&
            f_.locals[nextLocal_].startPc == pc)
            break;
        Store st;
        line = std::min(line, lineAt(pc));
        if (o == OP_SETTABLE) {
            int a = argA(i), b = argB(i);
            int tpos = depth() - a;
            if (a < 3 || tpos < nactive() || b < 1 || b > depth())
                unsupported(f_, pc, "SETTABLE outside the stack");
            const Expr& t = stack_[tpos];
            const Expr& k = stack_[tpos + 1];
            st.value = stack_.back();
            st.target = indexText(t, k);
            if (t.kind == Expr::Global && k.kind == Expr::Str && isIdentifier(k.text)) {
                st.dottedGlobal = true;
                st.tableText = t.text;
                st.keyName = k.text;
            }
            line = std::min({line, t.line, k.line});
            stack_.pop_back();
            if (tpos + 1 < int(consumed.size())) consumed[tpos] = consumed[tpos + 1] = true;
            int left = b - 1;
            if (left > depth() - nactive()) {
                // the store also closes locals of the block that ends here
                int closed = left - (depth() - nactive());
                left -= closed;
                closedByStore = closed;
            }
            stack_.resize(size_t(depth() - left));
        } else {
            if (o == OP_SETLOCAL && argU(i) < depth() - 1) promote(argU(i), pc);
            st.value = pop(pc);
            if (o == OP_SETLOCAL) {
                int u = argU(i);
                promote(u, pc);
                if (u >= nactive()) unsupported(f_, pc, "local slot not declared");
                st.target = localNames_[u];
            } else {
                const std::string& name = f_.strings[argU(i)];
                if (!isIdentifier(name)) unsupported(f_, pc, "global name that is no identifier");
                st.target = name;
                st.global = true;
            }
        }
        line = std::min(line, st.value.line);
        stores.push_back(st);
        ++pc;
        // the rest of the stack belongs to this statement only while it holds values
        bool pendingValues = false;
        for (int k = nactive(); k < depth(); ++k)
            if (k >= int(consumed.size()) || !consumed[k]) pendingValues = true;
        if (!pendingValues) break;
    }
    // leftover table/key slots of earlier targets were popped by the last store
    while (depth() > nactive() && size_t(depth() - 1) < consumed.size() && consumed[depth() - 1])
        stack_.pop_back();
    declarePending(out, depth(), pc);
    std::reverse(stores.begin(), stores.end());
    struct CloseAfter {
        FunctionDecompiler& d;
        int n;
        ~CloseAfter() {
            if (n > 0 && n <= d.nactive()) {
                d.localNames_.resize(size_t(d.nactive() - n));
                d.stack_.resize(d.localNames_.size());
            }
        }
    } closeAfter{*this, closedByStore};
    std::vector<std::string> extras;
    extras.swap(extraValues_);
    if (stores.size() == 1 && stores[0].value.kind == Expr::Func && extras.empty()) {
        const Store& st = stores[0];
        const FuncParts& fp = *st.value.func;
        int fline = std::min(line, fp.lineDefined > 0 && !f_.lines.empty() ? fp.lineDefined : noLine);
        if (st.global) {
            emit(out, fline, renderFunction(fp, st.target, false));
            return pc;
        }
        if (st.dottedGlobal) {
            bool method = !fp.params.empty() && fp.params[0] == "self";
            emit(out, fline,
                 renderFunction(fp, st.tableText + (method ? ":" : ".") + st.keyName, method));
            return pc;
        }
    }
    std::string targets, values;
    size_t lastValue = stores.size();
    while (extras.empty() && lastValue > 0 && stores[lastValue - 1].value.kind == Expr::Nil &&
           stores[lastValue - 1].value.implicitNil)
        --lastValue;
    for (size_t k = 0; k < stores.size(); ++k) {
        if (k) targets += ", ";
        targets += stores[k].target;
    }
    bool first = true;
    for (size_t k = 0; k < lastValue; ++k) {
        const Expr& v = stores[k].value;
        if (v.kind == Expr::Cont) continue;
        if (!first) values += ", ";
        values += render(v);
        first = false;
    }
    for (const std::string& x : extras) values += (values.empty() ? "" : ", ") + x;
    if (values.empty()) values = "nil";
    emit(out, line, targets + " = " + values);
    return pc;
}

// Decompiles the statements of [s, e) into result.
void FunctionDecompiler::block(BlockText& result, int s, int e, LoopContext* loop) {
    if (++nesting_ > maxNesting) unsupported(f_, s, "nested too deeply");
    struct Guard {
        int& n;
        ~Guard() { --n; }
    } guard{nesting_};
    std::string& out = result.text;
    Scope scope{&out, {}};
    scope.end = e;
    scopes_.push_back(&scope);
    struct ScopeGuard {
        std::vector<Scope*>& v;
        ~ScopeGuard() { v.pop_back(); }
    } scopeGuard{scopes_};
    int startLocals = nactive();
    int pc = s;
    BlockText ifParts;
    auto breakFollows = [&](int at) {
        return loop && at + 1 < int(f_.code.size()) && op(at + 1) == OP_JMP &&
               leadsTo(loop->exit, jumpTarget(at + 1));
    };
    while (pc < e) {
        declareLocals(out, pc);
        uint32_t i = f_.code[pc];
        int o = opOf(i);
        // a loop starting here
        if (!backSources_[pc].empty() && !(loop && loop->start == pc && pc == s)) {
            int q = -1;
            for (int src : backSources_[pc])
                if (src < e && src > q) q = src;
            if (q >= pc) {
                declarePending(out, depth(), pc);
                if (op(q) == OP_JMP)
                    pc = whileLoop(out, pc, q);
                else
                    pc = repeatLoop(out, pc, q);
                continue;
            }
        }
        if (isExpressionOp(pc)) {
            execExpression(pc);
            continue;
        }
        switch (o) {
        case OP_END:
            declarePending(out, depth(), pc);
            pc = e;
            break;
        case OP_RETURN: {
            int u = argU(i);
            if (u < nactive() || u > depth()) unsupported(f_, pc, "RETURN base outside the stack");
            declarePending(out, u, pc);
            int line = lineAt(pc);
            for (int k = u; k < depth(); ++k) line = std::min(line, stack_[k].line);
            std::string values = listText(size_t(u), stack_.size(), false);
            stack_.resize(size_t(u));
            emit(out, line, values.empty() ? "return" : "return " + values);
            ++pc;
            break;
        }
        case OP_TAILCALL: {
            int a = argA(i);
            if (a < nactive() || a >= depth()) unsupported(f_, pc, "TAILCALL of a slot not pushed");
            int b = argB(i);
            if (b < nactive() || b > a) unsupported(f_, pc, "TAILCALL base outside the stack");
            declarePending(out, b, pc);
            const Expr& fn = stack_[a];
            std::string call = fn.kind == Expr::Method ? fn.text : prefixText(fn);
            call += "(" + argumentText(size_t(a + 1)) + ")";
            std::string before = listText(size_t(b), size_t(a), false);
            int line = lineAt(pc);
            for (int k = b; k < depth(); ++k) line = std::min(line, stack_[k].line);
            stack_.resize(size_t(b));
            emit(out, line, "return " + (before.empty() ? call : before + ", " + call));
            ++pc;
            break;
        }
        case OP_CALL: {  // B == 0: a call statement
            int a = argA(i);
            if (a < nactive() || a >= depth()) unsupported(f_, pc, "CALL of a slot not pushed");
            bool storeFollows = pc + 1 < e && (op(pc + 1) == OP_SETLOCAL ||
                                               op(pc + 1) == OP_SETGLOBAL ||
                                               op(pc + 1) == OP_SETTABLE);
            bool localFollows = debug_ && nextLocal_ < f_.locals.size() &&
                                f_.locals[nextLocal_].startPc == pc + 1;
            if (a > nactive() && (storeFollows || localFollows)) {
                // a call beyond the names of an assignment keeps no result
                int p = pc;
                execExpression(p);
                extraValues_.push_back(pop(pc).text);
                pc = p;
                break;
            }
            declarePending(out, a, pc);
            int p = pc;
            execExpression(p);
            Expr c = pop(pc);
            emit(out, c.line, c.text);
            pc = p;
            break;
        }
        case OP_SETLOCAL: case OP_SETGLOBAL: case OP_SETTABLE:
            pc = assignment(out, pc);
            break;
        case OP_POP: {
            int n = argU(i);
            if (n > depth()) unsupported(f_, pc, "POP below the stack");
            int keep = depth() - n;
            bool setFollows = pc + 1 < e && (op(pc + 1) == OP_SETLOCAL ||
                                             op(pc + 1) == OP_SETGLOBAL ||
                                             op(pc + 1) == OP_SETTABLE);
            if (keep >= nactive() && (debug_ || setFollows)) {
                // values beyond the names of an assignment: still evaluated, so kept
                for (int k = keep; k < depth(); ++k)
                    if (stack_[k].kind != Expr::Cont && stack_[k].kind != Expr::SelfSlot)
                        extraValues_.push_back(render(stack_[k]));
                stack_.resize(size_t(keep));
                ++pc;
                break;
            }
            declarePending(out, depth(), pc);
            if (keep < startLocals) {
                // closing locals of an enclosing block: only before break
                if (!breakFollows(pc)) unsupported(f_, pc, "POP of locals of an enclosing block");
                ++pc;
                break;
            }
            if (breakFollows(pc)) {
                ++pc;  // break closes the block's locals itself
                break;
            }
            if (pc + 1 < e) {
                // locals of a do ... end block: open it at the declaration of the first
                size_t at = out.size();
                int covering = -1;
                for (const auto& d : scope.declared)
                    if (d.first <= keep && d.first > covering) {
                        covering = d.first;
                        at = d.second;
                    }
                if (covering >= 0 && covering < keep)
                    unsupported(f_, pc, "block closes part of the values of one call");
                if (at < out.size()) {
                    int line = std::atoi(out.c_str() + at + 1);
                    // "do" has no code: one line above the first declaration when free
                    out.insert(at, hardMark(line <= 0 ? noLine : line - 1) + "do" + indentIn);
                    out += indentOut;
                    out += markRoom;
                    out += "end";
                    scope.statements = 1;
                    scope.lastIf = false;
                    std::vector<std::pair<int, size_t>> kept;
                    for (const auto& d : scope.declared)
                        if (d.second < at) kept.push_back(d);
                    scope.declared = kept;
                }
            }
            localNames_.resize(size_t(keep));
            stack_.resize(size_t(keep));
            ++pc;
            break;
        }
        case OP_JMP: {
            int t = jumpTarget(pc);
            declarePending(out, depth(), pc);
            if (loop && (leadsTo(loop->exit, t) || canonical(t, e, e) == loop->exit)) {
                emit(out, lineAt(pc), "break");
                pc = e;  // the rest of the block cannot run
                break;
            }
            unsupported(f_, pc, "jump of no known shape");
        }
        case OP_FORPREP: case OP_LFORPREP:
            pc = forLoop(out, pc, e, o == OP_LFORPREP);
            break;
        case OP_JMPNE: case OP_JMPEQ: case OP_JMPLT: case OP_JMPLE: case OP_JMPGT:
        case OP_JMPGE: case OP_JMPT: case OP_JMPF: case OP_JMPONT: case OP_JMPONF: {
            int nops = o <= OP_JMPGE ? 2 : 1;
            if (depth() - nops > nactive()) {
                // a value region inside an expression of a statement
                std::string noStatements;  // a value region writes none
                int next = handleBranch(noStatements, pc, e, loop, true);
                if (next >= 0) {
                    pc = next;
                    break;
                }
            }
            ifParts = BlockText{};
            ifCapture_ = &ifParts;
            int next = handleBranch(out, pc, e, loop, false);
            ifCapture_ = nullptr;
            pc = next;
            break;
        }
        case OP_PUSHNILJMP:
            unsupported(f_, pc, "PUSHNILJMP outside a value");
        case OP_FORLOOP: case OP_LFORLOOP:
            unsupported(f_, pc, "loop end without its start");
        default:
            unsupported(f_, pc, std::string("unexpected ") + opInfo[o].name);
        }
    }
    if (depth() > nactive()) declarePending(out, depth(), e > 0 ? e - 1 : 0);
    if (nactive() > startLocals) {
        localNames_.resize(size_t(startLocals));
        stack_.resize(size_t(startLocals));
    }
    result.statements = scope.statements;
    result.singleIf = scope.statements == 1 && scope.lastIf;
    if (result.singleIf) {
        result.ifCond = ifParts.ifCond;
        result.ifThen = ifParts.ifThen;
        result.ifRest = ifParts.ifRest;
        result.ifLine = ifParts.ifLine;
    }
}

// Decompiles the whole function: its parameters and body.
std::shared_ptr<FuncParts> FunctionDecompiler::run() {
    auto fp = std::make_shared<FuncParts>();
    fp->lineDefined = f_.lineDefined;
    fp->vararg = f_.isVararg;
    int nparams = f_.numParams;
    bool named = debug_ && f_.locals.size() >= size_t(nparams + (f_.isVararg ? 1 : 0));
    for (int k = 0; k < nparams; ++k) {
        std::string name = named ? f_.locals[k].name : generatedName(k);
        fp->params.push_back(name);
        localNames_.push_back(name);
        Expr slot;
        slot.kind = Expr::LocalSlot;
        stack_.push_back(slot);
    }
    if (f_.isVararg) {
        localNames_.push_back("arg");
        Expr slot;
        slot.kind = Expr::LocalSlot;
        stack_.push_back(slot);
    }
    if (named) nextLocal_ = size_t(nparams + (f_.isVararg ? 1 : 0));
    BlockText body;
    block(body, 0, int(f_.code.size()), nullptr);
    fp->body = body.text;
    fp->endLine = lineAt(int(f_.code.size()) - 1);
    return fp;
}

// Turns the marked text into lines: a statement goes to its line when that is still ahead,
// else it follows on the current line.
std::string layout(const std::string& marked) {
    // for each room marker: the line of the next statement marker (-1: unknown or none)
    // and how many room markers, itself included, come before it
    std::vector<int> roomNext, roomCount;
    {
        int next = -1, count = 0;
        std::vector<std::pair<int, int>> rev;
        for (size_t k = marked.size(); k-- > 0;) {
            int line = marked[k] == markHard || marked[k] == markSoft
                           ? std::atoi(marked.c_str() + k + 1)
                           : 0;
            if (marked[k] == markHard || (marked[k] == markSoft && line >= 0)) {
                next = line < 0 ? -2 : line;
                count = 0;
            } else if (marked[k] == markRoom) {
                ++count;
                rev.push_back({next, count});
            }
        }
        for (size_t k = rev.size(); k-- > 0;) {
            roomNext.push_back(rev[k].first);
            roomCount.push_back(rev[k].second);
        }
    }
    size_t roomSeen = 0;
    std::string out;
    out.reserve(marked.size() + marked.size() / 4);
    int curLine = 1;
    int indent = 0;
    bool lineStart = true;
    // blank lines that keep statements on their lines, within what the text justifies
    long padding = 100000 + long(marked.size()) * 4;
    auto newline = [&](int count) {
        if (count > 1 && count - 1 > padding) {
            out += '\n';  // a gap this large is not written out: lines are given up
        } else {
            out.append(size_t(count), '\n');
            padding -= count - 1;
        }
        curLine += count;
        lineStart = true;
    };
    auto space = [&]() {
        if (!lineStart) out += ' ';
    };
    for (size_t k = 0; k < marked.size(); ++k) {
        char c = marked[k];
        if (c == markTight) {
            int line = std::atoi(marked.c_str() + k + 1);
            while (k < marked.size() && marked[k] != markEnd) ++k;
            if (line > curLine) newline(line - curLine);
            continue;
        }
        if (c == markHard || c == markSoft) {
            int line = std::atoi(marked.c_str() + k + 1);
            while (k < marked.size() && marked[k] != markEnd) ++k;
            if (line < 0) {
                if (c == markHard && !out.empty())
                    newline(1);
                else
                    space();
            } else if (line > curLine) {
                newline(line - curLine);
            } else {
                space();
            }
            continue;
        }
        if (c == markRoom) {
            // keywords without code go on their own lines as late as the lines allow
            int next = roomNext[roomSeen];
            int count = roomCount[roomSeen];
            ++roomSeen;
            if (next < 0 || next - curLine - 1 >= count)
                newline(1);
            else
                space();
            continue;
        }
        if (c == indentIn) {
            ++indent;
            continue;
        }
        if (c == indentOut) {
            --indent;
            continue;
        }
        if (lineStart) {
            out.append(size_t(std::max(indent, 0)) * 2, ' ');
            lineStart = false;
        }
        out += c;
    }
    out += '\n';
    return out;
}

}  // namespace

std::string decompileChunk(const Chunk& chunk) {
    ChunkDecompiler cd(chunk);
    FunctionDecompiler main(cd, chunk.main, 0, {}, 0);
    std::shared_ptr<FuncParts> fp = main.run();
    return layout(fp->body);
}

}  // namespace corvane
