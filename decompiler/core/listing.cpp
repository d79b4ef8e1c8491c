// The instruction listing and the chunk summary.
#include "listing.h"

#include <cstdio>

#include "opcode_table.h"

namespace corvane {

namespace {

// "n word" or "n words" ("n+ word" for varargs parameters).
std::string plural(long n, const char* word, bool plus = false) {
    // The plus sign changes nothing in the choice of ending: a vararg function with one named
    // parameter gives "1+ param", with two "2+ params". Zero takes the s, as in "0 params".
    std::string s = std::to_string(n) + (plus ? "+" : "") + " " + word;
    if (n != 1) s += "s";
    return s;
}

// A string constant in quotes as the listing shows it.
void appendQuoted(std::string& out, const std::string& s) {
    out += '"';
    for (char c : s) {
        // Line breaks inside a constant come out as two-character escapes, so a string value
        // cannot split the line of its instruction.
        switch (c) {
        case '"': out += "\\\""; break;
        case '\a': out += "\\a"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\v': out += "\\v"; break;
        default: out += c; break;
        }
    }
    out += '"';
}

// The header and instructions of f, then its nested functions.
void listFunction(const Function& f, bool isMain, std::string& out) {
    // Holds just the padded instruction number and opcode name, both short. Names and strings of
    // unbounded length are appended to out directly.
    char buf[96];
    out += '\n';
    out += isMain ? "main" : "function";
    // An instruction takes 4 bytes, so ten of them give "(10 instructions/40 bytes)".
    out += " <" + std::to_string(f.lineDefined) + ":" + f.source + "> (" +
           plural(long(f.code.size()), "instruction") + "/" + std::to_string(f.code.size() * 4) +
           " bytes)\n";
    out += plural(f.numParams, "param", f.isVararg) + ", " + plural(f.maxStackSize, "stack") +
           ", " + plural(long(f.locals.size()), "local") + ", " +
           plural(long(f.strings.size()), "string") + ", " +
           plural(long(f.numbers.size()), "number") + ", " +
           plural(long(f.functions.size()), "function") + ", " +
           plural(long(f.lineInfo.size()), "line") + "\n";
    for (size_t pc = 0; pc < f.code.size(); ++pc) {
        uint32_t i = f.code[pc];
        int op = opOf(i);
        // The opcode field can hold 0 to 63 while the table has OP_COUNT rows, so the code must
        // hold valid opcodes before it is listed.
        const OpInfo& info = opInfo[op];
        std::snprintf(buf, sizeof buf, "%6d\t", int(pc + 1));
        out += buf;
        // Without line data each instruction shows "[-]"; otherwise f.lines needs an entry for
        // every instruction.
        if (f.lines.empty())
            out += "[-]\t";
        else
            out += "[" + std::to_string(f.lines[pc]) + "]\t";
        // Eleven columns fit the longest names, PUSHUPVALUE and CREATETABLE, which keeps the
        // arguments aligned.
        std::snprintf(buf, sizeof buf, "%-11s\t", info.name);
        out += buf;
        switch (info.form) {
        case ArgForm::None: break;
        case ArgForm::U: out += std::to_string(argU(i)); break;
        case ArgForm::S: out += std::to_string(argS(i)); break;
        case ArgForm::AB: out += std::to_string(argA(i)) + " " + std::to_string(argB(i)); break;
        }
        // The raw argument is already written; this adds what it refers to. The argument indexes
        // f.strings or f.numbers directly, so it must be in range. Upvalues and plain counts get
        // no comment.
        switch (info.operand) {
        case Operand::StringValue:
            out += "\t; ";
            appendQuoted(out, f.strings[argU(i)]);
            break;
        case Operand::Name: out += "\t; " + f.strings[argU(i)]; break;
        case Operand::Number: out += "\t; " + listingNumber(f.numbers[argU(i)]); break;
        case Operand::LocalSlot:
            // Where no active local is known for the slot, for instance when the chunk keeps no
            // local names, the comment is left out.
            if (const std::string* name = localName(f, argU(i), int(pc))) out += "\t; " + *name;
            break;
        case Operand::Function: out += "\t; <function>"; break;
        // The target counted from 0 is pc + 1 + S; one more matches the printed numbers, which
        // start at 1. At pc 4 (listed as 5) with S 3 this says "to 9".
        case Operand::Jump: out += "\t; to " + std::to_string(long(pc) + 2 + argS(i)); break;
        default: break;
        }
        out += '\n';
    }
    // Nested functions follow the complete code of f, each with its own nested ones before its
    // next sibling.
    for (const Function& g : f.functions) listFunction(g, false, out);
}

// One summary line for f and each nested function.
void describeFunction(const Function& f, const std::string& place, std::string& out) {
    out += place + " at offset " + std::to_string(f.offset) + ", line " +
           std::to_string(f.lineDefined) + ": " + plural(f.numParams, "param", f.isVararg) +
           ", " + plural(f.maxStackSize, "stack") + ", " +
           plural(long(f.locals.size()), "local") + ", " +
           plural(long(f.strings.size()), "string") + ", " +
           plural(long(f.numbers.size()), "number") + ", " +
           plural(long(f.functions.size()), "function") + ", " +
           plural(long(f.code.size()), "instruction") + ", " +
           std::to_string(f.lineInfo.size()) + " line info entries" + "\n";
    // Places count from 1 at each level: the second function inside the first one of main is
    // "main.1.2".
    for (size_t k = 0; k < f.functions.size(); ++k)
        describeFunction(f.functions[k], place + "." + std::to_string(k + 1), out);
}

// f and all functions nested in it.
long countFunctions(const Function& f) {
    // Starts at 1 for f itself, so a function with nothing nested counts as one.
    long n = 1;
    for (const Function& g : f.functions) n += countFunctions(g);
    return n;
}

}  // namespace

// Slots are numbered by counting the locals active at pc in the order of f.locals. With a active
// over [0,10), b over [2,5) and c over [6,10), slot 1 at pc 7 is c, because b has ended and no
// longer counts. The pointer refers into f, so it lasts no longer than that entry of f.locals.
const std::string* localName(const Function& f, int slot, int pc) {
    int n = 0;
    for (const LocalVar& l : f.locals) {
        // Stopping here relies on f.locals being sorted by startPc.
        if (l.startPc > pc) break;
        if (pc < l.endPc) {
            if (n == slot) return &l.name;
            ++n;
        }
    }
    return nullptr;
}

std::string listingNumber(double d) {
    char buf[64];
    // Sixteen digits do not tell all doubles apart: the sum of 0.1 and 0.2 prints as 0.3. Use this
    // text for display, not to read the value back.
    std::snprintf(buf, sizeof buf, "%.16g", d);
    return buf;
}

std::string listChunk(const Chunk& chunk) {
    std::string out;
    listFunction(chunk.main, true, out);
    return out;
}

std::string describeChunk(const Chunk& chunk) {
    std::string out;
    out += "format: Lua 4.0 binary chunk, ";
    out += chunk.bigEndian ? "big-endian" : "little-endian";
    // Fixed text apart from the byte order before it; the sizes are not read from the chunk.
    out += ", int 4, size_t 4, instruction 4 (32 bits: opcode 6, B 9), number 8\n";
    out += "source: " + chunk.main.source + "\n";
    out += "debug information: ";
    // Looks at the main function alone: either line information or locals there is enough for
    // "kept".
    out += chunk.main.lineInfo.empty() && chunk.main.locals.empty() ? "stripped\n" : "kept\n";
    out += "functions: " + std::to_string(countFunctions(chunk.main)) + "\n";
    describeFunction(chunk.main, "main", out);
    return out;
}

}  // namespace corvane
