#include "lua40_shapes.h"

#include <algorithm>
#include <climits>
#include <deque>
#include <map>
#include <vector>

#include "chunk.h"
#include "decompiler_chunk_writer.h"

namespace lua40test {

namespace {

// The opcodes these shapes use, numbered as in the chunk format.
enum Opcode : uint32_t {
    END = 0, CALL = 2, PUSHINT = 6, GETGLOBAL = 12, CREATETABLE = 17, SETGLOBAL = 19,
    SETLIST = 21, ADD = 23, SUB = 25, MULT = 26, DIV = 27, POW = 28, CONCAT = 29, MINUS = 30,
    NOT = 31, JMPT = 38, JMPF = 39, JMPONT = 40, JMPONF = 41, JMP = 42, CLOSURE = 48,
};
constexpr int32_t biasS = 33554431;
constexpr int maxFunctionLevels = 250;

uint32_t withU(uint32_t op, uint32_t u) { return op | (u << 6); }
uint32_t withS(uint32_t op, int32_t s) { return withU(op, uint32_t(s + biasS)); }
uint32_t withAB(uint32_t op, uint32_t a, uint32_t b) { return op | (b << 6) | (a << 15); }

uint8_t choice(const ShapeSpec& spec, size_t k) {
    return spec.choices.empty() ? 0 : uint8_t(spec.choices[k % spec.choices.size()]);
}

enum class Level { If, While, Repeat, Function };

// The kinds of the Statements shape's levels, outermost first.
std::vector<Level> levels(const ShapeSpec& spec) {
    std::vector<Level> out;
    int functions = 0;
    for (int k = 0; k < spec.size; ++k) {
        Level l = Level(choice(spec, size_t(k)) % 4);
        if (l == Level::Function && ++functions > maxFunctionLevels) l = Level::If;
        out.push_back(l);
    }
    return out;
}

const char* arithmeticOp(uint8_t c) {
    static const char* const ops[] = {"+", "-", "*", "/", "^"};
    return ops[c % 5];
}
uint32_t arithmeticOpcode(uint8_t c) {
    static const uint32_t ops[] = {ADD, SUB, MULT, DIV, POW};
    return ops[c % 5];
}
bool isAnd(const ShapeSpec& spec, int op) { return choice(spec, size_t(op)) % 2 == 0; }
bool hasBody(const ShapeSpec& spec, int branch) { return choice(spec, size_t(branch)) % 2 == 0; }
bool hasElse(const ShapeSpec& spec) { return choice(spec, size_t(spec.size)) % 4 == 1; }

std::string repeated(const std::string& s, int n) {
    std::string out;
    out.reserve(s.size() * size_t(std::max(n, 0)));
    for (int k = 0; k < n; ++k) out += s;
    return out;
}

// One function being written, with the compiler's bookkeeping: the stack level, and the
// jumps waiting for the next instruction. A jump to the place where the compiler then
// writes an unconditional JMP takes that JMP's target instead (the compiler threads
// them), so the waiting jumps join any JMP written next.
struct Writer {
    corvane::Function f;
    int level = 0;
    std::vector<int> waiting;
    std::map<std::string, int> strings;

