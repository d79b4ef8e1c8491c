#pragma once
// What the platform's file-system units share among themselves: what a Directory
// holds, and the system's text for a Windows error code.
#include <atomic>
#include <string>

#include "directory.h"

namespace platform {

struct Directory::Impl {
    std::string Path;  // as reached, for messages (and the path itself on Windows)
    mutable std::atomic<bool> Swept{false};  // its stale temporary files were looked for
#ifndef _WIN32
    int Fd = -1;  // open with O_DIRECTORY; closed with the last Directory that holds it
    ~Impl();
#endif
};

#ifdef _WIN32
// The system's text for an error code, without its closing period and line break.
std::string systemErrorText(unsigned long code);

// A FILETIME counts 100 ns ticks from 1601; 1970 comes this many seconds later.
inline constexpr long long kFileTimeEpochOffset = 11644473600LL;
inline constexpr long long kFileTimeTicksPerSecond = 10000000LL;
#endif

}  // namespace platform
