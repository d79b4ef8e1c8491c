// Token normaliser for Lua 4.0 sources (test support).
#include "decompiler_normaliser.h"

#include <cctype>
#include <cstdlib>
#include <stdexcept>

namespace lua40test {

namespace {

// Turns Lua 4.0 source text into a list of tokens in which several spellings of the same code come
// out alike, and compares such lists. normalise drives the work: scan cuts the text into tokens, a
// pass over them unifies table separators, field access and method definitions, and splitLocals
// finally breaks up grouped declarations. The skip functions find where a bracket, function or
// expression ends by walking token indices, without building a tree. Two results then go to
// firstDifference, and tokenText makes the tokens around the index it returns readable.
bool isNameStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
// The cast matters because isalnum is undefined for negative values, which a byte above 0x7F gives
// where char is signed.
bool isNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Tells whether a string could be written after a dot. Keywords are excluded because t["end"] has
// no form t.end, and an empty string is no name either.
bool isIdentifier(const std::string& s) {
    static const char* const keywords[] = {"and", "break", "do", "else", "elseif", "end",
                                           "for", "function", "if", "in", "local", "nil",
                                           "not", "or", "repeat", "return", "then", "until",
                                           "while"};
    if (s.empty() || !isNameStart(s[0])) return false;
    for (char c : s)
        if (!isNameChar(c)) return false;
    for (const char* k : keywords)
        if (s == k) return false;
    return true;
}

// Spaces and comments vanish, and strings are stored decoded, so 'A' and "\65" give the same
// token. Text that cannot be read throws and is not skipped, since a lost piece could hide a
// difference.
std::vector<Token> scan(const std::string& src) {
    std::vector<Token> out;
    size_t i = 0, n = src.size();
    // Captures i by reference and so reports where scanning stands at that moment. For a long
    // string this is its opening bracket, because only j has moved by then.
    auto fail = [&](const char* what) {
        throw std::runtime_error(std::string(what) + " at byte " + std::to_string(i));
    };
    while (i < n) {
        char c = src[i];
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            ++i;
            continue;
        }
        // Has to come before the symbols, or the dashes would be read as two minus signs.
        if (c == '-' && i + 1 < n && src[i + 1] == '-') {
            while (i < n && src[i] != '\n') ++i;
            continue;
        }
        if (c == '[' && i + 1 < n && src[i + 1] == '[') {
            // long string: nests, a first newline is skipped
            size_t j = i + 2;
            // The opening bracket counts as level 1. In [[a[[b]]c]] the level goes 1, 2, 1, 0, and
            // the value is a[[b]]c with the inner brackets kept.
            int level = 1;
            std::string v;
            if (j < n && src[j] == '\n') ++j;
            while (j < n) {
                // compare shortens its range at the end of the text, so a single bracket as the
                // last character does not match and nothing beyond it is read.
                if (src.compare(j, 2, "[[") == 0) {
                    ++level;
                    v += "[[";
                    j += 2;
                } else if (src.compare(j, 2, "]]") == 0) {
                    if (--level == 0) break;
                    v += "]]";
                    j += 2;
                } else {
                    v += src[j++];
                }
            }
            if (j >= n) fail("unfinished long string");
            out.push_back({Token::String, v});
            // j stands on the first of the two closing brackets.
            i = j + 2;
            continue;
        }
        if (c == '"' || c == '\'') {
            char q = c;
            std::string v;
            ++i;
            while (true) {
                // A bare line end cannot occur inside quotes. One after a backslash is taken by
                // the escape branch below and does not reach this check.
                if (i >= n || src[i] == '\n') fail("unfinished string");
                char d = src[i];
                if (d == q) break;
                if (d != '\\') {
                    v += d;
                    ++i;
                    continue;
                }
                if (++i >= n) fail("unfinished escape");
                char e = src[i];
                switch (e) {
                case 'n': v += '\n'; ++i; break;
                case 't': v += '\t'; ++i; break;
                case 'r': v += '\r'; ++i; break;
                case 'a': v += '\a'; ++i; break;
                case 'b': v += '\b'; ++i; break;
                case 'f': v += '\f'; ++i; break;
                case 'v': v += '\v'; ++i; break;
                case '\n': v += '\n'; ++i; break;
                default:
                    // At most three digits belong to the escape, so \1279 is character 127
                    // followed by a 9. The value is checked before the conversion to char, which
                    // would cut 256 down to 0.
                    if (std::isdigit(static_cast<unsigned char>(e))) {
                        int code = 0, digits = 0;
                        while (digits < 3 && i < n && std::isdigit(static_cast<unsigned char>(src[i]))) {
                            code = code * 10 + (src[i] - '0');
                            ++i;
                            ++digits;
                        }
                        if (code > 255) fail("escape too large");
                        v += char(code);
                    } else {
                        // Any other character stands for itself, which covers the escaped quotes
                        // and the backslash.
                        v += e;
                        ++i;
                    }
                }
            }
            ++i;
            out.push_back({Token::String, v});
            continue;
        }
        // A dot begins a number only when a digit follows it, so .5 is a number while the dots of
        // a concatenation go on to the symbols.
        if (std::isdigit(static_cast<unsigned char>(c)) ||
            (c == '.' && i + 1 < n && std::isdigit(static_cast<unsigned char>(src[i + 1])))) {
            size_t j = i;
            while (j < n && (std::isdigit(static_cast<unsigned char>(src[j])) || src[j] == '.')) ++j;
            if (j < n && (src[j] == 'e' || src[j] == 'E')) {
                ++j;
                if (j < n && (src[j] == '+' || src[j] == '-')) ++j;
                while (j < n && std::isdigit(static_cast<unsigned char>(src[j]))) ++j;
            }
            std::string text = src.substr(i, j - i);
            Token t{Token::Number, text};
            // The text is kept for printing and the value beside it, so 0.5 and .5 have different
            // texts but the same number.
            t.number = std::strtod(text.c_str(), nullptr);
            out.push_back(t);
            i = j;
            continue;
        }
        if (isNameStart(c)) {
            size_t j = i;
            while (j < n && isNameChar(src[j])) ++j;
            // Keywords become Name tokens too. The code that needs them tells them apart by their
            // text.
            out.push_back({Token::Name, src.substr(i, j - i)});
            i = j;
            continue;
        }
        // Longer symbols come first: with ".." ahead of "...", three dots would be split into two
        // tokens.
        static const char* const longSymbols[] = {"...", "..", "==", "~=", "<=", ">="};
        bool matched = false;
        for (const char* s : longSymbols) {
            std::string sym(s);
            if (src.compare(i, sym.size(), sym) == 0) {
                out.push_back({Token::Symbol, sym});
                i += sym.size();
                matched = true;
                break;
            }
        }
        if (matched) continue;
        if (std::string("+-*/^%<>=(){}[];:,.~").find(c) == std::string::npos)
            fail("unexpected character");
        out.push_back({Token::Symbol, std::string(1, c)});
        ++i;
    }
    return out;
}

// An index past the end gives false, so callers can look ahead without checking the size. Testing
// the kind keeps a string that contains "," from passing as a comma.
bool isSymbol(const std::vector<Token>& t, size_t k, const char* s) {
    return k < t.size() && t[k].kind == Token::Symbol && t[k].text == s;
}

bool isName(const std::vector<Token>& t, size_t k, const char* s) {
    return k < t.size() && t[k].kind == Token::Name && t[k].text == s;
}

// Index after the bracket that closes the one at k.
size_t skipBalanced(const std::vector<Token>& t, size_t k) {
    int depth = 0;
    for (; k < t.size(); ++k) {
        if (isSymbol(t, k, "(") || isSymbol(t, k, "[") || isSymbol(t, k, "{")) ++depth;
        if (isSymbol(t, k, ")") || isSymbol(t, k, "]") || isSymbol(t, k, "}"))
            if (--depth == 0) return k + 1;
    }
    return k;
}

// Index after the "end" of the function whose keyword is at k.
size_t skipFunction(const std::vector<Token>& t, size_t k) {
    int depth = 0;
    for (; k < t.size(); ++k) {
        if (t[k].kind != Token::Name) continue;
        const std::string& w = t[k].text;
        if (w == "function" || w == "if" || w == "do" || w == "repeat") ++depth;
        if (w == "end" || w == "until")
            if (--depth == 0) return k + 1;
    }
    return k;
}

// Index after the expression at k (k itself when none starts there); call tells whether
// it ends in a call.
size_t skipExpression(const std::vector<Token>& t, size_t k, bool& call) {
    static const char* const binary[] = {"+", "-", "*", "/", "^", "..", "==", "~=", "<",
                                         "<=", ">", ">="};
    size_t start = k;
    while (true) {
        // Reset for each operand, so the last one decides: f() + 1 does not end in a call, but 1 +
        // f() does.
        call = false;
        while (isName(t, k, "not") || isSymbol(t, k, "-")) ++k;
        if (k >= t.size()) return start;
        const Token& p = t[k];
        if (p.kind == Token::Number || p.kind == Token::String || isName(t, k, "nil") ||
            isSymbol(t, k, "..."))
            ++k;
        else if (isName(t, k, "function"))
            k = skipFunction(t, k);
        else if (isSymbol(t, k, "{") || isSymbol(t, k, "("))
            k = skipBalanced(t, k);
        else if (isSymbol(t, k, "%") && k + 1 < t.size())
            k += 2;
        else if (p.kind == Token::Name)
            ++k;
        else
            return start;
        // Suffixes may follow one another, as in a.b[1]:m(x), and the last one sets call. A string
        // or a table constructor directly after the operand is a call with that single argument.
        while (k < t.size()) {
            if (isSymbol(t, k, ".") || isSymbol(t, k, ":")) {
                k += 2;
                call = false;
            } else if (isSymbol(t, k, "[")) {
                k = skipBalanced(t, k);
                call = false;
            } else if (isSymbol(t, k, "(") || isSymbol(t, k, "{")) {
                k = skipBalanced(t, k);
                call = true;
            } else if (t[k].kind == Token::String) {
                ++k;
                call = true;
            } else {
                break;
            }
        }
        // and and or are Name tokens, so they are tested apart from the symbols in binary.
        bool op = isName(t, k, "and") || isName(t, k, "or");
        for (const char* b : binary) op = op || isSymbol(t, k, b);
        if (!op) return k;
        ++k;
    }
}

// "local a, b = x, y" as "local a = x local b = y" (and "local a = nil" as "local a"):
// the same code, however the declarations were grouped.
std::vector<Token> splitLocals(const std::vector<Token>& in) {
    std::vector<Token> out;
    size_t k = 0;
    while (k < in.size()) {
        if (!isName(in, k, "local")) {
            out.push_back(in[k++]);
            continue;
        }
        size_t p = k + 1;
        std::vector<Token> names;
        while (p < in.size() && in[p].kind == Token::Name) {
            names.push_back(in[p++]);
            if (!isSymbol(in, p, ",")) break;
            ++p;
        }
        // Each value is a half-open range of indices into in, so nothing is copied until the split
        // is known to be possible.
        std::vector<std::pair<size_t, size_t>> values;
        bool lastCall = false;
        if (isSymbol(in, p, "=")) {
            ++p;
            while (true) {
                bool call;
                size_t e = skipExpression(in, p, call);
                if (e == p) break;
                values.push_back({p, e});
                lastCall = call;
                p = e;
                if (!isSymbol(in, p, ",")) break;
                ++p;
            }
        }
        // A call or "..." at the end of a short list can supply several values. Splitting local a,
        // b = f() would leave b without its value.
        bool spread = !values.empty() && values.size() < names.size() &&
                      (lastCall || isSymbol(in, values.back().second - 1, "..."));
        if (names.empty() || values.size() > names.size() || spread) {
            // Only the word local is copied here. The names and values after it pass through the
            // loop like other tokens.
            out.push_back(in[k++]);
            continue;
        }
        // For example, local a, b, c = 1, nil becomes local a = 1 local b local c. The range must
        // be exactly one token long to count as a plain nil, so an expression that merely starts
        // with nil keeps its value.
        for (size_t n = 0; n < names.size(); ++n) {
            out.push_back(in[k]);
            out.push_back(names[n]);
            if (n < values.size() && !(values[n].second == values[n].first + 1 &&
                                       isName(in, values[n].first, "nil"))) {
                out.push_back({Token::Symbol, "="});
                for (size_t v = values[n].first; v < values[n].second; ++v) out.push_back(in[v]);
            }
        }
        // Continues behind the last value, since everything up to there has already been written
        // out.
        k = p;
    }
    return out;
}

}  // namespace

