// Object creation through COM, the Windows side of com.h.
#ifdef _WIN32
#include <objbase.h>
#include <windows.h>

#include "com.h"

namespace platform::com {
namespace {

std::wstring wideText(std::string_view ansi) {
    if (ansi.empty()) return {};
    int n = MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), out.data(), n);
    return out;
}

// The identifier of a braced text, or false when the text is none.
bool parseIdentifier(std::string_view text, GUID& out) {
    return !text.empty() && SUCCEEDED(CLSIDFromString(wideText(text).c_str(), &out));
}

// Joins the calling thread to a single-threaded apartment once; an apartment the
// thread already has is kept.
void joinApartment() {
    thread_local bool joined = false;
    if (joined) return;
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);  // S_FALSE, RPC_E_CHANGED_MODE: one exists
    joined = true;
}

// Loads libraryFile: a bare name beside the running executable first, then on the
// system's search path. Throws ComError when neither loads.
HMODULE loadServer(const std::string& libraryFile) {
    std::string error;
    if (libraryFile.find_first_of("\\/") == std::string::npos) {
        const std::string dir = executableDirectory();
        const std::string beside = dir + "\\" + libraryFile;
        if (!dir.empty() && GetFileAttributesA(beside.c_str()) != INVALID_FILE_ATTRIBUTES) {
            if (HMODULE h = LoadLibraryA(beside.c_str())) return h;
            error = "error " + std::to_string(GetLastError()) + "; ";
        }
    }
    if (HMODULE h = LoadLibraryA(libraryFile.c_str())) return h;
    error += "error " + std::to_string(GetLastError());
    throw ComError(ComError::Kind::LibraryNotLoaded, libraryFile, 0, error);
}

}  // namespace

void* createComObject(const std::string& libraryFile, std::string_view classId, std::string_view interfaceId) {
    GUID clsid, iid;
    if (!parseIdentifier(classId, clsid) || !parseIdentifier(interfaceId, iid))
        throw ComError(ComError::Kind::ObjectNotCreated, libraryFile, kStatusInvalidArgument,
                       "not an identifier in braced form");
    joinApartment();

    void* object = nullptr;
    HRESULT status = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, iid, &object);
    if (SUCCEEDED(status) && object) return object;
    if (status != REGDB_E_CLASSNOTREG)
        throw ComError(ComError::Kind::ObjectNotCreated, libraryFile, SUCCEEDED(status) ? kStatusNoInterface : status,
                       "the registered server");

    HMODULE server = loadServer(libraryFile);
    auto getClassObject = reinterpret_cast<HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**)>(
        reinterpret_cast<void*>(GetProcAddress(server, "DllGetClassObject")));
    if (!getClassObject) throw ComError(ComError::Kind::EntryPointMissing, libraryFile, 0, "DllGetClassObject");
    IClassFactory* factory = nullptr;
    status = getClassObject(clsid, IID_IClassFactory, reinterpret_cast<void**>(&factory));
    if (FAILED(status) || !factory)
        throw ComError(ComError::Kind::ObjectNotCreated, libraryFile, FAILED(status) ? status : kStatusNoInterface, "");
    status = factory->CreateInstance(nullptr, iid, &object);
    factory->Release();
    if (FAILED(status) || !object)
        throw ComError(ComError::Kind::ObjectNotCreated, libraryFile, FAILED(status) ? status : kStatusNoInterface, "");
    return object;
}

}  // namespace platform::com
#endif
