// A small in-process object library for the object-creation tests: one class with one
// interface whose only method adds two numbers, and a count of objects made.
#include <cstdint>

#include "com.h"

namespace {
struct Adder;
struct AdderMethods {
    std::int32_t (*Add)(Adder* self, std::int32_t a, std::int32_t b, std::int32_t* sum);
};
struct Adder {
    const AdderMethods* Methods;
    std::int32_t Base;
};

std::int32_t add(Adder* self, std::int32_t a, std::int32_t b, std::int32_t* sum) {
    *sum = self->Base + a + b;
    return 0;
}
const AdderMethods kMethods = {&add};
int created = 0;
}  // namespace

extern "C" __attribute__((visibility("default"))) std::int32_t InprocCreateObject(const char* classId,
                                                                                   const char* interfaceId,
                                                                                   void** object) {
    namespace com = platform::com;
    if (!object || !classId || !interfaceId) return com::kStatusInvalidArgument;
    *object = nullptr;
    if (!com::sameIdentifier(classId, "{0C0FFEE0-1234-4321-ABCD-00000000A11D}")) return com::kStatusClassNotAvailable;
    if (!com::sameIdentifier(interfaceId, "{0C0FFEE0-1234-4321-ABCD-00000000ADD0}")) return com::kStatusNoInterface;
    *object = new Adder{&kMethods, 1000 * ++created};
    return com::kStatusOk;
}
