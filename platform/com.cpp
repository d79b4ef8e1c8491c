/*
 * Makes an object by opening a shared library at run time and calling the one C function it
 * exports. createInProcessObject gets a handle from loadOnce, resolves the entry point in it,
 * calls it and turns each failing step into a ComError of its own Kind. loadOnce keeps handles in
 * one map behind a mutex, and asks executableDirectory where to look first for a bare file name.
 * The folder functions return an empty string on failure, which loadOnce takes as a reason to skip
 * that first look.
 */
#include "com.h"

#include <cstdio>
#include <map>
#include <mutex>

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#endif

namespace platform::com {
namespace {

// Changes ASCII letters alone, so comparing identifiers does not depend on the C locale.
char upperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

std::string describe(ComError::Kind kind, const std::string& library, std::int32_t status,
                     const std::string& detail) {
    switch (kind) {
    case ComError::Kind::LibraryNotLoaded:
        return "cannot load the library " + library + (detail.empty() ? "" : ": " + detail);
    case ComError::Kind::EntryPointMissing:
        return "the library " + library + " has no entry point " + (detail.empty() ? kEntryPointName : detail);
    // Leaves the switch for the text below, the only one that shows the status.
    case ComError::Kind::ObjectNotCreated:
        break;
    }
    return "the library " + library + " did not create the object (status " + statusText(status) + ")" +
           (detail.empty() ? "" : ": " + detail);
}

#ifdef _WIN32
using Handle = HMODULE;

Handle openLibrary(const std::string& path, std::string& error) {
    Handle h = LoadLibraryA(path.c_str());
    if (!h) error = "error " + std::to_string(GetLastError());
    return h;
}

void* findSymbol(Handle h) { return reinterpret_cast<void*>(GetProcAddress(h, kEntryPointName)); }
#else
using Handle = void*;

Handle openLibrary(const std::string& path, std::string& error) {
    // RTLD_NOW makes an unresolved function fail here, not at its first call later. RTLD_LOCAL
    // keeps the library's symbols out of the lookup for others, so several libraries can export
    // the same entry point name.
    Handle h = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!h) {
        const char* e = dlerror();
        error = e ? e : "unknown error";
    }
    return h;
}

void* findSymbol(Handle h) { return dlsym(h, kEntryPointName); }
#endif

// Loads libraryFile once per run, as createInProcessObject describes. Throws ComError.
Handle loadOnce(const std::string& libraryFile) {
    static std::mutex lock;
    static std::map<std::string, Handle> loaded;
    // Held during the load as well, so a second thread asking for the same file waits and then
    // finds the handle in the map.
    std::lock_guard<std::mutex> guard(lock);
    auto it = loaded.find(libraryFile);
    if (it != loaded.end()) return it->second;

    std::string error;
    Handle h = nullptr;
    bool bare = libraryFile.find('/') == std::string::npos
#ifdef _WIN32
                && libraryFile.find('\\') == std::string::npos
#endif
        ;
    if (bare) {
        std::string dir = executableDirectory();
        if (!dir.empty()) {
#ifdef _WIN32
            std::string beside = dir + "\\" + libraryFile;
            bool present = GetFileAttributesA(beside.c_str()) != INVALID_FILE_ATTRIBUTES;
#else
            std::string beside = dir + "/" + libraryFile;
            bool present = access(beside.c_str(), F_OK) == 0;
#endif
            // A file that is present but does not load leaves its message in error, and the plain
            // name is still tried below.
            if (present) h = openLibrary(beside, error);
        }
    }
    if (!h) {
        std::string second;
        h = openLibrary(libraryFile, second);
        if (!h) error = error.empty() ? second : error + "; " + second;
    }
    if (!h) throw ComError(ComError::Kind::LibraryNotLoaded, libraryFile, 0, error);
    // Only successes are remembered, so a failed load is tried afresh on the next call. The key is
    // the name as given: two spellings of one path make two entries.
    loaded.emplace(libraryFile, h);
    return h;
}

}  // namespace

std::string statusText(std::int32_t status) {
    char buf[16];
    // %X takes an unsigned value: -2147467262 prints as 0x80004002. The ten characters and the
    // terminator fit in buf.
    std::snprintf(buf, sizeof buf, "0x%08X", static_cast<unsigned>(status));
    return buf;
}

bool sameIdentifier(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (upperAscii(a[i]) != upperAscii(b[i])) return false;
    return true;
}

ComError::ComError(Kind kind, std::string library, std::int32_t status, const std::string& detail)
    : AppError(describe(kind, library, status, detail)), kind_(kind), library_(std::move(library)), status_(status) {}

namespace {

// The folder part of a module's path.
std::string folderOf(const std::string& path) {
#ifdef _WIN32
    auto cut = path.find_last_of("\\/");
#else
    auto cut = path.rfind('/');
#endif
    if (cut == std::string::npos) return {};
    // A cut at 0 keeps the slash, so "/app" gives "/" and not the empty string that means no
    // folder; "/opt/x/app" gives "/opt/x".
    return path.substr(0, cut == 0 ? 1 : cut);
}

#ifdef _WIN32
std::string modulePath(HMODULE module) {
    char buf[MAX_PATH];
    DWORD n = GetModuleFileNameA(module, buf, MAX_PATH);
    // A return of MAX_PATH means the path was cut short, so it counts as not found.
    if (n == 0 || n >= MAX_PATH) return {};
    return std::string(buf, n);
}
#endif

}  // namespace

std::string executableDirectory() {
#ifdef _WIN32
    return folderOf(modulePath(nullptr));
#else
    char buf[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return {};
    return folderOf(std::string(buf, static_cast<std::size_t>(n)));
#endif
}

std::string moduleDirectory() {
#ifdef _WIN32
    HMODULE self = nullptr;
    // Finds the module by an address inside it. The reference count stays unchanged, so there is
    // no handle to free afterwards.
    if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCSTR>(&moduleDirectory), &self))
        return {};
    return folderOf(modulePath(self));
#else
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&moduleDirectory), &info) || !info.dli_fname) return {};
    const std::string path = info.dli_fname;
    // The executable itself may be named as it was started, without a folder.
    return path.find('/') == std::string::npos ? executableDirectory() : folderOf(path);
#endif
}

void* createInProcessObject(const std::string& libraryFile, std::string_view classId,
                            std::string_view interfaceId) {
    Handle h = loadOnce(libraryFile);
    auto entry = reinterpret_cast<EntryPoint>(findSymbol(h));
    if (!entry) throw ComError(ComError::Kind::EntryPointMissing, libraryFile, 0, "");
    // A string_view need not end in a null character, and the entry point takes C strings.
    std::string cls(classId), iface(interfaceId);
    void* object = nullptr;
    std::int32_t status = entry(cls.c_str(), iface.c_str(), &object);
    // A null object counts as failure even when the status reports success; it is then reported as
    // kStatusNoInterface, so the error carries a negative status.
    if (failed(status) || !object)
        throw ComError(ComError::Kind::ObjectNotCreated, libraryFile, failed(status) ? status : kStatusNoInterface,
                       "");
    return object;
}

}  // namespace platform::com
