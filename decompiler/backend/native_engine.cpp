#include "native_engine.h"

#include "corvane.h"

namespace corvane {

bool nativeDecompilerAvailable() { return true; }

int nativeDecompile(const std::string& path, std::string& source, std::string& error) {
    return decompilePath(path, source, error);
}

}  // namespace corvane
