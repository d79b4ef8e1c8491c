// Control-flow structuring. The compiler keeps a stack depth that every statement starts
// and ends at (the number of active locals), so statement boundaries show in the depth;
// loops show as jumps back to their start; everything else is forward jumps whose targets
// are the ends of the constructs they belong to. One thing blurs that: a JMP emitted right
// where jumps were waiting for their target takes them along, so that they jump straight
// to where the JMP goes ("threaded" jumps below). Each block therefore knows where jumps
// pending at its end go when such a JMP follows it.
#include "control_flow.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <exception>
#include <span>
#include <utility>

#include "opcode_table.h"

namespace corvane {

namespace {

std::string failureText(const Function& f, int pc, const std::string& what) {
    return "cannot decompile instruction " + std::to_string(pc + 1) + " of the function defined at line " +
           std::to_string(f.lineDefined) + " (at offset " + std::to_string(f.codeOffset + size_t(pc) * 4) +
           "): " + what;
}

}  // namespace

[[noreturn]] void cannotDecompile(const Function& f, int pc, const std::string& what) {
    throw ChunkError(FailureKind::Unsupported, failureText(f, pc, what));
}

[[noreturn]] void noKnownShape(const Function& f, int pc, const std::string& what) {
    throw ShapeError(failureText(f, pc, what), pc);
}

namespace {

bool isTest(int op) { return opInfo[op].jump == JumpKind::Test; }

// Minima over a fixed array, for the first entry below a limit at or after a place in log n
// steps.
class MinTree {
public:
    explicit MinTree(const std::vector<int>& v) {
        n_ = int(v.size());
        while (size_ < n_) size_ *= 2;
        t_.assign(2 * size_t(size_), INT_MAX);
        for (int k = 0; k < n_; ++k) t_[size_t(size_ + k)] = v[size_t(k)];
        for (int k = size_ - 1; k >= 1; --k) t_[size_t(k)] = std::min(t_[size_t(2 * k)], t_[size_t(2 * k + 1)]);
    }
    // the first index >= from whose value is below limit, or -1
    int firstBelow(int from, int limit) const {
        if (from < 0 || from >= n_) return -1;
        int i = from + size_;
        while (t_[size_t(i)] >= limit) {
            while (i > 1 && (i & 1)) i >>= 1;
            if (i == 1) return -1;
            ++i;
        }
        while (i < size_) {
            i *= 2;
            if (t_[size_t(i)] >= limit) ++i;
        }
        return i - size_;
    }

private:
    int n_ = 0;
    int size_ = 1;
    std::vector<int> t_;
};

// The lowest stack slot instruction i reads at depth d, or INT_MIN for one that ends
// straight code (a jump that is no test, a loop's instruction, END).
int lowestRead(uint32_t i, int d) {
    switch (opOf(i)) {
    case OP_CALL: case OP_TAILCALL: return argA(i);
    case OP_RETURN: return argU(i);
    case OP_SETTABLE: return d - std::max(argA(i), argB(i));
    case OP_SETLIST: return d - argB(i) - 1;
    case OP_SETMAP: return d - 2 * argU(i) - 1;
    case OP_JMP: case OP_FORPREP: case OP_FORLOOP: case OP_LFORPREP: case OP_LFORLOOP: case OP_END:
        return INT_MIN;
    default: return d - popsOf(i);
    }
}

// The final of a value whose jump goes to t, the PUSHNILJMP of a comparison's value or the
// PUSHINT after it; -1 for any other t.
int schemeFinal(const std::vector<uint32_t>& code, int t) {
    int n = int(code.size());
    if (t >= 0 && t < n && opOf(code[size_t(t)]) == OP_PUSHNILJMP) return t + 2;
    if (t >= 1 && t < n && opOf(code[size_t(t) - 1]) == OP_PUSHNILJMP && opOf(code[size_t(t)]) == OP_PUSHINT &&
        argS(code[size_t(t)]) == 1)
        return t + 1;
    return -1;
}

// A test (or the JMP of a nil) jumping to the next instruction inside a value: the
// operand after it was a number constant followed by "and" ("a or 1 and b"), or nil
// followed by "or" ("a and nil or b"), which the compiler leaves out together with its
// test, so that every jump of the operands before it goes to the operand after it. The value such an expression starts
// is complete once that operand has its first value and whatever a parenthesised
// expression cannot be followed by (an index, a call, a table's items). Returns those
// jumps as value jumps: where the value is complete, its slot and the jump. Only where
// the code shows the slots below it hold values of an expression rather than locals (the
// debug information, else an instruction other than POP that reads them): elsewhere the
// same code is an if with an empty body before a statement, which decompiles as it is.
struct SkipJump {
    int final, slot, pc, nilsAfter = 0;
    bool mergedLast = false;
};
std::vector<SkipJump> skippedOperands(const Function& f, const std::vector<int>& depth) {
    const std::vector<uint32_t>& code = f.code;
    int n = int(code.size());
    std::vector<SkipJump> out;
    // (a nil's JMP too: "nil and nil or b")
    auto skips = [&](int pc) {
        int o = opOf(code[size_t(pc)]);
        return (isTest(o) || o == OP_JMP) && jumpTarget(code[size_t(pc)], pc) == pc + 1;
    };
    bool any = false;
    for (int pc = 0; pc + 2 < n && !any; ++pc) any = skips(pc);
    if (!any) return out;
    std::vector<int> low(static_cast<size_t>(n));
    for (int pc = 0; pc < n; ++pc) low[size_t(pc)] = lowestRead(code[size_t(pc)], depth[size_t(pc)]);
    // the JMP and POP of a value's "JMP, POP, PUSHNILJMP" read nothing: they are inside it
    for (int pc = 0; pc + 3 < n; ++pc)
        if (opOf(code[size_t(pc)]) == OP_JMP && jumpTarget(code[size_t(pc)], pc) == pc + 4 &&
            opOf(code[size_t(pc) + 1]) == OP_POP && opOf(code[size_t(pc) + 2]) == OP_PUSHNILJMP) {
            low[size_t(pc)] = depth[size_t(pc)];
            low[size_t(pc) + 1] = depth[size_t(pc) + 1];
        }
    MinTree reads(low);
    bool debug = !f.lineInfo.empty();
    // String constants are numbered in the order the source names them: the first
    // instruction using each, and at each pc the highest number first used up to there.
    std::vector<int> firstUse(f.strings.size(), INT_MAX);
    std::vector<int> newest(static_cast<size_t>(n), -1);
    for (int pc = 0; pc < n; ++pc) {
        uint32_t i = code[size_t(pc)];
        Operand kind = opInfo[opOf(i)].operand;
        int best = pc > 0 ? newest[size_t(pc) - 1] : -1;
        size_t k = size_t(argU(i));
        if ((kind == Operand::StringValue || kind == Operand::Name) && k < firstUse.size() && firstUse[k] == INT_MAX) {
            firstUse[k] = pc;
            best = std::max(best, int(k));
        }
        newest[size_t(pc)] = best;
    }
    // The value that the test at pc is in ends in the store to a global named before the
    // operands up to the test: the name is first used inside that value (after the test,
    // by the store or read in the value; or in the operand the test reads, where the stack
    // stays above s), and it is numbered below a constant that those operands use first,
    // before that use. From r, the first instruction after the operand after the test
    // that reads below it, the further operands and their tests are passed over (a
    // bounded number of steps).
    MinTree depths(depth);
    auto namedBefore = [&](int pc, int s, int r) {
        // a test, a JMPONT / JMPONF, a comparison's PUSHNILJMP, or code that leaves a value in slot s
        auto inside = [&](int q) {
            int o = opOf(code[size_t(q)]);
            return isTest(o) || o == OP_JMPONT || o == OP_JMPONF || o == OP_PUSHNILJMP || depth[size_t(q) + 1] > s;
        };
        for (int steps = 0; r >= 0 && steps < 64 && inside(r); ++steps)
            r = reads.firstBelow(r + 1, s + 1);
        auto store = [&](int q) { return opOf(code[size_t(q)]) == OP_SETGLOBAL || opOf(code[size_t(q)]) == OP_SETLOCAL; };
        if (r < 0 || !store(r) || low[size_t(r)] != s) return false;
        // the store of slot s, or one of those right before it that store the values after
        // it in the same assignment
        for (int q = r, steps = 0; q > pc && steps < 64 && store(q) && low[size_t(q)] == s + (r - q); --q, ++steps) {
            if (opOf(code[size_t(q)]) != OP_SETGLOBAL) continue;
            size_t k = size_t(argU(code[size_t(q)]));
            if (k >= firstUse.size() || firstUse[k] > q || firstUse[k] < 1) continue;
            int u = firstUse[k];
            if (newest[size_t(std::min(u - 1, pc))] > int(k) && (u > pc || depths.firstBelow(u + 1, s + 1) > pc))
                return true;
        }
        return false;
    };
    // The value goes on after the operand after the test at pc where a jump from before
    // that test leads into the middle of a value in slot s that comes after it (the first
    // one, within a bounded number of steps from q): no jump from outside a value ends
    // inside it, so the test is inside one too; read as an if before a statement, the
    // jump would end inside that statement.
    std::vector<int> firstFrom(static_cast<size_t>(n) + 1, INT_MAX);  // the first jump to each pc
    for (int pc = 0; pc < n; ++pc)
        if (isJump(opOf(code[size_t(pc)]))) {
            int t = jumpTarget(code[size_t(pc)], pc);
            if (t >= 0 && t <= n) firstFrom[size_t(t)] = std::min(firstFrom[size_t(t)], pc);
        }
    MinTree entered(firstFrom);
    auto enteredFromBefore = [&](int pc, int s, int q) {
        for (int v = q; v >= 0 && v < n && v < q + 64; ++v) {
            int o = opOf(code[size_t(v)]);
            if (!isJump(o)) continue;
            int t = jumpTarget(code[size_t(v)], v);
            int fin = -1;
            if ((o == OP_JMPONT || o == OP_JMPONF) && t <= n && depth[size_t(t)] == s + 1)
                fin = t;
            else if (isTest(o) || o == OP_JMP)
                fin = schemeFinal(code, t);
            if (fin < 0 || fin > n || (fin != t && depth[size_t(t)] != s)) continue;
            // (the first operand of that value: the depth of slot s before it, after pc)
            int begin = v;
            while (begin > pc + 1 && depth[size_t(begin)] != s) --begin;
            int e = entered.firstBelow(begin + 1, pc);
            return e >= 0 && e <= fin;
        }
        return false;
    };
    std::vector<int> active;  // locals active at each pc, from the debug information
    if (debug) {
        active.assign(size_t(n) + 1, 0);
        for (const LocalVar& v : f.locals) {
            if (v.startPc < 0 || v.startPc > n || v.endPc <= v.startPc) continue;
            ++active[size_t(v.startPc)];
            if (v.endPc <= n) --active[size_t(v.endPc)];
        }
        for (int pc = 1; pc <= n; ++pc) active[size_t(pc)] += active[size_t(pc) - 1];
    }
    auto continues = [&](int q, int s) {  // q reads slot s as part of the operand there
        uint32_t i = code[size_t(q)];
        if (low[size_t(q)] != s) return false;
        switch (opOf(i)) {
        case OP_GETTABLE: case OP_GETDOTTED: case OP_GETINDEXED: case OP_PUSHSELF:
        case OP_SETLIST: case OP_SETMAP: case OP_CLOSURE:
            return true;
        case OP_CALL: return argB(i) != 0;
        default: return false;
        }
    };
    // For the JMP of a nil at j starting a value in slot s: where the value is complete, the
    // PUSHNILJMP scheme its jump goes to, or the target of a JMPONT / JMPONF of slot s
    // before the place it jumps to (a bounded number of steps); -1 when there is none.
    auto valueEnd = [&](int j, int s) {
        int t = jumpTarget(code[size_t(j)], j);
        if (t <= j + 1 || t >= n) return -1;
        if (opOf(code[size_t(t)]) == OP_PUSHNILJMP) return t + 2 <= n && depth[size_t(t) + 2] == s + 1 ? t + 2 : -1;
        for (int p = j + 1; p < t && p < j + 64; ++p) {
            int o = opOf(code[size_t(p)]);
            if (o != OP_JMPONT && o != OP_JMPONF) continue;
            int f = jumpTarget(code[size_t(p)], p);
            return f >= t && f <= n && depth[size_t(f)] == s + 1 ? f : -1;
        }
        return -1;
    };
    for (int pc = 0; pc + 2 < n; ++pc) {
        if (!skips(pc)) continue;
        int s = depth[size_t(pc) + 1];
        int last = pc + 1;  // the operand's last instruction
        int next = opOf(code[size_t(pc) + 1]);
        bool nilFirst = next == OP_JMP;
        if ((next == OP_ADDI || next == OP_GETDOTTED || next == OP_GETINDEXED) && low[size_t(pc) + 1] == s - 1) {
            // the operand after it is the constant (or local) that the instruction taking
            // the value merged into itself ("t[a and nil or 'k']", "x + (a and nil or 7)"):
            // the value below it is no local's, so this is a value
            out.push_back({pc + 1, s, pc, 0, true});
            continue;
        }
        if (nilFirst) {
            // the operand after it starts with a nil ("a or 1 and (nil and b)"): it is the
            // value that nil's jump is part of, complete where its jumps give the value
            int f = valueEnd(pc + 1, s);
            if (f < 0) continue;
            last = f - 1;
        } else if (low[size_t(pc) + 1] < s || depth[size_t(pc) + 2] <= s) {
            continue;  // the operand after it: its first instruction pushes, reading nothing below
        }
        int q = reads.firstBelow(last + 1, s + 1);
        while (q >= 0 && continues(q, s)) {
            last = q;
            q = reads.firstBelow(q + 1, s + 1);
        }
        // (called as a statement, it is no value)
        if (q >= 0 && opOf(code[size_t(q)]) == OP_CALL && argA(code[size_t(q)]) == s) continue;
        int fin = last + 1;
        if (depth[size_t(fin)] != s + 1 && q >= 0) {
            // its first value comes with the next in one PUSHNIL ("a or 1 and nil < b"): the
            // value is the comparison's, complete after its PUSHNILJMP scheme (or after that
            // of "not (nil < b) and c", whose comparison jumps to its PUSHNILJMP)
            uint32_t qi = code[size_t(q)];
            int t = jumpTarget(qi, q);
            if (opOf(qi) >= OP_JMPNE && opOf(qi) <= OP_JMPGE) {
                int sf = schemeFinal(code, t);
                if (sf >= 0) fin = sf;
            }
        }
        // a nil whose PUSHNIL pushes the next values too, which no comparison reads ("a, b =
        // x or 1 and nil, nil"): the value is complete with that first nil
        int nilsAfter = 0;
        if (depth[size_t(fin)] > s + 1 && last == pc + 1 && opOf(code[size_t(last)]) == OP_PUSHNIL &&
            !(q >= 0 && opOf(code[size_t(q)]) >= OP_JMPNE && opOf(code[size_t(q)]) <= OP_JMPGE))
            nilsAfter = depth[size_t(fin)] - s - 1;
        if (depth[size_t(fin)] != s + 1 + nilsAfter) continue;
        bool needed;
        if (debug) {
            needed = active[size_t(pc) + 1] < s;
        } else {
            // (past a value that starts with a nil: its jumps read nothing)
            int r = reads.firstBelow(nilFirst ? last + 1 : pc + 1, s);
            // (a POP, or one merged into a SETTABLE, takes locals away, unless it is the
            // POP of values beyond the names right before an assignment's stores, or the
            // SETTABLE's own table is below too)
            uint32_t ri = r >= 0 ? code[size_t(r)] : 0;
            bool pop = opOf(ri) == OP_POP ||
                       (opOf(ri) == OP_SETTABLE && argB(ri) > argA(ri) && depth[size_t(r)] - argA(ri) >= s);
            int after = r + 1 < n ? opOf(code[size_t(r) + 1]) : OP_END;
            bool beyondNames = opOf(ri) == OP_POP && (after == OP_SETLOCAL || after == OP_SETGLOBAL || after == OP_SETTABLE);
            needed = r >= 0 && low[size_t(r)] != INT_MIN && (!pop || beyondNames);
        }
        if (needed || namedBefore(pc, s, q) || enteredFromBefore(pc, s, q)) out.push_back({fin, s, pc, nilsAfter, false});
    }
    return out;
}

}  // namespace

FlowFacts analyseFlow(const Function& f) {
    const std::vector<uint32_t>& code = f.code;
    int n = int(code.size());
    FlowFacts facts;
    facts.depth.assign(size_t(n) + 1, 0);
    int d = f.numParams + (f.isVararg ? 1 : 0);
    for (int pc = 0; pc < n; ++pc) {
        uint32_t i = code[pc];
        int op = opOf(i);
        facts.depth[size_t(pc)] = d;
        const OpInfo& info = opInfo[op];
        bool ok = true;
        switch (info.rule) {
        case DepthRule::PopPush: {
            int need = popsOf(i);
            switch (op) {
            case OP_SETTABLE: need = std::max(argA(i), argB(i)); ok = argA(i) >= 3; break;
            case OP_SETLIST: need = argB(i) + 1; break;
            case OP_SETMAP: need = 2 * argU(i) + 1; break;
            case OP_FORPREP: case OP_FORLOOP: case OP_LFORLOOP: need = 3; break;
            case OP_LFORPREP: need = 1; break;
            case OP_CONCAT: ok = argU(i) >= 2; break;
            default: break;
            }
            if (need > d) ok = false;
            d = depthAfter(i, d);
            break;
        }
        case DepthRule::ToArgU:
            if (argU(i) > d) ok = false;
            d = argU(i);
            break;
        case DepthRule::ToArgB:
            if (argA(i) >= d || argB(i) > argA(i)) ok = false;
            d = argB(i);
            break;
        case DepthRule::Call:
            if (argA(i) >= d) ok = false;
            d = depthAfter(i, d);
            break;
        }
        if (!ok || d < 0) cannotDecompile(f, pc, std::string(info.name) + " takes more than the stack holds");
        if (d > f.maxStackSize)
            cannotDecompile(f, pc, "code pushes beyond its stack size " + std::to_string(f.maxStackSize));
    }
    facts.depth[size_t(n)] = d;
    for (int pc = 0; pc < n; ++pc) {
        uint32_t i = code[pc];
        int op = opOf(i);
        if (op == OP_PUSHNILJMP) {
            if (pc + 2 > n || pc + 1 >= n) cannotDecompile(f, pc, "PUSHNILJMP at the end of the code");
            continue;
        }
        if (!isJump(op)) continue;
        int t = jumpTarget(i, pc);
        if (facts.depth[size_t(t)] != depthAtTarget(i, facts.depth[size_t(pc)]))
            cannotDecompile(f, pc, "jump to a place of another stack depth");
    }

    // value regions, innermost first (in the order of their final instruction)
    std::vector<SkipJump> valueJumps;
    for (int pc = 0; pc < n; ++pc) {
        uint32_t i = code[pc];
        int op = opOf(i);
        if (!isJump(op)) continue;
        int t = jumpTarget(i, pc);
        if (op == OP_JMPONT || op == OP_JMPONF) {
            valueJumps.push_back({t, facts.depth[size_t(t)] - 1, pc});
        } else if (isTest(op) || op == OP_JMP) {
            int fin = schemeFinal(code, t);
            if (fin >= 0 && fin <= n) {
                valueJumps.push_back({fin, facts.depth[size_t(t)], pc});
            } else if (op == OP_JMP && pc + 4 <= n && t == pc + 4 && opOf(code[pc + 1]) == OP_POP &&
                       opOf(code[pc + 2]) == OP_PUSHNILJMP) {
                valueJumps.push_back({t, facts.depth[size_t(t)] - 1, pc});
            }
        }
    }
    std::vector<SkipJump> skipped = skippedOperands(f, facts.depth);
    valueJumps.insert(valueJumps.end(), skipped.begin(), skipped.end());
    std::sort(valueJumps.begin(), valueJumps.end(),
              [](const SkipJump& a, const SkipJump& b) { return a.final != b.final ? a.final < b.final : a.pc < b.pc; });
    facts.regionAt.assign(size_t(n), -1);
    // the latest pc <= from with the given depth, outside the regions found so far
    auto leafStart = [&](int from, int slot) {
        int p = from;
        while (p >= 0) {
            int r = facts.regionAt[size_t(p)];
            if (r >= 0 && facts.regions[size_t(r)].begin < p) {
                p = facts.regions[size_t(r)].begin;
                continue;
            }
            if (facts.depth[size_t(p)] == slot) return p;
            // a nil pushed in one PUSHNIL with the values below it
            if (opOf(code[size_t(p)]) == OP_PUSHNIL && facts.depth[size_t(p)] < slot &&
                facts.depth[size_t(p)] + argU(code[size_t(p)]) > slot)
                return p;
            --p;
        }
        return -1;
    };
    // the first pc at or after p that no region holds yet (regions nest: those inside the
    // one being added hold their pcs already), found past runs of held ones at once
    std::vector<int> nextFree(size_t(n) + 1);
    for (int p = 0; p <= n; ++p) nextFree[size_t(p)] = p;
    auto unassigned = [&](int p) {
        int q = p;
        while (nextFree[size_t(q)] != q) q = nextFree[size_t(q)];
        while (nextFree[size_t(p)] != q) {
            int next = nextFree[size_t(p)];
            nextFree[size_t(p)] = q;
            p = next;
        }
        return q;
    };
    for (size_t k = 0; k < valueJumps.size();) {
        size_t m = k;
        int fin = valueJumps[k].final;
        int slot = valueJumps[k].slot;
        int begin = fin;
        int nilsAfter = 0;
        bool mergedLast = false;
        for (; m < valueJumps.size() && valueJumps[m].final == fin; ++m) {
            nilsAfter = std::max(nilsAfter, valueJumps[m].nilsAfter);
            mergedLast = mergedLast || valueJumps[m].mergedLast;
            if (valueJumps[m].slot != slot)
                cannotDecompile(f, valueJumps[m].pc, "value jumps of two stack depths meet");
            int s = leafStart(valueJumps[m].pc, slot);
            if (s < 0) cannotDecompile(f, valueJumps[m].pc, "value jump without its operand");
            begin = std::min(begin, s);
        }
        // earlier operands whose jumps lead into the region belong to it
        while (begin > 0) {
            int j = begin - 1;
            int op = opOf(code[j]);
            if (!(isTest(op) || op == OP_JMP) || facts.regionAt[size_t(j)] >= 0) break;
            int t = jumpTarget(code[j], j);
            if (t <= begin || t > fin) break;
            int s = leafStart(j, slot);
            if (s < 0) break;
            begin = s;
        }
        int index = int(facts.regions.size());
        facts.regions.push_back({begin, fin, slot, slot - facts.depth[size_t(begin)], nilsAfter, mergedLast});
        for (int p = unassigned(begin); p < fin; p = unassigned(p + 1)) {
            facts.regionAt[size_t(p)] = index;
            nextFree[size_t(p)] = p + 1;
        }
        k = m;
    }
    return facts;
}

namespace {

// The least and the greatest of the values put at each index, over a range of indexes, in
// log n steps.
class RangeTree {
public:
    void resize(size_t n) {
        n_ = n;
        node_.assign(2 * n, {INT_MAX, INT_MIN});
    }
    void put(size_t i, int v) {
        std::pair<int, int>& x = node_[n_ + i];
        x = {std::min(x.first, v), std::max(x.second, v)};
    }
    void build() {
        for (size_t k = n_ - 1; k > 0 && k < n_; --k)
            node_[k] = {std::min(node_[2 * k].first, node_[2 * k + 1].first),
                        std::max(node_[2 * k].second, node_[2 * k + 1].second)};
    }
    // whether a value put at [a, b) lies below lo or above hi
    bool outside(size_t a, size_t b, int lo, int hi) const {
        auto out = [&](size_t k) { return node_[k].first < lo || node_[k].second > hi; };
        for (size_t l = a + n_, h = b + n_; l < h; l /= 2, h /= 2) {
            if ((l & 1) && out(l++)) return true;
            if ((h & 1) && out(--h)) return true;
        }
        return false;
    }

private:
    size_t n_ = 0;
    std::vector<std::pair<int, int>> node_;
};

// For each of n keys a list of pcs, all in one array: count(key) for every entry, then
// start(), then put(key, pc) for every entry again in the reverse order of the lists.
class PcLists {
public:
    void resize(size_t n) { start_.assign(n + 1, 0); }
    void count(int key) { ++start_[size_t(key)]; }
    void start() {
        for (size_t k = 1; k < start_.size(); ++k) start_[k] += start_[k - 1];
        items_.resize(size_t(start_.back()));
        start_.back() = int(items_.size());
    }
    void put(int key, int pc) { items_[size_t(--start_[size_t(key)])] = pc; }
    std::span<const int> operator[](size_t key) const {
        return {items_.data() + start_[key], items_.data() + start_[key + 1]};
    }

private:
    std::vector<int> start_;  // where each key's list begins; the last entry is the end
    std::vector<int> items_;
};

struct Context {
    std::vector<int> breakTo;  // where a break of the innermost loop jumps
    int threadTo = -1;         // where jumps pending at the block's end are sent
    bool breaksTo(int t) const { return std::find(breakTo.begin(), breakTo.end(), t) != breakTo.end(); }
};

class Structurer {
public:
    Structurer(const Function& f, ControlFlow& cf, const std::vector<Choice>& readings)
        : f_(f), code_(f.code), cf_(cf), readings_(readings) {
        int n = int(code_.size());
        const FlowFacts& facts = cf_.facts;
        backJumps_.resize(size_t(n));
        targeted_.assign(size_t(n) + 1, 0);
        sources_.resize(size_t(n) + 1);
        forLoopTo_.assign(size_t(n), -1);
        nextControl_.assign(size_t(n) + 1, n);
        auto backJump = [&](int pc, int op, int t) {
            return (op == OP_JMP || isTest(op)) && t <= pc && facts.regionAt[size_t(pc)] < 0;
        };
        for (int pc = 0; pc < n; ++pc) {
            int op = opOf(code_[pc]);
            if (!isJump(op)) continue;
            int t = jumpTarget(code_[pc], pc);
            ++targeted_[size_t(t)];
            sources_.count(t);
            if (op == OP_FORLOOP || op == OP_LFORLOOP) {
                if (t <= pc) forLoopTo_[size_t(t)] = pc;
            } else if (backJump(pc, op, t)) {
                backJumps_.count(t);
            }
        }
        sources_.start();
        backJumps_.start();
        for (int pc = n - 1; pc >= 0; --pc) {
            int op = opOf(code_[pc]);
            if (!isJump(op)) continue;
            int t = jumpTarget(code_[pc], pc);
            sources_.put(t, pc);
            if (op != OP_FORLOOP && op != OP_LFORLOOP && backJump(pc, op, t)) backJumps_.put(t, pc);
        }
        // the innermost for loop around each pc
        forAround_.assign(size_t(n), -1);
        std::vector<int> open;  // preps of the for loops around pc
        for (int pc = 0; pc < n; ++pc) {
            while (!open.empty() && forLoopTo_[size_t(open.back()) + 1] < pc) open.pop_back();
            if (!open.empty()) forAround_[size_t(pc)] = open.back();
            int op = opOf(code_[pc]);
            if ((op == OP_FORPREP || op == OP_LFORPREP) && pc + 1 < n && forLoopTo_[size_t(pc) + 1] > pc)
                open.push_back(pc);
        }
        for (int pc = 0; pc < n; ++pc)
            if (!backJumps_[size_t(pc)].empty()) loopStarts_.push_back(pc);
        reach_.resize(size_t(n));
        entry_.resize(size_t(n) + 1);
        for (int pc = 0; pc < n; ++pc) {
            if (!isJump(opOf(code_[pc]))) continue;
            reach_.put(size_t(pc), jumpTarget(code_[pc], pc));
            entry_.put(size_t(jumpTarget(code_[pc], pc)), pc);
        }
        reach_.build();
        entry_.build();
        onceStart_.assign(size_t(n) + 1, -1);
        for (int X = 1; X <= n; ++X) {
            int j = X - 1;
            if (isTest(opOf(code_[size_t(j)])) && facts.regionAt[size_t(j)] < 0 && exitOf(target(j), X))
                onceStart_[size_t(X)] = untilEndingTrue(X);
        }
        breakFirst_.assign(size_t(n) + 1, 0);
        nextOnce_.assign(size_t(n) + 1, n);
        onceVia_.assign(size_t(n) + 1, -1);
        nextVia_.assign(size_t(n) + 1, n);
        std::vector<int> exitTo(size_t(n) + 1, -1);
        for (int pc = n - 1; pc >= 0; --pc) {
            nextOnce_[size_t(pc)] = onceBreak(pc) ? pc : nextOnce_[size_t(pc) + 1];
            onceVia_[size_t(pc)] = onceBreakVia(pc, exitTo);
            nextVia_[size_t(pc)] = onceVia_[size_t(pc)] >= 0 ? pc : nextVia_[size_t(pc) + 1];
            if (takesExits(pc) && (onceStart_[size_t(pc)] >= 0 || bodyEnd(pc))) exitTo[size_t(target(pc))] = pc;
        }
        for (int pc = n - 1; pc >= 0; --pc) {
            int op = opOf(code_[pc]);
            bool control = facts.regionAt[size_t(pc)] < 0 &&
                           (op == OP_JMP || isTest(op) || op == OP_FORPREP || op == OP_LFORPREP);
            nextControl_[size_t(pc)] = control ? pc : nextControl_[size_t(pc) + 1];
        }
    }