    int pc() const { return int(f.code.size()); }
    void emit(uint32_t instruction, int delta) {
        patch(waiting, pc());
        waiting.clear();
        f.code.push_back(instruction);
        level += delta;
        f.maxStackSize = std::max(f.maxStackSize, level);
    }
    // A conditional jump (target patched later); returns its place.
    int conditional(uint32_t op, int delta) {
        emit(withS(op, 0), delta);
        return pc() - 1;
    }
    // An unconditional forward JMP: returns the jumps that now go where it goes.
    std::vector<int> jump() {
        std::vector<int> list = std::move(waiting);
        waiting.clear();
        list.push_back(pc());
        f.code.push_back(withS(JMP, 0));
        return list;
    }
    void jumpBack(int target) { patch(jump(), target); }
    void patch(const std::vector<int>& list, int target) {
        for (int at : list) f.code[size_t(at)] = withS(f.code[size_t(at)] & 0x3F, target - (at + 1));
    }
    // The jumps of list go to the next instruction.
    void here(const std::vector<int>& list) { waiting.insert(waiting.end(), list.begin(), list.end()); }
    // A string constant's index: strings in the order of their first use. (The compiler
    // can give a string a second entry when another function used it in between; the
    // chunks it writes have them merged again.)
    int string(const std::string& s) {
        auto [it, added] = strings.emplace(s, int(f.strings.size()));
        if (added) f.strings.push_back(s);
        return it->second;
    }
    void getGlobal(const std::string& name) { emit(withU(GETGLOBAL, uint32_t(string(name))), 1); }
    void setGlobal(int index) { emit(withU(SETGLOBAL, uint32_t(index)), -1); }
    // x = 1
    void body() {
        int x = string("x");
        emit(withS(PUSHINT, 1), 1);
        setGlobal(x);
    }
    void finish(bool stripped, const std::string& source, int lineDefined) {
        emit(withU(END, 0), 0);
        f.source = stripped ? "=(none)" : source;
        f.lineDefined = lineDefined;
        if (!stripped) f.lineInfo = {0, INT_MAX - 2};  // every instruction on line 1
    }
};

void statements(const ShapeSpec& spec, Writer& main) {
    std::vector<Level> kinds = levels(spec);
    // what each level needs at its close: its exit jumps, its start, its function
    struct Open {
        Level kind;
        std::vector<int> exits;
        int start = 0;
        int name = 0;
    };
    std::vector<Open> open;
    std::deque<Writer> functions;  // the function levels' writers, innermost last
    Writer* w = &main;
    for (Level kind : kinds) {
        Open o{kind, {}, w->pc(), 0};
        switch (kind) {
        case Level::If:
        case Level::While:
            w->getGlobal("a");
            o.exits.push_back(w->conditional(JMPF, -1));
            break;
        case Level::Repeat:
            break;
        case Level::Function:
            o.name = w->string("f");
            functions.emplace_back();
            break;
        }
        open.push_back(std::move(o));
        if (kind == Level::Function) w = &functions.back();
    }
    w->body();
    while (!open.empty()) {
        Open o = std::move(open.back());
        open.pop_back();
        switch (o.kind) {
        case Level::If:
            w->here(o.exits);
            break;
        case Level::While:
            w->jumpBack(o.start);
            w->here(o.exits);
            break;
        case Level::Repeat:
            w->getGlobal("a");
            w->patch({w->conditional(JMPF, -1)}, o.start);
            break;
        case Level::Function: {
            Writer done = std::move(functions.back());
            functions.pop_back();
            done.finish(spec.stripped, "@prog.lua", 1);
            w = functions.empty() ? &main : &functions.back();
            w->f.functions.push_back(std::move(done.f));
            w->emit(withAB(CLOSURE, uint32_t(w->f.functions.size() - 1), 0), 1);
            w->setGlobal(o.name);
            break;
        }
        }
    }
}

// x = EXPRESSION
void expression(const ShapeSpec& spec, Writer& w) {
    int x = w.string("x");
    int n = spec.size;
    switch (spec.shape) {
    case Shape::Calls:
        for (int k = 0; k < n; ++k) w.getGlobal("f");
        w.getGlobal("a");
        for (int k = n - 1; k >= 0; --k) {
            int results = k == 0 ? 1 : 255;
            w.emit(withAB(CALL, uint32_t(k), uint32_t(results)), k + 1 - w.level);
        }
        break;
    case Shape::Tables:
        for (int k = 0; k < n; ++k) w.emit(withU(CREATETABLE, 1), 1);
        w.getGlobal("a");
        for (int k = 0; k < n; ++k) w.emit(withAB(SETLIST, 0, 1), -1);
        break;
    case Shape::Not:
    case Shape::Minus:
        w.getGlobal("a");
        for (int k = 0; k < n; ++k) w.emit(spec.shape == Shape::Not ? NOT : MINUS, 0);
        break;
    case Shape::Arithmetic:
    case Shape::Concat:
        w.getGlobal("a");
        for (int k = 0; k < n; ++k) {
            w.getGlobal("a");
            if (spec.shape == Shape::Concat)
                w.emit(withU(CONCAT, 2), -1);
            else
                w.emit(arithmeticOpcode(choice(spec, size_t(k))), -1);
        }
        break;
    case Shape::AndOr: {
        // a false "and" (a true "or") goes on at the term after the next "or" ("and"),
        // or to the end keeping its value when there is none; each term but the last is
        // GETGLOBAL and its jump, so term j starts at 2j and the end is at 2n + 1.
        std::vector<int> nextAnd(size_t(n) + 2, -1), nextOr(size_t(n) + 2, -1);
        for (int j = n; j >= 1; --j) {
            nextAnd[size_t(j)] = isAnd(spec, j - 1) ? j : nextAnd[size_t(j) + 1];
            nextOr[size_t(j)] = !isAnd(spec, j - 1) ? j : nextOr[size_t(j) + 1];
        }
        for (int i = 0; i <= n; ++i) {
            w.getGlobal("a");
            if (i == n) break;
            bool opAnd = isAnd(spec, i);  // the operator after term i
            int j = opAnd ? nextOr[size_t(i) + 2] : nextAnd[size_t(i) + 2];
            int at = w.conditional(j >= 0 ? (opAnd ? JMPF : JMPT) : (opAnd ? JMPONF : JMPONT), -1);
            w.patch({at}, j >= 0 ? 2 * j : 2 * n + 1);
        }
        break;
    }
    case Shape::Skipped:
        // each test jumps to the next instruction: the constant after it is left out
        w.getGlobal("f");
        w.getGlobal("a");
        for (int k = 0; k < n; ++k) {
            w.here({w.conditional(isAnd(spec, k) ? JMPF : JMPT, -1)});
            w.getGlobal("a");
        }
        w.emit(withAB(CALL, 0, 1), -1);
        break;
    default:
        break;
    }
    w.setGlobal(x);
}

void elseifChain(const ShapeSpec& spec, Writer& w) {
    std::vector<int> ends;
    for (int b = 0; b < spec.size; ++b) {
        w.getGlobal("a");
        std::vector<int> next = {w.conditional(JMPF, -1)};
        if (hasBody(spec, b)) w.body();
        if (b + 1 < spec.size || hasElse(spec)) {
            std::vector<int> j = w.jump();
            ends.insert(ends.end(), j.begin(), j.end());
        }
        w.here(next);
    }
    if (hasElse(spec)) w.body();
    w.here(ends);
}

}  // namespace

const char* shapeName(Shape shape) {
    static const char* const names[] = {"statements", "calls", "tables", "not", "minus",
                                        "arithmetic", "concat", "and-or", "elseif", "skipped"};
    return names[int(shape)];
}

std::string shapeSource(const ShapeSpec& spec) {
    int n = spec.size;
    switch (spec.shape) {
    case Shape::Statements: {
        std::vector<Level> kinds = levels(spec);
        std::string head, tail;
        for (Level l : kinds) {
            static const char* const opens[] = {"if a then ", "while a do ", "repeat ", "function f() "};
            head += opens[int(l)];
        }
        for (auto l = kinds.rbegin(); l != kinds.rend(); ++l) tail += *l == Level::Repeat ? " until a" : " end";
        return head + "x = 1" + tail + "\n";
    }
    case Shape::Calls: return "x = " + repeated("f(", n) + "a" + repeated(")", n) + "\n";
    case Shape::Tables: return "x = " + repeated("{", n) + "a" + repeated("}", n) + "\n";
    case Shape::Not: return "x = " + repeated("not ", n) + "a\n";
    case Shape::Minus: return "x = " + repeated("- ", n) + "a\n";
    case Shape::Arithmetic:
    case Shape::Concat: {
        std::string s = "x = " + repeated("(", n) + "a";
        for (int k = 0; k < n; ++k)
            s += std::string(" ") + (spec.shape == Shape::Concat ? ".." : arithmeticOp(choice(spec, size_t(k)))) + " a)";
        return s + "\n";
    }
    case Shape::AndOr: {
        std::string s = "x = a";
        for (int k = 0; k < n; ++k) s += isAnd(spec, k) ? " and a" : " or a";
        return s + "\n";
    }
    case Shape::Skipped: {
        std::string s = "x = f(a";
        for (int k = 0; k < n; ++k) s += isAnd(spec, k) ? " and nil or a" : " or 1 and a";
        return s + ")\n";
    }
    case Shape::Elseif: {
        std::string s;
        for (int b = 0; b < n; ++b) s += std::string(b == 0 ? "if" : " elseif") + " a then" + (hasBody(spec, b) ? " x = 1" : "");
        return s + (hasElse(spec) ? " else x = 1" : "") + " end\n";
    }
    }
    return "";
}

std::string shapeChunk(const ShapeSpec& spec) {
    Writer main;
    if (spec.shape == Shape::Statements)
        statements(spec, main);
    else if (spec.shape == Shape::Elseif)
        elseifChain(spec, main);
    else
        expression(spec, main);
    main.finish(spec.stripped, "@prog.lua", 0);
    ChunkWriter out;
    out.header();
    out.function(main.f);
    return out.bytes();
}

ShapeSpec shapeFromBytes(const uint8_t* data, size_t size) {
    ShapeSpec spec;
    if (size > 0) spec.shape = Shape(data[0] % shapeCount);
    if (size > 1) spec.stripped = (data[1] & 1) != 0;
    int n = 0;
    for (size_t k = 0; k < 3 && 2 + k < size; ++k) n |= int(data[2 + k]) << (8 * k);
    int limit = spec.shape == Shape::Statements ? 100000
                : spec.shape == Shape::Calls || spec.shape == Shape::Tables ? 1000
                                                                          : 300000;
    spec.size = std::clamp(n, 1, limit);
    if (size > 5) spec.choices.assign(reinterpret_cast<const char*>(data + 5), size - 5);
    return spec;
}

}  // namespace lua40test
