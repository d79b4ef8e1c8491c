#include "lua40_gen.h"

#include <algorithm>
#include <array>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace lua40test {

namespace {

// splitmix64: the same numbers from the same seed everywhere (the standard library's
// distributions differ between implementations).
class Random {
public:
    explicit Random(uint64_t seed) : state_(seed) {}
    uint64_t next() {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // 0 .. n-1 (0 when n <= 1)
    int below(int n) { return n <= 1 ? 0 : int(next() % uint64_t(n)); }
    int between(int lo, int hi) { return hi <= lo ? lo : lo + below(hi - lo + 1); }
    bool percent(int p) { return below(100) < p; }
    template <class T, size_t N>
    const T& pick(const std::array<T, N>& from) {
        return from[size_t(below(int(N)))];
    }
    template <class T>
    const T& pick(const std::vector<T>& from) {
        return from[size_t(below(int(from.size())))];
    }

private:
    uint64_t state_;
};

// How the text of one program is laid out: chances in percent (chaos in per mille).
struct Layout {
    bool tabs = false;
    int indentWidth = 2;
    int blankLine = 0;        // gaps between statements or items holding blank lines
    int comment = 0;          // gaps holding a comment line; statements with a trailing one
    int semicolon = 0;        // statements followed by ';'
    int sameLine = 0;         // statements on the line of the one before
    int oneLineBlock = 0;     // short blocks written on one line with their keywords
    int braceNextLine = 0;    // tables whose '{' stands on the line after the '=' or '('
    int itemsOnLines = 0;     // tables with one item (or a few) per line
    int closeBraceAlone = 0;  // multi-line tables whose '}' stands alone
    int trailingSeparator = 0;  // table parts ending in ',' (or ';' after the first part)
    int argsOnLines = 0;      // calls with their arguments on lines of their own
    int closeParenAlone = 0;  // such calls whose ')' stands alone
    int elseIf = 50;          // else-branches that hold an if written as elseif
    int elseIfNextLine = 50;  // of the rest: the if on the line after else
    int exprBreak = 0;        // binary operators followed by a line break
    int chaos = 0;            // token gaps (per mille) that get a line break anyway
};

// What kind of program a seed writes.
struct Profile {
    const char* name;
    int statements;   // statements in all
    int blockMax;     // statements in one block at most
    int maxDepth;     // blocks inside blocks
    int exprDepth;    // levels of one expression
    int funcDepth;    // functions inside functions
    int maxLocals;    // active locals of one function at most
    int bigTables;    // tables with many items (percent)
    int conditions;   // conditions and comparisons preferred (percent)
    int closures;     // function values preferred (percent)
    int spine;        // a block's statements that nest further (percent; deep programs)
    int exprStop;     // expressions that stop at an operand before their depth (percent)
    int oddity;       // tables, functions and odd strings as operands (percent)
};

const std::array<Profile, 8> profiles = {{
    {"script", 60, 8, 5, 3, 3, 40, 10, 25, 10, 0, 35, 3},
    {"chaos", 40, 6, 4, 4, 3, 30, 5, 30, 15, 0, 30, 40},
    {"deep", 120, 3, 40, 3, 8, 60, 0, 30, 15, 85, 30, 10},
    {"deep-expr", 25, 4, 3, 18, 3, 30, 0, 30, 10, 0, 5, 30},
    {"long", 700, 40, 3, 3, 2, 120, 5, 20, 5, 0, 40, 5},
    {"constants", 80, 30, 3, 3, 2, 180, 70, 15, 5, 0, 40, 5},
    {"conditions", 60, 6, 6, 5, 3, 40, 0, 80, 5, 0, 20, 10},
    {"closures", 60, 6, 5, 4, 8, 40, 5, 20, 70, 0, 30, 20},
}};

// Of every three seeds of a kind, one writes a tenth of the statements, one a third.
int sizePercent(uint64_t seed) {
    static const std::array<int, 3> sizes = {10, 33, 100};
    return sizes[(seed / 16) % sizes.size()];
}

const Profile& profileOf(uint64_t seed) {
    // Game-style scripts are the most common kind; every fourth seed writes another kind.
    static const std::array<int, 16> order = {0, 1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0, 7, 0, 1};
    return profiles[size_t(order[seed % order.size()])];
}

const std::array<const char*, 30> globalNames = {
    "Ship", "Rules", "Players", "SetState", "GetValue", "print", "format", "getn", "tinsert",
    "tremove", "strsub", "Game", "Event_Start", "UI", "Research", "MAX_SPEED", "g_count",
    "g_list", "Spawn", "OnInit", "Config", "Weapon", "AddShip", "Data", "Util", "Stats",
    "NewTable", "Handler", "Level", "Flags"};
const std::array<const char*, 34> localNames = {
    "a", "b", "c", "d", "i", "j", "k", "n", "s", "t", "v", "x", "y", "z", "count", "name",
    "value", "item", "list", "index", "result", "tmp", "left", "right", "flag", "total",
    "obj", "ship", "key", "data", "speed", "pos", "id", "e"};
const std::array<const char*, 24> fieldNames = {
    "x", "y", "z", "name", "count", "n", "speed", "health", "items", "Data", "type", "id",
    "value", "next", "parent", "Ship", "print", "format", "maxSpeed", "armour", "tag",
    "children", "list", "on"};
const std::array<const char*, 10> methodNames = {"Update", "Get", "Set", "Add", "init",
                                                 "run", "draw", "OnEvent", "remove", "size"};
const std::array<const char*, 18> words = {
    "fighter", "frigate", "hello", "world", "ion", "cannon", "speed", "Hiigaran", "Vaygr",
    "mothership", "probe", "resource", "collector", "alpha", "beta", "gamma", "wing", "unit"};

struct Op {
    const char* text;
    int left;
    int right;
};
// Binary operators with the compiler's priorities: a binary expression parsed at
// priority `limit` goes on while the next operator's left priority is above it.
const std::array<Op, 14> binaryOps = {{{"+", 5, 5}, {"-", 5, 5}, {"*", 6, 6}, {"/", 6, 6},
                                       {"^", 9, 8}, {"..", 4, 3}, {"==", 2, 2}, {"~=", 2, 2},
                                       {"<", 2, 2}, {"<=", 2, 2}, {">", 2, 2}, {">=", 2, 2},
                                       {"and", 1, 1}, {"or", 1, 1}}};
const Op& opNamed(const char* text) {
    for (const Op& op : binaryOps)
        if (std::string(op.text) == text) return op;
    return binaryOps[0];
}
constexpr int unaryPriority = 7;

bool isWordChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Collects the program text token by token. Line breaks are asked for before the next
// token and written when it comes, with that token's indentation.
class Writer {
public:
    Writer(Random& rng, const Layout& layout) : rng_(rng), layout_(layout) {}

