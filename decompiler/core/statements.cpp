// Statements over the region tree. Straight code runs on the symbolic stack until an
// instruction that ends a statement: a store (an assignment), a call keeping no result, a
// POP (the end of a scope, or values beyond the names), RETURN. Locals are the values
// left on the stack between statements: the debug information names them and says where
// they start; without it they are declared where the code shows them to be locals.
#include "statements.h"

#include <algorithm>

#include "expressions.h"
#include "opcode_table.h"

namespace corvane {

std::string generatedName(int index, int slot) {
    return "l_" + std::to_string(index) + "_" + std::to_string(slot);
}

namespace {

bool isStore(int op) { return op == OP_SETLOCAL || op == OP_SETGLOBAL || op == OP_SETTABLE; }

// Drops the nils at the end of values that one PUSHNIL pushed: written out, or left to the
// compiler's fitting of values to names, they compile alike, unless a call comes before
// them. At least `keep` values stay.
// Returns that PUSHNIL, or none when nothing was dropped.
// Where the PUSHNIL's line or the next instruction's is higher than the line before, the
// nils stay written: a "," before them and a "nil" after carry the lines.
int dropTrailingNils(const SyntaxTree& tree, std::vector<ExprId>& values, size_t keep,
                     const std::vector<int>& lines, int nextPc) {
    auto rises = [&](int pc) { return pc >= 0 && !lines.empty() && (pc == 0 || lines[size_t(pc)] > lines[size_t(pc) - 1]); };
    size_t n = values.size();
    while (n > keep) {
        const Expr& e = tree.exprs[size_t(values[n - 1])];
        if (e.kind != ExprKind::Nil || e.firstPc != tree.exprs[size_t(values.back())].firstPc) break;
        --n;
        if (e.pc != none) {
            if (rises(e.pc) || rises(nextPc)) return none;
            // a call before them would give its values in their place
            if (n > 0 && tree.exprs[size_t(values[n - 1])].kind == ExprKind::Call) return none;
            values.resize(n);
            return e.pc;
        }
    }
    return none;
}

class Builder : public LocalDeclarer {
public:
    Builder(SyntaxTree& tree, const FunctionPlan& plan, const ControlFlow& flow, bool debug)
        : tree_(tree), plan_(plan), f_(*plan.proto), flow_(flow), debug_(debug),
          stack_(tree, f_, flow.facts, plan.children, plan.upvalues, *this) {
        locals_ = f_.locals;
        auto byStart = [](const LocalVar& a, const LocalVar& b) { return a.startPc < b.startPc; };
        if (!std::is_sorted(locals_.begin(), locals_.end(), byStart))  // (as the compiler writes them)
            std::stable_sort(locals_.begin(), locals_.end(), byStart);
    }

    void run();
    void declareBelow(int upto, int pc) override;

private:
    SyntaxTree& tree_;
    const FunctionPlan& plan_;
    const Function& f_;
    const ControlFlow& flow_;
    bool debug_;
    SymbolicStack stack_;
    std::vector<LocalVar> locals_;  // the debug information's locals, by where they begin
    size_t nextLocal_ = 0;

    // a block being filled
    struct Scope {
        size_t stat;   // the statement that declared locals
        int level;     // the number of locals before it
    };
    struct Open {
        BlockId block = none;
        int entryLocals = 0;
        std::vector<Scope> scopes;
        bool endPending = false;   // locals left scope, not yet known whether a do-block ends
        int endPc = none;
        int endLevel = 0;
        int regionEnd = none;      // where the block's code ends
    };
    std::vector<Open> open_;
    // where the breaks of loops with no jump back whose break stands in a nested block go:
    // the statement around them that ends there is the loop
    std::vector<int> onceLoops_;

    // values of the expression list being read that hold no stack slot
    std::vector<ExprId> popped_;   // values beyond the names, popped
    ExprId discarded_ = none;      // a last call whose results are dropped
    int adjustPop_ = none;
    std::vector<StatId> unnamed_;  // local statements of names the debug information lacks

    int op(int pc) const { return opOf(f_.code[size_t(pc)]); }
    uint32_t at(int pc) const { return f_.code[size_t(pc)]; }
    const std::vector<int>& lines() const { return f_.lines; }

    void add(Stat s);
    void checkNamed(BlockId body);
    void callStatement(ExprId call);
    bool breakAndElse(const Stat& s);
    bool breakOfNoLoop(const Stat& s);
    void endWithBreak(BlockId body, int pop, int jump);
    void closeScope();
    void blockEnd(int count, int pc);
    void declare(int upto, std::vector<std::string> names);
    std::vector<ExprId> explist(int from, int to);
    void settle(int pc);
    void settleAll(int pc);

