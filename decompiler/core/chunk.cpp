// Lua 4.0 chunk loader: reads the header and the function tree strictly in sequence,
// checking every count and length against the bytes that are left before using it.
#include "chunk.h"

#include <climits>
#include <cstring>

#include "opcode_table.h"

namespace corvane {

namespace {

// The value that must close a stored line list; decodeLineInfo rejects a list without it and never
// reads it as an entry.
constexpr int lineSentinel = INT_MAX - 2;
constexpr int maxStack = 1024;

// v in hexadecimal with 0x.
std::string hex(size_t v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "0x%zx", v);
    return buf;
}

// Never returns, so the checks that call it need no else: the code after them may rely on the
// condition tested.
[[noreturn]] void damaged(const std::string& what, size_t offset) {
    throw ChunkError(FailureKind::DamagedChunk,
                     "damaged chunk: " + what + " at offset " + std::to_string(offset) + " (" +
                         hex(offset) + ")");
}

// Sequential reader over the chunk bytes; every read checks what is left first.
class Reader {
public:
    // Borrows the bytes without copying them, so they must outlive the reader.
    Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    size_t offset() const { return pos_; }
    // Cannot wrap around: pos_ moves only after a check against what is left, so it never passes
    // size_.
    size_t left() const { return size_ - pos_; }
    // Affects u32 and number, and what is built on them, but not byte. It has to be set before the
    // first value of several bytes is read.
    void setSwap(bool swap) { swap_ = swap; }

    void need(size_t n, const char* what) {
        // Compares with what is left rather than adding n to pos_, a sum that could overflow for a
        // huge n.
        if (n > left())
            damaged(std::string("truncated ") + what + " (needs " + std::to_string(n) +
                        " bytes, " + std::to_string(left()) + " left)",
                    pos_);
    }

    uint8_t byte(const char* what) {
        need(1, what);
        return data_[pos_++];
    }

    uint32_t u32(const char* what) {
        need(4, what);
        uint8_t b[4];
        std::memcpy(b, data_ + pos_, 4);
        pos_ += 4;
        if (swap_) {
            std::swap(b[0], b[3]);
            std::swap(b[1], b[2]);
        }
        // Puts the value together from its lowest byte, so the result does not depend on the
        // host's byte order. In a big-endian chunk 00 00 00 2A is first turned into 2A 00 00 00,
        // and both orders give 42.
        return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    }

    int32_t i32(const char* what) { return static_cast<int32_t>(u32(what)); }

    double number(const char* what) {
        need(8, what);
        uint8_t b[8];
        std::memcpy(b, data_ + pos_, 8);
        pos_ += 8;
        if (swap_)
            for (int i = 0; i < 4; ++i) std::swap(b[i], b[7 - i]);
        uint64_t bits = 0;
        // Goes from b[7], the most significant byte after any swap, down to b[0]; the finished
        // bits are then copied into the double unchanged.
        for (int i = 7; i >= 0; --i) bits = bits << 8 | b[i];
        double d;
        std::memcpy(&d, &bits, 8);
        return d;
    }

    // A count of elements that each take at least minSize bytes.
    size_t count(const char* what, size_t minSize) {
        // Kept so that an error points at the count itself, not at the bytes after it.
        size_t at = pos_;
        int32_t n = i32(what);
        if (n < 0) damaged(std::string("negative ") + what + " (" + std::to_string(n) + ")", at);
        // Bounds the count before callers resize a vector by it, so a few bad bytes cannot ask for
        // a huge allocation. Dividing avoids an overflowing product: with 100 bytes left and
        // minSize 12, at most 8 elements pass.
        if (minSize && size_t(n) > left() / minSize)
            damaged(std::string("truncated chunk or bad ") + what + ": " + std::to_string(n) +
                        " needs at least " + std::to_string(size_t(n) * minSize) + " bytes, " +
                        std::to_string(left()) + " left",
                    at);
        return size_t(n);
    }

