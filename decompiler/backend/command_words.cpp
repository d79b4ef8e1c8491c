/*
 * Cuts a command text into words in one pass from left to right. Quoted runs, escapes and plain
 * characters that touch are appended to the same word, so a"b c"'d' gives the single word ab cd;
 * only a blank outside quotes, or the end of the text, finishes a word.
 */
#include "command_words.h"

namespace corvane {
namespace {
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n'; }
}  // namespace

std::optional<std::vector<std::string>> splitCommandWords(std::string_view text) {
    std::vector<std::string> words;
    std::string word;
    bool inWord = false;  // a word has begun (possibly empty, as in "")
    std::size_t i = 0;
    while (i < text.size()) {
        char c = text[i];
        if (isBlank(c)) {
            // A moved-from string has unspecified content, so the clear() below is needed before
            // the next word.
            if (inWord) words.push_back(std::move(word));
            word.clear();
            inWord = false;
            ++i;
        } else if (c == '\'') {
            std::size_t end = text.find('\'', i + 1);
            if (end == std::string_view::npos) return std::nullopt;
            word.append(text.substr(i + 1, end - i - 1));
            inWord = true;
            i = end + 1;
        } else if (c == '"') {
            ++i;
            for (;;) {
                if (i >= text.size()) return std::nullopt;
                char d = text[i];
                if (d == '"') break;
                if (d == '\\' && i + 1 < text.size()) {
                    char e = text[i + 1];
                    if (e == '"' || e == '\\' || e == '$' || e == '`') {
                        word += e;
                        i += 2;
                        continue;
                    }
                    if (e == '\n') {
                        i += 2;
                        continue;
                    }
                }
                // A backslash before some other character stays, so "\n" typed as two characters
                // gives both.
                word += d;
                ++i;
            }
            inWord = true;
            ++i;
        } else if (c == '\\') {
            if (i + 1 >= text.size()) return std::nullopt;
            // An escaped new line begins no word, so text holding just that pair gives an empty
            // list.
            if (text[i + 1] != '\n') {
                word += text[i + 1];
                inWord = true;
            }
            i += 2;
        } else {
            word += c;
            inWord = true;
            ++i;
        }
    }
    if (inWord) words.push_back(std::move(word));
    return words;
}

}  // namespace corvane