    // Writes t, after a space unless glued (then only when the two would run together).
    void token(const std::string& t, bool glued = false) {
        if (!out_.empty()) {
            if (!breakPending_ && rng_.below(1000) < layout_.chaos) {
                if (rng_.percent(10)) comment(rng_.pick(words));
                breakPending_ = true;
            }
            if (breakPending_) {
                newLine();
            } else if (!glued || mustSeparate(out_.back(), t.front())) {
                out_ += ' ';
            }
        }
        out_ += t;
        last_ = t;
        breakPending_ = false;
        blanks_ = 0;
    }
    void lineBreak() { breakPending_ = true; }
    void blankLines(int n) {
        blanks_ = std::max(blanks_, n);
        breakPending_ = true;
    }
    // "-- text" at the end of the current line, or on a line of its own when a break is
    // pending; either way the next token starts a new line.
    void comment(const std::string& text) {
        if (out_.empty()) {
        } else if (breakPending_) {
            newLine();
        } else {
            out_ += ' ';
        }
        out_ += "-- " + text;
        breakPending_ = true;
        blanks_ = 0;
    }
    void indent() { ++indent_; }
    void dedent() { --indent_; }
    const std::string& last() const { return last_; }
    std::string text() const { return out_ + "\n"; }

private:
    void newLine() {
        out_ += '\n';
        for (int k = 0; k < blanks_; ++k) out_ += '\n';
        if (layout_.tabs)
            out_.append(size_t(std::max(indent_, 0)), '\t');
        else
            out_.append(size_t(std::max(indent_, 0) * layout_.indentWidth), ' ');
    }
    // Characters that would make one token of two (a name, "--", "[[", "==", "..").
    static bool mustSeparate(char a, char b) {
        if (isWordChar(a) && isWordChar(b)) return true;
        if (a == '-' && b == '-') return true;
        if (a == '[' && b == '[') return true;
        if (a == '.' && (b == '.' || (b >= '0' && b <= '9'))) return true;
        if ((a == '=' || a == '<' || a == '>' || a == '~') && b == '=') return true;
        return false;
    }

    Random& rng_;
    const Layout& layout_;
    std::string out_;
    std::string last_;
    bool breakPending_ = false;
    int blanks_ = 0;
    int indent_ = 0;
};

// One function being written: its active locals (innermost last) and what the compiler
// checks about it.
struct Scope {
    Scope* parent = nullptr;
    std::vector<std::string> locals;
    int slots = 0;  // locals and the loops' hidden ones
    int loops = 0;
    std::set<std::string> upvalues;  // the enclosing function's locals named with '%'
    int globalUpvalues = 0;          // globals named with '%'
    bool hasLocal(const std::string& name) const {
        return std::find(locals.begin(), locals.end(), name) != locals.end();
    }
};

class Generator {
public:
    explicit Generator(uint64_t seed)
        : rng_(seed ^ 0x5DEECE66Dull), profile_(profileOf(seed)), w_(rng_, layout_),
          long_(std::string(profile_.name) == "long") {
        chooseLayout();
        budget_ = rng_.between(profile_.statements / 3, profile_.statements);
        // Most seeds write small programs, whose failures point at one construct.
        if (!long_) budget_ = budget_ * sizePercent(seed) / 100 + 1;
    }

    std::string program() {
        Scope main;
        scope_ = &main;
        if (rng_.percent(layout_.comment)) w_.comment("generated " + std::string(profile_.name));
        block(rng_.between(profile_.blockMax / 2 + 1, std::max(profile_.blockMax, budget_)));
        return w_.text();
    }

private:
    // ---- layout ----