std::vector<Token> normalise(const std::string& source) {
    std::vector<Token> in = scan(source);
    std::vector<Token> out;
    out.reserve(in.size());
    for (size_t k = 0; k < in.size(); ++k) {
        const Token& t = in[k];
        // A separator right before the closing brace adds no element, so {1, 2,} and {1, 2} become
        // equal.
        if ((isSymbol(in, k, ",") || isSymbol(in, k, ";")) && isSymbol(in, k + 1, "}")) continue;
        // t["x"] becomes t.x. A key that is a keyword or contains a space stays in brackets, as no
        // dotted form exists for it.
        if (isSymbol(in, k, "[") && k + 2 < in.size() && in[k + 1].kind == Token::String &&
            isIdentifier(in[k + 1].text) && isSymbol(in, k + 2, "]")) {
            out.push_back({Token::Symbol, "."});
            out.push_back({Token::Name, in[k + 1].text});
            // Together with the loop's own step this passes all three tokens of the index.
            k += 2;
            continue;
        }
        // function a:b(x) becomes function a.b(self, x), which spells out the parameter the colon
        // adds. The comma is written only when another parameter follows.
        if (t.kind == Token::Name && t.text == "function" && k + 4 < in.size() &&
            in[k + 1].kind == Token::Name && isSymbol(in, k + 2, ":") &&
            in[k + 3].kind == Token::Name && isSymbol(in, k + 4, "(")) {
            out.push_back(t);
            out.push_back(in[k + 1]);
            out.push_back({Token::Symbol, "."});
            out.push_back(in[k + 3]);
            out.push_back({Token::Symbol, "("});
            out.push_back({Token::Name, "self"});
            if (!isSymbol(in, k + 5, ")")) out.push_back({Token::Symbol, ","});
            k += 4;
            continue;
        }
        out.push_back(t);
    }
    return splitLocals(out);
}

