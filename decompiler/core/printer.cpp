// The printer: tokens in the compiler's reading order with the instructions emitted after
// each, then lines for the tokens, then the text.
#include "printer.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string_view>

#include "bit_index.h"
#include "chunk.h"
#include "expressions.h"

namespace corvane {

std::string numberText(double d) {
    if (d != d) return "(0/0)";
    if (d > 1.7976931348623157e308) return "1e9999";
    char buf[64];
    for (int digits : {14, 15, 16, 17}) {
        std::snprintf(buf, sizeof buf, "%.*g", digits, d);
        if (std::strtod(buf, nullptr) == d) break;
    }
    return buf;
}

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

namespace {

constexpr uint8_t glueBefore = 1;  // no space before the token
constexpr uint8_t glueAfter = 2;   // no space after it

struct Token {
    std::string_view text;   // into the tree, a literal or the printer's own texts
    int line = 0;
    int indent = 0;
    int lookaheadUnless = -1;  // ... unless a token from this one on before it is written
    int group = -1;          // tokens written together in place of others (groups_)
    int fixed = 0;           // the line it must stand on, 0 for any
    int nextInGroup = -1;    // the next token of the same list of its group
    uint8_t glue = 0;
    bool optional = false;   // the grammar allows it here; written only when a line needs it
    bool used = true;
    bool opensLine = false;  // a statement, end, else...: best at the start of a line
    bool name = false;       // a name token
    bool lookahead = false;  // read with the token after it already read (see lookaheadUnless)
    bool carrier = true;     // may come into use to give an instruction its line
};

// Tokens that come into use together, and the ones they take the place of: each list
// runs from its first token through Token::nextInGroup, in token order.
struct Group {
    int on = -1, lastOn = -1;
    int off = -1, lastOff = -1;
};

// The tokens of one list of a group, for range-for.
class GroupTokens {
public:
    GroupTokens(const std::vector<Token>& toks, int first) : toks_(toks), first_(first) {}
    class iterator {
    public:
        iterator(const std::vector<Token>& toks, int k) : toks_(&toks), k_(k) {}
        int operator*() const { return k_; }
        iterator& operator++() {
            k_ = (*toks_)[size_t(k_)].nextInGroup;
            return *this;
        }
        bool operator!=(const iterator& o) const { return k_ != o.k_; }

    private:
        const std::vector<Token>* toks_;
        int k_;
    };
    iterator begin() const { return {toks_, first_}; }
    iterator end() const { return {toks_, -1}; }

private:
    const std::vector<Token>& toks_;
    int first_;
};

// An instruction emitted after token `token`.
struct Mark {
    int token;
    int fn;
    int pc;  // for a phantom: the instruction emitted next in its function, none if none
    bool phantom = false;  // an instruction the compiler emits and takes back at once
    int group = -1;        // emitted only when this group of tokens is written
    int unless = -1;       // emitted only when this group is not written
    bool late = false;     // a phantom used only where the others before it are too few
};

struct Prio {
    int left, right;
};

constexpr int unaryPrio = 7;
constexpr Prio concatPrio{4, 3};

Prio prioOf(Operator op) {
    switch (op) {
    case Operator::Add: case Operator::Sub: return {5, 5};
    case Operator::Mul: case Operator::Div: return {6, 6};
    case Operator::Pow: return {9, 8};
    case Operator::And: case Operator::Or: return {1, 1};
    case Operator::Neg: case Operator::Not: return {unaryPrio, unaryPrio};
    default: return {2, 2};  // comparisons
    }
}

const char* opText(Operator op) {
    switch (op) {
    case Operator::Add: return "+";
    case Operator::Sub: return "-";
    case Operator::Mul: return "*";
    case Operator::Div: return "/";
    case Operator::Pow: return "^";
    case Operator::Ne: return "~=";
    case Operator::Eq: return "==";
    case Operator::Lt: return "<";
    case Operator::Le: return "<=";
    case Operator::Gt: return ">";
    case Operator::Ge: return ">=";
    case Operator::Neg: return "-";
    case Operator::Not: return "not";
    case Operator::And: return "and";
    case Operator::Or: return "or";
    }
    return "?";
}

constexpr int maxPrinterNesting = 4 * 200;

class Printer {
public:
    explicit Printer(const SyntaxTree& t) : t_(t) {}

    std::string run() {
        fn_ = 0;
        // room made once: tokens, groups (nearly one an operand) and marks (one an
        // instruction and some phantoms) come in about these numbers
        size_t code = 0;
        for (const FunctionTree& f : t_.functions) code += f.depth.size();
        size_t exprs = t_.exprs.size(), stats = t_.stats.size();
        toks_.reserve(4 * exprs + 2 * stats + 2 * code + 16);
        groups_.reserve(exprs + 2 * stats + 16);
        marks_.reserve(2 * code + stats + 16);
        for (const FunctionTree& f : t_.functions) stackShort_.push_back(f.codeStack < f.maxStack);
        findLeftBehind();
        lastPc_.assign(t_.functions.size(), -1);
        tested_.assign(t_.exprs.size(), 0);
        block(t_.functions[0].body);
        emit(t_.functions[0].endPc);
        layout();
        return render();
    }

private:
    const SyntaxTree& t_;
    std::vector<Token> toks_;
    std::deque<std::string> kept_;  // the texts of keep(), which stay in place as it grows
    std::vector<Mark> marks_;
    std::vector<Group> groups_;
    int fn_ = 0;
    // per function: its code reaches less than the recorded stack size, which a nil pushed
    // and taken back again ("x == nil" compiled as "not x") makes up
    std::vector<char> stackShort_;
    // per function: the lines recorded and left behind (instruction, line), in order
    std::vector<std::vector<std::pair<int, int>>> left_;
    std::vector<int> lastPc_;  // per function: the highest instruction emitted so far
    // and/or expressions whose value is only tested (a condition, a group inside one)
    std::vector<char> tested_;
    ExprId condRoot_ = none;  // the and/or a condition is, whose last test is condTest_
    int condTest_ = none;
    size_t phantomMark_ = 0;  // the mark of the last phantom statement
    int indent_ = 0;
    int nesting_ = 0;
    bool opens_ = false;

    const Expr& ex(ExprId e) const { return t_.exprs[size_t(e)]; }
    // a text made while printing (a number, a quoted string), kept for its token
    std::string_view keep(std::string text) { return kept_.emplace_back(std::move(text)); }

