#include "lua40_roundtrip.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <sstream>
#include <vector>

#include "corvane.h"
#include "lua40_reference.h"

namespace lua40test {

namespace {

// One function of a listing: its two header lines and its instructions.
struct ListedFunction {
    std::string header;
    // Empty until the line after the header has been read; parseListing uses that to tell which
    // line comes next.
    std::string counts;
    std::vector<std::string> code;
};

// A newline at the very end adds no empty last entry, but blank lines in between are kept.
std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Lines before the first header are dropped, and so are blank lines among the instructions. A new
// header closes the function before it.
std::vector<ListedFunction> parseListing(const std::string& listing) {
    std::vector<ListedFunction> functions;
    for (const std::string& line : splitLines(listing)) {
        if (line.rfind("main <", 0) == 0 || line.rfind("function <", 0) == 0) {
            functions.push_back({line, "", {}});
        } else if (!functions.empty() && functions.back().counts.empty()) {
            functions.back().counts = line;
        } else if (!functions.empty() && !line.empty()) {
            functions.back().code.push_back(line);
        }
    }
    return functions;
}

// An instruction line "     7\t[12]\tSETGLOBAL  \t3\t; x": its line and the rest.
struct Instruction {
    std::string line;
    std::string opcode;
    std::string operands;
};

// Splits at tabs and ignores the first field, the instruction's number. The example above gives
// line "[12]", opcode "SETGLOBAL" and operands "3\t; x". Fields that are missing stay empty.
Instruction parseInstruction(const std::string& text) {
    Instruction i;
    std::vector<std::string> fields;
    std::string field;
    std::istringstream in(text);
    while (std::getline(in, field, '\t')) fields.push_back(field);
    if (fields.size() > 1) i.line = fields[1];
    if (fields.size() > 2) {
        i.opcode = fields[2];
        // Removes the padding after the opcode. If the field is all spaces, npos + 1 wraps to 0
        // and the whole field is erased.
        i.opcode.erase(i.opcode.find_last_not_of(' ') + 1);
    }
    // The listing's trailing remark is kept as part of the operands, so a difference there counts
    // as an operand difference.
    for (size_t k = 3; k < fields.size(); ++k) i.operands += (k > 3 ? "\t" : "") + fields[k];
    return i;
}

// Skips the bracket and reads up to the first non-digit: "[12]" gives 12. Text too short to hold a
// number, such as "[]", gives 0.
int lineNumber(const std::string& bracketed) {
    return bracketed.size() > 2 ? std::atoi(bracketed.c_str() + 1) : 0;
}

// Digits replaced by N, so that messages about different places read the same.
std::string withoutNumbers(const std::string& text) {
    std::string out;
    for (size_t k = 0; k < text.size(); ++k) {
        if (std::isdigit(static_cast<unsigned char>(text[k]))) {
            out += 'N';
            while (k + 1 < text.size() && std::isdigit(static_cast<unsigned char>(text[k + 1]))) ++k;
        } else {
            out += text[k];
        }
    }
    return out;
}

std::string firstLine(const std::string& text) {
    std::string line = text.substr(0, text.find('\n'));
    // Trailing carriage returns, spaces and semicolons go, so that they can't make two equal
    // messages look different.
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == ';'))
        line.pop_back();
    return line;
}

std::string numbered(const std::string& text) {
    std::string out;
    int n = 0;
    for (const std::string& line : splitLines(text)) {
        char prefix[16];
        std::snprintf(prefix, sizeof prefix, "%4d  ", ++n);
        out += prefix + line + "\n";
    }
    return out;
}

// The instructions around index at of f, the one at `at` marked.
std::string around(const ListedFunction& f, size_t at) {
    std::string out = "  " + f.header + "\n";
    // Shows up to three instructions on either side: at 10 the range is 7 to 13, at 1 it starts at
    // 0. The test keeps the unsigned subtraction from wrapping.
    size_t from = at >= 3 ? at - 3 : 0;
    for (size_t k = from; k < f.code.size() && k <= at + 3; ++k)
        out += (k == at ? "> " : "  ") + f.code[k] + "\n";
    // The other listing is longer, so the marker stands where this function has already ended.
    if (at >= f.code.size()) out += ">   (no instruction)\n";
    return out;
}