    void chooseLayout() {
        static const std::array<int, 5> some = {0, 5, 20, 50, 90};
        Layout& l = layout_;
        l.tabs = rng_.percent(15);
        l.indentWidth = rng_.pick(std::array<int, 3>{2, 4, 3});
        l.blankLine = rng_.pick(std::array<int, 4>{0, 5, 15, 40});
        l.comment = rng_.pick(std::array<int, 4>{0, 5, 15, 30});
        l.semicolon = rng_.pick(std::array<int, 4>{0, 0, 10, 60});
        l.sameLine = rng_.pick(std::array<int, 4>{0, 0, 10, 30});
        l.oneLineBlock = rng_.pick(std::array<int, 4>{0, 10, 30, 70});
        l.braceNextLine = rng_.pick(some);
        l.itemsOnLines = rng_.pick(some);
        l.closeBraceAlone = rng_.pick(some);
        l.trailingSeparator = rng_.pick(some);
        l.argsOnLines = rng_.pick(std::array<int, 4>{0, 0, 10, 40});
        l.closeParenAlone = rng_.pick(some);
        l.elseIf = rng_.pick(std::array<int, 4>{0, 30, 70, 100});
        l.elseIfNextLine = rng_.pick(std::array<int, 3>{0, 50, 100});
        l.exprBreak = rng_.pick(std::array<int, 4>{0, 0, 10, 30});
        l.chaos = std::string(profile_.name) == "chaos" ? rng_.pick(std::array<int, 3>{50, 150, 400})
                                                       : rng_.pick(std::array<int, 6>{0, 0, 0, 0, 5, 20});
    }

    // The gap before a statement of a block (first: right after the block's keyword).
    void statementGap(bool first) {
        if (inline_ > 0) return;
        if (!first && rng_.percent(layout_.sameLine)) return;
        w_.lineBreak();
        if (rng_.percent(layout_.blankLine)) w_.blankLines(rng_.between(1, 2));
        if (rng_.percent(layout_.comment)) w_.comment(phrase());
    }
    void statementEnd(bool canTakeSemicolon) {
        if (canTakeSemicolon && rng_.percent(layout_.semicolon)) w_.token(";", true);
        if (inline_ == 0 && rng_.percent(layout_.comment / 2)) w_.comment(phrase());
    }
    std::string phrase() {
        std::string s = rng_.pick(words);
        for (int k = rng_.below(4); k > 0; --k) s += std::string(" ") + rng_.pick(words);
        if (rng_.percent(10)) s += " \"quoted\" ]] [[ -- 'x' = {";
        return s;
    }
    // A place inside an expression where it may go on on the next line.
    void expressionBreak() {
        if (inline_ == 0 && rng_.percent(layout_.exprBreak)) w_.lineBreak();
    }

    // ---- names ----

    std::string newLocalName() { return rng_.pick(localNames); }
    bool canDeclare(int n) const { return scope_->slots + n <= profile_.maxLocals; }
    void declare(const std::string& name) {
        scope_->locals.push_back(name);
        ++scope_->slots;
    }
    // Upvalues: a local of the enclosing function (not hidden by one of ours) or a global;
    // "" when the function has as many as it may.
    bool canUseUpvalue() const { return scope_->parent != nullptr; }
    std::string upvalueName() {
        std::vector<std::string> candidates;
        for (const std::string& n : scope_->parent->locals)
            if (!scope_->hasLocal(n)) candidates.push_back(n);
        // A local is one upvalue however often it is named. A global may be one more each
        // time: the compiler finds its name among the enclosing function's constants
        // through a cache that the inner function's own constants overwrite.
        if (!candidates.empty() && (rng_.percent(85) || scope_->globalUpvalues >= 8)) {
            std::string name = rng_.pick(candidates);
            if (scope_->upvalues.size() < 20 || scope_->upvalues.count(name)) {
                scope_->upvalues.insert(name);
                return name;
            }
            for (const std::string& used : scope_->upvalues)
                if (!scope_->hasLocal(used)) return used;
        }
        if (scope_->globalUpvalues >= 8) return "";
        ++scope_->globalUpvalues;
        return rng_.pick(globalNames);
    }

    // ---- literals ----

    std::string number() {
        switch (rng_.below(16)) {
        case 0: return std::to_string(rng_.below(10));
        case 1: return std::to_string(rng_.below(1000));
        case 2: return std::to_string(rng_.between(1000, 33554431));
        case 3: return std::to_string(33554432ll + rng_.below(1000000) * 7919ll);
        case 4: return std::to_string(rng_.below(100)) + "." + std::to_string(rng_.below(100));
        case 5: return "." + std::to_string(rng_.between(1, 999));
        case 6: return std::to_string(rng_.below(100)) + ".";
        case 7: return std::to_string(rng_.between(1, 9)) + rng_.pick(std::array<const char*, 4>{"e", "E", "e+", "e-"}) +
                       std::to_string(rng_.between(0, 12));
        case 8: return std::to_string(rng_.between(1, 99)) + "." + std::to_string(rng_.below(10)) + "e-" +
                       std::to_string(rng_.between(1, 320));
        case 9: return rng_.pick(std::array<const char*, 8>{"1e300", "1e308", "1.7976931348623157e308", "1e-300",
                                                           "4.9e-324", "2.2250738585072014e-308", "1e309", "123456789012345678901234567890"});
        case 10: return rng_.pick(std::array<const char*, 8>{"0.1", "0.2", "0.3", "3.14159265358979", "2.718281828459045",
                                                            "1.0000000000000002", "0.30000000000000004", "1e15"});
        case 11: return "00" + std::to_string(rng_.below(100));
        case 12: return std::to_string(rng_.below(65536)) + ".5";
        case 13: return std::to_string(rng_.between(1, 999)) + "e" + std::to_string(rng_.between(15, 25));
        case 14: return "0.0" + std::to_string(rng_.between(1, 9999));
        default: return std::to_string(rng_.between(1, 100) * 100);
        }
    }

