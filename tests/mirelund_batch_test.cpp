// The batch as a plain function: progress texts, order of calls, the one object.
#include <gtest/gtest.h>

#include "batch.h"
#include "errors.h"

namespace {

struct PercentCase {
    std::size_t Done, Total;
    const char* Text;
};

void PrintTo(const PercentCase& c, std::ostream* os) { *os << c.Done << "/" << c.Total; }

class Percent : public ::testing::TestWithParam<PercentCase> {};

TEST_P(Percent, HasThreeDigitsAndASign) {
    EXPECT_EQ(mirelund::percentText(GetParam().Done, GetParam().Total), GetParam().Text);
}

INSTANTIATE_TEST_SUITE_P(Cases, Percent,
                         ::testing::Values(PercentCase{1, 3, "033%"}, PercentCase{2, 3, "067%"},
                                           PercentCase{3, 3, "100%"}, PercentCase{1, 1, "100%"},
                                           PercentCase{3, 40, "008%"}, PercentCase{1, 8, "013%"},
                                           PercentCase{1, 200, "001%"}, PercentCase{1, 201, "000%"},
                                           PercentCase{0, 0, "000%"}));

TEST(FileNumber, IsOneBasedOverTheTotal) {
    EXPECT_EQ(mirelund::fileNumberText(2, 40), "3/40");
    EXPECT_EQ(mirelund::fileNumberText(0, 1), "1/1");
}

TEST(FinishedText, AddsTheFailuresOnASecondLine) {
    EXPECT_EQ(mirelund::finishedText({40, 0}), "Finished decompiling 40 script files.");
    EXPECT_EQ(mirelund::finishedText({1, 0}), "Finished decompiling 1 script files.");
    EXPECT_EQ(mirelund::finishedText({40, 3}), "Finished decompiling 40 script files.\n3 script files could not be decompiled.");
}

// Records shows, calls and bar values in one sequence.
struct Recorder : mirelund::BatchPorts {
    std::vector<std::string> Events;
    void showScript(const std::string& f, const std::string& n, const std::string& p) override {
        Events.push_back("show " + f + " " + n + " " + p);
    }
    void setProgressValue(int v) override { Events.push_back("bar " + std::to_string(v)); }
};

struct Fake : mirelund::ScriptDecompiler {
    Recorder& R;
    std::vector<std::int32_t> Statuses;
    std::size_t Next = 0;
    explicit Fake(Recorder& r) : R(r) {}
    std::int32_t DecompileScript(const std::string& p, std::int32_t a, std::int32_t b, std::int16_t&) override {
        R.Events.push_back("call " + p + " " + std::to_string(a) + " " + std::to_string(b));
        return Next < Statuses.size() ? Statuses[Next++] : 0;
    }
};

TEST(Batch, ShowsThenCallsThenMovesTheBarForEveryScript) {
    Recorder r;
    int created = 0;
    std::unique_ptr<mirelund::ScriptDecompiler> object;
    auto create = [&] { ++created; return std::make_unique<Fake>(r); };
    auto out = mirelund::runBatch({"/d/a.ship", "/d/b.ship", "/d/c.wepn"}, object, create, r);
    EXPECT_EQ(out.BatchTotal, 3);
    EXPECT_EQ(out.Failed, 0);
    EXPECT_EQ(r.Events, (std::vector<std::string>{
                            "show /d/a.ship 1/3 033%", "call /d/a.ship -1 0", "bar 0",
                            "show /d/b.ship 2/3 067%", "call /d/b.ship -1 0", "bar 1",
                            "show /d/c.wepn 3/3 100%", "call /d/c.wepn -1 0", "bar 2"}));
    mirelund::runBatch({"/d/a.ship"}, object, create, r);
    EXPECT_EQ(created, 1);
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
    EXPECT_TRUE(r.Events.empty());
    EXPECT_FALSE(object);
}

TEST(Batch, FailingStatusesAreCountedAndTheBatchGoesOn) {
    Recorder r;
    std::unique_ptr<mirelund::ScriptDecompiler> object;
    auto create = [&] {
        auto f = std::make_unique<Fake>(r);
        f->Statuses = {static_cast<std::int32_t>(0x80040201u), 0, -1, 1};
        return f;
    };
    auto out = mirelund::runBatch({"a", "b", "c", "d"}, object, create, r);
    EXPECT_EQ(out.BatchTotal, 4);
    EXPECT_EQ(out.Failed, 2);
    EXPECT_EQ(r.Events.back(), "bar 3");
}

}  // namespace
