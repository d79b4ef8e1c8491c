/*
 * Converts between code page 1252 bytes and UTF-8, and makes control characters visible for a
 * terminal. Decoding looks up kHigh by position and encoding searches the same table by value, so
 * the two directions agree. The terminal functions escape before any conversion, and the path
 * functions choose between a copy and a conversion at compile time. Nothing is kept between calls.
 */
#include "text.h"

#include <array>
#include <cstdint>

namespace platform {
namespace {

// Code points of the bytes 0x80 to 0x9F; the rest of the code page equals Latin-1.
constexpr std::array<char32_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Writes at most three bytes, so cp must stay below 0x10000; the largest value passed in is
// 0x2122, from kHigh. For example 0x20AC becomes E2 82 AC.
void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// The result '?' is ambiguous: it is U+003F itself or the fallback, so a caller that must know
// compares cp too. U+0080 to U+009F miss the shortcut and go through the table: U+20AC is found at
// position 0 and gives 0x80, while U+0080 is not found and gives '?'.
char encodeOne(char32_t cp) {
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<char>(cp);
    for (std::size_t i = 0; i < kHigh.size(); ++i)
        if (kHigh[i] == cp) return static_cast<char>(0x80 + i);
    return '?';
}

}  // namespace

std::string ansiToUtf8(std::string_view ansi) {
    std::string out;
    // Only a lower bound, since a byte from 0x80 on grows to two or three.
    out.reserve(ansi.size());
    for (unsigned char b : ansi) {
        if (b < 0x80) out.push_back(static_cast<char>(b));
        else appendUtf8(out, b < 0xA0 ? kHigh[b - 0x80] : char32_t(b));
    }
    return out;
}

namespace {

bool isAnsiControl(unsigned char b) {
    return b < 0x20 || b == 0x7F || b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D;
}

void appendEscaped(std::string& out, unsigned char b) {
    static const char kHex[] = "0123456789abcdef";
    out += "\\x";
    out.push_back(kHex[b >> 4]);
    out.push_back(kHex[b & 0xF]);
}

}  // namespace

std::string ansiForTerminal(std::string_view ansi) {
    std::string escaped;
    escaped.reserve(ansi.size());
    for (unsigned char b : ansi) {
        if (isAnsiControl(b))
            appendEscaped(escaped, b);
        else
            escaped.push_back(static_cast<char>(b));
    }
#ifdef _WIN32
    return escaped;
#else
    // The escapes are plain ASCII, so decoding leaves them as they are.
    return ansiToUtf8(escaped);
#endif
}

std::string nativeForTerminal(std::string_view native) {
    std::string out;
    out.reserve(native.size());
    for (std::size_t i = 0; i < native.size(); ++i) {
        const auto b = static_cast<unsigned char>(native[i]);
#ifdef _WIN32
        const bool control = isAnsiControl(b);
#else
        // U+0080 to U+009F, the C1 control characters, are C2 80 to C2 9F in UTF-8.
        const auto next = i + 1 < native.size() ? static_cast<unsigned char>(native[i + 1]) : 0;
        // Both bytes are tested together because 80 to 9F alone may be the tail of a printable
        // character. The escape shows the code point, so C2 9B becomes "\x9b", and the extra step
        // skips the second byte. At the end of the text next is 0, which fails the test.
        if (b == 0xC2 && (next & 0xE0) == 0x80) {
            appendEscaped(out, next);
            ++i;
            continue;
        }
        const bool control = b < 0x20 || b == 0x7F;
#endif
        if (control)
            appendEscaped(out, b);
        else
            out.push_back(static_cast<char>(b));
    }
    return out;
}

namespace {

// Decodes UTF-8 and encodes each character; a character that cannot be encoded, or a
// malformed sequence, becomes '?' and clears exact.
std::string encodeAnsi(std::string_view utf8, bool& exact) {
    exact = true;
    std::string out;
    out.reserve(utf8.size());
    std::size_t i = 0;
    while (i < utf8.size()) {
        unsigned char b = static_cast<unsigned char>(utf8[i]);
        // The leading bits give the length; 0 marks a byte that cannot start a sequence, such as a
        // continuation byte.
        int len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
        if (len == 0 || i + len > utf8.size()) { out.push_back('?'); exact = false; ++i; continue; }
        char32_t cp = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
        bool ok = true;
        for (int k = 1; k < len; ++k) {
            unsigned char c = static_cast<unsigned char>(utf8[i + k]);
            if ((c & 0xC0) != 0x80) { ok = false; break; }
            cp = (cp << 6) | (c & 0x3F);
        }
        // Only the first byte is given up, so the byte that broke the sequence is read again as a
        // start: E2 41 42 gives "?AB".
        if (!ok) { out.push_back('?'); exact = false; ++i; continue; }
        char c = encodeOne(cp);
        // A question mark that was in the input is no loss, so exact stays true for it.
        if (c == '?' && cp != U'?') exact = false;
        out.push_back(c);
        i += len;
    }
    return out;
}

}  // namespace

std::string utf8ToAnsi(std::string_view utf8) {
    bool exact;
    return encodeAnsi(utf8, exact);
}

bool utf8ToAnsiExact(std::string_view utf8, std::string& out) {
    bool exact;
    out = encodeAnsi(utf8, exact);
    return exact;
}

std::string ansiUpper(std::string_view ansi) {
    std::string out(ansi);
    for (char& ch : out) {
        unsigned char c = static_cast<unsigned char>(ch);
        // Small letters lie 32 above their capitals in ASCII and from 0xE0 on, but 16 above them
        // below 0xA0: 0x9A becomes 0x8A. 0xF7 is the division sign, and the capital of 0xFF sits
        // apart at 0x9F.
        if (c >= 'a' && c <= 'z') c -= 32;
        else if (c >= 0xE0 && c <= 0xFE && c != 0xF7) c -= 32;
        else if (c == 0x9A || c == 0x9C || c == 0x9E) c -= 16;
        else if (c == 0xFF) c = 0x9F;
        ch = static_cast<char>(c);
    }
    return out;
}

std::string pathToAnsi(const std::string& nativePath) {
#ifdef _WIN32
    return nativePath;
#else
    // Characters outside the code page become '?', so such a path cannot be turned back by
    // pathFromAnsi.
    return utf8ToAnsi(nativePath);
#endif
}

std::string pathFromAnsi(std::string_view ansi) {
#ifdef _WIN32
    return std::string(ansi);
#else
    return ansiToUtf8(ansi);
#endif
}

}  // namespace platform