    std::string quotedString() {
        char quote = rng_.percent(70) ? '"' : '\'';
        std::string s(1, quote);
        int pieces = rng_.below(5);
        for (int k = 0; k < pieces; ++k) {
            switch (rng_.below(12)) {
            case 0: s += rng_.pick(std::array<const char*, 10>{"\\n", "\\t", "\\r", "\\a", "\\b", "\\f", "\\v", "\\\\", "\\\"", "\\'"}); break;
            case 1: {
                char d[8];
                std::snprintf(d, sizeof d, "\\%03d", rng_.below(256));
                s += d;
                break;
            }
            case 2: s += "\\" + std::to_string(rng_.below(256)) + "x"; break;
            case 3: s += "\\\n"; break;
            case 4: s += char(0x80 + rng_.below(128)); break;
            case 5: s += quote == '"' ? "'" : "\""; break;
            case 6: s += " "; break;
            case 7: s += "%d: %s"; break;
            case 8: s += "\\0"; s += rng_.percent(50) ? "" : "a"; break;
            case 9: s += "\t"; break;
            default: s += rng_.pick(words); break;
            }
        }
        s += quote;
        return s;
    }
    std::string longString() {
        std::string s = "[[";
        int pieces = rng_.below(6);
        for (int k = 0; k < pieces; ++k) {
            switch (rng_.below(6)) {
            case 0: s += "\n"; break;
            case 1: s += "[[inner]]"; break;
            case 2: s += " \"q\" 'q' \\n "; break;
            case 3: s += "] ["; break;
            default: s += rng_.pick(words); break;
            }
        }
        return s + "]]";
    }
    std::string stringLiteral() {
        if (rng_.percent(std::min(12, 2 + profile_.oddity))) return longString();
        if (rng_.percent(10)) return rng_.percent(50) ? "\"\"" : "''";
        if (rng_.percent(100 - std::max(profile_.oddity, 15))) return "\"" + std::string(rng_.pick(words)) + "\"";
        return quotedString();
    }
    // Many different constants, for the programs that want many.
    std::string distinctConstant() {
        ++constants_;
        if (rng_.percent(50)) return "\"c" + std::to_string(constants_) + "\"";
        return std::to_string(constants_) + "." + std::to_string(rng_.between(1, 9));
    }

    // ---- expressions ----
    // Every expression writer takes the context the compiler parses it in: limit, the
    // priority it was at, and follow, the left priority of the operator written after it
    // (0: none). An operator that would bind otherwise gets parentheses.

    using Part = std::function<void(int limit, int follow)>;

    void binary(const Op& op, int limit, int follow, const Part& left, const Part& right) {
        bool parens = op.left <= limit || follow > op.right;
        if (parens) {
            w_.token("(", lastOpens());
            limit = 0;
            follow = 0;
        }
        ++operand_;
        Want want = want_;
        std::string text = op.text;
        want_ = text == ".." ? Want::Text : op.left >= 5 ? Want::Number : Want::Any;
        left(limit, op.left);
        bool breakBefore = inline_ == 0 && rng_.percent(layout_.exprBreak / 3);
        if (breakBefore) w_.lineBreak();
        w_.token(op.text);
        if (!breakBefore) expressionBreak();
        right(op.right, follow);
        --operand_;
        want_ = want;
        if (parens) w_.token(")", true);
    }
    void unary(const char* op, int follow, const Part& operand) {
        bool parens = follow > unaryPriority;
        if (parens) w_.token("(", lastOpens());
        w_.token(op, false);
        ++operand_;
        Want want = want_;
        if (std::string(op) == "-") want_ = Want::Number;
        operand(unaryPriority, parens ? 0 : follow);
        --operand_;
        want_ = want;
        if (parens) w_.token(")", true);
    }
    // Parentheses the code does not need.
    void parenthesised(const Part& inner) {
        w_.token("(", lastOpens());
        inner(0, 0);
        w_.token(")", true);
    }
    bool lastOpens() const {
        const std::string& l = w_.last();
        return l == "(" || l == "[" || l == "{";
    }

    // While one lives, what is written is a value of its own (an item, an argument, an
    // index), not an operand.
    enum class Want { Any, Number, Text };
    struct Values {
        explicit Values(Generator& g) : g_(g), operand_(g.operand_), want_(g.want_) {
            g.operand_ = 0;
            g.want_ = Want::Any;
        }
        ~Values() {
            g_.operand_ = operand_;
            g_.want_ = want_;
        }
        Generator& g_;
        int operand_;
        Want want_;
    };

    // The depth of a child that is not the one going deepest.
    int shallow(int depth) { return std::min(depth, rng_.below(3)); }

    Part exprPart(int depth) {
        return [this, depth](int limit, int follow) { expr(depth, limit, follow); };
    }
    Part condPart(int depth) {
        return [this, depth](int limit, int follow) { cond(depth, limit, follow); };
    }

