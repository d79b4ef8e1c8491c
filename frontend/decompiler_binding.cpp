#include "decompiler_binding.h"

#include "com.h"
#include "corvane_com.h"
#include "corvane_interface.h"

namespace mirelund {
namespace {

#ifdef _WIN32
// The decompiler as a COM object: the path goes over as a BSTR of its ANSI text.
class CorvaneComObject : public ScriptDecompiler {
public:
    explicit CorvaneComObject(ICorvaneDecompiler* object) : object_(object) {}

    std::int32_t DecompileScript(const std::string& path, std::int32_t flag1, std::int32_t flag2,
                                 std::int16_t& result) override {
        int n = MultiByteToWideChar(CP_ACP, 0, path.data(), static_cast<int>(path.size()), nullptr, 0);
        BSTR text = SysAllocStringLen(nullptr, static_cast<UINT>(n));
        if (!text) return platform::com::kStatusOutOfMemory;
        MultiByteToWideChar(CP_ACP, 0, path.data(), static_cast<int>(path.size()), text, n);
        SHORT r = 0;
        HRESULT status = object_->DecompileScript(text, flag1, flag2, &r);
        SysFreeString(text);
        result = r;
        return status;
    }

private:
    ICorvaneDecompiler* object_;  // never released: it lives as long as the program
};
#endif

class CorvaneObject : public ScriptDecompiler {
public:
    explicit CorvaneObject(CorvaneDecompiler* object) : object_(object) {}

    std::int32_t DecompileScript(const std::string& path, std::int32_t flag1, std::int32_t flag2,
                                 std::int16_t& result) override {
        return object_->Methods->DecompileScript(object_, path.c_str(), flag1, flag2, &result);
    }

private:
    CorvaneDecompiler* object_;  // never released: it lives as long as the program
};

}  // namespace

std::unique_ptr<ScriptDecompiler> createCorvaneDecompiler(const std::string& library) {
#ifdef _WIN32
    // Through COM first: the registered server, or the library's class factory. A
    // library without one serves the object through its own entry point below.
    try {
        return std::make_unique<CorvaneComObject>(static_cast<ICorvaneDecompiler*>(
            platform::com::createComObject(library, CORVANE_CLASS_ID, CORVANE_INTERFACE_ID)));
    } catch (const platform::com::ComError& e) {
        if (e.kind() != platform::com::ComError::Kind::EntryPointMissing) throw;
    }
#endif
    void* object = platform::com::createInProcessObject(library, CORVANE_CLASS_ID, CORVANE_INTERFACE_ID);
    auto* decompiler = static_cast<CorvaneDecompiler*>(object);
    if (!decompiler->Methods || !decompiler->Methods->DecompileScript)
        throw platform::com::ComError(platform::com::ComError::Kind::ObjectNotCreated, library,
                                      platform::com::kStatusNoInterface, "the object has no methods");
    return std::make_unique<CorvaneObject>(decompiler);
}

std::unique_ptr<ScriptDecompiler> createCorvaneDecompiler() { return createCorvaneDecompiler(CORVANE_LIBRARY_FILE); }

}  // namespace mirelund
