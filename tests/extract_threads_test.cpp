#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <random>

#include "errors.h"
#include "extract.h"
#include "fs.h"
#include "recording_events.h"
#include "sga_reader.h"
#include "sga_writer.h"
#include "temp_dir.h"

// Extraction on a pool of threads: every event (report and debug lines, statuses,
// progress, checkpoints) in the order and wording of one thread, the same files, the
// same outcome; a stop (an output error, Cancel) at the same event.
namespace {

namespace fs = std::filesystem;

// Every event in one sequence.
class EventTrail : public ViewerEvents {
public:
    std::vector<std::string> Trail;
    std::function<void(int)> OnCheckpoint;  // with the checkpoint's number, from 1

    void logLine(std::string_view line) override { Trail.push_back("log " + std::string(line)); }
    void debugLine(std::string_view line) override { Trail.push_back("debug " + std::string(line)); }
    bool debugToFile() const override { return true; }
    void progress(const ViewerProgress& p) override {
        Trail.push_back("progress " + std::to_string(p.Step) + "/" + std::to_string(p.LastStep) + " " +
                        std::to_string(p.EntriesDone) + " " + std::to_string(p.BytesDone));
    }
    void status(std::string_view text) override { Trail.push_back("status " + std::string(text)); }
    void message(std::string_view text) override { Trail.push_back("message " + std::string(text)); }
    void checkpoint() override {
        Trail.push_back("checkpoint");
        if (OnCheckpoint) OnCheckpoint(++checkpoints_);
    }

private:
    int checkpoints_ = 0;
};

// 12 directories of 25 entries: stored, compressed, some large enough to finish
// after later ones, two damaged streams, one whose real size is far too small, one
// entry past the end of the archive and one whose name leaves the output root.
SgaWriter busyArchive() {
    SgaWriter w;
    w.Tocs[0].Alias = "Attrib";
    std::mt19937 rng(5);
    w.Directories = {{"", 1, 13, 0, 0}};
    for (int d = 0; d < 12; ++d) {
        const auto first = static_cast<std::int16_t>(25 * d);
        w.Directories.push_back({"dir" + std::to_string(d), 13, 13, first, static_cast<std::int16_t>(first + 25)});
        for (int f = 0; f < 25; ++f) {
            const std::size_t size = (rng() % 10 == 0) ? 400000 : 10 + rng() % 3000;
            std::string data(size, '\0');
            for (std::size_t i = 0; i < size; ++i) data[i] = "harbour crane "[(i * (f + 1)) % 14];
            const std::string name = "e" + std::to_string(f) + ".dat";
            if (f % 3 == 0)
                w.addStored(name, data);
            else
                w.addCompressed(name, data, 1);
        }
    }
    w.Files[40].Stored = "no zlib stream here";          // inflating fails
    w.Files[41].Stored.resize(w.Files[41].Stored.size() / 2);  // damaged in another way
    w.Files.back().CompressedSize = 1 << 30;             // reaches past the end
    w.Files[100].Name = "..";                             // leaves the output root
    w.Files[52].UncompressedSize /= 4;                    // inflates past its work buffer
    return w;
}

struct ExtractRun {
    std::vector<std::string> Trail;
    std::map<std::string, std::string> Files;
    ExtractOutcome Outcome;
};

std::map<std::string, std::string> filesBelow(const std::string& root) {
    std::map<std::string, std::string> out;
    if (!fs::exists(root)) return out;
    for (const auto& e : fs::recursive_directory_iterator(root))
        out[fs::relative(e.path(), root).generic_string()] = e.is_regular_file() ? readFileBytes(e.path().string()) : "/";
    return out;
}

class ExtractThreadsTest : public ::testing::Test {
protected:
    void SetUp() override {
        archive_ = dir_.file("busy.sga");
        busyArchive().writeTo(archive_);
        RecordingEvents loading;
        ASSERT_TRUE(ReadSgaArchive(loading, catalogue_, tree_, archive_));
    }

    // Extract all (or plan) with threads threads into a fresh folder; prepare may
    // plant things there first, and arm may stop the run.
    ExtractRun extractAll(int threads, const std::function<void()>& prepare = {},
                          const std::function<void(EventTrail&, std::atomic<bool>&)>& arm = {},
                          const ExtractPlan* plan = nullptr, std::int64_t streamAbove = kSgaStreamAbove) {
        const std::string folder = dir_.file("out" + std::to_string(threads) + "-" + std::to_string(++runs_));
        fs::create_directory(folder);
        const std::string old = fs::current_path().string();
        fs::current_path(folder);
        if (prepare) prepare();
        EventTrail events;
        std::atomic<bool> cancel{false};
        if (arm) arm(events, cancel);
        RunOptions options;
        options.Threads = threads;
        options.Cancel = &cancel;
        clsZlib oZlib;
        ExtractRun r;
        r.Outcome = RunExtractPlan(
            plan ? *plan : PlanSgaExtractAll(catalogue_, tree_, archive_),
            [&] { return std::make_unique<SgaEntrySource>(catalogue_, archive_, oZlib, streamAbove); }, events,
            options);
        fs::current_path(old);
        r.Trail = events.Trail;
        r.Files = filesBelow(folder);
        r.Trail.push_back("debug file: " + readFileBytes(archive_ + ".debug.extract.txt"));
        return r;
    }