    // A constant or a variable; an operand of arithmetic or ".." is mostly a number or a
    // string (the compiler takes any, the programs read better).
    void atom() {
        int r = rng_.below(100);
        bool odd = rng_.percent(profile_.oddity);
        if (want_ == Want::Number && !odd && r < 50) r = r < 25 ? 8 : 50;
        if (want_ == Want::Text && !odd && r < 50) r = r < 35 ? 30 : 8;
        if (r < 8) {
            w_.token("nil");
        } else if (r < 30) {
            w_.token(bigTables_ > 0 ? distinctConstant() : number());
        } else if (r < 50) {
            w_.token(bigTables_ > 0 ? distinctConstant() : stringLiteral());
        } else if (r < 80 && !scope_->locals.empty()) {
            w_.token(rng_.pick(scope_->locals));
        } else if (std::string up; r < 86 && canUseUpvalue() && !(up = upvalueName()).empty()) {
            w_.token("%" + up);
        } else {
            w_.token(rng_.pick(globalNames));
        }
    }

    void expr(int depth, int limit, int follow) {
        if (depth <= 0 || rng_.percent(profile_.exprStop)) {
            if (depth > 0 && rng_.percent(25))
                prefixExpr(PrefixKind::Value, depth - 1);
            else
                atom();
            return;
        }
        int other = rng_.below(std::min(depth, 3));
        int r = rng_.below(100);
        if (r < profile_.conditions / 3) {
            cond(depth, limit, follow);
        } else if (r < 45) {
            const Op& op = binaryOps[size_t(rng_.below(6))];  // arithmetic and ..
            if (rng_.percent(50))
                binary(op, limit, follow, exprPart(depth - 1), exprPart(other));
            else
                binary(op, limit, follow, exprPart(other), exprPart(depth - 1));
        } else if (r < 55) {
            if (rng_.percent(50)) {
                unary("-", follow, exprPart(depth - 1));
            } else {
                // x + n and x - n: the compiler folds an integer into ADDI
                const Op& op = opNamed(rng_.percent(50) ? "+" : "-");
                binary(op, limit, follow, exprPart(depth - 1),
                       [this](int, int) { w_.token(std::to_string(rng_.below(300))); });
            }
        } else if (r < 72) {
            prefixExpr(PrefixKind::Value, depth - 1);
        } else if (r < 82 && (operand_ == 0 || rng_.percent(profile_.oddity))) {
            table(depth - 1);
        } else if (r < 82 + std::max(3, profile_.closures / 5) && funcDepth_ < profile_.funcDepth &&
                   (operand_ == 0 || rng_.percent(profile_.oddity))) {
            functionValue();
        } else if (r < 92) {
            parenthesised(exprPart(depth - 1));
        } else {
            atom();
        }
    }

    // A condition: comparisons, and/or groups inside each other, not.
    void cond(int depth, int limit, int follow) {
        if (depth <= 0) {
            if (rng_.percent(40))
                comparison(0, limit, follow);
            else
                atom();
            return;
        }
        int r = rng_.below(100);
        if (r < 35) {
            comparison(depth - 1, limit, follow);
        } else if (r < 65) {
            const Op& op = opNamed(rng_.percent(50) ? "and" : "or");
            int other = rng_.below(std::min(depth, 3));
            binary(op, limit, follow, condPart(depth - 1), condPart(other));
        } else if (r < 78) {
            unary("not", follow, condPart(depth - 1));
        } else if (r < 88) {
            parenthesised(condPart(depth - 1));
        } else {
            expr(depth - 1, limit, follow);
        }
    }
    void comparison(int depth, int limit, int follow) {
        const Op& op = binaryOps[size_t(rng_.between(6, 11))];
        if (!rng_.percent(profile_.oddity * 2)) {
            // a variable, a field or a call against a constant or another variable
            binary(op, limit, follow, [this, depth](int, int) { prefixExpr(PrefixKind::Value, shallow(depth)); },
                   [this, depth](int l, int f) {
                       int r = rng_.below(100);
                       if (r < 15)
                           w_.token("nil");
                       else if (r < 45)
                           w_.token(number());
                       else if (r < 60)
                           w_.token("\"" + std::string(rng_.pick(words)) + "\"");
                       else
                           expr(depth, l, f);
                   });
            return;
        }
        bool heavyLeft = rng_.percent(50);
        auto side = [this, depth](int d) {
            return [this, d](int l, int f) {
                if (rng_.percent(15))
                    w_.token("nil");
                else
                    expr(d, l, f);
            };
        };
        binary(op, limit, follow, side(heavyLeft ? depth : shallow(depth)),
               side(heavyLeft ? shallow(depth) : depth));
    }

    enum class PrefixKind { Value, Call, Target };

