// The library entry points: read, load, decompile, write, and map failures to codes.
#include "corvane.h"

#include <new>
#include <string_view>

#include "chunk.h"
#include "decompile.h"
#include "platform/errors.h"
#include "platform/fs.h"

namespace corvane {

namespace {

Result codeOf(FailureKind kind) {
    switch (kind) {
    case FailureKind::None: return resultOk;
    case FailureKind::NotAChunk: return resultNotAChunk;
    case FailureKind::UnsupportedVersion: return resultUnsupportedVersion;
    case FailureKind::DamagedChunk: return resultDamagedChunk;
    case FailureKind::IoError: return resultIoError;
    case FailureKind::Unsupported: return resultUnsupportedCode;
    }
    // Reached when kind matches none of the cases, so a value with no code of its own still gets a
    // result.
    return resultInternalError;
}

}  // namespace

std::string readWholeFile(const std::string& path) {
    platform::InputFile in(path);
    std::string bytes;
    bytes.resize(size_t(in.size()));
    // An empty file skips the read and gives an empty string, which is no error here.
    if (!bytes.empty()) in.readAt(0, bytes.data(), bytes.size());
    return bytes;
}

Result decompileBytes(const std::string& bytes, std::string& source, std::string& error) {
    try {
        Chunk chunk = loadChunk(bytes);
        source = decompileChunk(chunk);
        error.clear();
        return resultOk;
    } catch (const ChunkError& e) {
        error = e.what();
        return codeOf(e.kind());
    } catch (const std::bad_alloc&) {
        error = "out of memory";
    } catch (const std::exception& e) {
        error = std::string("internal error: ") + e.what();
    }
    return resultInternalError;
}

Result decompilePath(const std::string& path, std::string& source, std::string& error) {
    std::string bytes;
    try {
        bytes = readWholeFile(path);
    } catch (const platform::IoError& e) {
        error = e.what();
        return resultIoError;
    } catch (const std::bad_alloc&) {
        error = path + ": too large to read";
        return resultIoError;
    }
    Result r = decompileBytes(bytes, source, error);
    if (r != resultOk) error = path + ": " + error;
    return r;
}

bool decompileFile(const std::string& path, std::string& source, std::string& error) {
    return decompilePath(path, source, error) == resultOk;
}

Result decompileToFile(const std::string& path, const std::string& outPath, std::string& error) {
    std::string source;
    Result r = decompilePath(path, source, error);
    if (r != resultOk) return r;
    try {
        // files get CR LF line ends, as every text file the programs write
        platform::OutputFile out(outPath);
        size_t from = 0;
        // For "a\nb", writeLine gets "a", from becomes 2, and the rest, "b", is written without a
        // line end. A source ending in '\n' leaves from equal to its size, so no extra empty line
        // follows.
        while (from < source.size()) {
            size_t nl = source.find('\n', from);
            if (nl == std::string::npos) {
                out.write(std::string_view(source).substr(from));
                break;
            }
            out.writeLine(std::string_view(source).substr(from, nl - from));
            from = nl + 1;
        }
        out.close();
    } catch (const platform::IoError& e) {
        error = e.what();
        return resultIoError;
    }
    return resultOk;
}

}  // namespace corvane