    int block(int s, int e, const Context& ctx, int nesting);

private:
    const Function& f_;
    const std::vector<uint32_t>& code_;
    ControlFlow& cf_;
    const std::vector<Choice>& readings_;  // readings to take instead of first guesses
    PcLists backJumps_;  // the jumps back to each pc that may close a loop
    std::vector<int> loopStarts_;
    std::vector<int> forLoopTo_;
    std::vector<int> forAround_;    // the prep of the innermost for loop around each pc, or -1
    std::vector<int> nextControl_;
    std::vector<int> targeted_;     // how many jumps go to each pc
    PcLists sources_;  // the jumps to each pc
    RangeTree reach_;  // the targets of the jumps from each pc
    RangeTree entry_;  // the sources of the jumps to each pc
    std::vector<int> nextOnce_;  // the first onceBreak at or after each pc
    std::vector<int> onceVia_;   // onceBreakVia of each pc
    std::vector<int> nextVia_;   // the first pc at or after each pc with an onceBreakVia
    std::vector<char> breakFirst_;  // by pc: the JMP there took a condition's true jumps along
    std::vector<int> onceStart_;  // untilEndingTrue of each pc, or -1

    // Whether a jump to t goes to X: to X itself, or where a JMP at X that took it along
    // goes (one that leaves the code around, back before it or past it).
    bool exitOf(int t, int X) const { return t == X || (isJmp(X) && target(X) == t && (t < X - 1 || t > X)); }