    // A name, upvalue or global followed by fields, indexes and calls. Call: ends in a
    // call (a statement); Target: ends in something assignable.
    void prefixExpr(PrefixKind kind, int depth) {
        bool upvalue = false;
        int r = rng_.below(100);
        if (r < 45 && !scope_->locals.empty()) {
            w_.token(rng_.pick(scope_->locals));
        } else if (std::string up; r < 55 && canUseUpvalue() && !(up = upvalueName()).empty()) {
            w_.token("%" + up);
            upvalue = true;
        } else {
            w_.token(rng_.pick(globalNames));
        }
        int tails = rng_.below(kind == PrefixKind::Value ? 3 : 2);
        if (kind == PrefixKind::Target && upvalue) tails = std::max(tails, 1);
        if (kind == PrefixKind::Call) tails = std::max(tails - 1, 0);
        for (int k = 0; k < tails; ++k) {
            bool last = k == tails - 1;
            int t = rng_.below(100);
            if (kind == PrefixKind::Target && last) t = t % 60;  // an index
            if (t < 35) {
                w_.token(".", true);
                w_.token(rng_.pick(fieldNames), true);
            } else if (t < 60) {
                w_.token("[", true);
                Values values(*this);
                if (rng_.percent(40))
                    w_.token(rng_.percent(50) ? std::to_string(rng_.below(20)) : stringLiteral(), true);
                else
                    expr(shallow(depth), 0, 0);
                w_.token("]", true);
            } else {
                callTail(depth);
            }
        }
        if (kind == PrefixKind::Call) callTail(depth);
    }
    // (args), :method(args), {table} or "string" after a prefix.
    void callTail(int depth) {
        if (rng_.percent(20)) {
            w_.token(":", true);
            w_.token(rng_.pick(methodNames), true);
            arguments(depth, true);
        } else {
            arguments(depth, false);
        }
    }
    void arguments(int depth, bool parensOnly) {
        int r = rng_.below(100);
        if (!parensOnly && r < 8) {
            table(depth);
            return;
        }
        if (!parensOnly && r < 14) {
            w_.token(rng_.percent(70) ? quotedString() : longString());
            return;
        }
        w_.token("(", true);
        int n = rng_.below(4);
        bool onLines = n > 0 && inline_ == 0 && rng_.percent(layout_.argsOnLines);
        if (onLines) {
            w_.indent();
            if (rng_.percent(50)) w_.lineBreak();
        }
        expressionList(n, depth, true, onLines);
        if (onLines) {
            w_.dedent();
            if (rng_.percent(layout_.closeParenAlone)) w_.lineBreak();
        }
        w_.token(")", true);
    }
    // n expressions separated by ','; the last may be a call whose results all count.
    void expressionList(int n, int depth, bool openCall, bool onLines = false) {
        Values values(*this);
        int heavy = rng_.below(n);
        for (int k = 0; k < n; ++k) {
            if (k > 0) {
                w_.token(",", true);
                if (onLines && rng_.percent(60)) w_.lineBreak();
                expressionBreak();
            }
            int d = k == heavy ? depth : shallow(depth);
            if (openCall && k == n - 1 && rng_.percent(25))
                prefixExpr(PrefixKind::Call, d - 1);
            else
                expr(d, 0, 0);
        }
    }

    // {list; map} or {map; list}, each part with or without a trailing separator.
    void table(int depth) {
        if (inline_ == 0 && (w_.last() == "=" || w_.last() == "(" || w_.last() == ",") &&
            rng_.percent(layout_.braceNextLine))
            w_.lineBreak();
        w_.token("{", lastOpens());
        Values values(*this);
        bool big = bigTables_ == 0 && rng_.percent(profile_.bigTables);
        int items = big ? rng_.between(20, 150) : rng_.below(depth > 0 ? 6 : 4);
        if (big) ++bigTables_;
        int itemDepth = big ? 0 : std::max(depth, 0);
        bool onLines = items > 0 && inline_ == 0 && rng_.percent(layout_.itemsOnLines);
        int perLine = onLines && rng_.percent(30) ? rng_.between(2, 8) : 1;
        if (onLines) w_.indent();
        int first = rng_.below(3);  // 0: list only, 1: map only, 2: both
        int listItems = first == 0 ? items : first == 1 ? 0 : items / 2;
        int mapItems = items - listItems;
        bool listFirst = first != 2 || rng_.percent(50);
        int written = 0;
        int heavy = rng_.below(items);
        auto depthOf = [&]() { return written == heavy ? itemDepth : shallow(itemDepth); };
        auto itemGap = [&](bool firstOfAll) {
            if (!onLines) return;
            if (firstOfAll && rng_.percent(20)) return;  // first item on the '{' line
            if (!firstOfAll && written % perLine != 0) return;
            w_.lineBreak();
            if (rng_.percent(layout_.blankLine)) w_.blankLines(1);
            if (rng_.percent(layout_.comment)) w_.comment(phrase());
        };
        auto part = [&](bool list, int n) {
            for (int k = 0; k < n; ++k) {
                if (k > 0) w_.token(",", true);
                itemGap(written == 0);
                if (list) {
                    expr(depthOf(), 0, 0);
                } else if (rng_.percent(70)) {
                    w_.token(big ? "f" + std::to_string(written) : rng_.pick(fieldNames));
                    w_.token("=");
                    expr(depthOf(), 0, 0);
                } else {
                    w_.token("[");
                    if (big || rng_.percent(50))
                        w_.token(big ? distinctConstant() : std::to_string(rng_.below(50)), true);
                    else
                        expr(shallow(itemDepth), 0, 0);
                    w_.token("]", true);
                    w_.token("=");
                    expr(depthOf(), 0, 0);
                }
                ++written;
            }
            if (n > 0 && rng_.percent(layout_.trailingSeparator)) w_.token(",", true);
        };
        part(listFirst, listFirst ? listItems : mapItems);
        int second = listFirst ? mapItems : listItems;
        if (second > 0 || rng_.percent(layout_.trailingSeparator / 3)) {
            w_.token(";", true);
            if (second > 0 && onLines && rng_.percent(50)) {
                w_.lineBreak();
                if (rng_.percent(layout_.blankLine)) w_.blankLines(1);
            }
            part(!listFirst, second);
        }
        if (onLines) {
            w_.dedent();
            if (rng_.percent(layout_.closeBraceAlone)) w_.lineBreak();
        }
        if (big) --bigTables_;
        w_.token("}", true);
    }