    BlockId block(int region, bool functionBody);
    void straight(const Region& r);
    int assignment(int pc, int end, int mergedPops);
    int pop(int pc, int end);
    int returnStat(int pc);
    void settleBefore(const Region& r);
    void ifStat(const Region& r);
    void loopStat(const Region& r);
    void forStat(const Region& r);
    ExprId condition(const CondRange& c, int& testPc) { return stack_.condition(c, testPc); }
};

void Builder::callStatement(ExprId call) {
    Stat s;
    s.kind = StatKind::CallStat;
    s.values.push_back(call);
    s.firstPc = tree_.exprs[size_t(call)].firstPc;
    add(std::move(s));
}

void Builder::add(Stat s) {
    if (open_.back().endPending) closeScope();
    if (breakAndElse(s) || breakOfNoLoop(s)) return;
    std::vector<StatId>& stats = tree_.blocks[size_t(open_.back().block)].stats;
    if (!stats.empty()) {
        // return and break end their block: one that code follows stood in a do-block
        StatKind last = tree_.stats[size_t(stats.back())].kind;
        if (last == StatKind::Return || last == StatKind::Break) {
            StatId ending = stats.back();
            BlockId inner = tree_.addBlock();  // (moves the blocks: `stats` is gone)
            tree_.blocks[size_t(inner)].stats.push_back(ending);
            Stat d;
            d.kind = StatKind::Do;
            d.body = inner;
            d.firstPc = tree_.stats[size_t(ending)].firstPc;
            StatId id = tree_.add(std::move(d));
            tree_.blocks[size_t(open_.back().block)].stats.back() = id;
        }
    }
    StatId id = tree_.add(std::move(s));
    std::vector<StatId>& into = tree_.blocks[size_t(open_.back().block)].stats;
    if (into.capacity() == 0) into.reserve(4);  // room for a few statements at once
    into.push_back(id);
}

// A break that takes locals along pushes them back as nils after its jump, and an "if nil"
// after it would have its nil merged into those: the JMP after it is rather the one that
// ends the then-block of an if whose condition compiles to nothing, "if 1 then break else
// ... end" (the rest of that condition, "if nil and x", an if of its own in the else
// part). Returns whether s went into the block that way.
bool Builder::breakAndElse(const Stat& s) {
    std::vector<StatId>& stats = tree_.blocks[size_t(open_.back().block)].stats;
    if (stats.empty() || s.kind != StatKind::If || s.clauses.size() != 1 || s.elseBlock != none) return false;
    const Stat& last = tree_.stats[size_t(stats.back())];
    if (last.kind != StatKind::Break || last.pc2 == none) return false;
    const Clause& c = s.clauses[0];
    if (c.cond == none) return false;
    // the nil first in a chain of "and"s: its jump is the one to the end of the if
    std::vector<ExprId> spine;
    ExprId nil = c.cond;
    while (tree_.exprs[size_t(nil)].kind == ExprKind::Logical && tree_.exprs[size_t(nil)].op == Operator::And) {
        spine.push_back(nil);
        nil = tree_.exprs[size_t(nil)].a;
    }
    const Expr& n = tree_.exprs[size_t(nil)];
    if (n.kind != ExprKind::Nil || n.pc == none || op(n.pc) != OP_JMP || n.pc != last.pc2 + 1) return false;
    int jumpPc = n.pc;
    ExprId rest = none;  // the chain without that nil
    if (!spine.empty()) {
        rest = tree_.exprs[size_t(spine.back())].b;
        for (size_t k = spine.size() - 1; k-- > 0;) {
            Expr link = tree_.exprs[size_t(spine[k])];
            link.a = rest;
            link.firstPc = tree_.exprs[size_t(rest)].firstPc;
            rest = tree_.add(std::move(link));
        }
    }
    StatId breakId = stats.back();
    Clause always;
    always.block = tree_.addBlock();  // (moves the blocks: `stats` is gone)
    tree_.blocks[size_t(always.block)].stats.push_back(breakId);
    always.escapePc = jumpPc;
    Stat outer;
    outer.kind = StatKind::If;
    outer.firstPc = tree_.stats[size_t(breakId)].firstPc;
    if (rest == none) {
        outer.elseBlock = c.block;
    } else {
        Stat inner;
        inner.kind = StatKind::If;
        inner.firstPc = tree_.exprs[size_t(rest)].firstPc;
        Clause test = c;
        test.cond = rest;
        inner.clauses.push_back(test);
        StatId innerId = tree_.add(std::move(inner));
        outer.elseBlock = tree_.addBlock();
        tree_.blocks[size_t(outer.elseBlock)].stats.push_back(innerId);
    }
    outer.clauses.push_back(always);
    StatId id = tree_.add(std::move(outer));
    tree_.blocks[size_t(open_.back().block)].stats.back() = id;
    return true;
}

// "repeat local a ... break until 1": the loop's condition compiles to nothing, or to
// jumps out of the loop only ("until a or 1"), so no jump goes back, and its break is
// "POP n, JMP, PUSHNIL n" with the POP n of the loop's end after it. Read plainly, that
// is a do-block, then "if nil" around a local. Turns that do-block into the loop and
// returns whether s was that if.
bool Builder::breakOfNoLoop(const Stat& s) {
    std::vector<StatId>& stats = tree_.blocks[size_t(open_.back().block)].stats;
    if (stats.empty() || s.kind != StatKind::If || s.clauses.size() != 1 || s.elseBlock != none) return false;
    Stat& d = tree_.stats[size_t(stats.back())];
    if (d.kind != StatKind::Do) return false;
    int pop = tree_.blocks[size_t(d.body)].endPopPc;
    const Clause& c = s.clauses[0];
    if (c.cond == none || c.escapePc != none) return false;
    const Expr& nil = tree_.exprs[size_t(c.cond)];
    int jump = nil.pc;
    // (or the POP merged into the store that ends the do-block)
    int n = 0;
    if (pop != none && pop + 1 == jump)
        n = argU(at(pop));
    else if (pop == none && jump >= 1 && op(jump - 1) == OP_SETTABLE)
        n = argB(at(jump - 1)) - argA(at(jump - 1));
    if (n <= 0 || nil.kind != ExprKind::Nil || jump + 3 > int(f_.code.size()) || op(jump) != OP_JMP ||
        op(jump + 1) != OP_PUSHNIL || argU(at(jump + 1)) != n || op(jump + 2) != OP_POP || argU(at(jump + 2)) != n)
        return false;
    // the loop's condition between the loop's end and where the break goes: one that
    // never jumps back, every jump of it forward to a later operand or out of the loop
    // ("until a or 1", "until a and b or c or 1")
    int end = jumpTarget(at(jump), jump);
    if (end < 0 || end > int(f_.code.size())) return false;
    // (the nils after the break push the locals it took back: no local begins with them)
    auto begins = std::lower_bound(locals_.begin(), locals_.end(), jump + 2,
                                   [](const LocalVar& v, int pc) { return v.startPc < pc; });
    bool newLocal = begins != locals_.end() && begins->startPc == jump + 2;
    if (debug_ && (end > jump + 3 || end <= jump) && !newLocal && open_.size() >= 2 &&
        open_.back().regionEnd == jump + 3) {
        // the break ends a nested block ("repeat if a then local b break else ... end until
        // 1"): the do-block takes it, and the if around ending where it goes is the loop
        // (a stripped chunk reads plainly the same); where a JMP stands there, such as the
        // jump back of a loop around, the break goes where that JMP goes
        endWithBreak(d.body, pop, jump);
        onceLoops_.push_back(end);
        return true;
    }
    if (end < jump + 3) return false;
    // The body may go on after the do-block ("repeat do local a break end x = 1 until b or
    // 1"): the if's statements after the nils the break pushed back, but for a last if
    // with nothing in it, which is the loop's condition.
    std::vector<StatId> rest;
    int condBegin = jump + 3;
    const Block& inner = tree_.blocks[size_t(c.block)];
    for (StatId id : inner.stats)
        if (tree_.stats[size_t(id)].firstPc >= jump + 3) rest.push_back(id);
    if (!rest.empty()) {
        if (inner.endPopPc != none && inner.endPopPc != jump + 2) return false;
        const Stat& last = tree_.stats[size_t(rest.back())];
        bool empty = last.kind == StatKind::If && last.clauses.size() == 1 && last.elseBlock == none &&
                     last.clauses[0].escapePc == none && tree_.blocks[size_t(last.clauses[0].block)].stats.empty();
        condBegin = end;
        if (empty) {
            condBegin = last.firstPc;
            rest.pop_back();
        }
    }
    for (int pc = condBegin; pc < end; ++pc) {
        int o = op(pc);
        if (flow_.facts.regionAt[size_t(pc)] >= 0 || !isJump(o)) continue;
        int t = jumpTarget(at(pc), pc);
        if (opInfo[o].jump != JumpKind::Test || t <= pc || t > end) return false;
    }
    if (end > condBegin && (flow_.facts.regionAt[size_t(end) - 1] >= 0 || opInfo[op(end - 1)].jump != JumpKind::Test))
        return false;
    ExprId until = none;
    int untilTest = none;
    if (end > condBegin) {
        CondRange c;
        c.begin = condBegin;
        c.end = end;
        c.onTrue = {end};
        c.endsTrue = true;
        until = condition(c, untilTest);
    }
    int firstPc = d.firstPc;
    endWithBreak(d.body, pop, jump);  // (moves the statements: `d` is gone)
    StatId& at = tree_.blocks[size_t(open_.back().block)].stats.back();
    if (rest.empty()) {
        Stat& loop = tree_.stats[size_t(at)];
        loop.kind = StatKind::Repeat;
        loop.cond = until;
        loop.testPc = untilTest;
        return true;
    }
    // the do-block stays one, first in the loop's body
    rest.insert(rest.begin(), at);
    Stat loop;
    loop.kind = StatKind::Repeat;
    loop.firstPc = firstPc;
    loop.cond = until;
    loop.testPc = untilTest;
    loop.body = tree_.addBlock();  // (moves the blocks: `at` is gone)
    tree_.blocks[size_t(loop.body)].stats = std::move(rest);
    StatId id = tree_.add(std::move(loop));
    tree_.blocks[size_t(open_.back().block)].stats.back() = id;
    return true;
}

// Block body ends in the break "POP (or none where it merged into a store), JMP at jump,
// PUSHNIL", then the POP of the block's locals.
void Builder::endWithBreak(BlockId body, int pop, int jump) {
    Stat brk;
    brk.kind = StatKind::Break;
    brk.popPc = pop;
    brk.pc = jump;
    brk.pc2 = jump + 1;
    brk.firstPc = pop != none ? pop : jump;
    StatId id = tree_.add(std::move(brk));
    tree_.blocks[size_t(body)].stats.push_back(id);
    tree_.blocks[size_t(body)].endPopPc = jump + 2;
}

// The locals that left scope before the statement about to be added ended a do-block:
// the statements since they were declared go into it.
void Builder::closeScope() {
    Open& o = open_.back();
    o.endPending = false;
    size_t start = SIZE_MAX;
    while (!o.scopes.empty() && o.scopes.back().level >= o.endLevel) {
        start = o.scopes.back().stat;
        o.scopes.pop_back();
    }
    if (start == SIZE_MAX) cannotDecompile(f_, o.endPc == none ? 0 : o.endPc, "POP of locals of an enclosing block");
    BlockId inner = tree_.addBlock();
    std::vector<StatId>& stats = tree_.blocks[size_t(o.block)].stats;
    std::vector<StatId> moved(stats.begin() + long(start), stats.end());
    stats.resize(start);
    tree_.blocks[size_t(inner)].stats = std::move(moved);
    tree_.blocks[size_t(inner)].endPopPc = o.endPc;
    Stat d;
    d.kind = StatKind::Do;
    d.body = inner;
    d.firstPc = tree_.stats[size_t(tree_.blocks[size_t(inner)].stats.front())].firstPc;
    StatId id = tree_.add(std::move(d));
    tree_.blocks[size_t(o.block)].stats.push_back(id);
}

void Builder::blockEnd(int count, int pc) {
    if (open_.back().endPending) closeScope();
    if (count > stack_.locals() - open_.back().entryLocals && open_.size() > 0) {
        if (count > stack_.locals()) cannotDecompile(f_, pc < 0 ? 0 : pc, "POP below the stack");
    }
    stack_.removeLocals(count);
    Open& o = open_.back();
    o.endPending = true;
    o.endPc = pc;
    o.endLevel = stack_.locals();
}

std::vector<ExprId> Builder::explist(int from, int to) {
    std::vector<ExprId> v = stack_.values(from, to);
    bool whole = to == stack_.depth();
    if (whole) {
        v.insert(v.end(), popped_.begin(), popped_.end());
        if (discarded_ != none) v.push_back(discarded_);
    }
    return v;
}

// The values on the stack below upto that belong to no local yet become locals of a local
// statement added now.
void Builder::declare(int upto, std::vector<std::string> names) {
    int from = stack_.locals();
    if (upto <= from) return;
    if (names.empty()) {
        // without names from the chunk, one statement per value (a call's several values
        // together): a scope may end between any two of them
        int end = from + 1;
        while (end < upto && stack_.at(end).more) ++end;
        if (end < upto) {
            declare(end, {});
            declare(upto, {});
            return;
        }
    }
    Stat s;
    s.kind = StatKind::Local;
    bool whole = upto == stack_.depth();
    s.values = explist(from, upto);
    if (whole) {
        s.adjustPc = adjustPop_;
        popped_.clear();
        discarded_ = none;
        adjustPop_ = none;
    }
    if (s.adjustPc == none) s.adjustPc = dropTrailingNils(tree_, s.values, 0, lines(), none);
    s.firstPc = s.values.empty() ? (s.adjustPc == none ? 0 : s.adjustPc)
                                 : tree_.exprs[size_t(s.values.front())].firstPc;
    bool unnamed = debug_ && names.size() < size_t(upto - from);
    for (int k = from; k < upto; ++k)
        if (names.size() < size_t(upto - from)) names.push_back(generatedName(plan_.index, k));
    s.names = names;
    add(std::move(s));
    if (unnamed) unnamed_.push_back(tree_.blocks[size_t(open_.back().block)].stats.back());
    open_.back().scopes.push_back({tree_.blocks[size_t(open_.back().block)].stats.size() - 1, from});
    stack_.makeLocals(names);
}

void Builder::declareBelow(int upto, int pc) {
    // locals the debug information began inside the value being read, whose nils the
    // value's first PUSHNIL pushed
    while (debug_ && nextLocal_ < locals_.size() && locals_[nextLocal_].startPc <= pc && stack_.locals() < upto)
        settle(locals_[nextLocal_].startPc);
    // a call's further values are locals with it
    while (upto < stack_.depth() && stack_.at(upto).more) ++upto;
    declare(upto, {});
}

// The locals the debug information begins at pc. Those of one statement leave scope
// together: one that leaves earlier is declared in a do-block that starts right after
// the locals before it (the nils of both merged into one PUSHNIL).
void Builder::settle(int pc) {
    if (!debug_) return;
    while (nextLocal_ < locals_.size() && locals_[nextLocal_].startPc == pc) {
        std::vector<std::string> names;
        int endPc = locals_[nextLocal_].endPc;
        while (nextLocal_ < locals_.size() && locals_[nextLocal_].startPc == pc && locals_[nextLocal_].endPc == endPc)
            names.push_back(locals_[nextLocal_++].name);
        int upto = stack_.locals() + int(names.size());
        if (upto > stack_.depth()) cannotDecompile(f_, pc, "local without its value");
        // values above the new locals belong to the next statement: a PUSHNIL of its own
        // merged into the one that ends the local statement
        declare(upto, names);
    }
}

// Every value left on the stack at pc is a local.
void Builder::settleAll(int pc) {
    settle(pc);
    if (stack_.depth() > stack_.locals()) declare(stack_.depth(), {});
}

void Builder::run() {
    FunctionTree& ft = tree_.functions[size_t(plan_.index)];
    int np = f_.numParams + (f_.isVararg ? 1 : 0);
    std::vector<std::string> params = ft.params;
    if (f_.isVararg) params.push_back("arg");
    for (int k = 0; k < np; ++k) stack_.pushLocal(params[size_t(k)]);
    if (debug_) {
        while (nextLocal_ < locals_.size() && nextLocal_ < size_t(np) && locals_[nextLocal_].startPc == 0) ++nextLocal_;
    }
    BlockId body = block(flow_.root, true);
    if (!unnamed_.empty()) checkNamed(body);
    tree_.functions[size_t(plan_.index)].body = body;
    tree_.functions[size_t(plan_.index)].endPc = int(f_.code.size()) - 1;
}

// The debug information names every local: a local statement of the function's tree
// (rather than one a later statement took back) without those names belongs to another
// reading of the code.
void Builder::checkNamed(BlockId body) {
    std::sort(unnamed_.begin(), unnamed_.end());
    std::vector<BlockId> todo{body};
    while (!todo.empty()) {
        BlockId b = todo.back();
        todo.pop_back();
        for (StatId id : tree_.blocks[size_t(b)].stats) {
            const Stat& x = tree_.stats[size_t(id)];
            if (std::binary_search(unnamed_.begin(), unnamed_.end(), id)) noKnownShape(f_, x.firstPc, "local that the debug information does not name");
            if (x.body != none) todo.push_back(x.body);
            for (const Clause& c : x.clauses) todo.push_back(c.block);
            if (x.elseBlock != none) todo.push_back(x.elseBlock);
        }
    }
}

BlockId Builder::block(int region, bool functionBody) {
    const Region& r = flow_.regions[size_t(region)];
    BlockId b = tree_.addBlock();
    Open o;
    o.block = b;
    o.entryLocals = stack_.locals();
    o.regionEnd = r.end;
    open_.push_back(o);
    for (int item : r.items) {
        const Region& x = flow_.regions[size_t(item)];
        switch (x.kind) {
        case RegionKind::Straight: straight(x); break;
        case RegionKind::If: ifStat(x); break;
        case RegionKind::While: case RegionKind::Repeat: loopStat(x); break;
        case RegionKind::NumericFor: case RegionKind::TableFor: forStat(x); break;
        case RegionKind::Break: {
            settleAll(x.begin);
            Stat s;
            s.kind = StatKind::Break;
            s.popPc = x.breakPop;
            s.pc = x.closer;
            s.pc2 = x.breakNil;
            s.firstPc = x.begin;
            add(std::move(s));
            // its nils, and in the same PUSHNIL the first ones of the next statement
            if (x.breakNil >= 0 && x.end == x.breakNil)
                stack_.skipNils(x.breakPop >= 0 ? argU(at(x.breakPop)) : x.mergedPops);
            break;
        }
        case RegionKind::Block: break;
        }
    }
    settleAll(r.end);
    Open& last = open_.back();
    if (last.endPending) {
        if (!functionBody && stack_.locals() == last.entryLocals) {
            tree_.blocks[size_t(b)].endPopPc = last.endPc;
            last.endPending = false;
        } else {
            closeScope();
        }
    }
    if (!functionBody && stack_.locals() != last.entryLocals)
        cannotDecompile(f_, r.end > r.begin ? r.end - 1 : r.begin, "locals left at the end of a block");
    if (functionBody && !onceLoops_.empty()) cannotDecompile(f_, onceLoops_.back() - 1, "break of no known shape");
    open_.pop_back();
    return b;
}

void Builder::straight(const Region& r) {
    int pc = r.begin;
    while (pc < r.end) {
        settle(pc);
        int next = stack_.step(pc);
        if (next >= 0) {
            // locals whose nils a value starting at pc pushed with its own first one
            // ("local a" before "b = nil or c"): they begin inside it
            while (debug_ && nextLocal_ < locals_.size() && locals_[nextLocal_].startPc > pc &&
                   locals_[nextLocal_].startPc < next)
                settle(locals_[nextLocal_].startPc);
            pc = next;
            continue;
        }
        switch (op(pc)) {
        case OP_CALL: {
            ExprId c = stack_.call(pc);
            // a call keeping no result after values of a statement not ended yet is the
            // last value of a list longer than its names
            bool listGoesOn = pc + 1 < r.end && (op(pc + 1) == OP_POP || isStore(op(pc + 1)));
            if (debug_ && nextLocal_ < locals_.size() && locals_[nextLocal_].startPc == pc + 1) listGoesOn = true;
            if (stack_.depth() > stack_.locals() && (!listGoesOn || discarded_ != none)) declare(stack_.depth(), {});
            if (stack_.depth() > stack_.locals())
                discarded_ = c;
            else
                callStatement(c);
            ++pc;
            break;
        }
        case OP_SETLOCAL: case OP_SETGLOBAL: case OP_SETTABLE: pc = assignment(pc, r.end, r.mergedPops); break;
        case OP_POP: pc = pop(pc, r.end); break;
        case OP_RETURN: case OP_TAILCALL: pc = returnStat(pc); break;
        default:
            cannotDecompile(f_, pc, std::string("unexpected ") + opInfo[op(pc)].name);
        }
    }
}

int Builder::assignment(int pc, int end, int mergedPops) {
    struct Store {
        int pc;
        int value;
        int table;  // SETTABLE: the table's slot (its key above it)
    };
    int D = stack_.depth();
    int d = D;
    std::vector<Store> stores;
    int q = pc;
    while (q < end && isStore(op(q))) ++q;
    stores.reserve(size_t(q - pc));
    q = pc;
    while (q < end && isStore(op(q))) {
        uint32_t i = at(q);
        Store s{q, d - 1, -1};
        bool last = !(q + 1 < end && isStore(op(q + 1)));
        if (op(q) == OP_SETTABLE) {
            s.table = d - argA(i);
            if (!last && argB(i) != 1) cannotDecompile(f_, q, "SETTABLE of no known shape");
            d -= argB(i);
        } else {
            d -= 1;
        }
        stores.push_back(s);
        ++q;
    }
    int k = int(stores.size());
    int valuesBase = D - k;
    int base = valuesBase;
    for (int x = 0; x < k; ++x) {
        if (stores[size_t(x)].value != D - 1 - x) cannotDecompile(f_, stores[size_t(x)].pc, "stores of no known order");
        if (stores[size_t(x)].table >= 0) base = std::min(base, stores[size_t(x)].table);
    }
    int popPc = none;
    int extra = 0;
    if (d < base) {
        extra = base - d;
    } else if (d > base) {
        if (q < end && op(q) == OP_POP && argU(at(q)) == d - base) {
            popPc = q++;
        } else {
            cannotDecompile(f_, q - 1, "assignment of no known shape");
        }
    }
    if (base < stack_.locals()) cannotDecompile(f_, pc, "assignment of no known shape");
    if (base > stack_.locals()) declareBelow(base, pc);
    Stat s;
    s.kind = StatKind::Assign;
    s.targets.reserve(size_t(k));
    s.stores.reserve(size_t(k));
    int nextTable = base;
    for (int j = 0; j < k; ++j) {
        const Store& st = stores[size_t(k - 1 - j)];
        uint32_t i = at(st.pc);
        Expr t;
        switch (op(st.pc)) {
        case OP_SETLOCAL:
            if (argU(i) >= base) cannotDecompile(f_, st.pc, "assignment to a value that is no local");
            t.kind = ExprKind::Local;
            t.aux = argU(i);
            t.text = stack_.at(argU(i)).name;
            break;
        case OP_SETGLOBAL:
            t.kind = ExprKind::Global;
            t.text = f_.strings[size_t(argU(i))];
            if (!isIdentifier(t.text)) cannotDecompile(f_, st.pc, "global whose name is no identifier");
            break;
        default: {
            if (st.table != nextTable) cannotDecompile(f_, st.pc, "assignment of no known shape");
            nextTable += 2;
            t.kind = ExprKind::Index;
            t.a = stack_.at(st.table).expr;
            t.b = stack_.at(st.table + 1).expr;
            if (t.a == none || t.b == none) cannotDecompile(f_, st.pc, "assignment of no known shape");
            ExprKind tk = tree_.exprs[size_t(t.a)].kind;
            if (tk != ExprKind::Global && tk != ExprKind::Local && tk != ExprKind::Upvalue &&
                tk != ExprKind::Index && tk != ExprKind::Call)
                cannotDecompile(f_, st.pc, "index of a value that is no variable");
            t.firstPc = tree_.exprs[size_t(t.a)].firstPc;
            break;
        }
        }
        s.targets.push_back(tree_.add(std::move(t)));
    }
    if (nextTable != valuesBase) cannotDecompile(f_, pc, "assignment of no known shape");
    for (const Store& st : stores) s.stores.push_back(st.pc);
    s.popPc = popPc;
    s.values = explist(valuesBase, D);
    s.adjustPc = adjustPop_;
    if (s.adjustPc == none) s.adjustPc = dropTrailingNils(tree_, s.values, 1, lines(), stores.front().pc);
    popped_.clear();
    discarded_ = none;
    adjustPop_ = none;
    s.firstPc = base < D ? (stack_.at(base).expr != none ? tree_.exprs[size_t(stack_.at(base).expr)].firstPc : pc) : pc;
    // "function name(...)" where the function is the one value of a variable or field
    if (k == 1 && s.values.size() == 1 && tree_.exprs[size_t(s.values[0])].kind == ExprKind::Function) {
        const Expr& t = tree_.exprs[size_t(s.targets[0])];
        const FunctionTree& child = tree_.functions[size_t(tree_.exprs[size_t(s.values[0])].aux)];
        if (t.kind == ExprKind::Global || t.kind == ExprKind::Local) {
            s.asFunction = true;
        } else {
            const Expr& table = tree_.exprs[size_t(t.a)];
            const Expr& key = tree_.exprs[size_t(t.b)];
            bool simple = (table.kind == ExprKind::Global || table.kind == ExprKind::Local) &&
                          key.kind == ExprKind::String && isIdentifier(key.text);
            bool fits = lines().empty() || table.pc == none || child.lineDefined <= lines()[size_t(table.pc)];
            s.asFunction = simple && fits;
        }
    }
    stack_.drop(D - base);
    add(std::move(s));
    if (extra > 0) {
        if (mergedPops > 0 && q == end) {
            // the break's own POP merged into the store, after those of blocks ending here
            if (extra < mergedPops) cannotDecompile(f_, q - 1, "break of no known shape");
            if (extra > mergedPops) blockEnd(extra - mergedPops, none);
        } else {
            blockEnd(extra, none);
        }
    }
    return q;
}

int Builder::pop(int pc, int end) {
    int u = argU(at(pc));
    int pending = stack_.depth() - stack_.locals();
    bool consumer = pc + 1 < end && isStore(op(pc + 1));
    if (debug_ && nextLocal_ < locals_.size() && locals_[nextLocal_].startPc == pc + 1) consumer = true;
    // values beyond the names never end in a call that keeps a result (the compiler
    // takes its results away instead)
    const StackEntry* top = pending > 0 ? &stack_.at(stack_.depth() - 1) : nullptr;
    bool afterCall = top && (top->more || (top->expr != none && tree_.exprs[size_t(top->expr)].kind == ExprKind::Call &&
                                           tree_.exprs[size_t(top->expr)].pc == pc - 1));
    if (pending > 0 && u <= pending && !afterCall && (consumer || (!debug_ && u < pending))) {
        std::vector<ExprId> v = stack_.values(stack_.depth() - u);
        popped_.insert(popped_.begin(), v.begin(), v.end());
        adjustPop_ = pc;
        stack_.drop(u);
        // with no store after it, the values left are locals: those dropped were theirs
        if (!consumer) declare(stack_.depth(), {});
        return pc + 1;
    }
    if (pending > 0) {
        // the values left are locals; a call after them that keeps no result was a
        // statement of its own, not one more value
        ExprId call = discarded_;
        discarded_ = none;
        declare(stack_.depth(), {});
        if (call != none) callStatement(call);
    }
    if (u > stack_.locals() - open_.back().entryLocals) cannotDecompile(f_, pc, "POP of locals of an enclosing block");
    blockEnd(u, pc);
    return pc + 1;
}

int Builder::returnStat(int pc) {
    uint32_t i = at(pc);
    Stat s;
    s.kind = StatKind::Return;
    if (op(pc) == OP_RETURN) {
        int u = argU(i);
        if (u < stack_.locals()) cannotDecompile(f_, pc, "RETURN of no known shape");
        if (u > stack_.locals()) declareBelow(u, pc);
        s.values = stack_.values(u);
        s.pc = pc;
        stack_.drop(stack_.depth() - u);
    } else {
        int b = argB(i);
        ExprId c = stack_.call(pc);
        if (b < stack_.locals() || b > stack_.depth()) cannotDecompile(f_, pc, "TAILCALL of no known shape");
        if (b > stack_.locals()) declareBelow(b, pc);
        s.values = stack_.values(b);
        s.values.push_back(c);
        s.pc = none;
        stack_.drop(stack_.depth() - b);
    }
    s.firstPc = s.values.empty() ? pc : tree_.exprs[size_t(s.values.front())].firstPc;
    add(std::move(s));
    return pc + 1;
}

// Every value left on the stack before the statement r is a local, with the locals whose
// nils the PUSHNIL that starts r pushes first (they begin after that PUSHNIL).
void Builder::settleBefore(const Region& r) {
    // (those of a break just before are on the stack still)
    if (r.nilsBefore > 0 && stack_.nilsSkipped() != r.nilsBefore) {
        settle(r.begin);
        stack_.pushNilsBefore(r.begin, r.nilsBefore);
        settle(r.begin + 1);
    }
    settleAll(r.begin);
}

void Builder::ifStat(const Region& r) {
    settleBefore(r);
    Stat s;
    s.kind = StatKind::If;
    s.firstPc = r.begin;
    for (size_t c = 0; c < r.conds.size(); ++c) {
        Clause cl;
        cl.cond = condition(r.conds[c], cl.testPc);
        cl.block = block(r.blocks[c], false);
        cl.escapePc = r.escapes[c];
        s.clauses.push_back(cl);
    }
    if (r.hasElse) s.elseBlock = block(r.blocks.back(), false);
    // "else if ... end end" is "elseif ... end"
    while (s.elseBlock != none) {
        const Block& b = tree_.blocks[size_t(s.elseBlock)];
        if (b.stats.size() != 1 || b.endPopPc != none || tree_.stats[size_t(b.stats[0])].kind != StatKind::If) break;
        Stat inner = tree_.stats[size_t(b.stats[0])];
        s.clauses.insert(s.clauses.end(), inner.clauses.begin(), inner.clauses.end());
        s.elseBlock = inner.elseBlock;
    }
    int loopEnd = onceLoops_.empty() ? none : onceLoops_.back();
    bool threaded = loopEnd != none && r.end < int(f_.code.size()) && op(r.end) == OP_JMP &&
                    jumpTarget(at(r.end), r.end) == loopEnd;
    if (loopEnd != none && (loopEnd == r.end || threaded)) {
        onceLoops_.pop_back();
        Stat loop;
        loop.kind = StatKind::Repeat;
        loop.firstPc = s.firstPc;
        loop.body = tree_.addBlock();
        StatId id = tree_.add(std::move(s));
        tree_.blocks[size_t(loop.body)].stats.push_back(id);
        add(std::move(loop));
        return;
    }
    add(std::move(s));
}

void Builder::loopStat(const Region& r) {
    settleAll(r.begin);
    Stat s;
    s.firstPc = r.begin;
    if (r.kind == RegionKind::While) {
        s.kind = StatKind::While;
        s.cond = condition(r.conds[0], s.testPc);
        s.body = block(r.blocks[0], false);
        s.pc = r.closer;
    } else {
        s.kind = StatKind::Repeat;
        s.body = block(r.blocks[0], false);
        s.cond = condition(r.conds[0], s.testPc);
    }
    add(std::move(s));
}

void Builder::forStat(const Region& r) {
    settleBefore(r);
    bool numeric = r.kind == RegionKind::NumericFor;
    int base = stack_.depth();
    int pc = r.begin;
    while (pc < r.prep) {
        int next = stack_.step(pc);
        if (next < 0) cannotDecompile(f_, pc, std::string("unexpected ") + opInfo[op(pc)].name + " in a loop's head");
        pc = next;
    }
    if (stack_.depth() != base + (numeric ? 3 : 1)) cannotDecompile(f_, r.prep, "loop head of no known shape");
    Stat s;
    s.kind = numeric ? StatKind::NumericFor : StatKind::TableFor;
    s.firstPc = r.begin;
    s.values = stack_.values(base);
    if (int(s.values.size()) != (numeric ? 3 : 1)) cannotDecompile(f_, r.prep, "loop head of no known shape");
    stack_.drop(numeric ? 3 : 1);
    if (numeric) {
        const Expr& step = tree_.exprs[size_t(s.values[2])];
        bool one = step.kind == ExprKind::Number && step.aux == 1 && step.number == 1 && step.pc == r.prep - 1;
        bool sameLine = lines().empty() || (r.prep >= 2 && lines()[size_t(r.prep) - 1] == lines()[size_t(r.prep) - 2]);
        if (one && sameLine) {
            s.stepPc = step.pc;
            s.values.pop_back();
        }
    }
    std::vector<std::string> names;
    if (debug_) {
        for (int k = 0; k < 3; ++k) {
            if (nextLocal_ >= locals_.size() || locals_[nextLocal_].startPc != r.prep + 1)
                cannotDecompile(f_, r.prep, "loop without its control variables");
            names.push_back(locals_[nextLocal_++].name);
        }
    } else if (numeric) {
        names = {generatedName(plan_.index, base), "(limit)", "(step)"};
    } else {
        names = {"(table)", generatedName(plan_.index, base + 1), generatedName(plan_.index, base + 2)};
    }
    for (const std::string& n : names) stack_.pushLocal(n);
    if (numeric)
        s.names = {names[0]};
    else
        s.names = {names[1], names[2]};
    s.pc2 = r.prep;
    s.pc = r.closer;
    s.body = block(r.blocks[0], false);
    stack_.removeLocals(3);
    add(std::move(s));
}

}  // namespace

void buildFunction(SyntaxTree& tree, const FunctionPlan& plan, const ControlFlow& flow, bool debug) {
    Builder b(tree, plan, flow, debug);
    b.run();
}

}  // namespace corvane
