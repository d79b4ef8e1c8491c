#pragma once
// One program through the round trip: compiled by the reference compiler, decompiled by
// ours, the result compiled again the same way, and the two chunks compared byte for
// byte. Shared by the differential test and the long run (tests/lua40_roundtrip_main.cpp).
#include <string>

namespace lua40test {

enum class RoundTripOutcome {
    Same,           // the same bytes came back
    Rejected,       // the compiler refuses the program itself (a fault of its writer)
    NotDecompiled,  // our decompiler gave an error
    NotRecompiled,  // the compiler refuses the decompiled text
    Differs,        // the recompiled chunk differs from the original
};

struct RoundTrip {
    RoundTripOutcome Outcome = RoundTripOutcome::Same;
    // One line naming the kind of failure without the details of this program, so that
    // failures of one cause read the same: "line of SETLIST", "code: JMPT instead of
    // JMPF", "decompile failed: loop without its closing instruction".
    std::string Reason;
    // For a developer: the first differing instruction of both listings in context, the
    // program and the decompiled text with line numbers.
    std::string Report;
    std::string Decompiled;
};

// Runs the round trip of source, compiled as the file name; stripped: both compiles
// without debug information.
RoundTrip roundTripLua40(const std::string& compiler, const std::string& source, bool stripped,
                         const std::string& name = "prog.lua");

const char* outcomeName(RoundTripOutcome outcome);

// How chunk `other` differs from `original`: the reason (as in RoundTrip) and both
// listings around the first difference; "" when they are the same bytes.
std::string chunkDifference(const std::string& compiler, const std::string& original, const std::string& other);

}  // namespace lua40test