    // The start of the condition of a repeat loop that never jumps back, ending at its exit
    // X: the tests right before X, each jumping to X or into the condition ("until a and b or
    // c or 1"); -1 when there is none.
    int untilEndingTrue(int X) const {
        int level = depth(X);
        int cs = X;
        while (cs >= 1) {
            int j = cs - 1;
            bool into = exitOf(target(j), X) || (cs < X && target(j) > cs && target(j) <= X);
            if (!isTest(op(j)) || cf_.facts.regionAt[size_t(j)] >= 0 || !into ||
                depthAfter(code_[size_t(j)], depth(j)) != level)
                break;
            // (past value regions at once: inside one the depth may be back at the level
            // before the region's value is pushed)
            int p = j;
            while (p >= 0) {
                int r = cf_.facts.regionAt[size_t(p)];
                if (r >= 0 && cf_.facts.regions[size_t(r)].begin < p)
                    p = cf_.facts.regions[size_t(r)].begin;
                else if (depth(p) != level)
                    --p;
                else
                    break;
            }
            if (p < 0) break;
            cs = p;
        }
        return cs < X ? cs : -1;
    }
    // Whether the JMP at pc can be the break of a repeat loop that never jumps back: its
    // target X ends such a loop's condition, or comes right after it ("until 1"), or right
    // after a return that ends the loop's body ("return until 1"), or after the POP of the
    // body's locals (only in a loop that declares locals before the break's statement:
    // see afterLocals).
    bool onceBreak(int pc) const {
        if (op(pc) != OP_JMP || cf_.facts.regionAt[size_t(pc)] >= 0) return false;
        int X = target(pc);
        return X == pc + 1 || (X > pc + 1 && bodyEnd(X)) || (X > pc && onceStart_[size_t(X)] > pc);
    }
    bool afterLocals(int pc, int X) const {
        return X > pc + 1 && op(X - 1) == OP_POP && onceStart_[size_t(X)] <= pc;
    }
    bool afterLocals(int pc) const { return afterLocals(pc, target(pc)); }
    // whether the code before X ends a loop's body: a return, or the POP of its locals
    bool bodyEnd(int X) const {
        int o = X >= 1 ? op(X - 1) : -1;
        return o == OP_RETURN || o == OP_TAILCALL || o == OP_POP;
    }
    // The same for a JMP at pc that a JMP X took along, going where it goes: the exit X
    // of the loop that the JMP at pc can be a break of, or -1. X ends such a loop's
    // condition, follows the POP of its locals or a return, or comes right after pc (exitTo:
    // of each place, the nearest JMP after pc going there that can be such an exit).
    int onceBreakVia(int pc, const std::vector<int>& exitTo) const {
        if (op(pc) != OP_JMP || cf_.facts.regionAt[size_t(pc)] >= 0) return -1;
        int t = target(pc);
        int X = takesExits(pc + 1) && exitOf(t, pc + 1) ? pc + 1 : exitTo[size_t(t)];
        return X > pc && X != t && (X == pc + 1 || bodyEnd(X) || onceStart_[size_t(X)] > pc) ? X : -1;
    }
    // whether the JMP at X ends a then-block: a test before it jumps right past it
    bool skipsElse(int X) const {
        std::span<const int> from = sources_[size_t(X) + 1];
        return !from.empty() && from.front() < X && isTest(op(from.front()));
    }
    // Whether the JMP at X can take along the exits of a loop that ends right before it: it
    // is the last jump back to where it goes (the end of a loop around), a jump over an else
    // part (forward, or back to the start of a loop around), and no break that pops locals
    // (pushing them back after it).
    bool takesExits(int X) const {
        if (X < 1 || !isJmp(X) || cf_.facts.regionAt[size_t(X)] >= 0) return false;
        int t = target(X);
        std::span<const int> back = backJumps_[size_t(t)];
        if (t <= X && (back.empty() || (back.back() != X && !skipsElse(X)))) return false;
        return !(op(X - 1) == OP_POP && X + 1 < int(code_.size()) && op(X + 1) == OP_PUSHNIL &&
                 argU(code_[size_t(X) - 1]) == argU(code_[size_t(X) + 1]));
    }