    TempDir dir_;
    std::string archive_;
    SgaCatalogue catalogue_;
    platform::KeyedTree tree_;
    int runs_ = 0;
};

}  // namespace

TEST_F(ExtractThreadsTest, EventsFilesAndOutcomeAreThoseOfOneThread) {
    const ExtractRun one = extractAll(1);
    EXPECT_EQ(one.Outcome.Failed, 3);
    EXPECT_EQ(one.Outcome.Skipped, 2);
    EXPECT_EQ(one.Outcome.Written, 295);
    EXPECT_GT(one.Trail.size(), 300u * 2);
    for (int threads : {2, 8}) {
        const ExtractRun many = extractAll(threads);
        EXPECT_EQ(many.Trail, one.Trail) << threads << " threads";
        EXPECT_TRUE(many.Files == one.Files) << threads << " threads";
        EXPECT_EQ(many.Outcome.summary(), one.Outcome.summary()) << threads << " threads";
    }
}

// An output that cannot be written stops the run at that entry: the same events up to
// it and the same error, whatever the thread count. (Entries copied ahead of the stop
// may be on disk too, complete; they count as written.)
TEST_F(ExtractThreadsTest, AnOutputErrorStopsAtTheSameEvent) {
    const auto blockEntry = [] { fs::create_directories("data/Attrib/dir5/e7.dat/inside"); };
    const ExtractRun one = extractAll(1, blockEntry);
    ASSERT_FALSE(one.Outcome.Error.empty());
    EXPECT_EQ(one.Outcome.Written, 5 * 25 - 4 + 7);  // the directories before it, less the four bad entries
    for (int threads : {2, 8}) {
        const ExtractRun many = extractAll(threads, blockEntry);
        EXPECT_EQ(many.Trail, one.Trail) << threads << " threads";
        EXPECT_EQ(many.Outcome.Error, one.Outcome.Error) << threads << " threads";
        EXPECT_GE(many.Outcome.Written, one.Outcome.Written) << threads << " threads";
        for (const auto& [path, bytes] : one.Files) EXPECT_EQ(many.Files.at(path), bytes) << path;
    }
}

// Cancel at a checkpoint: the run ends there, whatever the thread count.
TEST_F(ExtractThreadsTest, CancelStopsAtTheSameCheckpoint) {
    const auto cancelAtTheSixth = [](EventTrail& events, std::atomic<bool>& cancel) {
        events.OnCheckpoint = [&cancel](int n) {
            if (n == 6) cancel = true;
        };
    };
    const ExtractRun one = extractAll(1, {}, cancelAtTheSixth);
    EXPECT_TRUE(one.Outcome.Cancelled);
    for (int threads : {2, 8}) {
        const ExtractRun many = extractAll(threads, {}, cancelAtTheSixth);
        EXPECT_EQ(many.Trail, one.Trail) << threads << " threads";
        EXPECT_TRUE(many.Outcome.Cancelled);
    }
}

// Save Selected of many nodes as one run (each preparing the output root again): the
// report of the runs one after another.
TEST_F(ExtractThreadsTest, SelectedNodesInOneRunReportAsOneAfterAnother) {
    ExtractPlan plan;
    for (int n = 1; n <= tree_.count(); n += 3) plan.append(PlanSgaExtractSelected(catalogue_, tree_, n));
    const ExtractRun one = extractAll(1, {}, {}, &plan);
    EXPECT_GT(one.Outcome.Written, 50);
    const ExtractRun many = extractAll(8, {}, {}, &plan);
    EXPECT_EQ(many.Trail, one.Trail);
    EXPECT_TRUE(many.Files == one.Files);
    EXPECT_EQ(many.Outcome.summary(), one.Outcome.summary());
}

// Entries inflated in pieces straight into their files (here every compressed one
// over 1 KiB) give what inflating them whole gives: the same events, files and
// failures, on one thread or several.
TEST_F(ExtractThreadsTest, StreamedEntriesGiveWhatWholeOnesGive) {
    const ExtractRun whole = extractAll(1);
    for (int threads : {1, 8}) {
        const ExtractRun streamed = extractAll(threads, {}, {}, nullptr, 1024);
        EXPECT_EQ(streamed.Trail, whole.Trail) << threads << " threads";
        EXPECT_TRUE(streamed.Files == whole.Files) << threads << " threads";
        EXPECT_EQ(streamed.Outcome.summary(), whole.Outcome.summary()) << threads << " threads";
    }
}
