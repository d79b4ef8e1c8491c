// The library's one export: InprocCreateObject (see platform/com.h), serving the
// decompiler object of corvane_interface.h.
#include "com.h"
#include "corvane_interface.h"
#include "decompile_script.h"

namespace {

std::int32_t decompileScriptMethod(CorvaneDecompiler*, const char* path, std::int32_t, std::int32_t,
                                   std::int16_t* result) {
    return corvane::decompileScript(path, result);
}

const CorvaneDecompilerMethods kMethods = {&decompileScriptMethod};

// The object keeps no state of its own, so every creation may hand out the same one.
CorvaneDecompiler theDecompiler = {&kMethods};

}  // namespace

#if defined(_WIN32)
#define CORVANE_EXPORT __declspec(dllexport)
#else
#define CORVANE_EXPORT __attribute__((visibility("default")))
#endif

extern "C" CORVANE_EXPORT std::int32_t InprocCreateObject(const char* classId, const char* interfaceId,
                                                          void** object) {
    namespace com = platform::com;
    if (!object) return com::kStatusInvalidArgument;
    *object = nullptr;
    if (!classId || !interfaceId) return com::kStatusInvalidArgument;
    if (!com::sameIdentifier(classId, CORVANE_CLASS_ID)) return com::kStatusClassNotAvailable;
    if (!com::sameIdentifier(interfaceId, CORVANE_INTERFACE_ID)) return com::kStatusNoInterface;
    *object = &theDecompiler;
    return com::kStatusOk;
}
