#pragma once
// Test support: writes a corvane::Function back into chunk bytes, in either byte order,
// and raw fields for chunks that are wrong on purpose.
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

#include "chunk.h"

namespace lua40test {

using corvane::Function;

// Writes chunks byte for byte as the loader reads them, in either byte order.
class ChunkWriter {
public:
    explicit ChunkWriter(bool bigEndian = false) : big_(bigEndian) {}

    std::string& bytes() { return out_; }

    void header() {
        out_ += "\x1bLua";
        out_ += char(0x40);
        out_ += char(big_ ? 0 : 1);
        out_ += std::string("\x04\x04\x04\x20\x06\x09\x08", 7);
        number(3.14159265358979323846E8);
    }
    void byte(uint8_t b) { out_ += char(b); }
    void u32(uint32_t v) {
        uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
        if (big_) std::swap(b[0], b[3]), std::swap(b[1], b[2]);
        out_.append(reinterpret_cast<char*>(b), 4);
    }
    void i32(int32_t v) { u32(uint32_t(v)); }
    void number(double d) {
        uint64_t bits;
        std::memcpy(&bits, &d, 8);
        for (int k = 0; k < 8; ++k) {
            int shift = big_ ? (7 - k) * 8 : k * 8;
            out_ += char(uint8_t(bits >> shift));
        }
    }
    void string(const std::string& s, bool present = true) {
        if (!present) {
            u32(0);
            return;
        }
        u32(uint32_t(s.size() + 1));
        out_ += s;
        out_ += '\0';
    }
    void function(const Function& f) {
        string(f.source, !f.source.empty());
        i32(f.lineDefined);
        i32(f.numParams);
        byte(f.isVararg ? 1 : 0);
        i32(f.maxStackSize);
        i32(int32_t(f.locals.size()));
        for (const corvane::LocalVar& l : f.locals) {
            string(l.name);
            i32(l.startPc);
            i32(l.endPc);
        }
        i32(int32_t(f.lineInfo.size()));
        for (int v : f.lineInfo) i32(v);
        i32(int32_t(f.strings.size()));
        for (const std::string& s : f.strings) string(s);
        i32(int32_t(f.numbers.size()));
        for (double d : f.numbers) number(d);
        i32(int32_t(f.functions.size()));
        for (const Function& g : f.functions) function(g);
        i32(int32_t(f.code.size()));
        for (uint32_t i : f.code) u32(i);
    }

private:
    bool big_;
    std::string out_;
};

// A copy of f without debug information, as a stripped compile writes it.
inline Function stripped(const Function& f) {
    Function g = f;
    g.source = "=(none)";
    g.locals.clear();
    g.lineInfo.clear();
    g.lines.clear();
    for (Function& h : g.functions) h = stripped(h);
    return g;
}

}  // namespace lua40test
