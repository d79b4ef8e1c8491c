// A built-in decompiler that fails on request, for the library's isolation tests: a
// chunk holding "crash" dies of a segmentation fault, "abort" aborts, "deep" recurses
// until the stack runs out, "spin" never ends; any other chunk gives "-- decompiled".
#include <csignal>
#include <cstdlib>
#include <string>

#include "corvane_interface.h"
#include "native_engine.h"

namespace corvane {
namespace {

volatile unsigned sink = 0;
volatile bool bottom = false;  // never set: the recursion only ends with the stack

int deeper(int n) {
    if (bottom) return n;
    volatile char frame[512];
    frame[0] = static_cast<char>(n);
    return deeper(n + 1) + frame[0];
}

}  // namespace

bool nativeDecompilerAvailable() { return true; }

int nativeDecompile(const std::string& bytes, std::string& source) {
    auto holds = [&](const char* word) { return bytes.find(word) != std::string::npos; };
    if (holds("crash")) std::raise(SIGSEGV);
    if (holds("abort")) std::abort();
    if (holds("deep")) return deeper(0);
    if (holds("spin"))
        for (;;) sink = sink + 1u;
    source = "-- decompiled\n";
    return CORVANE_RESULT_OK;
}

}  // namespace corvane