    // whether a jump from [a, b) goes before lo or after hi
    bool jumpsOutside(int a, int b, int lo, int hi) const { return reach_.outside(size_t(a), size_t(b), lo, hi); }

    // The reading to take at a choice about pc among that many: the one asked for, else the
    // first guess (0). The choice is recorded where it has another reading.
    int choose(ChoiceKind kind, int pc, int readings) const {
        if (readings < 2) return 0;
        int taken = 0;
        for (const Choice& r : readings_)
            if (r.kind == kind && r.pc == pc && r.taken < readings) taken = r.taken;
        cf_.choices.push_back({kind, pc, readings, taken});
        return taken;
    }
    int op(int pc) const { return opOf(code_[size_t(pc)]); }
    int target(int pc) const { return jumpTarget(code_[size_t(pc)], pc); }
    int depth(int pc) const { return cf_.facts.depth[size_t(pc)]; }
    bool isJmp(int pc) const { return pc >= 0 && pc < int(code_.size()) && op(pc) == OP_JMP; }
    // where a jump to pc ends up when a JMP at pc takes it along
    int threadDest(int pc) const { return isJmp(pc) ? target(pc) : -1; }
    // whether a jump from before pc goes to pc itself (the sources are in order)
    // Of a JMP at pc right after a for loop, where the skip of the loop's prep goes: to
    // the JMP's target (the JMP took it along: it ends a then-block, or it is a break or
    // a loop's end, never a nil), to pc itself (a nil's JMP, which takes nothing along),
    // or -1 where pc is no such JMP.
    int forSkip(int pc) const {
        if (!isJmp(pc) || pc < 1 || (op(pc - 1) != OP_FORLOOP && op(pc - 1) != OP_LFORLOOP)) return -1;
        int prep = target(pc - 1) - 1;
        return prep >= 0 && (op(prep) == OP_FORPREP || op(prep) == OP_LFORPREP) ? target(prep) : -1;
    }
    bool takesSkip(int pc) const { return forSkip(pc) == target(pc) && target(pc) != pc; }
    bool skippedTo(int pc) const {
        std::span<const int> from = sources_[size_t(pc)];
        return !from.empty() && from.front() < pc;
    }
    std::vector<int> exitsAt(int pc) const {
        std::vector<int> v{pc};
        if (isJmp(pc)) v.push_back(target(pc));
        return v;
    }

