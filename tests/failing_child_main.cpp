// The library's decompiler program over the built-in decompiler that fails on request
// (failing_native_engine.cpp), for the tests of the library's calls through a program.
#include <string>

#include "native_child.h"

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == corvane::kChildCommand) return corvane::answerAsChild(argv[2]);
    return 2;
}
