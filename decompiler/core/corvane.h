#pragma once
// The decompiler as a library: one call per compiled script. Nothing here writes to or
// changes the input file.
//
// Result codes (also the 16-bit result of the decompiler interface):
//   0  ok                   the source was produced
//   1  not a chunk          the input is no Lua binary chunk (no ESC "Lua" signature)
//   2  unsupported version  a chunk of another Lua version or number format
//   3  damaged chunk        a Lua 4.0 chunk that is truncated or inconsistent
//   4  I/O error            the input could not be read or the output not written
//   5  unsupported code     a valid chunk whose code the decompiler cannot rebuild
//   6  internal error       anything else (out of memory...)
#include <string>

namespace corvane {

enum Result : int {
    resultOk = 0,
    resultNotAChunk = 1,
    resultUnsupportedVersion = 2,
    resultDamagedChunk = 3,
    resultIoError = 4,
    resultUnsupportedCode = 5,
    resultInternalError = 6,
};

// Decompiles the chunk in bytes. On success returns resultOk with the Lua 4.0 text in
// source; otherwise returns the code of the failure and sets error to its reason.
Result decompileBytes(const std::string& bytes, std::string& source, std::string& error);

// Reads the file at path and decompiles it as above; error names the path on failure.
Result decompilePath(const std::string& path, std::string& source, std::string& error);

// Same as decompilePath, reporting success as true.
bool decompileFile(const std::string& path, std::string& source, std::string& error);

// Decompiles path and writes the source to outPath (lines ending in CR LF) through a
// temporary file of its own beside it that is renamed over outPath, so outPath is
// either the old file or the whole new one.
// Returns the result code; error holds the reason on failure.
Result decompileToFile(const std::string& path, const std::string& outPath, std::string& error);

// Reads a whole file into bytes; throws platform::IoError.
std::string readWholeFile(const std::string& path);

}  // namespace corvane
