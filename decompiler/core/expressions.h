#pragma once
// Expression rebuilding: the function's stack run symbolically, one entry per slot, each a
// node of the syntax tree (or a local). Instructions that compute values turn entries into
// bigger expressions; code with jumps inside (and, or, comparisons as values) and the
// conditions of statements become and/or trees read off their jumps.
#include <climits>
#include <string>
#include <vector>

#include "chunk.h"
#include "control_flow.h"
#include "syntax_tree.h"

namespace corvane {

struct StackEntry {
    ExprId expr = none;   // the value, none for a local or the further results of a call
    bool local = false;
    bool more = false;    // a further result of the call in the entry below
    bool self = false;    // the object slot that PUSHSELF adds for a method call
    std::string name;     // a local's name
};

// Where the statement stage is told that values on the stack turned out to be locals.
class LocalDeclarer {
public:
    virtual ~LocalDeclarer() = default;
    // The pending values below slot `upto` are locals declared before the current statement.
    virtual void declareBelow(int upto, int pc) = 0;
};

class SymbolicStack {
public:
    SymbolicStack(SyntaxTree& tree, const Function& f, const FlowFacts& facts,
                  const std::vector<int>& childIndex, const std::vector<std::string>& upvalues,
                  LocalDeclarer& declarer);

    int depth() const { return int(entries_.size()); }
    int locals() const { return locals_; }
    const StackEntry& at(int slot) const { return entries_[size_t(slot)]; }
    StackEntry& at(int slot) { return entries_[size_t(slot)]; }

    // Turns the entries [locals(), locals() + names.size()) into locals of these names.
    void makeLocals(const std::vector<std::string>& names);
    // Adds a local slot (a parameter, a loop's control value) on top.
    void pushLocal(const std::string& name);
    // Pushes the first count nils of the PUSHNIL at pc, which belong to the code before the
    // statement that starts there; running that PUSHNIL then pushes the rest.
    void pushNilsBefore(int pc, int count) {
        pushNils(pc, count, true);
        nilsOutside_ = count;
    }
    // The first count nils of the next PUSHNIL push back values a break took away, which
    // the stack holds still: running it pushes only the rest.
    void skipNils(int count) { nilsOutside_ = count; }
    int nilsSkipped() const { return nilsOutside_; }
    // Forgets the top count entries.
    void drop(int count);
    // Locals leave scope: the top count entries, which must be locals.
    void removeLocals(int count);

    // The distinct values of the entries [from, depth()) (a call's further results are one
    // value with it), in order.
    std::vector<ExprId> values(int from) const { return values(from, depth()); }
    std::vector<ExprId> values(int from, int to) const;

    // Runs the instruction at pc when it computes a value (or the whole value region that
    // starts there) and returns the pc after it; returns -1 for any other instruction.
    int step(int pc);

    // The call at pc (CALL or TAILCALL): takes the function and arguments from the stack
    // and returns the call, pushing nothing.
    ExprId call(int pc);

    // The condition in cond as an and/or tree, leaving the stack as it was; testPc gets the
    // jump emitted after it (none when its code ends in a jump).
    ExprId condition(const CondRange& cond, int& testPc);

    void enter(int pc);  // counts one level of nesting (beyond the limit: "nested too deeply")
    void leave() { --nesting_; }

    // Text of an expression node, for messages.
    const Function& function() const { return f_; }

private:
    SyntaxTree& tree_;
    const Function& f_;
    const FlowFacts& facts_;
    const std::vector<int>& childIndex_;
    const std::vector<std::string>& upvalues_;
    LocalDeclarer& declarer_;
    std::vector<StackEntry> entries_;
    int locals_ = 0;
    int nesting_ = 0;
    std::vector<int> byBegin_;      // value regions by begin, outer ones first at one pc
    std::vector<int> firstRegion_;  // for each pc: its first entry in byBegin_, or -1
    int bound_ = INT_MAX;           // the final of the value region being built
    int nilsOutside_ = 0;           // of the next PUSHNIL, the nils pushed already
    std::vector<char> closed_;      // by node: a value whose jumps all end inside it
    int nilsBeyond_ = 0;            // "~= nil" read so far whose nil the stack has no room for
    std::vector<char> targeted_;    // by pc: a jump goes there
    int mergedInto_ = -1;           // the instruction whose merged operand ends the value on top

    int op(int pc) const;
    ExprId add(Expr e) { return tree_.add(std::move(e)); }
    ExprId nilAt(int pc);             // a nil that the instruction at pc gives
    ExprId leftOutOne(int firstPc);   // the constant 1 of a test the compiler left out
    ExprId mergedOperand(int pc);
    ExprId takeMergedOperand(int pc);
    ExprId oneAnd(ExprId value, int firstPc);  // "1 and value", the 1 left out
    void push(ExprId e);
    void pushNils(int pc, int count, bool first);
    ExprId pop(int pc);
    ExprId pendingLocal(int slot, int pc);
    ExprId valueRegion(const ValueRegion& r);

    int regionAt(int pc) const;

    struct Item;
    struct Exits;
    int runItems(int begin, int end, bool value, std::vector<Item>& items);
    ExprId tree(std::vector<Item>& items, const Exits& exits);
    ExprId operands(std::vector<Item>& items, const Exits& exits);
    ExprId group(std::vector<Item>& items, int lo, int hi, int onTrue, int onFalse, const Exits& exits,
                 bool flip);
    ExprId leaf(Item& item, const Exits& exits, bool flip);
    ExprId join(ExprId a, ExprId b, const Item& before, bool flip);
    int directions(std::vector<Item>& items, bool swapped, bool condition) const;
    bool isNot(ExprId e) const;
    bool pushedNil(const Item& it) const;
    bool joinedNil(int pc) const;
    bool keptNot(const Item& it) const;
};

// True for a name that Lua 4.0 reads as a name, not a keyword.
bool isIdentifier(const std::string& s);

}  // namespace corvane
