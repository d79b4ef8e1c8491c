// The library's one export: InprocCreateObject (see platform/com.h), serving the
// decompiler object of corvane_interface.h. On Windows the library is also a COM
// in-process server of the same class (DllGetClassObject, corvane_com.h).
#include "com.h"
#include "corvane_com.h"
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

#if defined(_WIN32)
namespace {

// The COM form of the object: the path arrives as a BSTR and goes on as ANSI text.
class ComDecompiler : public CorvaneComObject {
public:
    HRESULT STDMETHODCALLTYPE DecompileScript(BSTR path, LONG, LONG, SHORT* result) override {
        if (!path || !result) return CORVANE_E_INVALIDARG;
        std::int16_t r = 0;
        const std::int32_t status = corvane::decompileScript(corvaneAnsiText(path).c_str(), &r);
        *result = r;
        return status;
    }
};

CorvaneClassFactory<ComDecompiler> comFactory;

}  // namespace

extern "C" CORVANE_EXPORT HRESULT STDAPICALLTYPE DllGetClassObject(REFCLSID clsid, REFIID iid, void** out) {
    return comFactory.getClassObject(clsid, iid, out);
}

extern "C" CORVANE_EXPORT HRESULT STDAPICALLTYPE DllCanUnloadNow() { return S_FALSE; }
#endif