// The first difference between the listings, as the reason and the part of the report
// that shows it; empty when the listings are the same.
std::pair<std::string, std::string> compareListings(const std::string& original,
                                                    const std::string& recompiled) {
    std::vector<ListedFunction> a = parseListing(original), b = parseListing(recompiled);
    // code first (opcodes and operands), then the lines, then the function headers
    for (int pass = 0; pass < 2; ++pass) {
        // Only functions present in both listings are paired, by position; a different number of
        // functions is reported after both passes. Because each pass covers all pairs, a changed
        // opcode in the third function is reported before a changed line in the first.
        for (size_t f = 0; f < std::min(a.size(), b.size()); ++f) {
            // Running to the longer length makes surplus instructions on either side show up as a
            // difference.
            size_t n = std::max(a[f].code.size(), b[f].code.size());
            for (size_t k = 0; k < n; ++k) {
                std::string reason;
                if (k >= a[f].code.size() || k >= b[f].code.size()) {
                    if (pass == 1) continue;
                    // Worded from the recompiled side: when the original runs out first, the
                    // recompiled function has more instructions.
                    reason = k >= a[f].code.size() ? "code: more instructions" : "code: fewer instructions";
                } else {
                    Instruction x = parseInstruction(a[f].code[k]), y = parseInstruction(b[f].code[k]);
                    if (pass == 0 && x.opcode != y.opcode)
                        reason = "code: " + y.opcode + " instead of " + x.opcode;
                    else if (pass == 0 && x.operands != y.operands)
                        reason = "code: operand of " + x.opcode;
                    else if (pass == 1 && x.line != y.line)
                        reason = "line of " + x.opcode +
                                 (lineNumber(y.line) > lineNumber(x.line) ? " (later)" : " (earlier)");
                }
                if (reason.empty()) continue;
                return {reason, "original:\n" + around(a[f], k) + "recompiled:\n" + around(b[f], k)};
            }
        }
    }
    // Reached only when the paired functions agree in both code and lines.
    if (a.size() != b.size())
        return {"functions: " + std::to_string(b.size()) + " instead of " + std::to_string(a.size()),
                "original has " + std::to_string(a.size()) + " functions, recompiled " +
                    std::to_string(b.size()) + "\n"};
    for (size_t f = 0; f < a.size(); ++f) {
        if (a[f].header == b[f].header && a[f].counts == b[f].counts) continue;
        // name the first count that differs ("locals", "stacks", ...)
        std::istringstream x(a[f].counts), y(b[f].counts);
        // "function <12:@prog.lua> (...)": the line of the function's "function"
        int da = std::atoi(a[f].header.c_str() + a[f].header.find('<') + 1);
        int db = std::atoi(b[f].header.c_str() + b[f].header.find('<') + 1);
        // This is the fallback reason; a differing count found below replaces it.
        std::string what = da == db ? "header" : db > da ? "line defined (later)" : "line defined (earlier)";
        for (std::string p, q; std::getline(x, p, ',') && std::getline(y, q, ',');) {
            if (p == q) continue;
            // The count's name is its last word, so "2 locals" against "3 locals" gives "header:
            // locals".
            std::string word = p.substr(p.find_last_of(' ') + 1);
            what = "header: " + word;
            break;
        }
        return {what, "original:\n  " + a[f].header + "\n  " + a[f].counts + "\nrecompiled:\n  " +
                          b[f].header + "\n  " + b[f].counts + "\n"};
    }
    // An empty reason is how difference() learns that the listings are the same.
    return {};
}

// The reason two different chunks differ, and where.
std::pair<std::string, std::string> difference(const std::string& compiler, const std::string& original,
                                               const std::string& other) {
    auto found = compareListings(listLua40(compiler, original), listLua40(compiler, other));
    if (found.first.empty()) {
        // The listings hide this difference, so the offset of the first differing byte is given
        // instead. If one chunk is a prefix of the other, that is the shorter one's length.
        size_t at = 0;
        while (at < original.size() && at < other.size() && original[at] == other[at]) ++at;
        found.first = "bytes outside the listing (local names or ranges)";
        found.second = "the listings are the same; the chunks differ first at byte " + std::to_string(at) + "\n";
    }
    return found;
}

}  // namespace

const char* outcomeName(RoundTripOutcome outcome) {
    switch (outcome) {
    case RoundTripOutcome::Same: return "same";
    case RoundTripOutcome::Rejected: return "rejected";
    case RoundTripOutcome::NotDecompiled: return "not decompiled";
    case RoundTripOutcome::NotRecompiled: return "not recompiled";
    case RoundTripOutcome::Differs: return "differs";
    }
    // Reached only for a value outside the enumerators.
    return "?";
}

RoundTrip roundTripLua40(const std::string& compiler, const std::string& source, bool stripped,
                         const std::string& name) {
    RoundTrip r;
    Compiled original = compileLua40(compiler, source, name, stripped);
    if (!original.Ok) {
        r.Outcome = RoundTripOutcome::Rejected;
        // Only the first line, with its numbers masked, goes into the reason; the report keeps the
        // full message.
        r.Reason = "the compiler rejects the program: " + withoutNumbers(firstLine(original.Message));
        r.Report = r.Reason + "\n" + original.Message + "\nprogram:\n" + numbered(source);
        return r;
    }
    std::string error;
    corvane::Result result = corvane::decompileBytes(original.Chunk, r.Decompiled, error);
    if (result != corvane::resultOk) {
        r.Outcome = RoundTripOutcome::NotDecompiled;
        r.Reason = "decompile failed: " + withoutNumbers(error);
        r.Report = r.Reason + "\n" + error + "\nprogram:\n" + numbered(source);
        return r;
    }
    Compiled again = compileLua40(compiler, r.Decompiled, name, stripped);
    if (!again.Ok) {
        r.Outcome = RoundTripOutcome::NotRecompiled;
        r.Reason = "recompile failed: " + withoutNumbers(firstLine(again.Message));
        r.Report = r.Reason + "\n" + again.Message + "\nprogram:\n" + numbered(source) +
                   "decompiled:\n" + numbered(r.Decompiled);
        return r;
    }
    // Outcome still has its default, Same, and Reason and Report stay empty.
    if (again.Chunk == original.Chunk) return r;
    r.Outcome = RoundTripOutcome::Differs;
    auto [reason, where] = difference(compiler, original.Chunk, again.Chunk);
    r.Reason = reason;
    r.Report = reason + "\n" + where + "program:\n" + numbered(source) + "decompiled:\n" + numbered(r.Decompiled);
    return r;
}

std::string chunkDifference(const std::string& compiler, const std::string& original, const std::string& other) {
    // Equal chunks must return here, because difference() gives a reason even when it finds none
    // in the listings.
    if (original == other) return "";
    auto [reason, where] = difference(compiler, original, other);
    return reason + "\n" + where;
}

}  // namespace lua40test
