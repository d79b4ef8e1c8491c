#pragma once
// Lua 4.0 source as a list of tokens, without comments and layout, for comparing a
// decompiled text with the source it came from.
#include <string>
#include <vector>

namespace lua40test {

struct Token {
    enum Kind { Name, Number, String, Symbol } kind;
    std::string text;  // names and symbols as written, strings decoded
    double number = 0;
    bool operator==(const Token& o) const {
        return kind == o.kind && (kind == Number ? number == o.number : text == o.text);
    }
};

// Tokens of source. Strings compare by their value (quotes, escapes and long brackets
// fall away) and numbers by their value. Two spellings that the compiler turns into the
// same code are brought to one form: a "," or ";" just before "}" is dropped,
// t["name"] becomes t.name, "function a:b(" becomes "function a.b(self, ", and local
// declarations are split one name at a time ("local a, b = 1, 2" reads as "local a = 1
// local b = 2", "local c = nil" as "local c") unless a call spreads over several names.
// Throws std::runtime_error on text that is no Lua 4.0 token.
std::vector<Token> normalise(const std::string& source);

// One token per line, for failure messages.
std::string tokenText(const std::vector<Token>& tokens, size_t from, size_t count);

// Index of the first difference, or -1 when equal. With generatedNames, a name of the
// form l_F_S in b matches any name in a.
long firstDifference(const std::vector<Token>& a, const std::vector<Token>& b,
                     bool generatedNames);

}  // namespace lua40test
