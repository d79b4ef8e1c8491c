#include "native_engine.h"

// No decompiler is built in yet: without a command named in the environment the
// library fails with CORVANE_E_NO_DECOMPILER. To make a native decompiler the default,
// link its library to corvane_backend_impl (CMakeLists.txt of this folder), include its
// header here, return true from nativeDecompilerAvailable and call it from
// nativeDecompile.

namespace corvane {

bool nativeDecompilerAvailable() { return false; }

bool nativeDecompile(const std::string&, std::string&, std::string& error) {
    error = "no decompiler is built into this library";
    return false;
}

}  // namespace corvane
