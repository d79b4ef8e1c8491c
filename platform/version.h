#pragma once
// The running program's version numbers. Each program defines programVersion() once
// (the build generates it from the program's CMake target).

namespace platform {

struct ProgramVersion {
    int Major = 0;
    int Minor = 0;
    int Revision = 0;
};

ProgramVersion programVersion();

}  // namespace platform