    // function (params) body end, as a value
    void functionValue() {
        w_.token("function");
        functionRest(false);
    }
    // (params) body end, after "function" and the name; a method's body has "self".
    void functionRest(bool method) {
        Scope inner;
        inner.parent = scope_;
        Scope* outer = scope_;
        scope_ = &inner;
        ++funcDepth_;
        if (method) declare("self");
        w_.token("(", true);
        int params = rng_.below(4);
        for (int k = 0; k < params; ++k) {
            if (k > 0) w_.token(",", true);
            std::string name = newLocalName();
            w_.token(name, k == 0);
            declare(name);
        }
        bool vararg = rng_.percent(20);
        if (vararg) {
            if (params > 0) w_.token(",", true);
            w_.token("...", params == 0);
            declare("arg");
        }
        w_.token(")", true);
        int n = rng_.between(0, std::max(1, profile_.blockMax));
        if (long_ && rng_.percent(40)) n = rng_.between(profile_.blockMax, std::max(profile_.blockMax, budget_));
        bool oneLine = inline_ > 0 || (n <= 2 && rng_.percent(layout_.oneLineBlock));
        blockBody(oneLine ? std::min(n, 2) : n, oneLine, true);
        w_.token("end");
        --funcDepth_;
        scope_ = outer;
    }

    // ---- statements ----

    // The statements of a block (up to n) with its locals' scope; may end in return or
    // break (the compiler wants them last).
    void block(int n) {
        size_t mark = scope_->locals.size();
        int slots = scope_->slots;
        ++depth_;
        int written = 0;
        // with the statements spent, a block still gets one (a simple one)
        for (int k = 0; k < n && (budget_ > 0 || k == 0); ++k) {
            statementGap(written == 0);
            statement();
            ++written;
        }
        int r = rng_.below(100);
        if (r < 10 || (r < 20 && scope_->loops > 0)) {
            statementGap(written == 0);
            if (r < 10 || scope_->loops == 0) {
                w_.token("return");
                int values = rng_.below(4);
                if (values == 1 && rng_.percent(40))
                    prefixExpr(PrefixKind::Call, profile_.exprDepth);
                else
                    expressionList(values, profile_.exprDepth, true);
                statementEnd(values > 0);
            } else {
                w_.token("break");
                statementEnd(true);
            }
        }
        --depth_;
        scope_->locals.resize(mark);
        scope_->slots = slots;
    }
    // A block after its keyword ("then", "do", ")"...) up to the keyword that closes it.
    void blockBody(int n, bool oneLine, bool indentIt) {
        if (oneLine) ++inline_;
        if (indentIt) w_.indent();
        block(n);
        if (indentIt) w_.dedent();
        if (oneLine)
            --inline_;
        if (inline_ == 0 && !oneLine) w_.lineBreak();
    }
    int blockSize() {
        int n = rng_.percent(8) ? 0 : rng_.between(1, profile_.blockMax);
        if (depth_ >= profile_.maxDepth) n = std::min(n, 2);
        return n;
    }
    bool oneLine(int n) { return inline_ > 0 || (n <= 2 && rng_.percent(layout_.oneLineBlock)); }

    void statement() {
        --budget_;
        bool nest = depth_ < profile_.maxDepth && budget_ > 0;
        int r = rng_.below(100);
        if (profile_.spine > 0 && nest && rng_.percent(profile_.spine)) r = 40 + rng_.below(60);
        if (profile_.maxLocals > 100 && r < 24 && rng_.percent(50)) r = 20;
        if (r < 14) {
            assignment();
        } else if (r < 24) {
            localStatement();
        } else if (r < 33) {
            callStatement();
        } else if (r < 40) {
            tableAssignment();
        } else if (!nest) {
            assignment();
        } else if (r < 54) {
            ifStatement();
        } else if (r < 61) {
            whileStatement();
        } else if (r < 68) {
            numericFor();
        } else if (r < 74) {
            tableFor();
        } else if (r < 80) {
            repeatStatement();
        } else if (r < 85) {
            doStatement();
        } else if (funcDepth_ < profile_.funcDepth) {
            functionStatement();
        } else {
            callStatement();
        }
    }

    void assignment() {
        int targets = rng_.percent(75) ? 1 : rng_.between(2, 4);
        for (int k = 0; k < targets; ++k) {
            if (k > 0) w_.token(",", true);
            if (!scope_->locals.empty() && rng_.percent(35))
                w_.token(rng_.pick(scope_->locals));
            else if (rng_.percent(50))
                w_.token(rng_.pick(globalNames));
            else
                prefixExpr(PrefixKind::Target, 1);
        }
        w_.token("=");
        int values = rng_.percent(70) ? targets : rng_.between(1, 4);
        expressionList(values, profile_.exprDepth, true);
        statementEnd(true);
    }
    void localStatement() {
        int names = rng_.percent(70) ? 1 : rng_.between(2, 4);
        if (profile_.maxLocals > 100 && rng_.percent(50)) names = rng_.between(3, 9);
        if (!canDeclare(names)) {
            assignment();
            return;
        }
        w_.token("local");
        std::vector<std::string> declared;
        for (int k = 0; k < names; ++k) {
            if (k > 0) w_.token(",", true);
            declared.push_back(newLocalName());
            w_.token(declared.back());
        }
        if (rng_.percent(85)) {
            w_.token("=");
            int values = rng_.percent(70) ? names : rng_.between(1, 4);
            expressionList(values, profile_.exprDepth, true);
        }
        for (const std::string& n : declared) declare(n);  // active after the statement
        statementEnd(true);
    }
    void callStatement() {
        prefixExpr(PrefixKind::Call, profile_.exprDepth);
        statementEnd(true);
    }
    // Name = { ... }, the shape of most game data.
    void tableAssignment() {
        if (!scope_->locals.empty() && rng_.percent(30)) {
            w_.token(rng_.pick(scope_->locals));
        } else if (rng_.percent(30)) {
            prefixExpr(PrefixKind::Target, 1);
        } else {
            w_.token(rng_.pick(globalNames));
        }
        w_.token("=");
        table(std::max(2, profile_.exprDepth));
        statementEnd(true);
    }

