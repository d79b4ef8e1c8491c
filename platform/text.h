#pragma once
// Texts of the archives are single bytes of the Windows ANSI code page 1252. They stay
// std::string bytes everywhere; these convert them only where a widget or the terminal
// needs Unicode.
#include <string>
#include <string_view>

namespace platform {

// Decodes code page 1252 bytes to UTF-8. Bytes the code page leaves undefined
// (81, 8D, 8F, 90, 9D) map to the control characters of the same code, as Windows does.
std::string ansiToUtf8(std::string_view ansi);

// A code page 1252 text as a terminal may be sent it: every control character (bytes
// 00 to 1F, 7F, and the undefined 81, 8D, 8F, 90, 9D that ansiToUtf8 maps to control
// characters) written as "\x1b" and the like, so that a name cannot move the cursor
// or recolour the screen; then in the terminal's encoding (UTF-8 off Windows).
std::string ansiForTerminal(std::string_view ansi);

// A text already in the native encoding (a disk path, a system message) with its
// control characters written the same way (in UTF-8 off Windows: also U+0080 to
// U+009F); everything else unchanged.
std::string nativeForTerminal(std::string_view native);

// Encodes UTF-8 to code page 1252; characters the code page lacks, and malformed UTF-8,
// become '?'.
std::string utf8ToAnsi(std::string_view utf8);

// Encodes UTF-8 to code page 1252 into out; false (out unspecified) when a character
// has no place in the code page or the UTF-8 is malformed.
bool utf8ToAnsiExact(std::string_view utf8, std::string& out);

// Upper-cases the ASCII letters of an ANSI text and the letters of code page 1252 that
// have an upper-case form in it (a-z, and e.g. 0xE0-0xFE except 0xF7).
std::string ansiUpper(std::string_view ansi);

// A native disk path as a code page 1252 text: unchanged on Windows, where paths are
// already in the ANSI code page; encoded from UTF-8 elsewhere.
std::string pathToAnsi(const std::string& nativePath);
// A code page 1252 text naming a disk path (a registry value, a typed name) as the
// native path bytes: unchanged on Windows; decoded to UTF-8 elsewhere.
std::string pathFromAnsi(std::string_view ansi);

}  // namespace platform
