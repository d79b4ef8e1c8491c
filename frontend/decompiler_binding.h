#pragma once
// The binding to the outside decompiler library: its object, created by class
// identifier through platform/com, behind the batch's ScriptDecompiler.
#include <memory>
#include <string>

#include "batch.h"

namespace mirelund {

// Loads library (by default the decompiler library beside the program, then on the
// library path) and creates its decompiler object. Throws platform::com::ComError
// naming the library when it cannot be loaded or does not create the object.
std::unique_ptr<ScriptDecompiler> createCorvaneDecompiler(const std::string& library);
std::unique_ptr<ScriptDecompiler> createCorvaneDecompiler();

}  // namespace mirelund
