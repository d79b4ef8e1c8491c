// Fuzzes Extract selected and Extract all over a loaded archive: every input is
// written to a file and loaded over the catalogue of a sound archive (so a load that
// ends early leaves a mix, as it does in the window), then a few tree nodes and the
// whole archive are extracted from a working directory deep inside the scratch
// directory, and a complete SGA archive is verified. An input that begins with
// "RBF1.23" is a Homeworld 1 archive: its plans run through the same sequencer, and
// verify expands every entry. Findings: a crash, a foreign exception, a hang, a leak, an allocation the
// file cannot justify, and any write, rename or delete outside ./data below the
// working directory and the archive's debug files.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <unistd.h>

#include "cls_zlib.h"
#include "errors.h"
#include "extract.h"
#include "fuzz_support.h"
#include "hw1_extract.h"
#include "hw1_reader.h"
#include "hw1_verify.h"
#include "sga_verify.h"
#include "recording_events.h"
#include "sga_reader.h"
#include "sga_writer.h"

namespace {

namespace fs = std::filesystem;

struct Sandbox {
    std::string archive;    // scratch/input.sga
    std::string work;       // the working directory, eight levels below scratch
    std::string data;       // work/data
    SgaCatalogue previous;  // the catalogue of a sound archive with nested directories
};

// The input as a Homeworld 1 archive: a few tree nodes (Save Selected's plan), the
// whole archive (Save All's), and verify.
void extractHw1(const Sandbox& s, RecordingEvents& events, std::size_t size) {
    Hw1Catalogue catalogue;
    try {
        if (!ReadHw1Archive(events, catalogue, events.Tree, s.archive)) return;
    } catch (const platform::AppError&) {
        return;
    }
    const SourceOpener open = [&] { return std::make_unique<Hw1EntrySource>(catalogue, s.archive); };
    const int nodes = events.Tree.count();
    for (int node : {0, 1, 2, 3, nodes, nodes + 1})
        RunExtractPlan(PlanHw1ExtractSelected(catalogue, events.Tree, node), open, events);
    RunExtractPlan(PlanHw1ExtractAll(catalogue, s.archive), open, events);
    try {
        VerifyHw1Archive(s.archive, catalogue, 1 + static_cast<int>(size % 3));
    } catch (const platform::AppError&) {
    }
}

Sandbox& sandbox() {
    static Sandbox s = [] {
        Sandbox b;
        const std::string& scratch = fuzz::scratchDirectory();
        b.archive = scratch + "/input.sga";
        b.work = scratch + "/l1/l2/l3/l4/l5/l6/l7/l8/work";
        b.data = b.work + "/data";
        fs::create_directories(b.work);
        fuzz::check(chdir(b.work.c_str()) == 0, "cannot enter " + b.work);

        SgaWriter w;
        w.Directories = {{"", 1, 2, 0, 1}, {"art", 2, 3, 1, 2}, {"art\\fx", 3, 3, 2, 4}};
        w.addStored("a.txt", "root file");
        w.addCompressed("b.txt", "art art art art art art");
        w.addStored("spark.txt", "spark");
        w.addCompressed("smoke.txt", "smoke smoke smoke smoke");
        const std::string bytes = w.build();
        fuzz::writeInput(b.archive, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
        RecordingEvents events;
        fuzz::check(ReadSgaArchive(events, b.previous, events.Tree, b.archive), "the sound archive must load");
        return b;
    }();
    return s;
}

// Every entry of the scratch directory must be the archive or one of its debug files,
// a level of the way to the working directory, or lie in ./data below it.
void checkScratch(const Sandbox& s) {
    const std::string& scratch = fuzz::scratchDirectory();
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(scratch)) {
        const std::string p = e.path().string();
        const bool archiveFile = p.rfind(s.archive, 0) == 0 && p.find('/', s.archive.size()) == std::string::npos;
        const bool onTheWay = s.work.rfind(p, 0) == 0 && (p.size() == s.work.size() || s.work[p.size()] == '/');
        const bool inData = p == s.data || p.rfind(s.data + "/", 0) == 0;
        fuzz::check(archiveFile || onTheWay || inData, "written outside the output root: " + p);
        if (!inData)
            fuzz::check(!e.is_symlink(), "a link outside the output root: " + p);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    sandbox();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Sandbox& s = sandbox();
    fuzz::writeInput(s.archive, data, size);
    RecordingEvents events;
    events.DebugToFile = size % 2 == 1;
    SgaCatalogue catalogue = s.previous;
    clsZlib oZlib;

    fuzz::watchWrites({s.data, s.archive + ".debug.txt", s.archive + ".debug.extract.txt"});
    if (size >= 7 && std::equal(data, data + 7, "RBF1.23")) {
        extractHw1(s, events, size);
        fuzz::stopWatching();
        checkScratch(s);
        std::error_code ec;
        fs::remove_all(s.data, ec);
        return 0;
    }
    try {
        ReadSgaArchive(events, catalogue, events.Tree, s.archive);
    } catch (const platform::AppError&) {
    }
    const int nodes = events.Tree.count();
    std::vector<int> picks;
    for (int i = 0; i <= std::min(nodes, 6); ++i) picks.push_back(i);
    picks.push_back(nodes);
    picks.push_back(nodes + 1);
    for (int node : picks) {
        try {
            ExtractSelected(events, catalogue, events.Tree, s.archive, node, oZlib);
        } catch (const platform::AppError&) {
        }
    }
    try {
        ExtractAll(events, catalogue, events.Tree, s.archive, oZlib);
    } catch (const platform::AppError&) {
    }
    try {
        if (SgaCatalogueLoaded(catalogue)) VerifySgaArchive(s.archive, catalogue, 1 + static_cast<int>(size % 3));
    } catch (const platform::AppError&) {
    }
    fuzz::stopWatching();

    checkScratch(s);
    std::error_code ec;
    fs::remove_all(s.data, ec);
    return 0;
}
