#include "native_engine.h"

#include "corvane.h"

namespace corvane {

bool nativeDecompilerAvailable() { return true; }

int nativeDecompile(const std::string& bytes, std::string& source) {
    std::string error;
    return decompileBytes(bytes, source, error);
}

}  // namespace corvane
