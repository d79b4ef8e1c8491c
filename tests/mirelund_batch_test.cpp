// The batch as a plain function: progress texts, order of calls, the one object.
#include <gtest/gtest.h>

#include <cstdint>

#include "batch.h"
#include "corvane_interface.h"
#include "errors.h"

namespace {

struct PercentCase {
    std::size_t Done, Total;
    const char* Text;
};

// GoogleTest finds this by argument-dependent lookup and prints a failing case as "1/3" instead of
// its raw bytes.
void PrintTo(const PercentCase& c, std::ostream* os) { *os << c.Done << "/" << c.Total; }

class Percent : public ::testing::TestWithParam<PercentCase> {};

TEST_P(Percent, HasThreeDigitsAndASign) {
    EXPECT_EQ(mirelund::percentText(GetParam().Done, GetParam().Total), GetParam().Text);
}

// Halves round up: 3/40 is 7.5 and gives 008%, 1/8 is 12.5 and gives 013%, 1/200 is 0.5 and gives
// 001%, while 1/201 falls just below a half and gives 000%. A total of 0 must give 000% rather
// than divide by it.
INSTANTIATE_TEST_SUITE_P(Cases, Percent,
                         ::testing::Values(PercentCase{1, 3, "033%"}, PercentCase{2, 3, "067%"},
                                           PercentCase{3, 3, "100%"}, PercentCase{1, 1, "100%"},
                                           PercentCase{3, 40, "008%"}, PercentCase{1, 8, "013%"},
                                           PercentCase{1, 200, "001%"}, PercentCase{1, 201, "000%"},
                                           PercentCase{0, 0, "000%"}));

TEST(FileNumber, IsOneBasedOverTheTotal) {
    // The first argument is a zero-based index, so 2 is the third file.
    EXPECT_EQ(mirelund::fileNumberText(2, 40), "3/40");
    EXPECT_EQ(mirelund::fileNumberText(0, 1), "1/1");
}

struct ReasonCase {
    std::int32_t Status;
    std::int16_t Result;
    const char* Reason;
};

TEST(FailureReason, NamesWhatTheLibraryReported) {
    // With CORVANE_E_FAILED the result picks the text; CORVANE_RESULT_IO_ERROR and
    // CORVANE_RESULT_COMMAND_FAILED come with several statuses, and there the status decides. The
    // last two rows match no known pair and get the numbers instead, the status as eight hex
    // digits, so -1 reads 0xFFFFFFFF. The cast is needed because 0x8004021F does not fit a signed
    // 32-bit value and braces reject the narrowing.
    const ReasonCase cases[] = {
        {CORVANE_E_NOT_A_CHUNK, CORVANE_RESULT_NOT_A_CHUNK, "not a compiled Lua script"},
        {CORVANE_E_FAILED, CORVANE_RESULT_UNSUPPORTED_VERSION, "compiled by another Lua version"},
        {CORVANE_E_FAILED, CORVANE_RESULT_DAMAGED_CHUNK, "the compiled script is damaged"},
        {CORVANE_E_FAILED, CORVANE_RESULT_UNSUPPORTED_CODE, "it holds code the decompiler cannot rebuild"},
        {CORVANE_E_FAILED, CORVANE_RESULT_INTERNAL_ERROR, "the decompiler failed"},
        {CORVANE_E_FAILED, CORVANE_RESULT_COMMAND_FAILED, "the decompiler command failed"},
        {CORVANE_E_READ, CORVANE_RESULT_IO_ERROR, "the script could not be read"},
        {CORVANE_E_WRITE, CORVANE_RESULT_IO_ERROR, "the decompiled source could not be written"},
        {CORVANE_E_TIMEOUT, CORVANE_RESULT_TIMED_OUT, "stopped at the time limit"},
        {CORVANE_E_NO_DECOMPILER, CORVANE_RESULT_NO_DECOMPILER, "no decompiler is available"},
        {CORVANE_E_BAD_COMMAND, CORVANE_RESULT_COMMAND_FAILED, "the command in CORVANE_DECOMPILER cannot be split into words"},
        {CORVANE_E_START, CORVANE_RESULT_COMMAND_FAILED, "the decompiler command could not be started"},
        {CORVANE_E_EMPTY_OUTPUT, CORVANE_RESULT_COMMAND_FAILED, "the decompiler wrote nothing"},
        {CORVANE_E_INVALIDARG, 0, "the decompiler refused the path"},
        {static_cast<std::int32_t>(0x8004021Fu), 12, "the decompiler failed with status 0x8004021F, result 12"},
        {-1, 0, "the decompiler failed with status 0xFFFFFFFF, result 0"},
    };
    for (const ReasonCase& c : cases)
        EXPECT_EQ(mirelund::failureReason(c.Status, c.Result), c.Reason) << std::hex << c.Status << " " << c.Result;
}

// Records shows, calls and bar values in one sequence.
struct Recorder : mirelund::BatchPorts {
    // The Fake writes its calls into this same list, which is what lets a test compare the order
    // of shows, calls and bar moves.
    std::vector<std::string> Events;
    std::size_t StopAfter = SIZE_MAX;  // bar values set before a stop is requested
    std::size_t Bars = 0;
    // With StopAfter = 1 this is false before the first script and true once its bar value is set.
    // The default, SIZE_MAX, is not reached.
    bool stopRequested() override { return Bars >= StopAfter; }
    void showScript(const std::string& f, const std::string& n, const std::string& p) override {
        Events.push_back("show " + f + " " + n + " " + p);
    }
    void setProgressValue(int v) override {
        Events.push_back("bar " + std::to_string(v));
        ++Bars;
    }
};

// Keeps a reference to the Recorder, so the Recorder must outlive it; the tests declare r before
// object for that reason.
struct Fake : mirelund::ScriptDecompiler {
    Recorder& R;
    std::vector<std::int32_t> Statuses;
    std::size_t Next = 0;
    explicit Fake(Recorder& r) : R(r) {}
    std::int32_t DecompileScript(const std::string& p, std::int32_t a, std::int32_t b, std::int16_t& result) override {
        R.Events.push_back("call " + p + " " + std::to_string(a) + " " + std::to_string(b));
        // Thrown after the call is recorded and before a status is taken from the list.
        if (p == "throws") throw std::runtime_error("out of luck");
        // Statuses are used up one per call; once they run out, every further call succeeds with
        // 0.
        std::int32_t status = Next < Statuses.size() ? Statuses[Next++] : 0;
        // result is written for this status alone; otherwise it keeps what the caller put there.
        if (status == CORVANE_E_FAILED) result = CORVANE_RESULT_DAMAGED_CHUNK;
        return status;
    }
};

TEST(Batch, ShowsThenCallsThenMovesTheBarForEveryScript) {
    Recorder r;
    int created = 0;
    // The test owns the pointer and runBatch fills it through create, so the object outlasts a
    // single batch.
    std::unique_ptr<mirelund::ScriptDecompiler> object;
    auto create = [&] { ++created; return std::make_unique<Fake>(r); };
    auto out = mirelund::runBatch({"/d/a.ship", "/d/b.ship", "/d/c.wepn"}, object, create, r);
    EXPECT_EQ(out.BatchTotal, 3);
    EXPECT_TRUE(out.Failures.empty());
    // The bar value is the zero-based index, set after the call, while the number and percentage
    // count the current script already: the first of three shows 1/3 and 033% before its call.
    EXPECT_EQ(r.Events, (std::vector<std::string>{
                            "show /d/a.ship 1/3 033%", "call /d/a.ship -1 0", "bar 0",
                            "show /d/b.ship 2/3 067%", "call /d/b.ship -1 0", "bar 1",
                            "show /d/c.wepn 3/3 100%", "call /d/c.wepn -1 0", "bar 2"}));
    // A second batch with the same pointer must reuse the object, so created stays at 1.
    mirelund::runBatch({"/d/a.ship"}, object, create, r);
    EXPECT_EQ(created, 1);
}

TEST(Batch, StopsBeforeTheNextScriptWhenAsked) {
    Recorder r;
    r.StopAfter = 1;
    std::unique_ptr<mirelund::ScriptDecompiler> object;
    mirelund::runBatch({"a", "b", "c"}, object, [&] { return std::make_unique<Fake>(r); }, r);
    // The stop takes effect between scripts: "a" is finished with its bar value, "b" is not even
    // shown, and the total still reads 3.
    EXPECT_EQ(r.Events, (std::vector<std::string>{"show a 1/3 033%", "call a -1 0", "bar 0"}));
}

TEST(Batch, EmptyListCreatesNothing) {
    Recorder r;
    int created = 0;
    std::unique_ptr<mirelund::ScriptDecompiler> object;
    auto out = mirelund::runBatch({}, object, [&] { ++created; return std::make_unique<Fake>(r); }, r);
    EXPECT_EQ(out.BatchTotal, 0);
    EXPECT_EQ(created, 0);
    EXPECT_TRUE(r.Events.empty());
}

TEST(Batch, FailedCreationStopsBeforeTheFirstScript) {
    Recorder r;
    std::unique_ptr<mirelund::ScriptDecompiler> object;
    auto fail = []() -> std::unique_ptr<mirelund::ScriptDecompiler> { throw platform::AppError("no library"); };
    EXPECT_THROW(mirelund::runBatch({"/d/a.ship"}, object, fail, r), platform::AppError);
    // No show was recorded, so the object is created before the first script is announced.
    EXPECT_TRUE(r.Events.empty());
    // The pointer stays empty after the failure, with no half-made object left in it.
    EXPECT_FALSE(object);
}

TEST(Batch, FailuresAreListedWithReasonsAndTheBatchGoesOn) {
    Recorder r;
    std::unique_ptr<mirelund::ScriptDecompiler> object;
    auto create = [&] {
        auto f = std::make_unique<Fake>(r);
        // Given out in order to a, b, c and d. The 1 for d is not zero but not negative either,
        // and it must not count as a failure.
        f->Statuses = {CORVANE_E_NOT_A_CHUNK, 0, CORVANE_E_FAILED, 1};
        return f;
    };
    auto out = mirelund::runBatch({"a", "b", "c", "d", "throws"}, object, create, r);
    EXPECT_EQ(out.BatchTotal, 5);
    // For c the Fake also sets the damaged chunk result, which picks its text. The exception from
    // "throws" does not leave runBatch; its message becomes the reason.
    EXPECT_EQ(out.Failures, (std::vector<mirelund::ScriptFailure>{{"a", "not a compiled Lua script"},
                                                                  {"c", "the compiled script is damaged"},
                                                                  {"throws", "out of luck"}}));
    // The bar moves for the last script too, although its call threw.
    EXPECT_EQ(r.Events.back(), "bar 4");
}

}  // namespace