    // text must outlive the printer: a literal, a string of the tree, or one kept by keep()
    void tok(std::string_view text, uint8_t glue = 0) {
        Token& t = toks_.emplace_back();
        t.text = text;
        t.glue = glue;
        t.indent = indent_;
        t.opensLine = opens_;
        opens_ = false;
    }
    void nameTok(std::string_view text) {
        tok(text);
        toks_.back().name = true;
    }
    void optionalTok(std::string_view text, uint8_t glue) {
        tok(text, glue);
        toks_.back().optional = true;
        toks_.back().used = false;
    }
    // An optional "(" before a value and its ")" after it: parentheses that change no
    // code, written only where an instruction after one of them needs its line.
    int newGroup() {
        groups_.emplace_back();
        return int(groups_.size()) - 1;
    }
    // an optional token of group g
    void groupTok(std::string_view text, uint8_t glue, int g) {
        optionalTok(text, glue);
        toks_.back().group = g;
        Group& gr = groups_[size_t(g)];
        link(gr.on, gr.lastOn);
    }
    // the last token, left out when group g comes into use
    void replacedBy(int g) {
        toks_.back().group = g;
        Group& gr = groups_[size_t(g)];
        link(gr.off, gr.lastOff);
    }
    // the last token appended to the list from first to last
    void link(int& first, int& last) {
        int k = int(toks_.size()) - 1;
        (last < 0 ? first : toks_[size_t(last)].nextInGroup) = k;
        last = k;
    }
    GroupTokens on(int g) const { return {toks_, groups_[size_t(g)].on}; }
    GroupTokens off(int g) const { return {toks_, groups_[size_t(g)].off}; }
    int optionalOpen() {
        int g = newGroup();
        groupTok("(", glueAfter, g);
        return g;
    }
    void optionalClose(int g) { groupTok(")", glueBefore, g); }
    // "if 1 then end": no code, but the compiler pushes the 1 and takes it back, which
    // leaves its line in the line information; written where the chunk has such a line.
    // (with `with`, written together with that group's tokens). Returns its group.
    int phantomStatement(bool late = false, int with = -1) {
        int g = with >= 0 ? with : newGroup();
        int from = int(toks_.size());
        opens_ = true;
        groupTok("if", 0, g);
        groupTok("1", 0, g);
        emitPhantom(g);
        marks_.back().late = late;
        phantomMark_ = marks_.size() - 1;
        groupTok("then", 0, g);
        groupTok("end", 0, g);
        for (int k : on(g))
            if (k >= from) toks_[size_t(k)].carrier = false;
        return g;
    }
    // Block b is the body of the current function, whose code reaches one less than the
    // recorded stack size where nothing written so far took it, and its end has room for
    // one value: the constant of "if 1 then end" there makes it up.
    bool shortAtEnd(BlockId b) const {
        const FunctionTree& f = t_.functions[size_t(fn_)];
        return b == f.body && stackShort_[size_t(fn_)] && f.endPc != none && size_t(f.endPc) < f.depth.size() &&
               f.depth[size_t(f.endPc)] + 1 == f.maxStack;
    }
    // the phantom statement of group g (after the body's last statement) written where
    // the stack size still asks for its constant
    void fillStack(int g, BlockId b) {
        if (!shortAtEnd(b)) return;
        stackShort_[size_t(fn_)] = 0;
        writePhantom(g);
    }
    // the phantom statement of group g, the last one made, written in any case
    void writePhantom(int g) {
        useGroup(g, true);
        marks_[phantomMark_].group = -1;
    }
    // The POP at pc right after statement `before`, a store to an index alone, or a
    // do-block whose own POP the store to an index that ends it took: the compiler merges
    // such a POP into the store, unless a jump may come to it. Something with no code that
    // such a jump ends ("if 1 then end") stood between them.
    bool keptPop(StatId before, int pc) const {
        if (before == none || pc == none) return false;
        bool folded = false;
        while (t_.stats[size_t(before)].kind == StatKind::Do) {
            const Block& body = t_.blocks[size_t(t_.stats[size_t(before)].body)];
            if (body.endPopPc != none || body.stats.empty()) return false;
            before = body.stats.back();
            folded = true;
        }
        const Stat& s = t_.stats[size_t(before)];
        if (s.kind != StatKind::Assign || s.stores.empty() || s.stores.back() + 1 != pc ||
            ex(s.targets[0]).kind != ExprKind::Index || !nilFits(pc))
            return false;
        return folded || (s.targets.size() == 1 && s.popPc == none);
    }
    // "1 and" before an operand of "and": no code either (a constant tested true is
    // taken back), for a line left behind inside an expression, or to have the operand
    // after it loaded before the next operator is read. Returns its group, or -1.
    // With open, it starts with "(": the caller closes it.
    int phantomAnd(bool carrier = true, bool open = false) {
        if (t_.functions[size_t(fn_)].lineInfo.empty()) return -1;
        int g = newGroup();
        if (open) groupTok("(", glueAfter, g);
        groupTok("1", 0, g);
        emitPhantom(g);
        groupTok("and", 0, g);
        if (!carrier)
            for (int k : on(g)) toks_[size_t(k)].carrier = false;
        return g;
    }
    // "1 and" before value e, for a line left behind at its first instruction. Not before
    // a nil that shares the PUSHNIL before it, nor before a call whose results are all
    // kept (open): after "and" it would keep one.
    void phantomBefore(ExprId e, bool open = false) {
        const Expr& x = ex(e);
        if (!phantomFits(x) || (open && x.kind == ExprKind::Call)) return;
        morePhantomAnds(x.firstPc, 0);
    }
    bool phantomFits(const Expr& x) const {
        return x.kind != ExprKind::Logical  // its chain offers its own
               && leftBehindAt(x.firstPc) && !(x.kind == ExprKind::Nil && x.pc == none);
    }
    // Operand e of an operator, inside an optional "(1 and ...)" where the chunk records a
    // line left behind at its first instruction (g: its group, else -1). e is then loaded
    // before the ")": returns its pending load, which stackOperand emits where the group
    // is not written.
    // A name or an index loaded only when the operator is read gets that group in any
    // case: to have it loaded before the ")".
    int phantomOperand(ExprId e, bool parens, int& g) {
        const Expr& x = ex(e);
        bool pending = x.kind == ExprKind::Global || x.kind == ExprKind::Local ||
                       (x.kind == ExprKind::Index && x.pc != none);
        bool fits = phantomFits(x);
        g = !parens && (fits || pending) ? phantomAnd(pending, true) : -1;
        if (g >= 0 && fits) morePhantomAnds(x.firstPc, 1);
        int p = operand(e, parens);
        if (g >= 0) {
            emitWhen(p, g, true);
            groupTok(")", glueBefore, g);
            toks_.back().carrier = pending;
        }
        return p;
    }
    void stackOperand(ExprId e, int pending, int g) {
        emitWhen(pending, g, false);
        const Expr& x = ex(e);
        if (x.valueBegin != none) emitRange(x.valueBegin, x.valueEnd);
    }
    // pc emitted here only when group g is written (when), or only when it is not
    void emitWhen(int pc, int g, bool when) {
        if (pc == none) return;
        emit(pc);
        if (g >= 0) (when ? marks_.back().group : marks_.back().unless) = g;
    }
    // An optional "do" and its "end" around statements that declare no locals of theirs.
    int optionalDo() {
        int g = newGroup();
        opens_ = true;
        groupTok("do", 0, g);
        return g;
    }
    void optionalEnd(int g) {
        opens_ = true;
        groupTok("end", 0, g);
    }
    void opening(std::string_view text) {
        opens_ = true;
        tok(text);
    }
    void emit(int pc) {
        if (pc == none) return;
        marks_.push_back({int(toks_.size()) - 1, fn_, pc});
        lastPc_[size_t(fn_)] = std::max(lastPc_[size_t(fn_)], pc);
    }
    // The constant of a condition that compiles to nothing is pushed and taken back; its
    // line still counts, as if it were the next instruction's.
    void emitPhantom(int group = -1) { marks_.push_back({int(toks_.size()) - 1, fn_, none, true, group}); }
    void emitRange(int from, int to) {
        for (int pc = from; pc < to; ++pc) emit(pc);
    }
    // one level deeper, at instruction pc of the current function (none: its start)
    void enter(int pc = none) {
        if (++nesting_ <= maxPrinterNesting) return;
        const FunctionTree& f = t_.functions[size_t(fn_)];
        int at = pc == none ? 0 : pc;
        throw ChunkError(FailureKind::Unsupported,
                         "cannot decompile instruction " + std::to_string(at + 1) +
                             " of the function defined at line " + std::to_string(f.lineDefined) +
                             " (at offset " + std::to_string(f.codeOffset + size_t(at) * 4) +
                             "): nested too deeply");
    }
    void leave() { --nesting_; }