// Stops at the end of the list, so a window around a difference may reach past it. Strings are
// shown decoded, between plain quotes.
std::string tokenText(const std::vector<Token>& tokens, size_t from, size_t count) {
    std::string s;
    for (size_t k = from; k < tokens.size() && k < from + count; ++k) {
        const Token& t = tokens[k];
        s += t.kind == Token::String ? "\"" + t.text + "\"" : t.text;
        s += ' ';
    }
    return s;
}

// Returns -1 when the lists match. If one is merely the beginning of the other, the result is the
// shorter length, the index of the first extra token.
long firstDifference(const std::vector<Token>& a, const std::vector<Token>& b,
                     bool generatedNames) {
    size_t n = std::min(a.size(), b.size());
    for (size_t k = 0; k < n; ++k) {
        if (a[k] == b[k]) continue;
        // Only names in b may be generated ones: l_0_2 matches whatever name stands in a, while
        // l_x or a bare l_ has to be equal like any other token.
        if (generatedNames && a[k].kind == Token::Name && b[k].kind == Token::Name &&
            b[k].text.size() > 2 && b[k].text.compare(0, 2, "l_") == 0 &&
            b[k].text.find_first_not_of("0123456789_", 2) == std::string::npos)
            continue;
        return long(k);
    }
    return a.size() == b.size() ? -1 : long(n);
}

}  // namespace lua40test
