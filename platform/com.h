#pragma once
// Creating an object by class identifier from an in-process library loaded at run
// time: our own small stand-in for the in-process object servers of Windows.
//
// The library side. A library that serves objects exports one C function,
//
//     extern "C" int32_t InprocCreateObject(const char* classId,
//                                           const char* interfaceId,
//                                           void** object);
//
// classId and interfaceId are identifiers in their braced text form,
// "{58F5C228-D005-40AC-B078-3FE9C22DB809}", compared without regard to letter case.
// On success it stores a pointer to the object's interface in *object and returns
// kStatusOk (0). Otherwise it leaves *object null and returns a negative status:
// kStatusClassNotAvailable for a class it does not serve, kStatusNoInterface for an
// interface the class lacks, kStatusInvalidArgument for null arguments,
// kStatusOutOfMemory when the object cannot be made. What the interface pointer points
// to is the interface's own contract (a C struct whose first member is a table of
// function pointers); the object is never released and lives until the program ends,
// as does the library, which is never unloaded. The function must not throw.
//
// The program side: createInProcessObject below.
#include <cstdint>
#include <string>
#include <string_view>

#include "errors.h"

namespace platform::com {

// The exported entry point, by name and type.
inline constexpr const char* kEntryPointName = "InprocCreateObject";
using EntryPoint = std::int32_t (*)(const char* classId, const char* interfaceId, void** object);

// Status codes of the entry point and of interface methods (negative: failure).
inline constexpr std::int32_t kStatusOk = 0;
inline constexpr std::int32_t kStatusNoInterface = static_cast<std::int32_t>(0x80004002u);
inline constexpr std::int32_t kStatusClassNotAvailable = static_cast<std::int32_t>(0x80040111u);
inline constexpr std::int32_t kStatusInvalidArgument = static_cast<std::int32_t>(0x80070057u);
inline constexpr std::int32_t kStatusOutOfMemory = static_cast<std::int32_t>(0x8007000Eu);

inline bool failed(std::int32_t status) { return status < 0; }

// A status as text: "0x80040111".
std::string statusText(std::int32_t status);

// True when a and b are the same identifier in braced text form, ignoring letter case.
bool sameIdentifier(std::string_view a, std::string_view b);

// Why an object could not be made. library() is the library file as the program asked
// for it; status() the entry point's status when it ran (0 otherwise).
class ComError : public AppError {
public:
    enum class Kind { LibraryNotLoaded, EntryPointMissing, ObjectNotCreated };
    ComError(Kind kind, std::string library, std::int32_t status, const std::string& detail);
    Kind kind() const { return kind_; }
    const std::string& library() const { return library_; }
    std::int32_t status() const { return status_; }

private:
    Kind kind_;
    std::string library_;
    std::int32_t status_;
};

// Loads libraryFile (once per run; a name without a directory is looked for beside the
// running executable first, then on the system's library path) and asks its entry
// point for an object of classId with interfaceId. Returns the interface pointer.
// Throws ComError when the library cannot be loaded, lacks the entry point, or does not
// create the object.
void* createInProcessObject(const std::string& libraryFile, std::string_view classId,
                            std::string_view interfaceId);

// The directory of the running executable ("" when it cannot be found).
std::string executableDirectory();

// The directory of the module this code is linked into: the library when it is part of
// one, else the executable ("" when it cannot be found).
std::string moduleDirectory();

#ifdef _WIN32
// Windows: creates an object of classId through COM and returns its interfaceId
// pointer, holding one reference that is never released. A class registered with the
// system is made by its registered in-process server (CoCreateInstance); a class that
// is not registered, by the class factory of libraryFile (its DllGetClassObject),
// loaded as createInProcessObject loads it: registration-free activation. The calling
// thread joins a single-threaded apartment on first use. Throws ComError:
// EntryPointMissing when libraryFile has no DllGetClassObject, ObjectNotCreated with
// the COM status when the server refuses, LibraryNotLoaded as above.
void* createComObject(const std::string& libraryFile, std::string_view classId, std::string_view interfaceId);
#endif

}  // namespace platform::com
