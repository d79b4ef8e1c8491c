#pragma once
// A loaded Lua 4.0 binary chunk: the function prototypes exactly as the file holds them,
// and the loader that checks every field before it is used.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/errors.h"

namespace corvane {

// What went wrong with an input; the numbers are the result codes of corvane.h.
enum class FailureKind {
    None = 0,
    NotAChunk = 1,           // the bytes are no Lua binary chunk at all
    UnsupportedVersion = 2,  // a Lua chunk of another version or another number format
    DamagedChunk = 3,        // a Lua 4.0 chunk that is truncated or inconsistent
    IoError = 4,             // the file could not be read or the output not written
    Unsupported = 5,         // valid code the decompiler cannot rebuild
};

// A chunk the loader refuses. what() names the problem and, for damage, the byte offset.
class ChunkError : public platform::ArchiveError {
public:
    ChunkError(FailureKind kind, const std::string& message)
        : platform::ArchiveError(message), kind_(kind) {}
    FailureKind kind() const { return kind_; }

private:
    FailureKind kind_;
};

struct LocalVar {
    std::string name;
    int startPc = 0;  // first instruction where the local is active
    int endPc = 0;    // first instruction where it no longer is
};

struct Function {
    std::string source;
    int lineDefined = 0;
    int numParams = 0;
    bool isVararg = false;
    int maxStackSize = 0;
    std::vector<LocalVar> locals;
    std::vector<int> lineInfo;       // as stored, sentinel included
    std::vector<std::string> strings;
    std::vector<double> numbers;
    std::vector<Function> functions;
    std::vector<uint32_t> code;
    std::vector<int> lines;          // line of every instruction (empty when stripped)
    size_t offset = 0;               // where the function begins in the file
    size_t codeOffset = 0;           // where its first instruction is in the file
};

struct Chunk {
    bool bigEndian = false;
    Function main;
};

// The limit of nested function levels the loader accepts.
constexpr int maxFunctionDepth = 200;

// Parses and checks a chunk held in data[0..size). Returns the chunk; throws ChunkError
// (never anything else for bad input) naming what is wrong and at which offset.
Chunk loadChunk(const uint8_t* data, size_t size);

// Convenience overload over a byte string.
Chunk loadChunk(const std::string& bytes);

// Decodes a line information list into one line per instruction; returns false (leaving
// out unchanged) when the list is inconsistent with codeSize.
bool decodeLineInfo(const std::vector<int>& lineInfo, size_t codeSize, std::vector<int>& out);

}  // namespace corvane