    // e put on the stack: its pending load, then what turns its jumps into a value
    void tostack(ExprId e, int pending) { stackOperand(e, pending, -1); }
    void value(ExprId e, bool openCall = false) {
        phantomBefore(e, openCall);
        int g = -1;
        int p;
        if (openCall && ex(e).kind == ExprKind::Call) {  // "(1 and ...)" would keep one result
            int open = optionalOpen();
            p = expr(e);
            optionalClose(open);
        } else {
            p = phantomOperand(e, false, g);
        }
        stackOperand(e, p, g);
    }

    static bool binaryLike(const Expr& e) {
        return e.kind == ExprKind::Binary || e.kind == ExprKind::Logical || e.kind == ExprKind::Concat;
    }
    static bool unaryLike(const Expr& e) {
        return e.kind == ExprKind::Unary || (e.kind == ExprKind::Number && std::signbit(e.number));
    }
    Prio prio(const Expr& e) const { return e.kind == ExprKind::Concat ? concatPrio : prioOf(e.op); }
    // parentheses around the left operand of an operator of priority p
    bool parensLeft(ExprId c, Prio p) const {
        const Expr& e = ex(c);
        if (e.kind == ExprKind::Concat && p.left == concatPrio.left) return true;
        if (binaryLike(e)) return prio(e).right < p.left;
        if (unaryLike(e)) return p.left > unaryPrio;
        return false;
    }
    // parentheses around the right operand
    bool parensRight(ExprId c, Prio p) const {
        const Expr& e = ex(c);
        if (e.kind == ExprKind::Concat && p.left == concatPrio.left) return true;
        if (binaryLike(e)) return prio(e).left <= p.right;
        return false;
    }
    int operand(ExprId e, bool parens) {
        if (!parens) {
            int open = optionalOpen();
            int p = expr(e);
            optionalClose(open);
            return p;
        }
        tok("(", glueAfter);
        phantomBefore(e);
        int p = expr(e);
        tok(")", glueBefore);
        return p;
    }