    void ifStatement() {
        w_.token("if");
        cond(profile_.exprDepth, 0, 0);
        w_.token("then");
        int ends = 1;
        int n = blockSize();
        blockBody(n, oneLine(n), true);
        // the rest: elseif, else + if (the if inside the else), else
        int branches = rng_.below(4);
        for (int k = 0; k < branches; ++k) {
            if (rng_.percent(layout_.elseIf)) {
                w_.token("elseif");
                cond(profile_.exprDepth, 0, 0);
                w_.token("then");
            } else {
                w_.token("else");
                ++ends;
                if (inline_ == 0 && rng_.percent(layout_.elseIfNextLine)) w_.lineBreak();
                w_.indent();
                w_.token("if");
                cond(profile_.exprDepth, 0, 0);
                w_.token("then");
            }
            n = blockSize();
            blockBody(n, oneLine(n), true);
        }
        if (rng_.percent(40)) {
            w_.token("else");
            n = blockSize();
            blockBody(n, oneLine(n), true);
        }
        for (int k = 0; k < ends; ++k) {
            if (k > 0) {
                w_.dedent();
                if (inline_ == 0 && rng_.percent(80)) w_.lineBreak();
            }
            w_.token("end");
        }
        statementEnd(true);
    }
    void loopBody(const char* closing) {
        ++scope_->loops;
        int n = blockSize();
        blockBody(n, oneLine(n), true);
        --scope_->loops;
        if (closing) w_.token(closing);
    }
    void whileStatement() {
        w_.token("while");
        cond(profile_.exprDepth, 0, 0);
        w_.token("do");
        loopBody("end");
        statementEnd(true);
    }
    void repeatStatement() {
        w_.token("repeat");
        loopBody("until");
        // the body's locals are gone by the condition
        cond(profile_.exprDepth, 0, 0);
        statementEnd(true);
    }
    // The body of a for loop whose variables are names; the loop keeps three slots.
    void forBody(const std::vector<std::string>& names) {
        w_.token("do");
        size_t mark = scope_->locals.size();
        int slots = scope_->slots;
        for (const std::string& n : names) declare(n);
        scope_->slots = slots + 3;
        loopBody("end");
        scope_->locals.resize(mark);
        scope_->slots = slots;
        statementEnd(true);
    }
    void numericFor() {
        if (!canDeclare(3)) {
            whileStatement();
            return;
        }
        w_.token("for");
        std::string var = newLocalName();
        w_.token(var);
        w_.token("=");
        expr(1, 0, 0);
        w_.token(",", true);
        expr(1, 0, 0);
        if (rng_.percent(40)) {
            w_.token(",", true);
            if (rng_.percent(50))
                w_.token(rng_.percent(50) ? "-1" : std::to_string(rng_.between(1, 5)));
            else
                expr(1, 0, 0);
        }
        forBody({var});
    }
    void tableFor() {
        if (!canDeclare(3)) {
            whileStatement();
            return;
        }
        w_.token("for");
        std::string k = newLocalName(), v = newLocalName();
        if (v == k) v = k + "2";
        w_.token(k);
        w_.token(",", true);
        w_.token(v);
        w_.token("in");
        expr(1, 0, 0);
        forBody({k, v});
    }
    void doStatement() {
        w_.token("do");
        int n = blockSize();
        blockBody(n, oneLine(n), true);
        w_.token("end");
        statementEnd(true);
    }
    // function f(...), function t.f(...), function t:f(...); f and t local or global
    void functionStatement() {
        w_.token("function");
        if (!scope_->locals.empty() && rng_.percent(20))
            w_.token(rng_.pick(scope_->locals));
        else
            w_.token(rng_.pick(globalNames));
        bool method = false;
        int r = rng_.below(100);
        if (r < 30) {
            w_.token(".", true);
            w_.token(rng_.pick(fieldNames), true);
        } else if (r < 55) {
            w_.token(":", true);
            w_.token(rng_.pick(methodNames), true);
            method = true;
        }
        functionRest(method);
        statementEnd(true);
    }

    Random rng_;
    const Profile& profile_;
    Layout layout_;
    Writer w_;
    Scope* scope_ = nullptr;
    bool long_;  // a long program: some functions hold most of its statements
    int budget_ = 0;
    int depth_ = 0;
    int funcDepth_ = 0;
    int inline_ = 0;
    int bigTables_ = 0;
    int constants_ = 0;
    int operand_ = 0;  // inside an operand of an operator
    Want want_ = Want::Any;
};

}  // namespace

std::string generateLua40Program(uint64_t seed) { return Generator(seed).program(); }

std::string lua40ProgramKind(uint64_t seed) {
    std::string kind = profileOf(seed).name;
    if (kind != "long" && sizePercent(seed) < 100) kind += sizePercent(seed) < 20 ? ", tiny" : ", small";
    return kind;
}

}  // namespace lua40test