    // A string: 32-bit length counting the final NUL, then the bytes.
    std::string string(const char* what) {
        size_t at = pos_;
        uint32_t n = u32(what);
        // Length 0 has no bytes at all, not even the NUL, and reading data_[pos_ + n - 1] below
        // would be wrong for it. A length of 1 holding just the NUL also gives an empty string.
        if (n == 0) return {};
        if (n > left())
            damaged(std::string("truncated chunk or bad ") + what + " length: " +
                        std::to_string(n) + " bytes, " + std::to_string(left()) + " left",
                    at);
        if (data_[pos_ + n - 1] != 0)
            damaged(std::string(what) + " does not end in NUL", at);
        // Built from a length, so zero bytes inside the string survive; "abc" is stored with
        // length 4 and gives 3 characters.
        std::string s(reinterpret_cast<const char*>(data_ + pos_), n - 1);
        pos_ += n;
        return s;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
    bool swap_ = false;
};

// Checks the 21 header bytes; sets bigEndian from the endianness byte.
void checkHeader(Reader& in, const uint8_t* data, size_t size, bool& bigEndian) {
    static const uint8_t signature[4] = {0x1B, 'L', 'u', 'a'};
    // Tested before the signature, which would otherwise report these bytes as no Lua chunk.
    if (size >= 3 && data[0] == 0x1B && data[1] == 'L' && data[2] == 'J')
        throw ChunkError(FailureKind::UnsupportedVersion, "LuaJIT chunk: not supported");
    if (size < 4 || std::memcmp(data, signature, 4) != 0) {
        // A file that stops inside the signature is a damaged chunk; an empty one is not a chunk.
        if (size > 0 && size < 4 && std::memcmp(data, signature, size) == 0)
            damaged("truncated signature", 0);
        throw ChunkError(FailureKind::NotAChunk, "not a Lua chunk (no ESC \"Lua\" signature)");
    }
    in.need(4, "signature");
    // The bytes were compared above through data; this only moves the reader past them.
    for (int i = 0; i < 4; ++i) in.byte("signature");
    uint8_t version = in.byte("version");
    // The high half of the byte is the major version and the low half the minor: 0x51 is reported
    // as Lua 5.1.
    if (version != 0x40) {
        throw ChunkError(FailureKind::UnsupportedVersion,
                         "Lua " + std::to_string(version >> 4) + "." +
                             std::to_string(version & 15) + " chunk: not supported");
    }
    size_t at = in.offset();
    uint8_t endian = in.byte("endianness");
    if (endian > 1) damaged("endianness byte " + std::to_string(endian) + " (not 0 or 1)", at);
    bigEndian = endian == 0;
    in.setSwap(bigEndian);
    struct SizeField {
        const char* what;
        uint8_t expected;
    };
    // The order is that of the bytes in the header, one byte for each field, so entries cannot be
    // rearranged.
    static const SizeField fields[] = {{"size of int", 4},       {"size of size_t", 4},
                                       {"size of Instruction", 4}, {"bits of an instruction", 32},
                                       {"bits of the opcode", 6},  {"bits of argument B", 9},
                                       {"size of a number", 8}};
    for (const SizeField& f : fields) {
        at = in.offset();
        uint8_t v = in.byte(f.what);
        if (v != f.expected)
            throw ChunkError(FailureKind::UnsupportedVersion,
                             std::string("Lua 4.0 chunk with ") + f.what + " " +
                                 std::to_string(v) + " (expected " +
                                 std::to_string(f.expected) + ") at offset " +
                                 std::to_string(at) + ": not supported");
    }
    at = in.offset();
    double test = in.number("test number");
    // Compared exactly: a number of the right size but in another format or byte order reads as
    // something else and is refused here, before any constant is read.
    if (test != 3.14159265358979323846E8)
        throw ChunkError(FailureKind::UnsupportedVersion,
                         "Lua 4.0 chunk with another number format (test number at offset " +
                             std::to_string(at) + " differs): not supported");
}

// Reads one function (and its nested ones) and checks its code against its constants.
void loadFunction(Reader& in, Function& f, int depth) {
    // The main function is depth 0, so 200 levels may nest inside it; the limit also bounds this
    // recursion.
    if (depth > maxFunctionDepth)
        damaged("functions nested deeper than " + std::to_string(maxFunctionDepth), in.offset());
    f.offset = in.offset();
    f.source = in.string("source name");
    f.lineDefined = in.i32("line defined");
    size_t at = in.offset();
    f.numParams = in.i32("parameter count");
    if (f.numParams < 0 || f.numParams > 255)
        damaged("parameter count " + std::to_string(f.numParams), at);
    at = in.offset();
    uint8_t vararg = in.byte("vararg flag");
    if (vararg > 1) damaged("vararg flag " + std::to_string(vararg), at);
    f.isVararg = vararg == 1;
    at = in.offset();
    f.maxStackSize = in.i32("stack size");
    if (f.maxStackSize < 0 || f.maxStackSize > maxStack)
        damaged("stack size " + std::to_string(f.maxStackSize), at);
    // The parameters and, for a vararg function, one more slot are on the stack from the start: 2
    // parameters and vararg need at least 3. analyseFlow begins its depth with the same sum.
    if (f.numParams + (f.isVararg ? 1 : 0) > f.maxStackSize)
        damaged("stack size " + std::to_string(f.maxStackSize) + " below the parameter count", at);

    // Each local takes at least 12 bytes: a 4-byte name length and two 4-byte positions.
    size_t n = in.count("local count", 12);
    f.locals.resize(n);
    for (LocalVar& l : f.locals) {
        l.name = in.string("local name");
        l.startPc = in.i32("local start");
        l.endPc = in.i32("local end");
    }
    n = in.count("line info count", 4);
    f.lineInfo.resize(n);
    for (int& v : f.lineInfo) v = in.i32("line info");
    n = in.count("string constant count", 4);
    f.strings.resize(n);
    for (std::string& s : f.strings) s = in.string("string constant");
    n = in.count("number constant count", 8);
    f.numbers.resize(n);
    for (double& d : f.numbers) d = in.number("number constant");
    // a nested function takes at least 4 + 4 + 4 + 1 + 4 + 6 * 4 bytes
    n = in.count("function count", 41);
    f.functions.resize(n);
    // Nested functions stand before this function's own code in the file, so each is read and
    // checked in full before the parent's instructions.
    for (Function& g : f.functions) loadFunction(in, g, depth + 1);
    size_t codeAt = in.offset();
    n = in.count("instruction count", 4);
    // The 4 bytes skipped are the instruction count.
    f.codeOffset = codeAt + 4;
    f.code.resize(n);
    for (uint32_t& i : f.code) i = in.u32("instruction");

    // consistency of what was read
    if (f.code.empty() || opOf(f.code.back()) != OP_END)
        damaged("code of the function at offset " + std::to_string(f.offset) +
                    " does not end with END",
                codeAt);
    for (size_t pc = 0; pc < f.code.size(); ++pc) {
        uint32_t i = f.code[pc];
        int op = opOf(i);
        size_t where = codeAt + 4 + pc * 4;
        auto bad = [&](const std::string& what) {
            damaged("instruction " + std::to_string(pc + 1) + ": " + what, where);
        };
        // Has to come first, as op indexes opInfo in everything below; bad throws, so an unknown
        // opcode gets no further.
        if (op >= OP_COUNT) bad("unknown opcode " + std::to_string(op));
        auto index = [&](size_t value, size_t count, const char* what) {
            if (value >= count)
                bad(std::string(opInfo[op].name) + " " + what + " " + std::to_string(value) +
                    " of " + std::to_string(count));
        };
        // Later code may use these operands as indexes without testing them again, since each was
        // checked against the list it refers to.
        switch (opInfo[op].operand) {
        case Operand::StringValue: case Operand::Name:
            index(size_t(argU(i)), f.strings.size(), "string");
            break;
        case Operand::Number: index(size_t(argU(i)), f.numbers.size(), "number"); break;
        case Operand::Function: index(size_t(argA(i)), f.functions.size(), "function"); break;
        case Operand::LocalSlot:
            if (argU(i) >= f.maxStackSize)
                bad(std::string(opInfo[op].name) + " slot " + std::to_string(argU(i)) +
                    " beyond stack size " + std::to_string(f.maxStackSize));
            break;
        default:
            break;
        }
        if (isJump(op)) {
            // Jumps count from the next instruction: at pc 4 an argument of -5 gives 4 + 1 - 5 =
            // 0, the first instruction. Messages number instructions from 1, hence the + 1 in the
            // text.
            long long target = (long long)pc + 1 + argS(i);
            if (target < 0 || target >= (long long)f.code.size())
                bad(std::string(opInfo[op].name) + " jumps to " + std::to_string(target + 1) +
                    ", outside 1.." + std::to_string(f.code.size()));
        }
    }
    // endPc is exclusive, so it may equal the code size for a local active to the end; startPc
    // equal to endPc is accepted as well.
    for (const LocalVar& l : f.locals)
        if (l.startPc < 0 || l.endPc < l.startPc || size_t(l.endPc) > f.code.size())
            damaged("local \"" + l.name + "\" of the function at offset " +
                        std::to_string(f.offset) + " has range " + std::to_string(l.startPc) +
                        ".." + std::to_string(l.endPc) + " outside its code",
                    f.offset);
    if (!f.lineInfo.empty() && !decodeLineInfo(f.lineInfo, f.code.size(), f.lines))
        damaged("line information of the function at offset " + std::to_string(f.offset) +
                    " is inconsistent",
                f.offset);
}

}  // namespace

bool decodeLineInfo(const std::vector<int>& lineInfo, size_t codeSize, std::vector<int>& out) {
    if (lineInfo.empty() || lineInfo.back() != lineSentinel) return false;
    std::vector<int> lines(codeSize, 0);
    long long line = 0;
    long long prevPc = -1;
    int prevLine = 0;
    for (size_t k = 0; k + 1 < lineInfo.size(); ++k) {
        int v = lineInfo[k];
        if (v < 0) {
            // Widened before negating, as the negative of INT_MIN does not fit in an int.
            line += -(long long)v;
        } else {
            ++line;
            // The first start must be instruction 0, so none is left without a line; later ones
            // may repeat but not go back, and each must lie inside the code.
            if ((prevPc < 0 && v != 0) || (prevPc >= 0 && v < prevPc) || size_t(v) >= codeSize)
                return false;
            // A line's extent is known only when the next one starts, so this fills the previous
            // line's instructions up to v.
            for (long long pc = prevPc < 0 ? 0 : prevPc; pc < v; ++pc) lines[pc] = prevLine;
            prevPc = v;
        }
        // Checked on each round, which keeps the sum far from overflowing and makes the narrowing
        // to int below exact.
        if (line > INT_MAX) return false;
        if (v >= 0) prevLine = int(line);
    }
    if (prevPc < 0) return codeSize == 0;
    // No further start ends the last line, so it runs to the end of the code.
    for (size_t pc = size_t(prevPc); pc < codeSize; ++pc) lines[pc] = prevLine;
    out.swap(lines);
    return true;
}

Chunk loadChunk(const uint8_t* data, size_t size) {
    Chunk chunk;
    Reader in(data, size);
    checkHeader(in, data, size, chunk.bigEndian);
    loadFunction(in, chunk.main, 0);
    // The main function must use up the input exactly; bytes left over mean that the counts and
    // the file disagree.
    if (in.left() != 0)
        damaged(std::to_string(in.left()) + " bytes after the end of the main function",
                in.offset());
    return chunk;
}

Chunk loadChunk(const std::string& bytes) {
    return loadChunk(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

}  // namespace corvane
