// Expression rebuilding over the symbolic stack, and and/or trees read off jumps.
//
// How the compiler writes a short-circuit expression: every operand ("item") is its code
// and a jump; `a and b` jumps from a when a is false, `a or b` when a is true, and a jump
// goes to the start of the first later operand, at its own level of parentheses, whose
// operator continues in the jump's direction ("and" continues on true, "or" on false),
// else out of the whole expression. Read backwards: each item's target gives the
// direction it jumps in, each direction the operator after the item, and the targets
// that skip operators give the parentheses.
#include "expressions.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <climits>
#include <exception>
#include <string_view>

#include "opcode_table.h"

namespace corvane {

bool isIdentifier(const std::string& s) {
    // 1: a letter or "_", which may start a name; 2: a digit
    static constexpr std::array<uint8_t, 256> kind = [] {
        std::array<uint8_t, 256> k{};
        for (int c = 'a'; c <= 'z'; ++c) k[size_t(c)] = 1;
        for (int c = 'A'; c <= 'Z'; ++c) k[size_t(c)] = 1;
        k['_'] = 1;
        for (int c = '0'; c <= '9'; ++c) k[size_t(c)] = 2;
        return k;
    }();
    if (s.empty() || kind[static_cast<unsigned char>(s[0])] != 1) return false;
    for (char c : s)
        if (!kind[static_cast<unsigned char>(c)]) return false;
    // the keywords, by length: all in lower case
    static constexpr std::string_view keywords[][5] = {
        {}, {}, {"do", "if", "or"}, {"and", "end", "for", "nil", "not"}, {"else", "then"},
        {"break", "local", "until", "while"}, {"elseif", "repeat", "return"}, {}, {"function"}};
    if (s.size() >= std::size(keywords) || s[0] < 'a') return true;
    for (std::string_view k : keywords[s.size()])
        if (!k.empty() && s == k) return false;
    return true;
}

namespace {

bool isComparison(int op) { return op >= OP_JMPNE && op <= OP_JMPGE; }
bool isLeafJump(int op) {
    return (op >= OP_JMPNE && op <= OP_JMP);  // the tests, JMPONT/JMPONF and JMP
}
const Operator negated[] = {Operator::Eq, Operator::Ne, Operator::Ge, Operator::Gt, Operator::Le, Operator::Lt};

}  // namespace

SymbolicStack::SymbolicStack(SyntaxTree& tree, const Function& f, const FlowFacts& facts,
                             const std::vector<int>& childIndex, const std::vector<std::string>& upvalues,
                             LocalDeclarer& declarer)
    : tree_(tree), f_(f), facts_(facts), childIndex_(childIndex), upvalues_(upvalues), declarer_(declarer) {
    entries_.reserve(size_t(f.maxStackSize) + 1);  // (what the chunk records it reaches)
    byBegin_.reserve(facts.regions.size());
    for (size_t r = 0; r < facts.regions.size(); ++r) byBegin_.push_back(int(r));
    std::sort(byBegin_.begin(), byBegin_.end(), [&](int x, int y) {
        const ValueRegion& a = facts.regions[size_t(x)];
        const ValueRegion& b = facts.regions[size_t(y)];
        return a.begin != b.begin ? a.begin < b.begin : a.final > b.final;
    });
    targeted_.assign(f.code.size() + 1, 0);
    for (size_t pc = 0; pc < f.code.size(); ++pc) {
        if (!isJump(opOf(f.code[pc]))) continue;
        int t = jumpTarget(f.code[pc], int(pc));
        if (t >= 0 && size_t(t) <= f.code.size()) targeted_[size_t(t)] = 1;
    }
    firstRegion_.assign(f.code.size() + 1, -1);
    for (size_t k = byBegin_.size(); k-- > 0;)
        firstRegion_[size_t(facts.regions[size_t(byBegin_[k])].begin)] = int(k);
}

// The outermost value region that starts at pc inside the one being built, or -1.
int SymbolicStack::regionAt(int pc) const {
    for (int k = firstRegion_[size_t(pc)]; k >= 0 && k < int(byBegin_.size()); ++k) {
        const ValueRegion& r = facts_.regions[size_t(byBegin_[size_t(k)])];
        if (r.begin != pc) break;
        if (r.final < bound_) return byBegin_[size_t(k)];
    }
    return -1;
}

int SymbolicStack::op(int pc) const { return opOf(f_.code[size_t(pc)]); }

// count nils of the PUSHNIL at pc; the first one carries the instruction when first
void SymbolicStack::pushNils(int pc, int count, bool first) {
    for (int k = 0; k < count; ++k) {
        Expr nil;
        nil.kind = ExprKind::Nil;
        nil.pc = k == 0 && first ? pc : none;
        nil.firstPc = pc;
        push(add(std::move(nil)));
    }
}

ExprId SymbolicStack::nilAt(int pc) {
    Expr nil;
    nil.kind = ExprKind::Nil;
    nil.pc = pc;
    nil.firstPc = pc;
    return add(std::move(nil));
}

ExprId SymbolicStack::leftOutOne(int firstPc) {
    Expr k;
    k.kind = ExprKind::Number;
    k.number = 1;
    k.aux = 1;  // written as an integer
    k.pc = none;
    k.firstPc = firstPc;
    return add(std::move(k));
}

ExprId SymbolicStack::oneAnd(ExprId value, int firstPc) {
    Expr e;
    e.kind = ExprKind::Logical;
    e.op = Operator::And;
    e.a = leftOutOne(firstPc);
    e.b = value;
    e.pc = none;
    e.firstPc = firstPc;
    return add(std::move(e));
}

void SymbolicStack::enter(int pc) {
    if (++nesting_ > maxNesting) {
        nesting_ = 0;
        cannotDecompile(f_, pc, "nested too deeply");
    }
}

void SymbolicStack::push(ExprId e) {
    StackEntry s;
    s.expr = e;
    entries_.push_back(std::move(s));
}

ExprId SymbolicStack::pop(int pc) {
    if (depth() <= locals_) cannotDecompile(f_, pc, "stack underflow");
    StackEntry s = std::move(entries_.back());
    entries_.pop_back();
    if (s.expr == none) cannotDecompile(f_, pc, "value of no known shape");
    return s.expr;
}

void SymbolicStack::makeLocals(const std::vector<std::string>& names) {
    for (const std::string& n : names) {
        if (locals_ >= depth()) cannotDecompile(f_, 0, "local without its value");
        StackEntry& s = entries_[size_t(locals_)];
        s = StackEntry{};
        s.local = true;
        s.name = n;
        ++locals_;
    }
}

void SymbolicStack::pushLocal(const std::string& name) {
    if (depth() != locals_) cannotDecompile(f_, 0, "local above pending values");
    StackEntry s;
    s.local = true;
    s.name = name;
    entries_.push_back(std::move(s));
    ++locals_;
}

void SymbolicStack::drop(int count) {
    entries_.resize(size_t(depth() - count));
    if (locals_ > depth()) locals_ = depth();
}

void SymbolicStack::removeLocals(int count) {
    entries_.resize(size_t(depth() - count));
    locals_ -= count;
}

std::vector<ExprId> SymbolicStack::values(int from, int to) const {
    std::vector<ExprId> v;
    if (to > from) v.reserve(size_t(to - from));
    for (int k = from; k < to; ++k) {
        const StackEntry& s = entries_[size_t(k)];
        if (s.more || s.self) continue;
        v.push_back(s.expr);
    }
    return v;
}

ExprId SymbolicStack::pendingLocal(int slot, int pc) {
    if (slot >= depth()) cannotDecompile(f_, pc, "local slot above the stack");
    if (slot >= locals_) declarer_.declareBelow(slot + 1, pc);
    Expr e;
    e.kind = ExprKind::Local;
    e.aux = slot;
    e.text = entries_[size_t(slot)].name;
    e.pc = pc;
    e.firstPc = pc;
    return add(std::move(e));
}

ExprId SymbolicStack::call(int pc) {
    uint32_t i = f_.code[size_t(pc)];
    int a = argA(i);
    if (a < locals_ || a >= depth()) cannotDecompile(f_, pc, "call of a slot that holds no function");
    Expr c;
    c.kind = ExprKind::Call;
    c.pc = pc;
    const StackEntry& fn = entries_[size_t(a)];
    int argsFrom = a + 1;
    if (fn.expr != none && tree_.exprs[size_t(fn.expr)].kind == ExprKind::Call &&
        tree_.exprs[size_t(fn.expr)].method && tree_.exprs[size_t(fn.expr)].pc == none) {
        // a:name(...) prepared by PUSHSELF
        if (a + 1 >= depth() || !entries_[size_t(a) + 1].self) cannotDecompile(f_, pc, "method call without its object");
        const Expr& m = tree_.exprs[size_t(fn.expr)];
        c.method = true;
        c.a = m.a;
        c.text = m.text;
        c.pc2 = m.pc2;
        c.firstPc = m.firstPc;
        argsFrom = a + 2;
    } else {
        if (fn.expr == none) cannotDecompile(f_, pc, "call of a slot that holds no function");
        ExprKind k = tree_.exprs[size_t(fn.expr)].kind;
        if (k != ExprKind::Global && k != ExprKind::Local && k != ExprKind::Upvalue &&
            k != ExprKind::Index && k != ExprKind::Call)
            cannotDecompile(f_, pc, "call of a value that is no variable");
        c.a = fn.expr;
        c.firstPc = tree_.exprs[size_t(fn.expr)].firstPc;
    }
    c.list = values(argsFrom);
    entries_.resize(size_t(a));
    return add(std::move(c));
}

int SymbolicStack::step(int pc) {
    int r = regionAt(pc);
    if (r >= 0) {
        const ValueRegion& vr = facts_.regions[size_t(r)];
        if (vr.nilsBefore > nilsOutside_) {
            // the nils before the region's own of one PUSHNIL (those of enclosing
            // regions starting there are pushed already)
            pushNils(pc, vr.nilsBefore - nilsOutside_, nilsOutside_ == 0);
            nilsOutside_ = vr.nilsBefore;
        }
        if (depth() != vr.slot) cannotDecompile(f_, pc, "value of no known shape");
        valueRegion(vr);
        return vr.final;
    }
    uint32_t i = f_.code[size_t(pc)];
    int o = opOf(i);
    Expr e;
    e.pc = pc;
    e.firstPc = pc;
    switch (o) {
    case OP_PUSHNIL: {
        int n = argU(i);
        if (n > f_.maxStackSize) cannotDecompile(f_, pc, "PUSHNIL beyond the stack size");
        if (nilsOutside_ > n) cannotDecompile(f_, pc, "value of no known shape");
        if (nilsOutside_ == 0 && joinedNil(pc)) {
            // The compiler joins a PUSHNIL to the one before it unless a place to jump to
            // lies between them: where no jump comes, a constant tested and left out made
            // it ("1 and nil").
            push(oneAnd(nilAt(pc), pc));
            pushNils(pc, n - 1, false);
            return pc + 1;
        }
        pushNils(pc, n - nilsOutside_, nilsOutside_ == 0);
        nilsOutside_ = 0;
        return pc + 1;
    }
    case OP_PUSHINT:
        e.kind = ExprKind::Number;
        e.number = argS(i);
        e.aux = 1;  // written as an integer
        break;
    case OP_PUSHSTRING:
        e.kind = ExprKind::String;
        e.text = f_.strings[size_t(argU(i))];
        break;
    case OP_PUSHNUM: case OP_PUSHNEGNUM:
        e.kind = ExprKind::Number;
        e.number = o == OP_PUSHNUM ? f_.numbers[size_t(argU(i))] : -f_.numbers[size_t(argU(i))];
        break;
    case OP_PUSHUPVALUE:
        if (size_t(argU(i)) >= upvalues_.size()) cannotDecompile(f_, pc, "upvalue out of range");
        e.kind = ExprKind::Upvalue;
        e.text = upvalues_[size_t(argU(i))];
        break;
    case OP_GETLOCAL:
        push(pendingLocal(argU(i), pc));
        return pc + 1;
    case OP_GETGLOBAL:
        e.kind = ExprKind::Global;
        e.text = f_.strings[size_t(argU(i))];
        if (!isIdentifier(e.text)) cannotDecompile(f_, pc, "global whose name is no identifier");
        break;
    case OP_GETTABLE: {
        ExprId k = pop(pc);
        ExprId t = pop(pc);
        e.kind = ExprKind::Index;
        e.a = t;
        e.b = k;
        e.firstPc = tree_.exprs[size_t(t)].firstPc;
        break;
    }
    case OP_GETDOTTED: case OP_GETINDEXED: {
        // (the key on top ends in the merged one, where it is the value region before)
        ExprId key = takeMergedOperand(pc);
        ExprId t = pop(pc);
        e.kind = ExprKind::Index;
        e.a = t;
        e.b = key;
        e.pc = none;
        e.firstPc = tree_.exprs[size_t(t)].firstPc;
        break;
    }
    case OP_PUSHSELF: {
        ExprId t = pop(pc);
        const std::string& name = f_.strings[size_t(argU(i))];
        if (!isIdentifier(name)) cannotDecompile(f_, pc, "method name that is no identifier");
        e.kind = ExprKind::Call;
        e.method = true;
        e.a = t;
        e.text = name;
        e.pc = none;
        e.pc2 = pc;
        e.firstPc = tree_.exprs[size_t(t)].firstPc;
        push(add(std::move(e)));
        StackEntry self;
        self.self = true;
        entries_.push_back(self);
        return pc + 1;
    }
    case OP_CREATETABLE:
        e.kind = ExprKind::Table;
        e.aux = int32_t(tree_.tables.size());
        e.number = argU(i);  // the size it announces
        tree_.tables.emplace_back();
        break;
    case OP_SETLIST: case OP_SETMAP: {
        bool list = o == OP_SETLIST;
        int n = list ? argB(i) : 2 * argU(i);
        int tpos = depth() - n - 1;
        if (tpos < locals_) cannotDecompile(f_, pc, "table store without its table");
        ExprId tid = entries_[size_t(tpos)].expr;
        if (tid == none || tree_.exprs[size_t(tid)].kind != ExprKind::Table)
            cannotDecompile(f_, pc, "table store without its table");
        TableData& t = tree_.tables[size_t(tree_.exprs[size_t(tid)].aux)];
        if (list) {
            if (argA(i) != int(t.listFlushes.size()) || (!t.record.empty() && t.recordFirst == false && !t.list.empty()))
                cannotDecompile(f_, pc, "table items of no known order");
            if (t.list.empty() && !t.record.empty()) t.recordFirst = true;
            for (int k = tpos + 1; k < depth(); ++k) {
                if (entries_[size_t(k)].expr == none) cannotDecompile(f_, pc, "table item of no known shape");
                t.list.push_back(entries_[size_t(k)].expr);
            }
            t.listFlushes.push_back(pc);
        } else {
            if (!t.list.empty() && t.recordFirst) cannotDecompile(f_, pc, "table items of no known order");
            for (int k = tpos + 1; k + 1 < depth(); k += 2) {
                if (entries_[size_t(k)].expr == none || entries_[size_t(k) + 1].expr == none)
                    cannotDecompile(f_, pc, "table item of no known shape");
                t.record.emplace_back(entries_[size_t(k)].expr, entries_[size_t(k) + 1].expr);
            }
            t.recordFlushes.push_back(pc);
        }
        entries_.resize(size_t(tpos) + 1);
        return pc + 1;
    }
    case OP_ADD: case OP_SUB: case OP_MULT: case OP_DIV: case OP_POW: {
        ExprId b = pop(pc);
        ExprId a = pop(pc);
        static const Operator ops[] = {Operator::Add, Operator::Add, Operator::Sub, Operator::Mul, Operator::Div, Operator::Pow};
        e.kind = ExprKind::Binary;
        e.op = ops[o - OP_ADD];
        e.a = a;
        e.b = b;
        e.firstPc = tree_.exprs[size_t(a)].firstPc;
        break;
    }
    case OP_ADDI: {
        // (the value on top ends in the constant, where it is the value region before)
        ExprId b = takeMergedOperand(pc);
        ExprId a = pop(pc);
        e.kind = ExprKind::Binary;
        e.op = argS(i) < 0 ? Operator::Sub : Operator::Add;
        e.a = a;
        e.b = b;
        e.pc = none;
        e.firstPc = tree_.exprs[size_t(a)].firstPc;
        break;
    }
    case OP_CONCAT: {
        int n = argU(i);
        if (n < 2 || depth() - n < locals_) cannotDecompile(f_, pc, "CONCAT of values not on the stack");
        e.kind = ExprKind::Concat;
        for (int k = depth() - n; k < depth(); ++k) {
            if (entries_[size_t(k)].expr == none) cannotDecompile(f_, pc, "value of no known shape");
            e.list.push_back(entries_[size_t(k)].expr);
        }
        entries_.resize(size_t(depth() - n));
        e.firstPc = tree_.exprs[size_t(e.list[0])].firstPc;
        break;
    }
    case OP_MINUS: case OP_NOT: {
        e.kind = ExprKind::Unary;
        e.op = o == OP_MINUS ? Operator::Neg : Operator::Not;
        e.a = pop(pc);
        const Expr& x = tree_.exprs[size_t(e.a)];
        e.firstPc = x.firstPc;
        bool closed = size_t(e.a) < closed_.size() && closed_[size_t(e.a)];
        if (o == OP_NOT && ((x.kind == ExprKind::Logical && !closed) || x.valueBegin != none)) {
            // and/or or a comparison as a value, then its NOT: "x == nil", whose NOT takes
            // the place of the nil (written "not x", the "not" would turn x's jumps round;
            // not so where they all end inside x)
            e.kind = ExprKind::Binary;
            e.op = Operator::Eq;
            e.b = nilAt(pc);
            e.pc = none;
        }
        break;
    }
    case OP_CLOSURE: {
        int a = argA(i), b = argB(i);
        if (b > depth() - locals_) cannotDecompile(f_, pc, "CLOSURE takes more values than pushed");
        for (int k = depth() - b; k < depth(); ++k) {
            ExprId u = entries_[size_t(k)].expr;
            ExprKind kind = u == none ? ExprKind::Nil : tree_.exprs[size_t(u)].kind;
            if (kind != ExprKind::Global && kind != ExprKind::Local)
                cannotDecompile(f_, pc, "upvalue that is no plain name");
        }
        e.firstPc = b > 0 ? pc - b : pc;
        entries_.resize(size_t(depth() - b));
        e.kind = ExprKind::Function;
        e.aux = childIndex_[size_t(a)];
        break;
    }
    case OP_CALL: {
        int b = argB(i);
        if (b == 0) return -1;
        ExprId c = call(pc);
        push(c);
        if (b != multipleResults)
            for (int k = 1; k < b; ++k) {
                StackEntry more;
                more.more = true;
                entries_.push_back(more);
            }
        return pc + 1;
    }
    default:
        return -1;
    }
    push(add(std::move(e)));
    return pc + 1;
}

// One operand of a short-circuit expression: its code, the jump testing it and where the
// jump goes.
struct SymbolicStack::Item {
    int start = 0;         // the first instruction of its code
    int jump = -1;         // its jump; -1 for the last operand of a value, which has none
    int op = -1;
    int target = -1;
    ExprId value = none;   // what it tests (a comparison's left operand)
    ExprId right = none;   // a comparison's right operand
    int cls = 0;           // where it jumps: a later item, or exitTrue / exitFalse
    bool both = false;     // its target is both exits (the two are one place)
    bool dir = false;      // the jump is taken when the operand is true
    bool plain = false;    // the jump is emitted by the operator after it (a tested value)
    bool last = false;     // no operator follows it
    bool dropped = false;  // a constant tested into the next operand, which compiles to nothing
    bool nilTested = false;  // written "x ~= nil" (the last test inside "not (...)")
    bool notEnd = false;   // the last test inside a "not (...)" around kept values: its NOT
                           // and test are one jump, which keeps no value
};

// Where an expression's jumps end: for a value, where the value is complete (final) and
// the PUSHNILJMP / PUSHINT 1 that give comparisons their value; for a condition, the
// places that mean true and false.
struct SymbolicStack::Exits {
    bool value = false;
    int final = -1;
    int nilAt = -1;
    int oneAt = -1;
    std::vector<int> onTrue;
    std::vector<int> onFalse;
    // read inside "not (...)": a condition's last jump falls through when the group is
    // false, and a value's jumps to the nil and the 1 kept their values inside the group
    // (JMPONT / JMPONF that the outer "not" turned into JMPT / JMPF)
    bool outerNot = false;
};

namespace {

constexpr int exitTrue = -2;
constexpr int exitFalse = -3;

bool contains(const std::vector<int>& v, int x) { return std::find(v.begin(), v.end(), x) != v.end(); }
bool isOnJump(int op) { return op == OP_JMPONT || op == OP_JMPONF; }

}  // namespace

int SymbolicStack::runItems(int begin, int end, bool value, std::vector<Item>& items) {
    int base = depth();
    int pc = begin;
    while (pc < end) {
        Item it;
        it.start = pc;
        for (;;) {
            if (pc >= end) break;
            int o = op(pc);
            if (regionAt(pc) < 0 && (isLeafJump(o) || o == OP_PUSHNILJMP)) break;
            int next = step(pc);
            if (next < 0) cannotDecompile(f_, pc, std::string(opInfo[o].name) + " inside an expression");
            pc = next;
        }
        if (pc >= end) break;
        uint32_t i = f_.code[size_t(pc)];
        int o = opOf(i);
        int t = o == OP_PUSHNILJMP ? -1 : jumpTarget(i, pc);
        if (value && (o == OP_PUSHNILJMP || (o == OP_JMP && t == end && pc + 1 < end && op(pc + 1) == OP_POP)))
            break;
        if (o == OP_PUSHNILJMP) cannotDecompile(f_, pc, "PUSHNILJMP of no known shape");
        it.jump = pc;
        it.op = o;
        it.target = t;
        if (isComparison(o)) {
            it.right = pop(pc);
            it.value = pop(pc);
        } else if (o == OP_JMP) {
            if (it.start != pc) cannotDecompile(f_, pc, "conditional jump of no known shape");
            it.value = nilAt(pc);
            if (joinedNil(pc)) {
                // a nil tested false becomes a JMP only where it kept a PUSHNIL of its own:
                // right after another, where no jump comes, a constant tested and left out
                // stood between them ("1 and nil")
                it.value = oneAnd(it.value, pc);
            }
        } else {
            it.value = pop(pc);
        }
        if (depth() != base) cannotDecompile(f_, pc, "conditional jump of no known shape");
        items.push_back(it);
        ++pc;
    }
    return pc;
}

ExprId SymbolicStack::leaf(Item& it, const Exits& exits, bool flip) {
    if (it.dropped) {  // "nil or", or "1 and"
        Expr k;
        k.kind = it.dir != flip ? ExprKind::Nil : ExprKind::Number;
        k.number = 1;
        k.aux = 1;  // written as an integer
        k.pc = none;
        k.firstPc = it.start - 1;
        return add(std::move(k));
    }
    if (it.jump < 0) return it.value;
    int o = it.op;
    bool dir = it.dir != flip;  // the direction as written, inside the "not (...)" around it
    Expr e;
    e.pc = it.jump;
    e.firstPc = it.start;
    if (isComparison(o)) {
        int rel = o - OP_JMPNE;
        e.kind = ExprKind::Binary;
        e.op = dir ? Operator(int(Operator::Ne) + rel) : negated[rel];
        e.a = it.value;
        e.b = it.right;
        return add(std::move(e));
    }
    if (o == OP_JMPONT || o == OP_JMPONF) {
        // a kept value stands inside an even number of "not (...)", which the direction
        // as written tells
        if (dir != (o == OP_JMPONT)) noKnownShape(f_, it.jump, "conditional jump of no known shape");
        it.plain = true;
        return it.value;
    }
    if (o == OP_JMP) {  // a nil, which can only jump when false
        if (dir) cannotDecompile(f_, it.jump, "conditional jump of no known shape");
        return it.value;
    }
    bool direct = (o == OP_JMPT) == dir;  // the jump tests the value itself
    // a jump that gives no value of its own (to PUSHNILJMP or the PUSHINT after it); under
    // an odd number of "not (...)" the jump was a JMPONT / JMPONF on the other exit's list
    bool valueLost = exits.value && it.cls < 0 && exits.outerNot == flip && !it.notEnd;
    // the last operand of a value: its own code must end in the jump
    bool last = exits.value && it.last;
    // a PUSHINT tested for "false" is a test the compiler leaves out: it is written x ~= nil
    // (but for the last test inside "not (...)" around kept values: its NOT and test)
    const Expr& tested = tree_.exprs[size_t(it.value)];
    bool numberDropped = o == OP_JMPF && tested.kind == ExprKind::Number && tested.pc != none &&
                         op(tested.pc) == OP_PUSHINT && !it.notEnd;
    // and/or or a comparison computed as a value and then tested: written plainly (or
    // negated) it would be tested jump by jump, so it is compared with nil
    const Expr& v = tree_.exprs[size_t(it.value)];
    // (not one whose jumps all end inside it, at an operand the compiler left out: its
    // last operand is what the test reads)
    bool closed = size_t(it.value) < closed_.size() && closed_[size_t(it.value)];
    bool computed = (v.kind == ExprKind::Logical && !closed) || v.valueBegin != none;
    // "not x" tested as it is: the compiler would turn its NOT and the jump into one jump
    // (so is "x == nil" read off a NOT after a value, whose nil is that NOT)
    bool eqNil = v.kind == ExprKind::Binary && v.op == Operator::Eq && v.pc == none && v.b != none &&
                 it.jump >= 1 && op(it.jump - 1) == OP_NOT && tree_.exprs[size_t(v.b)].kind == ExprKind::Nil &&
                 tree_.exprs[size_t(v.b)].pc == it.jump - 1;
    bool keptNot = this->keptNot(it) || eqNil;
    if (direct && !valueLost && !numberDropped && !computed && !keptNot && !it.nilTested) {
        it.plain = true;
        return it.value;
    }
    if (!direct && !last && !computed && !it.nilTested) {  // not x: the jump takes the place of the NOT
        e.kind = ExprKind::Unary;
        e.op = Operator::Not;
        e.a = it.value;
        return add(std::move(e));
    }
    // x ~= nil: its jump takes the place of the nil; "not" turns the jump round
    if (facts_.depth[size_t(it.jump)] + 1 > f_.maxStackSize) ++nilsBeyond_;
    e.kind = ExprKind::Binary;
    e.op = Operator::Ne;
    e.a = it.value;
    e.b = nilAt(it.jump);
    e.pc = none;
    ExprId ne = add(std::move(e));
    if (direct) return ne;
    Expr n;
    n.kind = ExprKind::Unary;
    n.op = Operator::Not;
    n.a = ne;
    n.pc = none;
    n.firstPc = it.start;
    return add(std::move(n));
}

// Items [lo, hi] as one (parenthesised) expression whose true and false exits are onTrue
// and onFalse (item indices, or exitTrue / exitFalse).
ExprId SymbolicStack::group(std::vector<Item>& items, int lo, int hi, int onTrue, int onFalse,
                            const Exits& exits, bool flip) {
    int pcForErrors = items[size_t(lo)].start;
    enter(pcForErrors);
    int n = int(items.size());
    if (lo == hi) {
        Item& it = items[size_t(lo)];
        if (it.jump >= 0) {
            int want = it.dir ? onTrue : onFalse;
            int other = it.dir ? onFalse : onTrue;
            int through = lo + 1 < n ? lo + 1 : (exits.value != exits.outerNot ? exitFalse : exitTrue);
            bool ok = it.cls == want || (it.both && want < 0);
            if (!ok || other != through) cannotDecompile(f_, it.jump, "conditional jump of no known shape");
        }
        ExprId e = leaf(it, exits, flip);
        leave();
        return e;
    }
    // the operators of this level: where no earlier jump goes past, and no earlier jump
    // out of the group goes the way the operator continues
    std::vector<int> at;
    at.reserve(size_t(hi - lo));
    int furthest = -1;
    bool outTrue = false, outFalse = false;
    for (int r = lo + 1; r <= hi; ++r) {
        const Item& it = items[size_t(r) - 1];
        if (it.jump >= 0) {
            if (it.cls > lo && it.cls <= hi)
                furthest = std::max(furthest, it.cls);
            else
                (it.dir ? outTrue : outFalse) = true;
        }
        bool andOp = !items[size_t(r) - 1].dir;
        if (furthest <= r && !(andOp ? outTrue : outFalse)) at.push_back(r);
    }
    if (at.empty()) noKnownShape(f_, pcForErrors, "conditional jump of no known shape");
    size_t k = at.size();
    std::vector<int> elemTrue(k + 1), elemFalse(k + 1);
    int nextAnd = onTrue, nextOr = onFalse;
    for (size_t p = k + 1; p-- > 0;) {
        elemTrue[p] = nextAnd;
        elemFalse[p] = nextOr;
        if (p >= 1) {
            int r = at[p - 1];
            if (!items[size_t(r) - 1].dir)
                nextAnd = r;
            else
                nextOr = r;
        }
    }
    // element p is the items [first[p], first[p + 1])
    std::vector<int> first(k + 2);
    first[0] = lo;
    for (size_t p = 1; p <= k; ++p) first[p] = at[p - 1];
    first[k + 1] = hi + 1;
    // an element that ends in a nil that jumps when true, or in a nil of its own tested as
    // it is: only inside "not (... nil and ...)" does the first jump when the group is
    // false, and the second is "not nil", its NOT and test one jump
    auto trueNil = [&](size_t p, bool negated) {
        const Item& it = items[size_t(first[p + 1]) - 1];
        if (it.op == OP_JMP) return it.dir != negated;
        // (the last test inside "not (...)" around kept values is its NOT and test)
        return pushedNil(it) && !it.notEnd && (it.op == OP_JMPT) == (it.dir != negated);
    };
    // joins the elements [p, end] read with the given flip
    auto chain = [&](size_t p, size_t end, bool negated) {
        ExprId tree = none;
        for (size_t q = p; q <= end; ++q) {
            ExprId right = group(items, first[q], first[q + 1] - 1, elemTrue[q], elemFalse[q], exits, negated);
            if (tree == none) {
                tree = right;
                continue;
            }
            const Item& before = items[size_t(first[q]) - 1];
            tree = join(tree, right, before, negated);
        }
        return tree;
    };
    // "not x" as the last operand of element p: the NOT and the jump after it are one
    // instruction, on the line where x ends. A jump on a later line than x's code is that
    // of an operator after x inside "not (...)".
    auto lateNot = [&](size_t p, bool negated) {
        if (f_.lines.empty() || p >= k) return false;
        const Item& it = items[size_t(first[p + 1]) - 1];
        if (it.jump < 1 || (it.op != OP_JMPT && it.op != OP_JMPF)) return false;
        const Expr& v = tree_.exprs[size_t(it.value)];
        if ((it.op == OP_JMPT) == (it.dir != negated) || v.kind == ExprKind::Logical || v.valueBegin != none)
            return false;
        return f_.lines[size_t(it.jump)] != f_.lines[size_t(it.jump) - 1];
    };
    // whether the items of elements [p, end] read inside "not (...)" have a shape
    // of each item of this level: whether it can stand before the last operand inside
    // "not (...)" (counted from lo, so that a run's items are checked at once)
    std::vector<int> badBefore(size_t(hi - lo) + 2, 0);
    for (int r = lo; r <= hi; ++r) {
        const Item& it = items[size_t(r)];
        // (a kept value: where the "not" leaves the direction it keeps its value in)
        bool bad = (isOnJump(it.op) && (it.dir == flip) != (it.op == OP_JMPONT)) || (it.op == OP_JMP && it.dir == flip);
        // a nil or a number tested right after it is pushed is a jump or nothing (a nil
        // kept is "not nil")
        ExprKind kind = it.value == none ? ExprKind::Nil : tree_.exprs[size_t(it.value)].kind;
        bool test = it.op == OP_JMPT || it.op == OP_JMPF;
        // (a JMPT tests a number as it is, or in place of its NOT: both read either way)
        if (test && kind == ExprKind::Number && it.op != OP_JMPT) bad = true;
        if (test && kind == ExprKind::Nil && !(pushedNil(it) && (it.op == OP_JMPT) != (it.dir == flip))) bad = true;
        badBefore[size_t(r - lo) + 1] = badBefore[size_t(r - lo)] + (bad ? 1 : 0);
    }
    auto negatable = [&](size_t p, size_t end) {
        int lastItem = first[end + 1] - 1;
        if (badBefore[size_t(lastItem - lo)] != badBefore[size_t(first[p] - lo)]) return false;
        const Item& last = items[size_t(lastItem)];
        if (last.dropped || last.op == OP_JMPONT || last.op == OP_JMPONF || last.op == OP_JMP ||
            (last.jump < 0 && !(exits.value && isNot(last.value))))
            return false;
        // the "not" and the jump after it are one instruction: the last operand inside is
        // tested as it is, else its own NOT would stay; the last jump of a value must be
        // there before the "not" turns it round, so that operand is a comparison
        if (last.op != OP_JMPT && last.op != OP_JMPF) return true;
        return (last.op == OP_JMPT) == (last.dir == flip) && !(exits.value && last.last);
    };
    // else the last operand is written "x ~= nil" inside, whose nil takes the place of the
    // NOT where the stack has room for it (the last jump of a value is a comparison's, and
    // "x ~= nil" is the one compiled to a test): the last item, or null
    auto nilLast = [&](size_t p, size_t end) -> Item* {
        int lastItem = first[end + 1] - 1;
        if (badBefore[size_t(lastItem - lo)] != badBefore[size_t(first[p] - lo)]) return nullptr;
        Item& last = items[size_t(lastItem)];
        if (last.dropped || (last.op != OP_JMPT && last.op != OP_JMPF) || pushedNil(last) ||
            facts_.depth[size_t(last.jump)] + 1 > f_.maxStackSize)
            return nullptr;
        return &last;
    };
    // an element that ends in a kept value that jumps the way opposite to the one it keeps
    // its value in: it stands inside one more "not (...)", up to the first element that
    // ends otherwise
    auto keptTurned = [&](size_t p) {
        const Item& it = items[size_t(first[p + 1]) - 1];
        return isOnJump(it.op) && (it.dir != flip) != (it.op == OP_JMPONT);
    };
    ExprId tree = none;
    for (size_t p = 0; p <= k;) {
        size_t end = p;
        bool negate = false;
        if (exits.value && keptTurned(p)) {
            while (end < k && keptTurned(end)) ++end;
            if (keptTurned(end) || !negatable(p, end))
                noKnownShape(f_, items[size_t(first[p])].jump, "conditional jump of no known shape");
            items[size_t(first[end + 1]) - 1].notEnd = true;
            negate = true;
        } else if (trueNil(p, flip)) {
            // the run reaches the first element that is no such nil: the "not" turned its
            // last jump round
            while (end < k && trueNil(end, flip)) ++end;
            Item* nil = trueNil(end, flip) || negatable(p, end) ? nullptr : nilLast(p, end);
            if (trueNil(end, flip) || (!negatable(p, end) && !nil))
                noKnownShape(f_, items[size_t(first[p])].jump, "conditional jump of no known shape");
            if (nil) nil->nilTested = true;
            negate = true;
        } else if (lateNot(p, flip)) {
            // (a run of a bounded number of operands)
            ++end;
            while (end < k && end < p + 64 && lateNot(end, flip)) ++end;
            while (end > p && !negatable(p, end)) --end;
            negate = end > p;
        }
        ExprId part;
        if (negate) {
            Item& last = items[size_t(first[end + 1]) - 1];
            Expr outer;
            outer.kind = ExprKind::Unary;
            outer.op = Operator::Not;
            outer.pc = none;
            if (last.jump < 0) {  // the last operand of a value: its NOT is this "not"
                const Expr& x = tree_.exprs[size_t(last.value)];
                outer.pc = x.pc;
                last.value = x.a;
            }
            outer.a = chain(p, end, !flip);
            outer.firstPc = items[size_t(first[p])].start;
            part = add(std::move(outer));
        } else {
            part = chain(p, p, flip);
        }
        tree = tree == none ? part : join(tree, part, items[size_t(first[p]) - 1], flip);
        p = end + 1;
    }
    leave();
    return tree;
}

// a and b, or a or b, after the item before b.
ExprId SymbolicStack::join(ExprId a, ExprId b, const Item& before, bool flip) {
    Expr e;
    e.kind = ExprKind::Logical;
    e.op = before.dir != flip ? Operator::Or : Operator::And;
    e.a = a;
    e.b = b;
    e.pc = before.plain ? before.jump : none;
    e.firstPc = tree_.exprs[size_t(a)].firstPc;
    return add(std::move(e));
}

ExprId SymbolicStack::tree(std::vector<Item>& items, const Exits& exits) {
    // A first test that jumps to the next one when false: the compiler writes that for
    // "x and nil or ...", where the nil compiles to nothing. Such tests are taken off the
    // front and put back before the rest.
    size_t prefixes = 0;
    while (!exits.value && items.size() - prefixes >= 2) {
        const Item& it = items[prefixes];
        const Item& next = items[prefixes + 1];
        // (not a pushed nil: that is "not nil or 1 and ..."; nor a NOT kept before it: that
        // is "not not x or 1 and ...", the second NOT and the test one jump)
        if (it.op != OP_JMPF || next.jump < 0 || it.target != next.start || pushedNil(it) || keptNot(it)) break;
        ++prefixes;
    }
    if (prefixes > 0) {
        std::vector<Item> front(items.begin(), items.begin() + long(prefixes));
        items.erase(items.begin(), items.begin() + long(prefixes));
        ExprId e = tree(items, exits);
        for (size_t k = prefixes; k-- > 0;) {
            const Item& it = front[k];
            Expr nil;
            nil.kind = ExprKind::Nil;
            nil.pc = none;
            nil.firstPc = it.jump;
            Expr head;  // "x and nil"
            head.kind = ExprKind::Logical;
            head.op = Operator::And;
            head.a = it.value;
            head.b = add(std::move(nil));
            head.pc = it.jump;
            head.firstPc = it.start;
            ExprId h = add(std::move(head));
            // and and or bind alike, from the left: "x and nil or" goes before the
            // leftmost operand of e
            std::vector<ExprId> spine;
            ExprId leftmost = e;
            while (tree_.exprs[size_t(leftmost)].kind == ExprKind::Logical) {
                spine.push_back(leftmost);
                leftmost = tree_.exprs[size_t(leftmost)].a;
            }
            Expr join;
            join.kind = ExprKind::Logical;
            join.op = Operator::Or;
            join.a = h;
            join.b = leftmost;
            join.pc = none;
            join.firstPc = it.start;
            ExprId r = add(std::move(join));
            for (size_t m = spine.size(); m-- > 0;) {
                Expr link = tree_.exprs[size_t(spine[m])];
                link.a = r;
                link.firstPc = it.start;
                r = add(std::move(link));
            }
            e = r;
        }
        return e;
    }
    // A test that jumps to the instruction after it: "x or 1 and ..." or "x and nil or ...",
    // whose constant the compiler tests and takes back. The constant becomes an item
    // without code.
    bool anyDropped = false;
    for (size_t k = 0; k + 1 < items.size() && !anyDropped; ++k)
        anyDropped = items[k].target == items[k + 1].start;
    if (anyDropped) {
        std::vector<Item> all;
        all.reserve(items.size() * 2);
        for (size_t k = 0; k < items.size(); ++k) {
            const Item& it = items[k];
            all.push_back(it);
            bool toExit = !exits.value && (contains(exits.onTrue, it.target) || contains(exits.onFalse, it.target));
            if (k + 1 == items.size() || it.jump < 0 || it.target != items[k + 1].start || toExit) continue;
            // (also a nil's JMP: "nil and nil or ...")
            bool nilJump = it.op == OP_JMP;
            if (!isComparison(it.op) && it.op != OP_JMPT && it.op != OP_JMPF && !nilJump) continue;
            Item c;
            c.start = it.target;
            c.dropped = true;
            // the operator after it: "or" after a nil, "and" after a 1 (a pushed nil tested
            // false is "not nil", its NOT and test one jump: "not nil or 1 and ...", and so
            // is a NOT kept before the test: "not not x or 1 and ..."; tested true, it is
            // "not nil and nil or ...")
            c.dir = (it.op == OP_JMPF && !pushedNil(it) && !keptNot(it)) || nilJump ||
                    (it.op == OP_JMPT && pushedNil(it));
            all.push_back(c);
        }
        items.swap(all);
    }
    // A comparison reads either way round: before a left-out constant it is first read as
    // "x or 1 and ...", and as "x and nil or ..." where that has no shape.
    std::vector<Item> other;
    for (size_t k = 1; k < items.size(); ++k)
        if (items[k].dropped && isComparison(items[k - 1].op)) {
            if (other.empty()) other = items;
            other[k].dir = true;
        }
    if (other.empty()) return operands(items, exits);
    int beyond = nilsBeyond_;
    int nesting = nesting_;
    try {
        return operands(items, exits);
    } catch (const ShapeError&) {
        std::exception_ptr failure = std::current_exception();
        nilsBeyond_ = beyond;
        nesting_ = nesting;
        items.swap(other);
        try {
            return operands(items, exits);
        } catch (const ShapeError&) {
            std::rethrow_exception(failure);
        }
    }
}

// The and/or tree of items, each with its jump's target, as a group or inside "not (...)".
ExprId SymbolicStack::operands(std::vector<Item>& items, const Exits& exits) {
    int n = int(items.size());
    for (int k = 0; k < n; ++k) {
        Item& it = items[size_t(k)];
        if (it.jump < 0) continue;
        int t = it.target;
        bool isOn = it.op == OP_JMPONT || it.op == OP_JMPONF;
        it.cls = INT_MIN;
        if (exits.value) {
            if (t == exits.final && isOn) it.cls = it.op == OP_JMPONT ? exitTrue : exitFalse;
            else if (t == exits.oneAt && !isOn) it.cls = exitTrue;
            else if (t == exits.nilAt && !isOn) it.cls = exitFalse;
        } else {
            bool inF = contains(exits.onFalse, t), inT = contains(exits.onTrue, t);
            if (inF || inT) {
                it.cls = inF ? exitFalse : exitTrue;
                it.both = inF && inT;
            }
        }
        if (it.cls == INT_MIN) {
            // the start of a later item
            auto found = std::lower_bound(items.begin() + k + 1, items.end(), t,
                                          [](const Item& x, int pc) { return x.start < pc; });
            if (found != items.end() && found->dropped) {
                // to the left-out constant, or past it to the operand after it: the way the
                // jump reads as it is (the test right before the constant goes past it)
                bool plainly = it.op == OP_JMPT ? found->dir : (it.op == OP_JMPF || it.op == OP_JMP) && !found->dir;
                if (found - items.begin() == k + 1 || !plainly) ++found;
            }
            if (found == items.end() || found->start != t || found - items.begin() < k + 2)
                cannotDecompile(f_, it.jump, "conditional jump of no known shape");
            it.cls = int(found - items.begin());
        }
    }
    items.back().last = true;
    // The same jumps read as "not (...)" around the whole group: its exits change places
    // and the NOT after the last operand of a value is that "not". That reading is taken
    // where the plain one has no shape.
    int bad = directions(items, false, !exits.value);
    // (in a value, the outer "not" is the NOT after the last operand, or it turned the
    // last comparison round)
    const Item end = items.back();
    bool canNegate = !exits.value || (end.jump < 0 && isNot(end.value)) || (end.jump >= 0 && isComparison(end.op));
    bool kept = false;
    for (const Item& it : items) {
        if (it.dropped || (!exits.value && it.jump < 0)) canNegate = false;
        kept = kept || isOnJump(it.op);
    }
    // (a value with kept values is read inside it only where its plain reading needs more
    // stack than the function has: those stand inside a second "not (...)" there)
    bool keptInside = kept && canNegate && exits.value;
    if (kept) canNegate = false;
    // A value's last operand "not x" with x a name or an index: x is loaded where the NOT
    // is emitted, on one line. A NOT on a later line is that of "not (...)".
    bool lateNot = false;
    if (bad < 0 && canNegate && exits.value && end.jump < 0 && !f_.lines.empty()) {
        const Expr& v = tree_.exprs[size_t(end.value)];
        ExprKind x = tree_.exprs[size_t(v.a)].kind;
        lateNot = (x == ExprKind::Global || x == ExprKind::Local || x == ExprKind::Index) && v.pc >= 1 &&
                  f_.lines[size_t(v.pc)] != f_.lines[size_t(v.pc) - 1];
    }
    // A reading that has no shape, where another may follow, leaves the items as they were
    // and keeps its failure.
    std::vector<Item> before;
    std::exception_ptr failure;
    int beyond = nilsBeyond_;
    int nesting = nesting_;
    auto undo = [&] {
        items = before;
        nilsBeyond_ = beyond;
        nesting_ = nesting;
    };
    auto reads = [&](auto&& read, bool another, ExprId& e) {
        if (!another) {
            e = read();
            return true;
        }
        before = items;
        try {
            e = read();
            return true;
        } catch (const ShapeError&) {
            failure = std::current_exception();
            undo();
            return false;
        }
    };
    // the reading inside "not (...)", with the directions of the items set for it
    auto negated = [&] {
        for (Item& it : items)
            if (it.cls == exitTrue || it.cls == exitFalse) it.cls = it.cls == exitTrue ? exitFalse : exitTrue;
        Exits inner = exits;
        inner.outerNot = true;
        Expr outer;
        outer.kind = ExprKind::Unary;
        outer.op = Operator::Not;
        outer.pc = none;
        if (exits.value && items.back().jump < 0) {
            const Expr& last = tree_.exprs[size_t(items.back().value)];
            outer.pc = last.pc;
            items.back().value = last.a;
        }
        outer.a = group(items, 0, n - 1, exitTrue, exitFalse, inner, false);
        outer.firstPc = items.front().start;
        return add(std::move(outer));
    };
    ExprId e = none;
    if (bad < 0 && !lateNot) {
        // a value read plainly whose "x ~= nil" pushes a nil beyond the recorded stack
        // size: the compiler read it inside "not (...)", which turns those tests round
        bool retry = canNegate && exits.value;
        // (where no reading is open to it, no text of ours compiles to this value)
        auto keptNegated = [&] {
            directions(items, true, false);
            try {
                e = negated();
                if (nilsBeyond_ == beyond) return e;
            } catch (const ShapeError&) {
            }
            if (failure) std::rethrow_exception(failure);
            cannotDecompile(f_, items.front().start, "value whose test of nil goes beyond the stack size");
        };
        if (reads([&] { return group(items, 0, n - 1, exitTrue, exitFalse, exits, false); }, retry || keptInside, e)) {
            if (nilsBeyond_ == beyond) return e;
            if (!retry) {
                if (!exits.value) return e;
                if (!keptInside) cannotDecompile(f_, items.front().start, "value whose test of nil goes beyond the stack size");
                undo();
                return keptNegated();
            }
            undo();
        } else if (keptInside) {
            return keptNegated();
        }
    }
    // read inside "not (...)", the last test of a condition tests its operand as it is: a
    // "not x" there keeps its NOT, which the jump does not take the place of (whole: no
    // nil inside that needs a "not (...)" of its own)
    auto negatedShape = [&](bool whole) {
        if (directions(items, true, !exits.value) >= 0 && whole) return false;
        const Item& last = items.back();
        return exits.value || (last.op != OP_JMPT && last.op != OP_JMPF) || (last.op == OP_JMPT) == last.dir;
    };
    if (!canNegate || !negatedShape(true)) {
        // else the nils that jump when true stand in "not (nil and ...)" groups inside, in
        // the plain reading or, where that has no shape, inside the one "not (...)"
        directions(items, false, !exits.value);
        auto plainly = [&] {
            if (bad < 0) return group(items, 0, n - 1, exitTrue, exitFalse, exits, false);
            // (a lone operand has no group to stand in)
            if (n == 1) cannotDecompile(f_, bad, "conditional jump of no known shape");
            for (const Item& it : items)
                if ((it.op == OP_JMPONT || it.op == OP_JMPONF) && it.dir != (it.op == OP_JMPONT))
                    cannotDecompile(f_, bad, "conditional jump of no known shape");
            return group(items, 0, n - 1, exitTrue, exitFalse, exits, false);
        };
        if (reads(plainly, canNegate, e)) {
            // (a value's test of nil beyond the stack size: the reading inside "not (...)"
            // or none)
            if (!exits.value || nilsBeyond_ == beyond) return e;
            if (!canNegate || !negatedShape(false))
                cannotDecompile(f_, items.front().start, "value whose test of nil goes beyond the stack size");
            undo();
            negatedShape(false);
            e = negated();
            if (nilsBeyond_ != beyond)
                cannotDecompile(f_, items.front().start, "value whose test of nil goes beyond the stack size");
            return e;
        }
        if (!negatedShape(false)) std::rethrow_exception(failure);
    }
    return negated();
}

// A PUSHNIL right before pc with no place to jump to between them: the compiler would have
// joined a nil at pc to it.
bool SymbolicStack::joinedNil(int pc) const {
    return pc >= 1 && op(pc - 1) == OP_PUSHNIL && !targeted_[size_t(pc)];
}

// A PUSHNIL of one nil and its test right after it.
bool SymbolicStack::pushedNil(const Item& it) const {
    return (it.op == OP_JMPT || it.op == OP_JMPF) && it.start + 1 == it.jump && op(it.start) == OP_PUSHNIL &&
           argU(f_.code[size_t(it.start)]) == 1;
}

// A NOT kept before the test: its operand is that NOT's value, tested right after it.
bool SymbolicStack::keptNot(const Item& it) const {
    if (it.jump < 0 || it.value == none) return false;
    const Expr& v = tree_.exprs[size_t(it.value)];
    return v.kind == ExprKind::Unary && v.op == Operator::Not && v.pc != none && v.pc + 1 == it.jump;
}

bool SymbolicStack::isNot(ExprId e) const {
    const Expr& x = tree_.exprs[size_t(e)];
    return x.kind == ExprKind::Unary && x.op == Operator::Not && x.pc != none;
}

// Directions, from the last item back: a jump to an item goes the way the operator before
// that item continues. With swapped, the exits change places (the group read inside a
// "not"). condition: the items are those of a condition, not of a value. Returns the first
// jump that fits no direction, or -1.
int SymbolicStack::directions(std::vector<Item>& items, bool swapped, bool condition) const {
    int bad = -1;
    for (int k = int(items.size()) - 1; k >= 0; --k) {
        Item& it = items[size_t(k)];
        if (it.jump < 0) continue;
        if (it.cls == exitTrue) it.dir = !swapped;
        else if (it.cls == exitFalse) it.dir = swapped;
        else it.dir = !items[size_t(it.cls) - 1].dir;
        bool isOn = it.op == OP_JMPONT || it.op == OP_JMPONF;
        // in a condition, a nil of its own tested as it is compiles to a JMP or to
        // nothing: kept, it is "not nil"
        bool pushed = condition && pushedNil(it);
        // (a jump to where both exits are goes either way, before the last operand: the
        // way its operand reads)
        if (it.both && k + 1 < int(items.size())) {
            if (isOn) it.dir = it.op == OP_JMPONT;
            else if (it.op == OP_JMP) it.dir = false;
            else if (pushed) it.dir = it.op == OP_JMPF;
        }
        bool nil = pushed && (it.op == OP_JMPT) == it.dir;
        if (bad < 0 && ((isOn && it.dir != (it.op == OP_JMPONT)) || (it.op == OP_JMP && it.dir) || nil)) bad = it.jump;
    }
    return bad;
}

// The operand that the ADDI, GETDOTTED or GETINDEXED at pc holds: its number (positive: a
// negative one is subtracted), key or local.
ExprId SymbolicStack::mergedOperand(int pc) {
    uint32_t i = f_.code[size_t(pc)];
    if (op(pc) == OP_GETINDEXED) return pendingLocal(argU(i), pc);
    Expr k;
    k.pc = pc;
    k.firstPc = pc;
    if (op(pc) == OP_GETDOTTED) {
        k.kind = ExprKind::String;
        k.text = f_.strings[size_t(argU(i))];
    } else {
        k.kind = ExprKind::Number;
        k.aux = 1;  // written as an integer
        k.number = argS(i) < 0 ? -double(argS(i)) : double(argS(i));
    }
    return add(std::move(k));
}

// The operand the instruction at pc merged into itself: the value on top where a value
// region ends in it, else the constant or local the instruction holds.
ExprId SymbolicStack::takeMergedOperand(int pc) {
    ExprId x = mergedInto_ == pc ? pop(pc) : mergedOperand(pc);
    mergedInto_ = none;
    return x;
}

ExprId SymbolicStack::valueRegion(const ValueRegion& r) {
    enter(r.begin);
    int saved = bound_;
    bound_ = r.final;
    int base = depth();
    std::vector<Item> items;
    int stop = runItems(r.begin, r.final, true, items);
    // the nils its last PUSHNIL pushes after its own: values after it
    if (r.nilsAfter > 0 && depth() < base + 1 + r.nilsAfter) cannotDecompile(f_, r.begin, "value of no known shape");
    std::vector<StackEntry> after(entries_.end() - (r.nilsAfter > 0 ? r.nilsAfter : 0), entries_.end());
    entries_.resize(entries_.size() - after.size());
    Exits exits;
    exits.value = true;
    exits.final = r.final;
    int schemeBegin = none;
    if (stop < r.final) {
        schemeBegin = stop;
        exits.nilAt = op(stop) == OP_PUSHNILJMP ? stop : stop + 2;
        exits.oneAt = exits.nilAt + 1;
        if (exits.oneAt + 1 != r.final || op(exits.oneAt) != OP_PUSHINT ||
            argS(f_.code[size_t(exits.oneAt)]) != 1 || op(exits.nilAt) != OP_PUSHNILJMP)
            cannotDecompile(f_, stop, "value of no known shape");
    }
    if (r.mergedLast && depth() == base && schemeBegin == none && !items.empty()) {
        // its last operand is in the instruction after it, which takes the value
        Item last;
        last.start = items.back().jump + 1;
        last.value = mergedOperand(r.final);
        items.push_back(last);
        mergedInto_ = r.final;
    } else if (depth() == base + 1 && !r.mergedLast) {
        Item last;
        last.start = items.empty() ? r.begin : items.back().jump + 1;
        last.value = pop(stop);
        items.push_back(last);
    } else if (depth() != base || schemeBegin == none) {
        cannotDecompile(f_, r.begin, "value of no known shape");
    }
    if (items.empty()) cannotDecompile(f_, r.begin, "value of no known shape");
    ExprId e = tree(items, exits);
    if (schemeBegin == none && std::all_of(items.begin(), items.end(), [](const Item& it) { return it.jump < 0 || it.cls >= 0; })) {
        if (closed_.size() <= size_t(e)) closed_.resize(size_t(e) + 1, 0);
        closed_[size_t(e)] = 1;
    }
    if (schemeBegin != none) {
        tree_.exprs[size_t(e)].valueBegin = schemeBegin;
        tree_.exprs[size_t(e)].valueEnd = r.final;
    }
    tree_.exprs[size_t(e)].firstPc = r.begin;
    bound_ = saved;
    push(e);
    entries_.insert(entries_.end(), after.begin(), after.end());
    leave();
    return e;
}

ExprId SymbolicStack::condition(const CondRange& cond, int& testPc) {
    testPc = none;
    if (cond.begin >= cond.end) return none;
    enter(cond.begin);
    int base = depth();
    std::vector<Item> items;
    int stop = runItems(cond.begin, cond.end, false, items);
    if (stop != cond.end || items.empty() || items.back().jump != cond.end - 1 || depth() != base)
        cannotDecompile(f_, cond.begin, "conditional jump of no known shape");
    Exits exits;
    exits.onTrue = cond.onTrue;
    exits.onFalse = cond.onFalse;
    // A nil of its own tested for nil, jumping to the code right after it, which both exits
    // are: that nil tested as it is would be a JMP, so it is "not nil or 1", the constant
    // and its test left out.
    // (or where a JMP there took that jump along: then the two go where the JMP goes)
    const Item& only = items.front();
    size_t after = size_t(cond.end);
    bool taken = after < f_.code.size() && op(cond.end) == OP_JMP && jumpTarget(f_.code[after], cond.end) == only.target;
    bool nilOr = !cond.endsTrue && items.size() == 1 && only.op == OP_JMPF && pushedNil(only) &&
                 (only.target == cond.end || taken) && cond.onFalse.size() == 1 && cond.onFalse[0] == only.target;
    if (nilOr) {
        exits.onFalse.clear();
        if (!contains(exits.onTrue, only.target)) exits.onTrue.push_back(only.target);
    }
    auto orOne = [&] {
        Item one;
        one.start = cond.end;
        one.value = leftOutOne(cond.end);
        items.push_back(one);
    };
    if (cond.endsTrue || nilOr) orOne();
    // An empty then-block, where both exits are: a reading whose "x ~= nil" pushes a nil
    // beyond the recorded stack size is that of "... or 1", whose jumps all mean true.
    bool empty = !cond.endsTrue && !nilOr && cond.onFalse.size() == 1 && cond.onFalse[0] == cond.end &&
                 contains(cond.onTrue, cond.end);
    std::vector<Item> plain;
    if (empty) plain = items;
    int beyond = nilsBeyond_;
    ExprId e = tree(items, exits);
    if (empty && nilsBeyond_ != beyond) {
        items.swap(plain);
        nilsBeyond_ = beyond;
        exits.onFalse.clear();
        orOne();
        e = tree(items, exits);
    }
    if (items.back().plain) testPc = items.back().jump;
    leave();
    return e;
}

}  // namespace corvane
