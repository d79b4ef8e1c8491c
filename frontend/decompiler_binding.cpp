#include "decompiler_binding.h"

#include "com.h"
#include "corvane_interface.h"

namespace mirelund {
namespace {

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
    void* object = platform::com::createInProcessObject(library, CORVANE_CLASS_ID, CORVANE_INTERFACE_ID);
    auto* decompiler = static_cast<CorvaneDecompiler*>(object);
    if (!decompiler->Methods || !decompiler->Methods->DecompileScript)
        throw platform::com::ComError(platform::com::ComError::Kind::ObjectNotCreated, library,
                                      platform::com::kStatusNoInterface, "the object has no methods");
    return std::make_unique<CorvaneObject>(decompiler);
}

std::unique_ptr<ScriptDecompiler> createCorvaneDecompiler() { return createCorvaneDecompiler(CORVANE_LIBRARY_FILE); }

}  // namespace mirelund
