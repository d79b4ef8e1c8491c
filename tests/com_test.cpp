// Creating objects by class identifier from real libraries loaded at run time: a test
// library beside the test program, and the decompiler backend through the binding.
#include <gtest/gtest.h>

#include "com.h"
#include "corvane_interface.h"
#include "decompiler_binding.h"

namespace com = platform::com;

namespace {

// A test library's file name on this platform.
#ifdef _WIN32
#define TEST_LIBRARY(name) name ".dll"
const char* const kDirectorySeparator = "\\";
#else
#define TEST_LIBRARY(name) name ".so"
const char* const kDirectorySeparator = "/";
#endif

// Both identifiers are repeated as literals in the test library, which compares them with the
// requested ones, so a change here needs the same change there.
const char* kAdderClass = "{0C0FFEE0-1234-4321-ABCD-00000000A11D}";
const char* kAdderInterface = "{0C0FFEE0-1234-4321-ABCD-00000000ADD0}";

struct Adder;
// The object arrives as a void pointer and is cast, so the compiler cannot check this layout. The
// order and types of the members of both structs must stay equal to those in the library's source.
struct AdderMethods {
    std::int32_t (*Add)(Adder* self, std::int32_t a, std::int32_t b, std::int32_t* sum);
};
struct Adder {
    const AdderMethods* Methods;
    std::int32_t Base;
};

TEST(Com, CreatesAnObjectFromALibraryBesideTheProgramAndCallsIt) {
    auto* a = static_cast<Adder*>(com::createInProcessObject(TEST_LIBRARY("libcom_test_object"), kAdderClass, kAdderInterface));
    ASSERT_NE(a, nullptr);
    std::int32_t sum = 0;
    EXPECT_EQ(a->Methods->Add(a, 2, 3, &sum), 0);
    // The library is loaded once: a second object comes from the same library state.
    auto* b = static_cast<Adder*>(com::createInProcessObject(TEST_LIBRARY("libcom_test_object"),
                                                             "{0c0ffee0-1234-4321-abcd-00000000a11d}", kAdderInterface));
    // The library sets Base to 1000 times a running count. Two objects made in a row differ by
    // exactly 1000 only if one loaded copy counted both; a fresh copy would start its count again.
    // The second request also spells the class in lower case, so the comparison must ignore case.
    EXPECT_EQ(b->Base - a->Base, 1000);
    // Measured against Base, not a fixed number, because other tests in the same process also
    // advance the count: 1005 for a Base of 1000, 2005 for 2000.
    EXPECT_EQ(sum, a->Base + 5);
}

TEST(Com, AnAbsolutePathIsLoadedAsGiven) {
    std::string path = com::executableDirectory() + kDirectorySeparator + TEST_LIBRARY("libcom_test_object");
    EXPECT_NE(com::createInProcessObject(path, kAdderClass, kAdderInterface), nullptr);
}

struct FailureCase {
    const char* Name;
    const char* Library;
    const char* Class;
    const char* Interface;
    com::ComError::Kind Kind;
    // Stays 0 where the failure comes before the library's creation function could run; otherwise
    // it is the status that function returned.
    std::int32_t Status;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// FailureCase; without it a failing parameter is printed as raw bytes.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.Name; }

class ComFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(ComFailure, IsReportedWithTheLibraryNamed) {
    const FailureCase& c = GetParam();
    try {
        com::createInProcessObject(c.Library, c.Class, c.Interface);
        // Without this a call that wrongly succeeds would pass, since all the checks sit in the
        // handler.
        FAIL() << "no error";
    } catch (const com::ComError& e) {
        EXPECT_EQ(e.kind(), c.Kind);
        EXPECT_EQ(e.library(), c.Library);
        EXPECT_EQ(e.status(), c.Status);
        EXPECT_NE(std::string(e.what()).find(c.Library), std::string::npos) << e.what();
    }
}

// Each case spoils one argument and keeps the rest valid, so the expected kind has one cause.
// Names become part of the test names and must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Cases, ComFailure,
    ::testing::Values(
        FailureCase{"missing", TEST_LIBRARY("libno-such-library"), kAdderClass, kAdderInterface,
                    com::ComError::Kind::LibraryNotLoaded, 0},
        FailureCase{"noEntry", TEST_LIBRARY("libcom_test_no_entry"), kAdderClass, kAdderInterface,
                    com::ComError::Kind::EntryPointMissing, 0},
        FailureCase{"unknownClass", TEST_LIBRARY("libcom_test_object"), "{00000000-0000-0000-0000-000000000000}", kAdderInterface,
                    com::ComError::Kind::ObjectNotCreated, com::kStatusClassNotAvailable},
        FailureCase{"unknownInterface", TEST_LIBRARY("libcom_test_object"), kAdderClass, "{00000000-0000-0000-0000-000000000000}",
                    com::ComError::Kind::ObjectNotCreated, com::kStatusNoInterface},
        FailureCase{"decompilerWrongInterface", CORVANE_LIBRARY_FILE, CORVANE_CLASS_ID, kAdderInterface,
                    com::ComError::Kind::ObjectNotCreated, com::kStatusNoInterface}),
    [](const auto& info) { return std::string(info.param.Name); });

// The status is a negative 32-bit integer, -2147221231, so the text must show its unsigned bit
// pattern.
TEST(Com, StatusText) { EXPECT_EQ(com::statusText(com::kStatusClassNotAvailable), "0x80040111"); }

TEST(DecompilerBinding, CreatesTheBackendObjectByItsClassIdentifier) {
    auto decompiler = mirelund::createCorvaneDecompiler();
    ASSERT_TRUE(decompiler);
    std::int16_t result = 7;
    // A file that is not there is no chunk that could be read: a failing status.
    EXPECT_EQ(decompiler->DecompileScript("/nonexistent/x.ship", -1, 0, result), CORVANE_E_READ);
    // The result is written even though the call returns a failing status, replacing the 7 set
    // above.
    EXPECT_EQ(result, CORVANE_RESULT_IO_ERROR);
}

}  // namespace
