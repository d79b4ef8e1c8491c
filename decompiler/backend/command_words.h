#pragma once
// Splitting a command text into a program and its arguments the way a POSIX shell
// splits words, without running a shell: blanks (space, tab, new line) separate words;
// '...' keeps everything inside as it stands; "..." keeps everything but a backslash
// before " \ $ ` or a new line, which stands for that character (a backslash-new line
// pair vanishes); outside quotes a backslash stands for the next character. No
// variable, command, tilde or wildcard expansion happens, and ; | & < > are ordinary
// characters.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

// The words of text, or nothing when a quote is not closed or the text ends in a lone
// backslash.
std::optional<std::vector<std::string>> splitCommandWords(std::string_view text);

}  // namespace corvane