    int add(Region r) {
        cf_.regions.push_back(std::move(r));
        return int(cf_.regions.size()) - 1;
    }
    void straight(Region& blk, int a, int b, int mergedPops = 0) {
        if (a >= b && mergedPops == 0) return;
        Region r;
        r.kind = RegionKind::Straight;
        r.begin = a;
        r.end = b;
        r.mergedPops = mergedPops;
        int id = add(std::move(r));
        blk.items.push_back(id);
    }
    // the latest pc in [lo, from] at the given depth outside value regions; with shared,
    // also a PUSHNIL whose nils reach across that depth (the statement's first nil pushed
    // with those of the statement before)
    int statementStart(int from, int level, int lo, bool shared = false) const {
        const FlowFacts& facts = cf_.facts;
        int p = from;
        while (p >= lo) {
            int r = facts.regionAt[size_t(p)];
            if (r >= 0 && facts.regions[size_t(r)].begin < p) {
                p = facts.regions[size_t(r)].begin;
                continue;
            }
            if (depth(p) == level) return p;
            if (shared && op(p) == OP_PUSHNIL && depth(p) < level && depth(p) + argU(code_[size_t(p)]) > level)
                return p;
            --p;
        }
        noKnownShape(f_, from, "statement without its start");
    }
    // the last jump back to w from within [w, e) that can close a loop starting at w (one
    // inside a for loop that starts after w is a break of it, taken along), or -1
    int lastBackJump(int w, int e) const {
        std::span<const int> v = backJumps_[size_t(w)];
        auto it = std::lower_bound(v.begin(), v.end(), e);
        while (it != v.begin()) {
            --it;
            if (forAround_[size_t(*it)] < w) return *it;
        }
        return -1;
    }
    // The first jump from [w, c) past c + 1 or back before w, other than where a JMP at
    // c + 1 goes, or c. With such a jump no loop spans [w, c]: only a loop's exits leave it.
    int firstLeaving(int w, int c) const {
        int far = threadDest(c + 1);
        for (int q = w; q < c; ++q) {
            if (!isJump(op(q))) continue;
            int t = target(q);
            if ((t > c + 1 || t < w) && t != far) return q;
        }
        return c;
    }
    // The jump that closes a loop starting at w within [w, e), or -1. threadTo: where the
    // jumps pending at the end of the block go. In the body of a loop that starts at w,
    // a test back to w is no "until" when a loop starting after w and ending after the
    // test holds it: the test leaves that loop, taken along by the closer of the loop
    // around. (Checked only there, at most once per block.)
    int loopCloser(int w, int e, int threadTo) const {
        int c = lastBackJump(w, e);
        if (c < 0 || threadTo != w) return c;
        // (in the body of a loop starting at w, a closer that a jump from before it goes past
        // belongs to the loop around; a loop at w ends before that jump, if at all)
        int q = firstLeaving(w, c);
        if (q < c) {
            c = lastBackJump(w, q);
            if (c < 0 || firstLeaving(w, c) < c) return -1;
        }
        // (a test back to w: first read as the until of a repeat at w, else as the false exit
        // of an if that ends the body, taken along by the jump back)
        if (op(c) != OP_JMP && choose(ChoiceKind::UntilAtStart, c, 2) == 1) return -1;
        if (op(c) == OP_JMP) {
            // A test to the exit of a while over [w, c] is a leaf of its condition or a jump
            // that a break after it took along: otherwise the JMP at c ends an else part.
            std::span<const int> from = sources_[size_t(c) + 1];
            auto it = std::lower_bound(from.begin(), from.end(), c);
            int test = -1;
            bool taken = false;
            while (it != from.begin() && *(it - 1) >= w && test < 0) {
                --it;
                if (isTest(op(*it)) && cf_.facts.regionAt[size_t(*it)] < 0) test = *it;
                else if (op(*it) == OP_JMP) taken = true;
            }
            if (test < 0 || taken) return c;
            Context inner;
            inner.breakTo = exitsAt(c + 1);
            inner.threadTo = w;
            std::vector<int> cond = leaves(w, c, inner, true);
            return std::find(cond.begin(), cond.end(), test) != cond.end() ? c : -1;
        }
        for (int j = c + 1; j < e; ++j) {
            int o = op(j);
            if ((o == OP_JMP || isTest(o)) && cf_.facts.regionAt[size_t(j)] < 0 && target(j) > w && target(j) <= c)
                return -1;
        }
        return c;
    }
    // Where a loop from w whose last jump back is at closer ends: right after it, unless
    // tests after a test there run on to just past the last of them, each jumping forward
    // no further, and a jump from before the closer goes there too (a break, or a leaf of
    // the condition): "until a and (b or 16)", whose last number the compiler left out with
    // its test, the condition holding there as well. Where a JMP follows the last test
    // (the jump back of a while around the repeat), the tests that leave go where that JMP
    // goes, before the loop: it took them along. (A bounded number of tests.)
    int loopEnd(int w, int closer) const {
        int X = closer + 1;
        int n = int(code_.size());
        if (isJmp(closer) || X >= n) return X;
        int level = depthAfter(code_[size_t(closer)], depth(closer));
        std::vector<int> tests;  // where the tests after the closer jump
        for (int p = X, steps = 0; p < n && steps < 64; ++steps) {
            if (!backJumps_[size_t(p)].empty()) break;
            int j = nextControl_[size_t(p)];
            if (j >= n || !isTest(op(j)) || depthAfter(code_[size_t(j)], depth(j)) != level) break;
            for (int q = p + 1; q <= j; ++q) {
                int r = cf_.facts.regionAt[size_t(q)];
                if ((r < 0 || cf_.facts.regions[size_t(r)].begin >= q) && depth(q) == level) return X;
            }
            int t = target(j);
            // (or where a JMP right after them goes, which took their jumps along)
            int E = j + 1;
            int through = threadDest(E);
            if (t <= j && t >= w) break;
            tests.push_back(t);
            auto exit = [&](int to) { return to == E || (through >= 0 && to == through); };
            auto fits = [&](int to) { return (to > closer && to <= E) || exit(to); };
            if (exit(t) && std::all_of(tests.begin(), tests.end(), fits)) {
                auto enters = [&](int to) {
                    std::span<const int> from = sources_[size_t(to)];
                    auto it = std::lower_bound(from.begin(), from.end(), w);
                    return it != from.end() && *it < closer;
                };
                if (enters(E) || (through >= 0 && enters(through))) return E;
            }
            p = j + 1;
        }
        return X;
    }
    int nextLoopStart(int pc, int e, int threadTo) const {
        auto it = std::lower_bound(loopStarts_.begin(), loopStarts_.end(), pc);
        for (; it != loopStarts_.end() && *it < e; ++it)
            if (loopCloser(*it, e, threadTo) >= *it) return *it;
        return e;
    }
    std::vector<int> leaves(int pos, int e, const Context& ctx, bool loopTest = false, int level = -1) const;
    int chooseCondition(const std::vector<int>& leafJumps, const std::vector<int>& onFalse,
                        int e, const Context& ctx, bool isIf, bool numberLast = true) const;
    int threadedTrue(int T, int F, const Context& ctx) const;
    int falseExit(const std::vector<int>& jumps, int k, const std::vector<int>& onFalse, const Context& ctx) const;
    std::vector<int> trueExits(int T, int F, const Context& ctx) const {
        std::vector<int> v{T};
        int t = threadedTrue(T, F, ctx);
        if (t >= 0) v.push_back(t);
        return v;
    }
    // A condition [begin, T) whose true jumps a JMP at T took along to a loop's exit, where
    // that loop starts at T: the JMP is a break, first in that loop (whose end is then a
    // repeat's "until nil", not a while's jump back after a nil)
    void noteBreakFirst(const CondRange& cond) {
        int T = cond.end;
        if (!isJmp(T) || backJumps_[size_t(T)].empty() || target(T) != backJumps_[size_t(T)].back() + 1) return;
        std::span<const int> from = sources_[size_t(target(T))];
        auto it = std::lower_bound(from.begin(), from.end(), cond.begin);
        if (it != from.end() && *it < T &&
            std::find(cond.onTrue.begin(), cond.onTrue.end(), target(T)) != cond.onTrue.end())
            breakFirst_[size_t(T)] = 1;
    }
    int thenEnd(int T, int F, int e, const Context& ctx) const;
    int escapeAfterTrue(int T, int e, const Context& ctx) const;
    struct Clause {
        CondRange cond;
        int T = 0, Fa = 0, escape = -1, end = 0;
    };
    bool planClause(int pos, int e, const Context& ctx, Clause& c, int level = -1) const;
    bool startsIf(int pos, int e, int threadTo) const;
    int ifStatement(Region& blk, int st, int e, const Context& ctx, int nesting, int nilsBefore = 0,
                    const Clause* first = nullptr);
    bool alwaysIf(int st, int X, int e, const Context& ctx, Clause& c) const;
    int loop(Region& blk, int w, int e, int threadTo, int nesting);
    int conditionStart(int w, int closer, const std::vector<int>& exits) const;
    int forLoop(Region& blk, int st, int prep, int e, int nesting, int nilsBefore = 0);
    int onceLoopAt(int st, int e, const Context& ctx, int nilsBefore, int w = -1) const;
    int onceLoop(Region& blk, int w, int X, int nesting);
    void checkNesting(int nesting, int pc) const {
        if (nesting > maxNesting) cannotDecompile(f_, pc, "nested too deeply");
    }
};

// The leaves of a condition from pos: each some expression code and the jump testing it,
// one after the other with no statement between. Returns their jumps. loopTest: the
// condition of a while starting at pos, where a JMP out of the loop is a "nil" of it (as
// in "while nil" or "while a and nil"), not a break at the start of its body.
std::vector<int> Structurer::leaves(int pos, int e, const Context& ctx, bool loopTest, int level) const {
    std::vector<int> jumps;
    const FlowFacts& facts = cf_.facts;
    if (level < 0) level = depth(pos);
    int p = pos;
    while (p < e) {
        if (p != pos && !backJumps_[size_t(p)].empty()) break;  // a loop starts here
        int j = nextControl_[size_t(p)];
        if (j >= e) break;
        int o = op(j);
        if (o == OP_JMP) {
            // a JMP is a leaf only as "nil" (no code of its own), never a break
            bool leavesLoop = ctx.breaksTo(target(j));
            // (back only as far as a loop's start that the end of this block leads to; out of
            // the loop only where this block's pending jumps go too, as an elseif's nil)
            bool back = target(j) <= j && target(j) != ctx.threadTo;
            // (or back out of the loop, taken along by the closer of a loop around it, where
            // a jump from before goes to the JMP itself: as a break the JMP would have taken
            // that jump along; or before a test out of the loop, which no if after a break
            // could make; or after a leaf that jumps past it, where a break first in the body
            // would have taken that jump along)
            // (that test one of the tests right after it, a bounded number)
            bool before = false;
            for (int next = nextControl_[size_t(j) + 1], steps = 0; next < e && isTest(op(next)) && steps < 64 && !before;
                 next = nextControl_[size_t(next) + 1], ++steps)
                before = ctx.breaksTo(target(next));
            for (int q : jumps) before = before || target(q) > j || target(q) == ctx.threadTo;
            if (back && loopTest && leavesLoop && (before || skippedTo(j))) back = false;
            // (the same where a leaf before it jumps to the JMP itself: a nil of the condition)
            std::span<const int> from = sources_[size_t(j)];
            auto first = std::lower_bound(from.begin(), from.end(), pos);
            bool toIt = first != from.end() && *first < j;
            if (toIt && leavesLoop) back = false;
            // (and out of the loop where a leaf before it jumps past it: a break that ends a
            // then-block is followed by nothing of that block, or by the JMP over an else part
            // that the false jumps go just past; nor where any jump from before ends at it,
            // which a break would have taken along)
            bool past = false;
            for (int q : jumps) {
                int t = target(q);
                past = past || (t > j + 1 && !(t == j + 2 && isJmp(j + 1)) && t != ctx.threadTo &&
                                !ctx.breaksTo(t));
            }
            if (j != p || back || (leavesLoop && !loopTest && target(j) != ctx.threadTo && !skippedTo(j) && !past) ||
                takesSkip(j))
                break;
        } else if (!isTest(o)) {
            break;
        }
        if (depthAfter(code_[size_t(j)], depth(j)) != level) break;
        bool clean = true;
        for (int q = p + 1; q <= j && clean; ++q) {
            int r = facts.regionAt[size_t(q)];
            if (r >= 0 && facts.regions[size_t(r)].begin < q) continue;
            if (depth(q) == level) clean = false;
        }
        if (!clean) break;
        jumps.push_back(j);
        p = j + 1;
    }
    return jumps;
}

// How many of the leaves form the condition: the most whose jumps all go to the end of the
// condition, to where its last jump goes, or to the start of a later leaf. 0 when none.
// Where jumps meaning "true" go when the block after a condition ending at T starts with a
// JMP that took them along: a break, or the JMP to the end of an if whose then-block is
// empty (its false jumps then go just past it). -1 when it does not.
int Structurer::threadedTrue(int T, int F, const Context& ctx) const {
    if (!isJmp(T)) return -1;
    int t = target(T);
    bool isBreak = ctx.breaksTo(t);
    if (isBreak || (F == T + 1 && (t >= F || t == ctx.threadTo))) return t;
    // an empty body that ends right before the JMP its false exit was threaded through
    if (t == ctx.threadTo && t < T && isJmp(T + 1) && target(T + 1) == F) return t;
    // a break first in a repeat loop that never jumps back, to the loop's exit
    if (t > T && t != F && onceBreak(T) && !afterLocals(T)) return t;
    // a break first in a loop that starts the body: to the loop's exit, or where a JMP there
    // goes
    std::span<const int> back = backJumps_[size_t(T)];
    if (!back.empty() && t != F) {
        int x = back.back() + 1;
        if ((t == x && t > T) || (t == ctx.threadTo && t < T && isJmp(x) && target(x) == t)) return t;
    }
    return -1;
}

// Where the condition of the first k leaves goes when false: where its last jump goes. But
// a test to the next instruction last is an "or" whose last operand is a number that the
// compiler left out with its test ("a and (b or 16)"): the condition holds there too, and
// it is false only where earlier leaves jump past its end. That is one of onFalse where
// those are known; else the one place past the end (or where the block's pending jumps
// go) that is not where a break after it takes the true jumps. Where no leaf jumps there,
// the condition ends in that number ("a or 1"): the last jump's target.
int Structurer::falseExit(const std::vector<int>& jumps, int k, const std::vector<int>& onFalse,
                          const Context& ctx) const {
    int last = jumps[size_t(k) - 1];
    int T = last + 1;
    if (target(last) != T || !isTest(op(last)) || (last > 0 && op(last) == OP_JMPT && op(last - 1) == OP_PUSHNIL))
        return target(last);
    int Tt = threadedTrue(T, T, ctx);
    int F = -1;
    for (int i = 0; i + 1 < k; ++i) {
        int t = target(jumps[size_t(i)]);
        if (!onFalse.empty()) {
            if (std::find(onFalse.begin(), onFalse.end(), t) != onFalse.end()) return t;
            continue;
        }
        if ((t <= T && t != ctx.threadTo) || t == Tt) continue;
        if (F >= 0 && F != t) return T;
        F = t;
    }
    return F >= 0 ? F : T;
}

int Structurer::chooseCondition(const std::vector<int>& jumps, const std::vector<int>& onFalse,
                                int e, const Context& ctx, bool isIf, bool numberLast) const {
    // the furthest place the leaves before each one jump to
    std::vector<int> reachBefore(jumps.size(), -1);
    for (size_t i = 1; i < jumps.size(); ++i)
        reachBefore[i] = std::max(reachBefore[i - 1], target(jumps[i - 1]));
    // whether the first k leaves can be the condition
    auto accepts = [&](int k, bool nilBeforeNil = false) {
        int last = jumps[size_t(k) - 1];
        int T = last + 1;
        int F = numberLast ? falseExit(jumps, k, onFalse, ctx) : target(last);
        if (!onFalse.empty() && std::find(onFalse.begin(), onFalse.end(), F) == onFalse.end()) return false;
        if (isIf && thenEnd(T, F, e, ctx) < 0) return false;
        int Tt = threadedTrue(T, F, ctx);
        auto fits = [&](int i) {
            int t = target(jumps[size_t(i)]);
            if (t == T || t == Tt || t == F) return true;
            if (std::find(onFalse.begin(), onFalse.end(), t) != onFalse.end()) return true;
            // A test jumping to the next: "x and nil or ..." and "x or 1 and ...", a
            // comparison too (but no constant that the test leaves out: a PUSHINT before
            // JMPF, a PUSHNIL before JMPT). In an if, a JMPT or a comparison that way reads
            // as well as the end of a condition ending in a number around another if,
            // where no leaf before it jumps further; that reading keeps the nested if's
            // else part.
            int j = jumps[size_t(i)];
            // (In a loop's condition, which no statement can stand before, a PUSHNIL before
            // JMPT is "not nil": "while not nil and nil or b".)
            bool leftOut = j > 0 && ((op(j) == OP_JMPF && op(j - 1) == OP_PUSHINT) ||
                                     (op(j) == OP_JMPT && op(j - 1) == OP_PUSHNIL && isIf));
            bool endsIf = isIf && op(j) != OP_JMPF && reachBefore[size_t(i)] <= j + 1;
            if (t == j + 1 && isTest(op(j)) && !endsIf && !leftOut) return true;
            // a nil jumping to the next leaf: "nil and nil or b", whose second nil the
            // compiler leaves out with its jump
            if (t == j + 1 && op(j) == OP_JMP) return true;
            if (t <= j + 1 || t > T) return false;
            // the start of a later leaf
            auto it = std::lower_bound(jumps.begin(), jumps.begin() + k, t - 1);
            return it != jumps.begin() + k && *it == t - 1;
        };
        if (k > 1 && !fits(0)) return false;
        bool ok = true;
        for (int i = 1; i + 1 < k && ok; ++i) ok = fits(i);
        // A NOT right before a test is never the whole of what the test reads (the
        // compiler folds such a NOT into the jump), nor is a nil of a PUSHNIL of its own
        // (tested, it is a JMP or nothing; one pushed with nils before it keeps its test,
        // "local a, b = 1 if (nil) or nil"). A test jumping after such a NOT or PUSHNIL the
        // way its own value says (JMPT to "true", JMPF to "false") is then "not nil" or
        // "not not x" under a "not" around the group; but where the leaves hold a JMP as
        // "nil", the JMP is more likely the end of a then-block, and the shorter condition
        // is meant.
        // A JMP as "nil" means "true" only under such a "not" ("not (nil and x)"): it
        // goes to the then-block itself, never the last leaf, and not before a last
        // leaf that is a JMP too.
        bool withNil = false;
        for (int i = 0; i < k; ++i) withNil = withNil || op(jumps[size_t(i)]) == OP_JMP;
        for (int i = 0; i < k && ok; ++i) {
            int j = jumps[size_t(i)];
            int t = target(j);
            bool toTrue = t == T || t == Tt;
            bool toFalse = t == F || std::find(onFalse.begin(), onFalse.end(), t) != onFalse.end();
            if (op(j) == OP_JMP && toTrue && !toFalse && (i + 1 == k || t != T || (op(last) == OP_JMP && !nilBeforeNil)))
                ok = false;
            bool folded = j > 0 && (op(j - 1) == OP_NOT || (op(j - 1) == OP_PUSHNIL && argU(code_[size_t(j) - 1]) == 1));
            if (!withNil || !folded) continue;
            if ((op(j) == OP_JMPT && toTrue && !toFalse) || (op(j) == OP_JMPF && toFalse && !toTrue)) ok = false;
        }
        return ok;
    };
    // The condition an if reads first among the first k leaves, the most that fit.
    auto preferred = [&](int k) {
        // "if a then else b end" rather than "if not a or nil then b end" (the same code,
        // where b ends in no JMP that would make it a then-block before an else part)
        // (and where no test jumps to that JMP: as the JMP after an empty then-block it
        // would have taken such jumps along; nor to the JMP b ends in, which then is a nil's)
        // The same inside the leaves: "if c and nil then else if d ..." and "elseif nil
        // then elseif d", where the JMP after the empty then-block follows a nil's JMP
        // that goes just past it. Read as leaves, the first nil would have to mean "true"
        // and skip only the second. (The first such pair only: one more try of the leaves
        // before it.)
        for (int i = 1; i + 1 < k; ++i) {
            int j = jumps[size_t(i)];
            if (op(j) != OP_JMP || jumps[size_t(i) - 1] != j - 1 || op(j - 1) != OP_JMP || target(j - 1) != j + 1)
                continue;
            int t = target(j);
            bool toJ = false;
            for (int q = 0; q < i; ++q) toJ = toJ || target(jumps[size_t(q)]) == j;
            if (!toJ && t > j + 1 && (t <= e || t == ctx.threadTo) &&
                !ctx.breaksTo(t) && accepts(i))
                return i;
            break;
        }
        int nil = jumps[size_t(k) - 1];
        bool toNil = false;
        for (int i = 0; i + 1 < k; ++i) toNil = toNil || target(jumps[size_t(i)]) == nil;
        // (not after a nil of its own tested false: that is "not nil", whose test would
        // be a JMP where the nil were the whole condition)
        int before = k > 1 ? jumps[size_t(k) - 2] : -1;
        bool nilBefore = before >= 1 && op(before) == OP_JMPF && op(before - 1) == OP_PUSHNIL &&
                         argU(code_[size_t(before) - 1]) == 1;
        if (k > 1 && !toNil && !nilBefore && op(nil) == OP_JMP && target(jumps[size_t(k) - 2]) == nil + 1 &&
            target(nil) > nil + 1 && target(nil) <= e && (!isJmp(target(nil) - 1) || skippedTo(target(nil) - 1)) &&
            !ctx.breaksTo(target(nil)) && accepts(k - 1))
            return k - 1;
        return k;
    };
    int k = int(jumps.size());
    while (k >= 1 && !accepts(k)) --k;
    if (k == 0 || !isIf) return k;
    // An if's condition is a choice: the first guess; the most leaves that fit where that
    // guess is shorter; then the next shorter ones that fit (three at most, within a few
    // leaves).
    int guess = preferred(k);  // (at most k)
    int longer = guess != k ? 1 : 0;
    // Last, the most leaves that fit where a nil meaning "true" stands before a last leaf
    // that is a nil too: "not (nil and x) or nil", otherwise never read.
    int nilOr = 0;
    for (int m = int(jumps.size()); m > k && nilOr == 0; --m)
        if (op(jumps[size_t(m) - 1]) == OP_JMP && accepts(m, true)) nilOr = m;
    int shorter = std::min(guess - 1, 3);
    int reading = choose(ChoiceKind::ConditionLength, jumps.front(), 1 + longer + shorter + (nilOr > 0 ? 1 : 0));
    if (reading == 0) return guess;
    if (reading == 1 && longer) return k;
    if (reading == 1 + longer + shorter) return nilOr;
    int skip = reading - longer - 1;  // shorter ones that fit, passed over
    for (int s = guess - 1; s >= 1 && s >= guess - 8; --s)
        if (accepts(s) && skip-- == 0) return s;
    return 0;
}

// Where the then-block of a condition ending at T ends: where its false jumps go, or the
// JMP there that took them along; -1 when there is no such place.
int Structurer::thenEnd(int T, int F, int e, const Context& ctx) const {
    if (F >= T && F <= e) return F;
    if (ctx.threadTo == F) return e;
    if (e - 1 >= T && isJmp(e - 1) && target(e - 1) == F) return e - 1;
    for (int p = T + 1; p < e; ++p)
        if (isJmp(p) && isJmp(p - 1) && target(p) == F && target(p - 1) > p) return p;
    // A break right after the then-block took its false jumps along: the last break to F
    // at the if's level that no jump from the block before it goes past (a nested if's
    // nil may jump to F too, from inside the block).
    if (!ctx.breaksTo(F)) return -1;
    int level = depth(T);
    int found = -1;
    int far = -1;
    for (int p = T; p < e; ++p) {
        int o = op(p);
        if (!isJump(o)) continue;
        int t = target(p);
        if (o == OP_JMP && t == F && far <= p && depth(p) == level && cf_.facts.regionAt[size_t(p)] < 0) found = p;
        if (t != F && t > p) far = std::max(far, t);
    }
    return found;
}

// For a condition ending at T without a jump meaning "false": the JMP that ends its
// then-block and skips an else part, the first JMP forward at the statement level in
// [T, e) that no earlier jump goes past; -1 when there is none.
int Structurer::escapeAfterTrue(int T, int e, const Context& ctx) const {
    int level = depth(T);
    int far = -1;
    for (int j = T; j < e; ++j) {
        // a loop starting at j holds the JMPs up to its closer
        if (!backJumps_[size_t(j)].empty()) far = std::max(far, lastBackJump(j, e) + 1);
        int o = op(j);
        if (!isJump(o)) continue;
        int t = target(j);
        // (not a nil's JMP right after a for loop: a JMP over an else part would have
        // taken the loop's skip along)
        if (o == OP_JMP && j > T && depth(j) == level && cf_.facts.regionAt[size_t(j)] < 0 &&
            ((t > j && t <= e) || t == ctx.threadTo) && !ctx.breaksTo(t) && far <= j && forSkip(j) != j)
            return j;
        // a for loop's skip goes past the JMP right after the loop, taken along by it
        if ((o == OP_FORPREP || o == OP_LFORPREP) && j + 1 < e && forLoopTo_[size_t(j) + 1] > j)
            t = forLoopTo_[size_t(j) + 1] + 1;
        if (t > j && !ctx.breaksTo(t)) far = std::max(far, t);
    }
    return -1;
}

// One clause of an if starting at pos inside [pos, e): its condition, where its then-block
// ends, and, when an else part follows, the JMP after the block and where the if ends.
// False when no if of known shape starts there.
bool Structurer::planClause(int pos, int e, const Context& ctx, Clause& c, int level) const {
    std::vector<int> jumps = leaves(pos, e, ctx, false, level);
    int k = chooseCondition(jumps, {}, e, ctx, true);
    if (k == 0) return false;
    int last = jumps[size_t(k) - 1];
    c.T = last + 1;
    int F = falseExit(jumps, k, {}, ctx);
    c.Fa = thenEnd(c.T, F, e, ctx);
    c.cond.begin = pos;
    c.cond.end = c.T;
    c.cond.onTrue = trueExits(c.T, F, ctx);
    c.cond.onFalse = {F};
    c.cond.endsTrue = F != target(last);
    if (F == c.T) {
        // no jump means "false": where an else part begins shows only in the JMP before it
        int j = escapeAfterTrue(c.T, e, ctx);
        // (or the then-block is empty, and the false jumps went just past it)
        if (j > c.T && choose(ChoiceKind::ElseAfterTrue, c.T, 2) == 0) {
            c.Fa = j + 1;
            c.cond.onFalse.clear();
            c.cond.endsTrue = true;
        }
    } else if (c.T < e && isJmp(c.T) && F == target(c.T) && F > c.T + 1 && choose(ChoiceKind::TrueOverElse, c.T, 2) == 1) {
        // the then-block is empty and the JMP after it, over an else part, took the jumps
        // meaning "true" along; no jump means "false": the last operand is a constant that
        // the compiler left out
        c.Fa = c.T + 1;
        c.cond.onTrue = {c.T, F};
        c.cond.onFalse.clear();
        c.cond.endsTrue = true;
    }
    // an else part follows when the then-block ends with a JMP that is no break (nor a
    // nil's JMP: one that a jump from before ends at, which a JMP after the block would
    // have taken along)
    c.escape = -1;
    c.end = c.Fa;
    if (c.Fa - 1 >= c.T && isJmp(c.Fa - 1) && !skippedTo(c.Fa - 1)) {
        int j = c.Fa - 1;
        int t = target(j);
        bool closesLoop = t >= c.T && t <= j;
        bool isBreak = ctx.breaksTo(t);
        int before = j - 1 >= c.T ? op(j - 1) : -1;
        bool afterEnd = before == OP_RETURN || before == OP_TAILCALL || (before == OP_JMP && j - 1 >= c.T);
        if (j - 1 >= c.T && op(j - 1) == OP_PUSHNIL && j - 2 >= c.T && isJmp(j - 2)) afterEnd = true;
        // False jumps that land on a JMP: as a statement after the if (a break), that JMP
        // would have taken them along. It is a nil's JMP of an elseif, and j skips to
        // that else part's end.
        if (!c.cond.onFalse.empty() && c.cond.onFalse[0] == c.Fa && isJmp(c.Fa)) afterEnd = true;
        bool escape = !closesLoop && (!isBreak || afterEnd);
        // a JMP to where the loop's breaks go: first read as a break after the if, else as
        // the jump over an else part
        if (!closesLoop && isBreak && !afterEnd && choose(ChoiceKind::JmpAfterThen, j, 2) == 1) escape = true;
        if (escape) c.escape = j;
    }
    if (c.escape < 0) return true;
    int E = target(c.escape);
    if (!(E >= c.Fa && E <= e)) {
        if (ctx.threadTo == E) E = e;
        else if (e - 1 >= c.Fa && isJmp(e - 1) && target(e - 1) == E) E = e - 1;
        else if (ctx.breaksTo(E)) {
            // no else part ends there: a break after a JMP that ends a block inside
            c.escape = -1;
            c.end = c.Fa;
            return true;
        } else {
            return false;
        }
    }
    c.end = E;
    return true;
}

// True when the code at pos (below e) begins an if statement.
bool Structurer::startsIf(int pos, int e, int threadTo) const {
    if (pos >= e || nextLoopStart(pos, e, threadTo) == pos) return false;
    int c = nextControl_[size_t(pos)];
    if (c >= e || !(isTest(op(c)) || op(c) == OP_JMP)) return false;
    int level = depthAfter(code_[size_t(c)], depth(c));
    if (depth(pos) != level) return false;
    const FlowFacts& facts = cf_.facts;
    for (int q = pos + 1; q <= c; ++q) {
        int r = facts.regionAt[size_t(q)];
        if (r >= 0 && facts.regions[size_t(r)].begin < q) continue;
        if (depth(q) == level) return false;
    }
    return true;
}

// An if with its clauses: an else part that is one if ending where this one ends is an
// elseif, read here in a loop rather than as a nested if.
int Structurer::ifStatement(Region& blk, int st, int e, const Context& ctx, int nesting, int nilsBefore,
                            const Clause* first) {
    checkNesting(nesting, st);
    Region r;
    r.kind = RegionKind::If;
    r.begin = st;
    Clause c;
    r.nilsBefore = nilsBefore;
    if (first) c = *first;
    else if (!planClause(st, e, ctx, c, depth(st) + nilsBefore))
        noKnownShape(f_, st, "conditional jump of no known shape");
    int bound = e;
    Context cctx = ctx;
    for (;;) {
        noteBreakFirst(c.cond);
        r.conds.push_back(std::move(c.cond));
        if (c.escape < 0) {
            Context inner = cctx;
            inner.threadTo = c.Fa == bound ? cctx.threadTo : threadDest(c.Fa);
            r.blocks.push_back(block(c.T, c.Fa, inner, nesting + 1));
            r.escapes.push_back(-1);
            r.end = c.Fa;
            break;
        }
        Context thenCtx = cctx;
        thenCtx.threadTo = target(c.escape);
        r.blocks.push_back(block(c.T, c.escape, thenCtx, nesting + 1));
        r.escapes.push_back(c.escape);
        Context elseCtx = cctx;
        elseCtx.threadTo = c.end == bound ? cctx.threadTo : threadDest(c.end);
        Clause next;
        if (startsIf(c.Fa, c.end, elseCtx.threadTo) && planClause(c.Fa, c.end, elseCtx, next) && next.end == c.end) {
            bound = c.end;
            cctx = elseCtx;
            c = next;
            continue;
        }
        r.hasElse = true;
        r.blocks.push_back(block(c.Fa, c.end, elseCtx, nesting + 1));
        r.end = c.end;
        break;
    }
    int end = r.end;
    int id = add(std::move(r));
    blk.items.push_back(id);
    return end;
}

// A loop from st ending at X, right before a forward JMP that took jumps from the loop
// along (a for loop's skip, a while's exits, breaks): that JMP ends the then-block of an if
// whose condition has no code ("if 1 then for ... end else ... end"); a JMP of a condition
// (a nil) takes nothing along. False where no such if can end within e.
bool Structurer::alwaysIf(int st, int X, int e, const Context& ctx, Clause& c) const {
    // (a JMP that starts a loop is a break of it)
    if (X <= st || X >= e || !isJmp(X) || cf_.facts.regionAt[size_t(X)] >= 0 || !backJumps_[size_t(X)].empty())
        return false;
    std::span<const int> from = sources_[size_t(target(X))];
    auto it = std::lower_bound(from.begin(), from.end(), st);
    if (it == from.end() || *it >= X) return false;
    int E = target(X);
    if (ctx.threadTo == E) E = e;
    else if (E <= X || E > e) return false;
    if (ctx.breaksTo(E)) return false;
    c.cond.begin = c.cond.end = st;
    c.T = st;
    c.escape = X;
    c.Fa = X + 1;
    c.end = E;
    return true;
}

// The start of the condition of a repeat loop starting at w whose last jump is at closer:
// earlier tests belong to it while their jumps go to the loop start, past the loop or into
// the condition.
int Structurer::conditionStart(int w, int closer, const std::vector<int>& exits) const {
    int level = depthAfter(code_[size_t(closer)], depth(closer));
    int cs = op(closer) == OP_JMP ? closer : statementStart(closer, level, w);
    for (;;) {
        int j = cs - 1;
        // (a JMP out of the loop that a jump from before goes to is a "nil" of the
        // condition: as a break it would have taken that jump along; so is a JMP into the
        // condition, as no statement of the body jumps past the condition's start)
        // A JMP back to w is a "nil" where a jump from before it goes past it or back before
        // w: a loop ending at that JMP would not let it out.
        bool breakBefore = j >= w && op(j) == OP_JMP && target(j) == w && jumpsOutside(w, j, w, cs);
        bool nil = j >= w && op(j) == OP_JMP &&
                   ((skippedTo(j) && std::find(exits.begin(), exits.end(), target(j)) != exits.end()) ||
                    (target(j) > cs && target(j) <= closer) || breakBefore);
        if (j < w || cf_.facts.regionAt[size_t(j)] >= 0 || !(isTest(op(j)) || nil)) break;
        int t = target(j);
        auto fitsAt = [&](int q, int from) {
            int to = target(q);
            return to == w || std::find(exits.begin(), exits.end(), to) != exits.end() || (to > from && to <= closer);
        };
        bool fits = fitsAt(j, cs);
        // (a test to the next instruction, the start of the condition, is a leaf of it whose
        // constant the compiler left out, "a or (x and nil) or y", where a leaf of the
        // condition comes right before it; after the body it is an empty if)
        bool toNext = !fits && t == cs && t == j + 1 && isTest(op(j));
        if (!(fits || toNext) || depthAfter(code_[size_t(j)], depth(j)) != level) break;
        int start = statementStart(j, level, w);
        if (toNext && !(start - 1 >= w && isTest(op(start - 1)) && cf_.facts.regionAt[size_t(start) - 1] < 0 &&
                        fitsAt(start - 1, cs)))
            break;
        // a JMP from before that start to cs (a break: cs is the exit of a loop ending at
        // j, a test back to w) keeps the test at j out of the condition
        bool entered = false;
        for (int from : sources_[size_t(cs)]) entered = entered || (t == w && from < start && op(from) == OP_JMP);
        // (unless a jump from before j leaves [w, cs]: only the exits of a loop leave it, so
        // no loop ends at j, and the JMP is a nil of this condition)
        if (entered && !isJmp(cs) && jumpsOutside(w, j, w, cs)) entered = false;
        if (entered) break;
        cs = start;
    }
    return cs;
}

int Structurer::loop(Region& blk, int w, int e, int threadTo, int nesting) {
    checkNesting(nesting, w);
    int closer = loopCloser(w, e, threadTo);
    Region r;
    int X = loopEnd(w, closer);
    r.begin = w;
    r.end = X;
    r.closer = closer;
    Context body;
    body.breakTo = exitsAt(X);
    // a jump from the loop to X itself: the JMP there took none of the loop's exits
    // along (they were all waiting for it), so that going where it goes is no exit
    if (body.breakTo.size() > 1) {
        std::span<const int> from = sources_[size_t(X)];
        auto it = std::lower_bound(from.begin(), from.end(), w);
        if (it != from.end() && *it < X) body.breakTo = {X};
    }
    // "repeat ... until nil" ends in a JMP as "while 1 do ... end" does; but a JMP that
    // closes a while takes along the jumps waiting for it, so nothing jumps to it; and a
    // JMP after tests of the loop's condition is the "nil" at its end
    int cs = conditionStart(w, closer, body.breakTo);
    bool repeat = op(closer) != OP_JMP || targeted_[size_t(closer)] > (w == closer ? 1 : 0) || breakFirst_[size_t(w)];
    bool emptyWhile = false;
    if (!repeat && cs > w) {
        // tests after the body that leave the loop are the condition of a repeat: those
        // of a while body could only go back to its start
        for (int j = cs; j < closer && !repeat; ++j)
            if (isTest(op(j)) && cf_.facts.regionAt[size_t(j)] < 0 &&
                body.breaksTo(target(j)))
                repeat = true;
        // (or a while whose body is empty: the jump back right after its condition)
        if (repeat && choose(ChoiceKind::EmptyWhile, closer, 2) == 1) {
            repeat = false;
            emptyWhile = true;
        }
    }
    if (repeat) {
        r.kind = RegionKind::Repeat;
        CondRange cond;
        cond.begin = cs;
        cond.end = X;
        cond.onTrue = body.breakTo;
        cond.onFalse = {w};
        cond.endsTrue = X != closer + 1;
        r.conds.push_back(std::move(cond));
        body.threadTo = -1;
        r.blocks.push_back(block(w, cs, body, nesting + 1));
    } else {
        r.kind = RegionKind::While;
        body.threadTo = w;  // an empty body: the jump back takes the true jumps along
        std::vector<int> jumps = leaves(w, closer, body, true);
        int k = chooseCondition(jumps, body.breakTo, closer, body, false, false);
        // else a condition ending in a number after leaves that go false ("while a and (b or
        // 1)"); or one where no jump leaves the loop ("while a or 1")
        bool endsTrue = false;
        if (k == 0 && !jumps.empty()) {
            k = chooseCondition(jumps, body.breakTo, closer, body, false);
            endsTrue = k > 0;
        }
        if (k == 0 && !jumps.empty()) {
            k = chooseCondition(jumps, {}, closer, body, false, false);
            auto toNext = [&](int n) { return target(jumps[size_t(n) - 1]) == jumps[size_t(n) - 1] + 1; };
            if (k > 0 && !toNext(k)) {
                // (the leaves that fit may go on past the test that ends it, into the body:
                // the condition ends at the last test to the next among them)
                int n = k - 1;
                while (n > 0 && !toNext(n)) --n;
                std::vector<int> shorter(jumps.begin(), jumps.begin() + n);
                k = n > 0 && chooseCondition(shorter, {}, closer, body, false, false) == n ? n : 0;
            }
            endsTrue = k > 0;
        }
        // a leaf back to w (no exit of the loop) went to the body's start, taken along by
        // the jump back, or by a break first in a loop that starts the body. Without such
        // a loop the body is empty; where it is not, the leaves are those of a loop inside
        // that starts at w too, and this one's condition has no code ("while 1 do")
        bool wExits = body.breaksTo(w);
        int T0 = k == 0 ? w : jumps[size_t(k) - 1] + 1;
        for (int i = 0; i < k && !wExits && T0 < closer && backJumps_[size_t(T0)].empty(); ++i)
            if (target(jumps[size_t(i)]) == w) {
                k = 0;
                endsTrue = false;
            }
        int T = k == 0 ? w : jumps[size_t(k) - 1] + 1;
        if (emptyWhile && T != closer) noKnownShape(f_, w, "conditional jump of no known shape");
        CondRange cond;
        cond.begin = w;
        cond.end = T;
        cond.endsTrue = endsTrue;
        cond.onTrue = trueExits(T, k == 0 ? -1 : target(T - 1), body);
        cond.onFalse = body.breakTo;
        noteBreakFirst(cond);
        r.conds.push_back(std::move(cond));
        r.blocks.push_back(block(T, closer, body, nesting + 1));
    }
    int end = r.end;
    int id = add(std::move(r));
    blk.items.push_back(id);
    return end;
}

int Structurer::forLoop(Region& blk, int st, int prep, int e, int nesting, int nilsBefore) {
    checkNesting(nesting, prep);
    int loopPc = prep + 1 < int(code_.size()) ? forLoopTo_[size_t(prep) + 1] : -1;
    int want = op(prep) == OP_FORPREP ? OP_FORLOOP : OP_LFORLOOP;
    if (loopPc < 0 || loopPc >= e || op(loopPc) != want)
        noKnownShape(f_, prep, "loop without its closing instruction");
    int X = loopPc + 1;
    Context body;
    body.breakTo = exitsAt(X);
    int t = target(prep);
    if (!body.breaksTo(t))
        noKnownShape(f_, prep, "loop that does not skip to its end");
    Region r;
    r.kind = op(prep) == OP_FORPREP ? RegionKind::NumericFor : RegionKind::TableFor;
    r.begin = st;
    r.end = X;
    r.prep = prep;
    r.nilsBefore = nilsBefore;
    r.closer = loopPc;
    r.blocks.push_back(block(prep + 1, loopPc, body, nesting + 1));
    int id = add(std::move(r));
    blk.items.push_back(id);
    return X;
}

// The exit of a repeat loop from st that never jumps back ("repeat ... break ... until a or
// 1"), within e: its first break is the first JMP from st that can be one, and no jump
// leaves the loop or enters it. -1 when there is none.
int Structurer::onceLoopAt(int st, int e, const Context& ctx, int nilsBefore, int w) const {
    if (w < 0) w = st;
    if (nilsBefore != 0) return -1;
    Clause c;
    int planned = -1;  // whether an if of known shape starts at st, once asked
    // (where the first JMP that can be a break is none, the next ones, a bounded number:
    // the first may be the jump over an else part, or a break of a loop inside)
    // (then the same for breaks that a JMP at the loop's exit took along: they go where it
    // goes, out of the code around the loop)
    for (int via = 0; via < 2; ++via) {
        for (int b = st, tries = 0; tries < 8; ++tries, ++b) {
            b = via ? nextVia_[size_t(b)] : nextOnce_[size_t(b)];
            if (b >= e) break;
            int X = via ? onceVia_[size_t(b)] : target(b);
            int to = target(b);
            if (w == st && afterLocals(b, X)) continue;
            // (a JMP at X that is a break of the loop around is no loop's end)
            if (X > e || ctx.breaksTo(X) || X == ctx.threadTo || depth(w) != depth(X) ||
                (via && ((to >= w && to <= X) || ctx.breaksTo(to))))
                continue;
            if (jumpsOutside(w, X, std::min(w, to), std::max(X, to)) ||
                entry_.outside(size_t(w) + 1, size_t(X), w, X - 1))
                continue;
            // Only where no if from st explains that JMP: it is the first statement itself and
            // took a jump from before along (a nil's JMP takes nothing along), the if has no
            // known shape, or it ends before X with the JMP inside, where the JMP can be no jump
            // over an else part; nor can it be one where a jump from the then-block before it
            // goes just past it (such a jump, waiting at the end of the block, it would take
            // along). (Where X ends the block, the jumps from before to X are those of the
            // construct around it.)
            if (nextControl_[size_t(st)] == b) {
                if (!via && sources_[size_t(X)].front() < st && X < e) return X;
                continue;
            }
            if (planned < 0) planned = planClause(st, e, ctx, c, depth(st)) ? 1 : 0;
            if (planned == 0) return X;
            if (b < c.end && c.end < X) return X;
            std::span<const int> from = sources_[size_t(b) + 1];
            auto it = std::lower_bound(from.begin(), from.end(), c.T);
            if (c.escape == b && it != from.end() && *it < b) return X;
        }
    }
    return -1;
}

int Structurer::onceLoop(Region& blk, int w, int X, int nesting) {
    checkNesting(nesting, w);
    int cs = onceStart_[size_t(X)] >= 0 ? onceStart_[size_t(X)] : X;  // ("until 1": no code)
    Region r;
    r.kind = RegionKind::Repeat;
    r.begin = w;
    r.end = X;
    Context body;
    body.breakTo = exitsAt(X);
    CondRange cond;
    cond.begin = cs;
    cond.end = X;
    cond.onTrue = body.breakTo;
    cond.endsTrue = true;
    r.conds.push_back(std::move(cond));
    r.blocks.push_back(block(w, cs, body, nesting + 1));
    int id = add(std::move(r));
    blk.items.push_back(id);
    return X;
}

int Structurer::block(int s, int e, const Context& ctx, int nesting) {
    checkNesting(nesting, s < int(code_.size()) ? s : 0);
    Region blk;
    blk.kind = RegionKind::Block;
    blk.begin = s;
    blk.end = e;
    int pc = s;
    int run = s;  // start of the straight code not yet added
    while (pc < e) {
        int w = nextLoopStart(pc, e, ctx.threadTo);
        int c = std::min(nextControl_[size_t(pc)], e);
        if (w < e && w <= c) {
            straight(blk, run, w);
            Clause always;
            if (alwaysIf(w, loopEnd(w, loopCloser(w, e, ctx.threadTo)), e, ctx, always)) {
                pc = run = ifStatement(blk, w, e, ctx, nesting + 1, 0, &always);
                continue;
            }
            pc = run = loop(blk, w, e, ctx.threadTo, nesting + 1);
            continue;
        }
        if (c >= e) break;
        int o = op(c);
        if (o == OP_FORPREP || o == OP_LFORPREP) {
            int level = depth(c) - (o == OP_FORPREP ? 3 : 1);
            int st = statementStart(c, level, run, true);
            straight(blk, run, st);
            Clause always;
            int X = c + 1 < int(code_.size()) ? forLoopTo_[size_t(c) + 1] + 1 : 0;
            if (level == depth(st) && X > c + 1 && alwaysIf(st, X, e, ctx, always)) {
                pc = run = ifStatement(blk, st, e, ctx, nesting + 1, 0, &always);
                continue;
            }
            pc = run = forLoop(blk, st, c, e, nesting + 1, level - depth(st));
            continue;
        }
        // (a break takes the jumps waiting for it along: a JMP that a jump from before ends
        // at is a nil's)
        if (o == OP_JMP && ctx.breaksTo(target(c)) &&
            !skippedTo(c)) {
            int k = c + 1 < e && op(c + 1) == OP_PUSHNIL ? argU(code_[size_t(c) + 1]) : 0;
            int u = c - 1 >= run && op(c - 1) == OP_POP ? argU(code_[size_t(c) - 1]) : 0;
            int pop = k > 0 && u > 0 && u <= k ? c - 1 : -1;
            // the nils push back what the break popped: by its POP, or merged into a store
            // (a PUSHNIL after a break that popped nothing is the next statement's, and
            // nils beyond those its POP took are the next statement's first ones)
            int extra = c - 1 >= run && op(c - 1) == OP_SETTABLE
                            ? argB(code_[size_t(c) - 1]) - argA(code_[size_t(c) - 1]) : 0;
            bool merged = pop < 0 && extra > 0;
            if (pop < 0 && !merged) k = 0;
            bool shared = (pop >= 0 && u < k) || (merged && extra < k);
            int st = pop >= 0 ? pop : c;
            // A break is the last statement of its block, and a nil tested after its
            // nils would have been pushed with them: a forward JMP right after them ends
            // the then-block of an if whose condition has no code ("elseif 1 then ...
            // break else ... end"), the block from the straight code before the break.
            int after = c + 2;
            if (k > 0 && !shared && after < e && isJmp(after) && cf_.facts.regionAt[size_t(after)] < 0 &&
                backJumps_[size_t(after)].empty() && target(after) > after && depth(after) == depth(run) &&
                !ctx.breaksTo(target(after))) {
                int E = target(after);
                if (ctx.threadTo == E) E = e;
                if (E <= e) {
                    Clause always;
                    always.cond.begin = always.cond.end = run;
                    always.T = run;
                    always.escape = after;
                    always.Fa = after + 1;
                    always.end = E;
                    pc = run = ifStatement(blk, run, e, ctx, nesting + 1, 0, &always);
                    continue;
                }
            }
            straight(blk, run, st, merged && k > 0 ? std::min(k, extra) : 0);
            Region br;
            br.kind = RegionKind::Break;
            br.begin = st;
            br.end = c + 1 + (k > 0 && !shared ? 1 : 0);
            br.closer = c;
            br.breakPop = pop;
            br.breakNil = k > 0 ? c + 1 : -1;
            br.mergedPops = merged && shared ? extra : 0;
            int id = add(std::move(br));
            blk.items.push_back(id);
            pc = run = cf_.regions[size_t(id)].end;
            continue;
        }
        // a forward JMP that took a for loop's skip along, at the start of a statement: it
        // ends the empty then-block of an if whose condition has no code ("if 1 then else")
        if (takesSkip(c) && c == pc && target(c) > c && (target(c) <= e || target(c) == ctx.threadTo) &&
            depth(c) == depth(run)) {
            straight(blk, run, c);
            Clause always;
            always.cond.begin = always.cond.end = c;
            always.T = c;
            always.escape = c;
            always.Fa = c + 1;
            always.end = target(c) == ctx.threadTo ? e : target(c);
            pc = run = ifStatement(blk, c, e, ctx, nesting + 1, 0, &always);
            continue;
        }
        if (o == OP_JMP || isTest(o)) {
            int level = depthAfter(code_[size_t(c)], depth(c));
            int st = statementStart(c, level, run, true);
            int X = onceLoopAt(st, e, ctx, level - depth(st));
            int w = st;
            if (X < 0 && st > run && depth(st) > depth(run)) {
                // the loop may start before locals that its body declares
                w = statementStart(st - 1, depth(run), run);
                X = onceLoopAt(st, e, ctx, level - depth(st), w);
            }
            // (or before statements already read after such locals, nearest first, a bounded
            // number of them: those are read again as part of its body)
            for (size_t k = blk.items.size(), tries = 0; X < 0 && k > 0 && tries < 8; --k, ++tries) {
                w = cf_.regions[size_t(blk.items[k - 1])].begin;
                if (depth(w) >= depth(st)) continue;
                X = onceLoopAt(st, e, ctx, level - depth(st), w);
                if (X >= 0) blk.items.resize(k - 1);
            }
            if (X >= 0) {
                straight(blk, run, w);
                pc = run = onceLoop(blk, w, X, nesting + 1);
                continue;
            }
            straight(blk, run, st);
            pc = run = ifStatement(blk, st, e, ctx, nesting + 1, level - depth(st));
            continue;
        }
        noKnownShape(f_, c, "jump of no known shape");
    }
    straight(blk, run, e);
    return add(std::move(blk));
}

}  // namespace

namespace {

// The region tree into cf (whose facts are known); where it fails, cf.choices holds the
// choices made up to the failure.
void structureInto(const Function& f, ControlFlow& cf, const std::vector<Choice>& readings) {
    Structurer s(f, cf, readings);
    int n = int(f.code.size());
    cf.regions.reserve(size_t(n) / 2 + 8);  // about one region for every few instructions
    cf.root = s.block(0, n - 1, Context{}, 0);
}

}  // namespace

ControlFlow structure(const Function& f, const FlowFacts& facts, const std::vector<Choice>& readings) {
    ControlFlow cf;
    cf.facts = facts;
    structureInto(f, cf, readings);
    return cf;
}

ControlFlow structure(const Function& f) { return structure(f, analyseFlow(f)); }

void structureAndUse(const Function& f, const std::function<void(const ControlFlow&)>& use) {
    // Each try structures f once and uses it once, so the whole costs a fixed multiple of
    // the first try.
    constexpr int maxTries = 24;
    constexpr size_t choicesTried = 8;  // of one failed try, its nearest choices
    FlowFacts facts = analyseFlow(f);
    struct Failure {
        std::vector<Choice> readings;  // what the try took instead of first guesses
        std::vector<Choice> met;       // the choices it made
        int pc = 0;                    // where it failed
    };
    std::exception_ptr first;
    int tries = 0;
    auto attempt = [&](const std::vector<Choice>& readings, Failure& failure) {
        ++tries;
        ControlFlow cf;
        cf.facts = std::move(facts);  // (given back for the next try)
        try {
            structureInto(f, cf, readings);
            use(cf);
            return true;
        } catch (const ShapeError& e) {
            facts = std::move(cf.facts);
            if (!first) first = std::current_exception();
            failure.readings = readings;
            failure.met = std::move(cf.choices);
            failure.pc = e.pc();
            return false;
        } catch (const ChunkError&) {
            // (another reading may fail in another way, nesting too deeply: the first
            // failure is the one to report)
            if (!first) throw;
            facts = std::move(cf.facts);
            failure.readings = readings;
            failure.met.clear();
            return false;
        }
    };
    // The other readings of a failed try's choices that it did not set itself: of each
    // choice (the first time it was met), nearest to the failure first.
    auto others = [&](const Failure& failure) {
        std::vector<Choice> met = failure.met;
        auto key = [](const Choice& c) { return std::make_pair(int(c.kind), c.pc); };
        std::stable_sort(met.begin(), met.end(), [&](const Choice& a, const Choice& b) { return key(a) < key(b); });
        met.erase(std::unique(met.begin(), met.end(), [&](const Choice& a, const Choice& b) { return key(a) == key(b); }),
                  met.end());
        std::erase_if(met, [&](const Choice& c) {
            return std::any_of(failure.readings.begin(), failure.readings.end(),
                               [&](const Choice& r) { return key(r) == key(c); });
        });
        std::stable_sort(met.begin(), met.end(), [&](const Choice& a, const Choice& b) {
            return std::abs(a.pc - failure.pc) < std::abs(b.pc - failure.pc);
        });
        if (met.size() > choicesTried) met.resize(choicesTried);
        std::vector<Choice> out;
        for (const Choice& c : met)
            for (int r = 0; r < c.readings; ++r)
                if (r != c.taken) out.push_back({c.kind, c.pc, c.readings, r});
        return out;
    };
    Failure failure;
    if (attempt({}, failure)) return;
    // one other reading, then a second one at a choice near where that try failed
    std::vector<Failure> singles;
    for (const Choice& c : others(failure)) {
        if (tries >= maxTries) std::rethrow_exception(first);
        Failure single;
        if (attempt({c}, single)) return;
        singles.push_back(std::move(single));
    }
    for (const Failure& single : singles) {
        for (const Choice& c : others(single)) {
            if (tries >= maxTries) std::rethrow_exception(first);
            std::vector<Choice> readings = single.readings;
            readings.push_back(c);
            Failure pair;
            if (attempt(readings, pair)) return;
        }
    }
    std::rethrow_exception(first);
}

}  // namespace corvane