    int expr(ExprId id);
    int binary(ExprId id);
    int unary(ExprId id);
    void concat(const Expr& e);
    int index(const Expr& e);
    void call(const Expr& e);
    void table(const Expr& e);
    void functionBody(int index, bool method, int keyword);
    void explist(const std::vector<ExprId>& v) {
        for (size_t k = 0; k < v.size(); ++k) {
            if (k) tok(",", glueBefore);
            value(v[k], k + 1 == v.size());
        }
    }
    void target(ExprId e);
    void condition(ExprId cond, int testPc) {
        if (cond == none) {
            tok("1");
            emitPhantom();
        } else {
            // "x ~= nil" tests as "x" does, but pushed its nil first
            bool nilPushed = comparesWithNil(ex(cond)) && needsNilPushed(testPc);
            const Expr& c = ex(cond);
            if (!nilPushed && (c.kind == ExprKind::Global || c.kind == ExprKind::Local ||
                               (c.kind == ExprKind::Index && c.pc != none))) {
                // a name or an index: "(1 and x)" has it loaded before the ")", where the
                // jump after it has a later line
                int g;
                int p = phantomOperand(cond, false, g);
                emitWhen(p, g, false);
                emit(testPc);
                return;
            }
            phantomBefore(cond);
            int open = optionalOpen();
            ExprId savedRoot = condRoot_;
            int savedTest = condTest_;
            if (ex(cond).kind == ExprKind::Logical) {
                tested_[size_t(cond)] = 1;
                condRoot_ = cond;
                condTest_ = testPc;
            }
            int p = expr(cond);
            if (condRoot_ == cond) testPc = condTest_;  // none where "~= nil" took it
            condRoot_ = savedRoot;
            condTest_ = savedTest;
            if (nilPushed) {
                tok("~=");
                emit(p);
                tok("nil");
                p = none;
            }
            optionalClose(open);
            emit(p);
        }
        emit(testPc);
    }
    // After the operand x of an and/or only tested (tested_), as "x" is by jump `test`:
    // "~= nil" where the stack size asks for the nil it pushes. Returns whether it wrote it;
    // then x's pending load and the test are emitted after the "~=".
    bool nilTest(ExprId x, bool tested, int pending, int test) {
        if (!tested || !comparesWithNil(ex(x)) || !needsNilPushed(test)) return false;
        tok("~=");
        emit(pending);
        emit(test);
        tok("nil");
        return true;
    }
    void inner(BlockId b) {
        ++indent_;
        block(b);
        --indent_;
    }
    void block(BlockId b);
    // whether block b starts with a function's closure, the first instruction of its own
    // (inside loops and blocks that start with their body)
    bool startsWithClosure(BlockId b) const {
        for (int depth = 0; depth < 64; ++depth) {
            const Block& blk = t_.blocks[size_t(b)];
            if (blk.stats.empty()) return false;
            const Stat& s = t_.stats[size_t(blk.stats.front())];
            if (s.kind == StatKind::Repeat || s.kind == StatKind::Do || (s.kind == StatKind::While && s.cond == none)) {
                b = s.body;
                continue;
            }
            if ((s.kind != StatKind::Assign && s.kind != StatKind::Local) || s.values.empty()) return false;
            const Expr& v = ex(s.values.front());
            return v.kind == ExprKind::Function && v.firstPc == 0;
        }
        return false;
    }
    void statement(StatId s);
    // "if 1 then B else end" with no line left behind at B's start, whose B declares no
    // locals and breaks out of no loop around it
    bool onceLoop(const Stat& s) const {
        if (s.clauses.size() != 1 || s.clauses[0].cond != none || s.clauses[0].escapePc == none ||
            s.elseBlock == none)
            return false;
        const Block& e = t_.blocks[size_t(s.elseBlock)];
        const Block& b = t_.blocks[size_t(s.clauses[0].block)];
        // (nor locals of B's own, which the break would pop and push back as nils)
        if (!e.stats.empty() || e.endPopPc != none || b.stats.empty() || b.endPopPc != none ||
            leftBehindAt(t_.stats[size_t(b.stats.front())].firstPc))
            return false;
        for (StatId id : b.stats)
            if (t_.stats[size_t(id)].kind == StatKind::Local) return false;
        // the blocks of ifs and do-blocks inside, up to a bounded number of statements
        std::vector<BlockId> todo{s.clauses[0].block};
        for (int seen = 0; !todo.empty();) {
            const Block& blk = t_.blocks[size_t(todo.back())];
            todo.pop_back();
            for (StatId id : blk.stats) {
                if (++seen > 256) return false;
                const Stat& x = t_.stats[size_t(id)];
                if (x.kind == StatKind::Break) return false;
                if (x.kind == StatKind::Do) todo.push_back(x.body);
                if (x.kind == StatKind::If) {
                    for (const Clause& c : x.clauses) todo.push_back(c.block);
                    if (x.elseBlock != none) todo.push_back(x.elseBlock);
                }
            }
        }
        return true;
    }
    // The body of either `for`: its preparing jump before `do`, its closing one before `end`.
    void forBody(const Stat& s) {
        emit(s.pc2);
        tok("do");
        inner(s.body);
        emit(s.pc);
        opening("end");
    }
    // a value that "~= nil" may follow as it stands, a comparison that compiles to its test
    static bool comparesWithNil(const Expr& e) {
        if (e.valueBegin != none) return false;
        switch (e.kind) {
        case ExprKind::Global: case ExprKind::Local: case ExprKind::Upvalue: case ExprKind::Index:
        case ExprKind::Call: case ExprKind::Concat:
            return true;
        case ExprKind::Binary: return e.op < Operator::Ne;
        default: return false;
        }
    }
    // whether the recorded stack size leaves room for a nil pushed right before pc
    bool nilFits(int pc) const {
        const FunctionTree& f = t_.functions[size_t(fn_)];
        return pc != none && size_t(pc) < f.depth.size() && f.depth[size_t(pc)] + 1 <= f.maxStack;
    }
    // whether the stack size asks for a nil pushed right before the NOT at pc
    bool needsNilPushed(int pc) {
        const FunctionTree& f = t_.functions[size_t(fn_)];
        if (pc == none || !stackShort_[size_t(fn_)] || size_t(pc) >= f.depth.size()) return false;
        if (f.depth[size_t(pc)] + 1 != f.maxStack) return false;
        stackShort_[size_t(fn_)] = 0;
        return true;
    }
    void findLeftBehind();
    // whether the chunk records a line left behind at instruction pc of this function
    bool leftBehindAt(int pc) const { return leftBehind(pc) > 0; }
    // how many lines it records left behind there
    int leftBehind(int pc) const {
        if (pc == none) return 0;
        const auto& l = left_[size_t(fn_)];
        auto from = std::lower_bound(l.begin(), l.end(), std::pair<int, int>(pc, INT_MIN));
        auto to = std::lower_bound(from, l.end(), std::pair<int, int>(pc + 1, INT_MIN));
        return int(to - from);
    }
    // as many "1 and" as lines left behind at pc, less `have` offered there already
    void morePhantomAnds(int pc, int have) {
        for (int k = leftBehind(pc); k > have; --k) phantomAnd(false);
    }
    std::vector<int> placePhantoms();
    void useGroup(int g, bool used) {
        for (int k : on(g)) toks_[size_t(k)].used = used;
        for (int k : off(g)) toks_[size_t(k)].used = !used;
    }
    void layout();
    std::string render();
};

int Printer::expr(ExprId id) {
    const Expr& e = ex(id);
    enter(e.firstPc);
    int pending = none;
    switch (e.kind) {
    case ExprKind::Nil:
        emit(e.pc);
        tok("nil");
        break;
    case ExprKind::Number: {
        double v = e.number;
        if (std::signbit(v)) {
            tok("-", glueAfter);
            v = -v;
        }
        if (e.aux == 1)
            tok(keep(std::to_string((long long)v)));
        else
            tok(keep(numberText(v)));
        emit(e.pc);
        break;
    }
    case ExprKind::String:
        emit(e.pc);
        tok(keep(quoteString(e.text)));
        break;
    case ExprKind::Global: case ExprKind::Local:
        nameTok(e.text);
        pending = e.pc;
        break;
    case ExprKind::Upvalue:
        tok("%", glueAfter);
        tok(e.text);
        emit(e.pc);
        break;
    case ExprKind::Index: pending = index(e); break;
    case ExprKind::Call: call(e); break;
    case ExprKind::Function:
        tok("function");
        functionBody(e.aux, false, -1);
        emitRange(e.firstPc, e.pc);
        emit(e.pc);
        break;
    case ExprKind::Table: table(e); break;
    case ExprKind::Binary: case ExprKind::Logical: pending = binary(id); break;
    case ExprKind::Unary: pending = unary(id); break;
    case ExprKind::Concat: concat(e); break;
    }
    leave();
    return pending;
}

// A chain of binary operators, the left operands without parentheses walked in a loop.
int Printer::binary(ExprId id) {
    std::vector<ExprId> spine;
    ExprId cur = id;
    for (;;) {
        spine.push_back(cur);
        const Expr& n = ex(cur);
        const Expr& l = ex(n.a);
        if ((l.kind == ExprKind::Binary || l.kind == ExprKind::Logical) && !parensLeft(n.a, prio(n)))
            cur = n.a;
        else
            break;
    }
    ExprId left = ex(spine.back()).a;
    auto isAnd = [&](ExprId e) { return ex(e).kind == ExprKind::Logical && ex(e).op == Operator::And; };
    // "1 and" before the first operand joins the chain: it takes the operands up to the
    // first and/or as its right one
    int first = -1;
    if (ex(spine.back()).kind == ExprKind::Logical)
        first = phantomAnd();
    else if (ex(id).kind == ExprKind::Logical && leftBehindAt(ex(left).firstPc))
        first = phantomAnd(false);
    if (first >= 0) morePhantomAnds(ex(left).firstPc, 1);
    bool logicalFirst = ex(spine.back()).kind == ExprKind::Logical;
    // the and/or of a condition: its operands are only tested too
    bool tested = tested_[size_t(id)];
    auto testedOperand = [&](ExprId e) {
        if (tested && ex(e).kind == ExprKind::Logical) tested_[size_t(e)] = 1;
    };
    int wrap = -1;  // "(1 and ...)" around the first operand of an operator
    if (logicalFirst) testedOperand(left);
    int p = logicalFirst ? operand(left, parensLeft(left, prio(ex(spine.back()))))
                         : phantomOperand(left, parensLeft(left, prio(ex(spine.back()))), wrap);
    bool tookTest = logicalFirst && nilTest(left, tested, p, ex(spine.back()).pc);
    if (tookTest) p = none;
    // after "1 and", the operand is the right one of that "and": loaded before the
    // operator after it is read
    if (first >= 0 && logicalFirst) emitWhen(p, first, true);
    for (size_t k = spine.size(); k-- > 0;) {
        const Expr& n = ex(spine[k]);
        bool logical = n.kind == ExprKind::Logical;
        // "not (a or b)" tested: the "not" puts a NOT after the ")", which the jump of the
        // operator after it takes the place of, on the line of the ")"
        const Expr& l = ex(k + 1 == spine.size() ? left : ex(spine[k + 1]).b);
        bool notFirst = logical && !tookTest && p == none && l.kind == ExprKind::Unary &&
                        l.op == Operator::Not && l.pc == none && ex(l.a).kind == ExprKind::Logical;
        if (notFirst) emit(n.pc);
        tok(opText(n.op));
        if (logical) {
            if (first >= 0 && k + 1 == spine.size())
                emitWhen(p, first, false);
            else
                emit(p);
            if (!tookTest && !notFirst) emit(n.pc);
            tookTest = false;
        } else {
            stackOperand(left, p, k + 1 == spine.size() ? wrap : -1);
        }
        bool parens = parensRight(n.b, prio(n));
        int g = -1;
        if (logical) testedOperand(n.b);
        if (isAnd(spine[k])) {
            if (phantomAnd() >= 0) morePhantomAnds(ex(n.b).firstPc, 1);
            p = operand(n.b, parens);
        } else {
            p = phantomOperand(n.b, parens, g);
        }
        if (logical) {
            // the jump testing b: the next operator's, or the condition's own
            int test = k > 0 ? ex(spine[k - 1]).pc : spine[k] == condRoot_ ? condTest_ : none;
            bool inner = k > 0 && ex(spine[k - 1]).kind == ExprKind::Logical;
            if (g < 0 && (inner || k == 0) && nilTest(n.b, tested, p, test)) {
                if (k == 0) condTest_ = none;
                tookTest = k > 0;
            } else {
                emitWhen(p, g, false);  // here unless "(1 and b)" is written
            }
        } else {
            stackOperand(n.b, p, g);
            emit(n.pc);
        }
        p = none;
        left = spine[k];
    }
    return none;
}

// A chain of unary operators: the tokens, then the operand, then each operator's code from
// the innermost out.
int Printer::unary(ExprId id) {
    std::vector<ExprId> chain;
    ExprId cur = id;
    while (ex(cur).kind == ExprKind::Unary) {
        chain.push_back(cur);
        cur = ex(cur).a;
    }
    // "not x" compiles as "(x == nil)" does, where x ends in no jump and is no nil (whose
    // PUSHNIL would join the one of "nil"); that form puts the NOT after the "==" and
    // the token after it on a line of its own
    std::vector<int> asEqNil(chain.size(), -1);
    std::vector<int> open(chain.size(), -1);  // optional parentheses around the inner ones
    for (size_t k = 0; k < chain.size(); ++k) {
        const Expr& n = ex(chain[k]);
        if (k > 0) open[k] = optionalOpen();
        const Expr& o = ex(k + 1 == chain.size() ? cur : chain[k + 1]);
        bool jumps = o.kind == ExprKind::Logical || o.kind == ExprKind::Nil ||
                     (o.kind == ExprKind::Binary && o.op >= Operator::Ne && o.op <= Operator::Ge);
        if (n.op == Operator::Not && !jumps && nilFits(n.pc)) {
            asEqNil[k] = newGroup();
            groupTok("(", glueAfter, asEqNil[k]);
        }
        tok(opText(n.op), n.op == Operator::Neg ? glueAfter : 0);
        if (asEqNil[k] >= 0) replacedBy(asEqNil[k]);
    }
    const Expr& inner = ex(cur);
    bool parens = binaryLike(inner) && prio(inner).left <= unaryPrio;
    int g;
    int p = phantomOperand(cur, parens, g);
    for (size_t k = chain.size(); k-- > 0;) {
        const Expr& n = ex(chain[k]);
        ExprId opnd = k + 1 == chain.size() ? cur : chain[k + 1];
        if (asEqNil[k] >= 0) groupTok("==", 0, asEqNil[k]);
        if (n.op == Operator::Neg)
            stackOperand(opnd, p, g);
        else
            emitWhen(p, g, false);
        p = none;
        g = -1;
        emit(n.pc);
        if (asEqNil[k] >= 0) {
            groupTok("nil", 0, asEqNil[k]);
            groupTok(")", glueBefore, asEqNil[k]);
            if (needsNilPushed(n.pc)) useGroup(asEqNil[k], true);
        }
        if (open[k] >= 0) optionalClose(open[k]);
    }
    return none;
}

void Printer::concat(const Expr& e) {
    size_t n = e.list.size();
    for (size_t k = 0; k < n; ++k) {
        ExprId c = e.list[k];
        bool last = k + 1 == n;
        int g;
        int p = phantomOperand(c, last ? parensRight(c, concatPrio) : parensLeft(c, concatPrio), g);
        if (!last) tok("..");
        stackOperand(c, p, g);
    }
    emit(e.pc);
}

int Printer::index(const Expr& e) {
    int p = expr(e.a);
    const Expr& key = ex(e.b);
    if (key.kind == ExprKind::String && isIdentifier(key.text) && e.pc == none) {
        tok(".", glueBefore | glueAfter);
        emit(p);
        tok(key.text);
        emit(key.pc);
        return none;
    }
    tok("[", glueBefore | glueAfter);
    emit(p);
    value(e.b);
    tok("]", glueBefore);
    return e.pc;
}

void Printer::call(const Expr& e) {
    int p = expr(e.a);
    if (e.method) {
        tok(":", glueBefore | glueAfter);
        tok(e.text);
        emit(p);
        emit(e.pc2);
    } else {
        emit(p);
    }
    tok("(", glueBefore | glueAfter);
    explist(e.list);
    tok(")", glueBefore);
    emit(e.pc);
}

void Printer::table(const Expr& e) {
    const TableData& td = t_.tables[size_t(e.aux)];
    emit(e.pc);
    tok("{", glueAfter);
    // the first token of a list part is read with the next one when it is a name
    // (after optional tokens, which end that once one of them is written)
    auto firstIsName = [&](size_t at) {
        size_t k = at;
        while (k + 1 < toks_.size() && toks_[k].optional) ++k;
        if (k < toks_.size() && toks_[k].name) {
            toks_[k].lookahead = true;
            toks_[k].lookaheadUnless = k > at ? int(at) : -1;
        }
    };
    auto listPart = [&]() {
        size_t n = td.list.size();
        for (size_t k = 0; k < n; ++k) {
            if (k) tok(",", glueBefore);
            size_t at = toks_.size();
            value(td.list[k]);
            if (k == 0) firstIsName(at);
            if ((k + 1) % 62 == 0 && (k + 1) / 62 - 1 < td.listFlushes.size()) emit(td.listFlushes[(k + 1) / 62 - 1]);
        }
        if (n > 0) optionalTok(",", glueBefore);
        if (n % 62 != 0 && !td.listFlushes.empty()) emit(td.listFlushes.back());
    };
    auto recordPart = [&]() {
        size_t n = td.record.size();
        for (size_t k = 0; k < n; ++k) {
            if (k) tok(",", glueBefore);
            const Expr& key = ex(td.record[k].first);
            // (a line left behind at its key: written "[...]", where "1 and" can carry it)
            if (key.kind == ExprKind::String && isIdentifier(key.text) && !leftBehindAt(key.firstPc)) {
                nameTok(key.text);
                if (k == 0) toks_.back().lookahead = true;
                emit(key.pc);
            } else {
                tok("[", glueAfter);
                value(td.record[k].first);
                tok("]", glueBefore);
            }
            tok("=");
            value(td.record[k].second);
            if ((k + 1) % 31 == 0 && (k + 1) / 31 - 1 < td.recordFlushes.size())
                emit(td.recordFlushes[(k + 1) / 31 - 1]);
        }
        if (n > 0) optionalTok(",", glueBefore);
        if (n % 31 != 0 && !td.recordFlushes.empty()) emit(td.recordFlushes.back());
    };
    bool list = !td.list.empty(), record = !td.record.empty();
    if (td.recordFirst) {
        recordPart();
        if (list) {
            tok(";", glueBefore);
            listPart();
        }
    } else {
        listPart();
        if (record) {
            if (list) tok(";", glueBefore);
            recordPart();
        }
    }
    tok("}", glueBefore);
}

// The parameters and body of nested function `index`. Its line defined is the line of the
// token `keyword` ("function" of a statement), else of the "(" after "function".
void Printer::functionBody(int index, bool method, int keyword) {
    enter();
    const FunctionTree& ft = t_.functions[size_t(index)];
    tok("(", glueBefore | glueAfter);
    toks_[keyword >= 0 ? size_t(keyword) : toks_.size() - 1].fixed = ft.lineDefined;
    bool first = true;
    for (size_t k = method ? 1 : 0; k < ft.params.size(); ++k) {
        if (!first) tok(",", glueBefore);
        tok(ft.params[k]);
        first = false;
    }
    if (ft.vararg) {
        if (!first) tok(",", glueBefore);
        tok("...");
    }
    tok(")", glueBefore);
    int saved = fn_;
    fn_ = index;
    inner(ft.body);
    opening("end");
    emit(ft.endPc);
    fn_ = saved;
    leave();
}

void Printer::target(ExprId id) {
    const Expr& e = ex(id);
    if (e.kind != ExprKind::Index) {
        nameTok(e.text);
        return;
    }
    int p = expr(e.a);
    const Expr& key = ex(e.b);
    if (key.kind == ExprKind::String && isIdentifier(key.text)) {
        tok(".", glueBefore | glueAfter);
        emit(p);
        tok(key.text);
        emit(key.pc);
        return;
    }
    tok("[", glueBefore | glueAfter);
    emit(p);
    value(e.b);
    tok("]", glueBefore);
}

void Printer::block(BlockId b) {
    enter();
    const Block& blk = t_.blocks[size_t(b)];
    // A block that ends by popping its locals compiles the same inside "do ... end",
    // whose "end" stands between that POP and what follows the block.
    int wrap = blk.endPopPc != none && !blk.stats.empty() ? optionalDo() : -1;
    bool debug = !t_.functions[size_t(fn_)].lineInfo.empty();
    StatId before = none;
    for (StatId s : blk.stats) {
        const Stat& st = t_.stats[size_t(s)];
        int g = -1;
        if (debug)  // as many as lines left behind at its first instruction, at least one
            for (int k = std::max(1, leftBehind(st.firstPc)); k > 0; --k) g = phantomStatement();
        if (st.kind == StatKind::Break && keptPop(before, st.popPc)) writePhantom(g >= 0 ? g : phantomStatement());
        before = s;
        int endPc = std::max({st.pc, st.pc2, st.popPc});
        if (st.kind == StatKind::Return && st.pc == none && !st.values.empty()) endPc = ex(st.values.back()).pc;  // a tail call
        bool ends = st.kind == StatKind::Return || st.kind == StatKind::Break;
        bool lastOne = s == blk.stats.back();
        if (ends && lastOne && ((debug && leftBehindAt(endPc + 1)) || shortAtEnd(b))) {
            // a line left behind at what follows the block, or the value that makes up the
            // stack size: "do return end if 1 then end"
            int g = optionalDo();
            statement(s);
            optionalEnd(g);
            phantomStatement(true, g);
            fillStack(g, b);
        } else if (st.kind == StatKind::Return && st.values.empty()) {
            // takes no ";" (the compiler reads an expression after "return"), but may
            // stand as "do return end"
            int g = optionalDo();
            statement(s);
            optionalEnd(g);
        } else {
            statement(s);
            optionalTok(";", glueBefore);
        }
    }
    // one more after the last statement, for a line left behind at what follows the
    // block (a return or break ends its block)
    StatKind last = blk.stats.empty() ? StatKind::Do : t_.stats[size_t(blk.stats.back())].kind;
    bool kept = keptPop(before, blk.endPopPc);
    if (last != StatKind::Return && last != StatKind::Break &&
        (leftBehindAt(lastPc_[size_t(fn_)] + 1) || shortAtEnd(b) || kept)) {
        int g = phantomStatement(true);
        if (kept)
            writePhantom(g);
        else
            fillStack(g, b);
    }
    emit(blk.endPopPc);
    if (wrap >= 0) optionalEnd(wrap);
    leave();
}

void Printer::statement(StatId id) {
    const Stat& s = t_.stats[size_t(id)];
    opens_ = true;
    switch (s.kind) {
    case StatKind::Assign: {
        // "function name() ... end" emits its closure and the store after "end", both
        // on its line; where the chunk has them on two, it stands as an assignment
        const std::vector<int>& lines = t_.functions[size_t(fn_)].lines;
        auto lineOf = [&](int pc) { return pc >= 0 && size_t(pc) < lines.size() ? lines[size_t(pc)] : 0; };
        bool oneLine = !s.asFunction || s.stores.empty() ||
                       lineOf(ex(s.values[0]).pc) == lineOf(s.stores.front());
        if (s.asFunction && oneLine) {
            const Expr& fn = ex(s.values[0]);
            const Expr& t = ex(s.targets[0]);
            bool method = t.kind == ExprKind::Index && t_.functions[size_t(fn.aux)].method;
            tok("function");
            size_t keyword = toks_.size() - 1;
            if (t.kind == ExprKind::Index) {
                int p = expr(t.a);
                tok(method ? ":" : ".", glueBefore | glueAfter);
                emit(p);
                tok(ex(t.b).text);
                emit(ex(t.b).pc);
            } else {
                tok(t.text);
            }
            functionBody(fn.aux, method, int(keyword));
            emitRange(fn.firstPc, fn.pc);
            emit(fn.pc);
            for (int pc : s.stores) emit(pc);
            emit(s.popPc);
            break;
        }
        for (size_t k = 0; k < s.targets.size(); ++k) {
            if (k) tok(",", glueBefore);
            target(s.targets[k]);
        }
        tok("=");
        explist(s.values);
        emit(s.adjustPc);
        for (int pc : s.stores) emit(pc);
        emit(s.popPc);
        break;
    }
    case StatKind::Local:
        tok("local");
        for (size_t k = 0; k < s.names.size(); ++k) {
            if (k) tok(",", glueBefore);
            tok(s.names[k]);
        }
        if (!s.values.empty()) {
            tok("=");
            explist(s.values);
        }
        emit(s.adjustPc);
        break;
    case StatKind::CallStat: {
        int p = expr(s.values[0]);
        emit(p);
        break;
    }
    case StatKind::Return:
        tok("return");
        explist(s.values);
        emit(s.pc);
        break;
    case StatKind::Break:
        tok("break");
        emit(s.popPc);
        emit(s.pc);
        emit(s.pc2);
        break;
    case StatKind::If: {
        if (onceLoop(s)) {
            // "if 1 then ... else end" compiles as "repeat ... break until 1" does, whose
            // constant comes after the block: where the chunk has no line left behind
            // before it, that one has its first token free
            const Clause& cl = s.clauses[0];
            tok("repeat");
            inner(cl.block);
            ++indent_;
            opening("break");
            --indent_;
            emit(cl.escapePc);
            opening("until");
            condition(none, none);
            break;
        }
        for (size_t c = 0; c < s.clauses.size(); ++c) {
            const Clause& cl = s.clauses[c];
            if (c == 0) {
                tok("if");
            } else {
                opening("elseif");
            }
            condition(cl.cond, cl.testPc);
            tok("then");
            inner(cl.block);
            emit(cl.escapePc);
        }
        if (s.elseBlock != none) {
            opening("else");
            inner(s.elseBlock);
        }
        opening("end");
        break;
    }
    case StatKind::While: {
        if (s.cond == none && startsWithClosure(s.body)) {
            // The 1 of "while 1" would stand before the function and take the line of
            // the closure made after it, the function's first instruction: "repeat ...
            // until nil" compiles the same with no constant.
            tok("repeat");
            inner(s.body);
            opening("until");
            emit(s.pc);
            tok("nil");
            break;
        }
        tok("while");
        condition(s.cond, s.testPc);
        tok("do");
        inner(s.body);
        emit(s.pc);
        opening("end");
        break;
    }
    case StatKind::Repeat: {
        tok("repeat");
        inner(s.body);
        opening("until");
        condition(s.cond, s.testPc);
        break;
    }
    case StatKind::NumericFor:
        tok("for");
        tok(s.names[0]);
        tok("=");
        value(s.values[0]);
        tok(",", glueBefore);
        value(s.values[1]);
        if (s.values.size() > 2) {
            tok(",", glueBefore);
            value(s.values[2]);
        }
        emit(s.stepPc);
        forBody(s);
        break;
    case StatKind::TableFor:
        tok("for");
        tok(s.names[0]);
        tok(",", glueBefore);
        tok(s.names[1]);
        tok("in");
        value(s.values[0]);
        forBody(s);
        break;
    case StatKind::Do:
        tok("do");
        inner(s.body);
        opening("end");
        break;
    }
    opens_ = false;
}

// The chunk's line information records a line that no instruction kept where a phantom
// stood on a line of its own: an entry for an instruction followed by another for the
// same instruction.
void Printer::findLeftBehind() {
    left_.assign(t_.functions.size(), {});
    for (size_t f = 0; f < t_.functions.size(); ++f) {
        const std::vector<int>& info = t_.functions[f].lineInfo;
        long long line = 0;
        for (size_t k = 0; k + 1 < info.size(); ++k) {
            if (info[k] < 0) {
                line -= info[k];
                continue;
            }
            ++line;
            // the next entry for an instruction (the last entry is the end mark): the
            // same instruction again means this line was left behind
            size_t j = k + 1;
            while (j + 1 < info.size() && info[j] < 0) ++j;
            if (j + 1 < info.size() && info[j] == info[k] && line <= INT_MAX)
                left_[f].push_back({info[k], int(line)});
        }
    }
}

// Gives each phantom the instruction emitted next in its function, and returns for each
// mark the line a phantom of it must stand on (0: none).
std::vector<int> Printer::placePhantoms() {
    std::vector<int> next(t_.functions.size(), none);
    bool any = false;
    for (size_t i = marks_.size(); i-- > 0;) {
        Mark& m = marks_[i];
        if (m.phantom) {
            m.pc = next[size_t(m.fn)];
            any = true;
        } else {
            next[size_t(m.fn)] = m.pc;
        }
    }
    std::vector<int> placed(marks_.size(), 0);
    if (!any) return placed;
    std::vector<size_t> taken(t_.functions.size(), 0);
    // The lines left behind at one instruction go to its phantoms in order: to those of
    // conditions, which are written anyway, and to as many phantom statements as the
    // lines that remain, which come into use.
    std::vector<std::vector<size_t>> phantoms(t_.functions.size());
    for (size_t i = 0; i < marks_.size(); ++i)
        if (marks_[i].phantom && marks_[i].pc >= 0) phantoms[size_t(marks_[i].fn)].push_back(i);
    for (size_t f = 0; f < t_.functions.size(); ++f) {
        const auto& l = left_[f];
        size_t& t = taken[f];
        const std::vector<size_t>& ph = phantoms[f];
        for (size_t a = 0, b = 0; a < ph.size(); a = b) {
            int pc = marks_[ph[a]].pc;
            while (b < ph.size() && marks_[ph[b]].pc == pc) ++b;
            while (t < l.size() && l[t].first < pc) ++t;
            size_t lines = 0;
            while (t + lines < l.size() && l[t + lines].first == pc) ++lines;
            size_t written = 0;
            for (size_t k = a; k < b; ++k)
                if (marks_[ph[k]].group < 0) ++written;
            size_t more = lines > written ? lines - written : 0;
            // the late ones (after a block's last statement) only where the others
            // are too few
            for (int late = 0; late < 2; ++late)
                for (size_t k = a; k < b && more > 0; ++k) {
                    Mark& m = marks_[ph[k]];
                    if (m.group < 0 || m.late != bool(late)) continue;
                    --more;
                    useGroup(m.group, true);
                    m.group = -1;
                }
            for (size_t k = a; k < b && t < l.size() && l[t].first == pc; ++k)
                if (marks_[ph[k]].group < 0) placed[ph[k]] = l[t++].second;
        }
    }
    return placed;
}

// Lines for the tokens. Each instruction has its line from the chunk: where its line is
// higher than the one before it, the last token read before it must stand on exactly that
// line; elsewhere on that line or before. Tokens read while the next one was looked at
// count as that next one. Where two instructions after one token need two lines, an
// optional token between them comes into use (a ";" or "," the grammar allows, or a
// pair of parentheses around a value), and the instructions from the last token before
// it on are placed again. The other tokens stand as early as they may, statements on
// lines of their own where there is room.
void Printer::layout() {
    size_t n = toks_.size();
    // eq: the line a token must stand on (0: none); le: a line it must not stand after;
    // firstRaw: the token after which the first instruction bound to it was emitted
    std::vector<int> eq(n, 0), le(n, INT_MAX), firstRaw(n, -1);
    std::vector<char> forgiven(marks_.size(), 0), phantomLow(marks_.size(), 0);
    std::vector<int> phantomLine = placePhantoms();
    // A phantom stands on its instruction's line where nothing between them must stand
    // lower (an instruction of another function, a function's first line); else on the
    // line before. Looked at over a short distance only.
    for (size_t i = 0; i < marks_.size(); ++i) {
        const Mark& m = marks_[i];
        if (!m.phantom || m.pc <= 0 || phantomLine[i]) continue;
        const std::vector<int>& lines = t_.functions[size_t(m.fn)].lines;
        if (size_t(m.pc) >= lines.size()) continue;
        int x = lines[size_t(m.pc)];
        bool low = true;
        for (size_t j = i + 1; j < marks_.size() && j <= i + 64; ++j) {
            const Mark& o = marks_[j];
            if (o.phantom) continue;
            if (o.fn != m.fn) break;
            if (o.pc == m.pc) {
                low = false;
                for (int k = m.token + 1; k <= o.token; ++k)
                    if (toks_[size_t(k)].fixed > 0 && toks_[size_t(k)].fixed < x) low = true;
                if (o.token - m.token > 256) low = true;
            }
            break;
        }
        phantomLow[i] = low;
    }
    // the tokens in use, in order, for the nearest one to a token in time log n (long
    // runs of unused tokens stand together: the ")" closing a deep chain of operands)
    BitIndex usedSet(n);
    for (size_t k = 0; k < n; ++k) {
        if (toks_[k].used) usedSet.insert(k);
        if (toks_[k].fixed > 0) eq[k] = toks_[k].fixed;
    }
    auto usedAtOrBefore = [&](int k) { return int(usedSet.atOrBefore(k)); };
    // the token whose line an instruction emitted after used token k takes
    auto effective = [&](int k) {
        const Token& t = toks_[size_t(k)];
        if (!t.lookahead) return k;
        long before = t.lookaheadUnless < 0 ? -1 : usedSet.after(t.lookaheadUnless - 1);
        if (before < 0 || before >= k) {
            long j = usedSet.after(k);
            if (j >= 0) return int(j);
        }
        return k;
    };
    int touched = -1;  // the last token an instruction was bound to
    // forgets what the instructions bound to the tokens after `from` asked of them;
    // returns how many tokens that took
    auto reset = [&](int from) {
        long work = 0;
        for (int k = from + 1; k <= touched; ++k, ++work) {
            eq[size_t(k)] = toks_[size_t(k)].fixed > 0 ? toks_[size_t(k)].fixed : 0;
            le[size_t(k)] = INT_MAX;
            firstRaw[size_t(k)] = -1;
        }
        touched = std::min(touched, from);
        return work;
    };
    // binds the instructions from mark `from` on to their tokens; stops at the first whose
    // line cannot be had without another token (the mark's index, else marks_.size())
    struct Clash {
        size_t mark;
        int token;  // the token the mark clashed on
    };
    auto bind = [&](size_t from) -> Clash {
        for (size_t i = from; i < marks_.size(); ++i) {
            const Mark& m = marks_[i];
            const std::vector<int>& lines = t_.functions[size_t(m.fn)].lines;
            if (lines.empty() || m.token < 0 || m.pc < 0 || size_t(m.pc) >= lines.size()) continue;
            if (m.group >= 0 && !toks_[size_t(groups_[size_t(m.group)].on)].used) continue;
            if (m.unless >= 0 && toks_[size_t(groups_[size_t(m.unless)].on)].used) continue;
            int x = lines[size_t(m.pc)];
            bool rises = m.pc == 0 || x > lines[size_t(m.pc) - 1];
            // A phantom stands on the line the chunk records for it, else where it adds
            // no line: on its instruction's line or (phantomLow) on the one before.
            if (m.phantom && phantomLine[i]) {
                x = phantomLine[i];
                rises = true;
            } else if (m.phantom && rises && m.pc > 0 && phantomLow[i]) {
                x = lines[size_t(m.pc) - 1];
                rises = false;
            }
            int a = usedAtOrBefore(m.token);
            if (a < 0) continue;
            size_t e = size_t(effective(a));
            bool clash = rises ? ((eq[e] && eq[e] != x) || le[e] < x) : (eq[e] > x);
            if (clash && m.phantom && !phantomLine[i] && rises && m.pc > 0 && !phantomLow[i]) {
                phantomLow[i] = 1;  // on the line before then
                --i;
                continue;
            }
            if (clash && !forgiven[i]) return {i, int(e)};
            if (rises) {
                if (!eq[e]) eq[e] = x;
            } else {
                le[e] = std::min(le[e], x);
            }
            if (firstRaw[e] < 0) firstRaw[e] = m.token;
            touched = std::max(touched, int(e));
        }
        return {marks_.size(), -1};
    };
    // marks_ are in token order: the first mark after token k
    auto firstMarkFrom = [&](int k) {
        return size_t(std::lower_bound(marks_.begin(), marks_.end(), k,
                                       [](const Mark& m, int t) { return m.token < t; }) -
                      marks_.begin());
    };
    auto use = [&](int k, bool used) {
        toks_[size_t(k)].used = used;
        if (used)
            usedSet.insert(size_t(k));
        else
            usedSet.erase(size_t(k));
    };
    auto setUsed = [&](int j, bool used) {
        int g = toks_[size_t(j)].group;
        if (g < 0) {
            use(j, used);
            return;
        }
        for (int k : on(g)) use(k, used);
        for (int k : off(g)) use(k, !used);
    };
    // the first token that a change of token j's use moves
    auto lowest = [&](int j) {
        int g = toks_[size_t(j)].group;
        if (g < 0) return j;
        for (int k : on(g)) j = std::min(j, k);
        for (int k : off(g)) j = std::min(j, k);
        return j;
    };
    // Placing marks again costs time: in all, a few times the marks and tokens.
    long budget = 8L * long(marks_.size() + n) + 4096;
    constexpr int maxTries = 4;     // optional tokens tried for one clash, of each kind
    constexpr int maxDistance = 256;  // tokens back from the clash where they are looked for
    constexpr int groupReach = 16;    // tokens back that a group is looked for in any case
    Clash c{0, -1};  // the clash being resolved
    // optional token j in use for clash c: the marks from the last used token before it
    // on are placed again (from, first); whether they then fit beyond c (c becomes the
    // next clash), else the clash they met (met)
    auto attempt = [&](int j, Clash& met, int& from, size_t& first) {
        from = usedAtOrBefore(lowest(j) - 1);
        first = firstMarkFrom(std::max(from, 0));
        setUsed(j, true);
        budget -= reset(from) + long(c.mark - first) + 1;
        met = bind(first);
        if (met.mark <= c.mark) return false;
        c = met;
        return true;
    };
    auto undo = [&](int j, size_t cm, int from, size_t first) {
        setUsed(j, false);
        budget -= reset(from) + long(cm - first) + 1;
        bind(first);  // back as it was, up to the clash
    };
    auto separatorOk = [&](const Token& t) { return t.optional && !t.used && t.carrier && t.group < 0; };
    c = bind(0);
    while (c.mark < marks_.size()) {
        const Mark& m = marks_[c.mark];
        int lo = firstRaw[size_t(c.token)] >= 0 ? firstRaw[size_t(c.token)] : c.token;
        lo = std::max(lo, m.token - maxDistance);
        bool fixedIt = false;
        // a separator first, then groups (parentheses, "1 and" ...) where none will do; a
        // group may also move instructions bound before the clash, so its tokens are
        // looked for a little further back
        int tried[maxTries];
        for (int pass = 0; pass < 2 && !fixedIt; ++pass) {
            int tries = 0;
            int from0 = pass == 0 ? lo : std::max({std::min(lo, m.token - groupReach), m.token - maxDistance, -1});
            for (int j = m.token; j > from0 && tries < maxTries && budget > 0; --j) {
                const Token& t = toks_[size_t(j)];
                if (pass == 0 ? !separatorOk(t) : !t.optional || t.used || !t.carrier || t.group < 0) continue;
                if (pass == 1 && std::find(tried, tried + tries, t.group) != tried + tries) continue;
                if (pass == 1) tried[tries] = t.group;
                ++tries;
                int from;
                size_t first;
                Clash again{0, -1};
                if ((fixedIt = attempt(j, again, from, first))) break;
                // a group that moves the clash to another token may need a separator too
                if (pass == 1 && again.mark == c.mark && again.token != c.token) {
                    int lo2 = firstRaw[size_t(again.token)] >= 0 ? firstRaw[size_t(again.token)] : again.token;
                    lo2 = std::max(lo2, m.token - maxDistance);
                    int tries2 = 0;
                    for (int j2 = m.token; j2 > lo2 && tries2 < maxTries && budget > 0; --j2) {
                        if (!separatorOk(toks_[size_t(j2)])) continue;
                        ++tries2;
                        int from2;
                        size_t first2;
                        Clash again2{0, -1};
                        if ((fixedIt = attempt(j2, again2, from2, first2))) break;
                        undo(j2, c.mark, from2, first2);
                        from = std::min(from, from2);
                        first = std::min(first, first2);
                    }
                    if (fixedIt) break;
                }
                undo(j, c.mark, from, first);
            }
        }
        if (!fixedIt) {
            forgiven[c.mark] = 1;
            c = bind(c.mark);
        }
    }
    // hi: the lowest bound of the used tokens from each one on;
    // for a token that opens a line, headLine: the line of the first token of its
    // statement's head (up to the next token opening a line) that has a line of its own
    // to stand on
    std::vector<int> hi(n + 1, INT_MAX);
    std::vector<int> headLine(n, 0);
    size_t nextUsed = n;
    for (size_t k = n; k-- > 0;) {
        hi[k] = hi[k + 1];
        if (!toks_[k].used) continue;
        int bound = eq[k] ? eq[k] : le[k];
        hi[k] = std::min(hi[k], bound);
        if (eq[k])
            headLine[k] = eq[k];
        else if (nextUsed < n && !toks_[nextUsed].opensLine)
            headLine[k] = headLine[nextUsed];
        nextUsed = k;
    }
    int prev = 1;
    for (size_t k = 0; k < n; ++k) {
        Token& t = toks_[k];
        if (!t.used) continue;
        int line = prev;
        if (eq[k]) {
            line = std::max(eq[k], prev);
        } else if (t.opensLine) {
            int target = headLine[k];
            if (target)
                line = std::max(prev, std::min(target, hi[k]));
            else if (k > 0 && hi[k] > prev + 1)
                line = prev + 1;
        }
        t.line = line;
        prev = line;
    }
}

std::string Printer::render() {
    std::string out;
    out.reserve(2 * toks_.size() + 256);  // about what the tokens written and their spaces take
    int cur = 1;
    const Token* last = nullptr;
    // a chunk may claim lines far beyond what its size could hold: blank lines stay in
    // proportion to the text
    long budget = std::max<long>(1L << 20, 16L * long(toks_.size()));
    int wrapped = 0;  // blocks inside an optional "do ... end" that came into use
    for (const Token& t : toks_) {
        if (!t.used) continue;
        bool wrap = t.optional && t.group >= 0 && t.opensLine;
        if (wrap && t.text == "end") --wrapped;
        if (t.line > cur || !last) {
            if (t.line > cur) {
                long gap = long(t.line) - cur;
                if (gap > budget) gap = 1;
                budget -= gap;
                out.append(size_t(gap), '\n');
            }
            cur = t.line;
            int level = t.indent + wrapped + (t.opensLine ? 0 : 1);
            out.append(size_t(level) * 2, ' ');
        } else {
            bool space = !((last->glue & glueAfter) || (t.glue & glueBefore));
            char a = last->text.back(), b = t.text.front();
            if ((a == '-' && b == '-') || (a == '[' && b == '[') || (a == '.' && (b == '.' || std::isdigit(static_cast<unsigned char>(b)))))
                space = true;
            if (space) out += ' ';
        }
        out += t.text;
        last = &t;
        if (wrap && t.text == "do") ++wrapped;
    }
    out += '\n';
    return out;
}

}  // namespace

std::string printTree(const SyntaxTree& tree) {
    Printer p(tree);
    return p.run();
}

}  // namespace corvane
