#pragma once
// True when the test program runs under Wine rather than on Windows itself (or when it
// is no Windows program at all: false). For the few cases whose cost or behaviour is
// Wine's own, not the program's.
#ifdef _WIN32
#include <windows.h>
#endif

inline bool runningUnderWine() {
#ifdef _WIN32
    HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
#else
    return false;
#endif
}
