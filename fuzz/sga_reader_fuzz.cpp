// Fuzzes the SGA reader and the catalogue tree: every input is written to a file and
// loaded, with the debug file on for inputs of odd length (a fresh debug file costs more
// than most loads). A load may refuse the file or end with one of our
// errors; anything else (a crash, a foreign exception, a hang, a leak, an allocation the
// file cannot justify, a write anywhere but the debug file) is a finding.
#include <cstddef>
#include <cstdint>

#include "errors.h"
#include "fuzz_support.h"
#include "recording_events.h"
#include "sga_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string archive = fuzz::scratchDirectory() + "/input.sga";
    fuzz::writeInput(archive, data, size);
    RecordingEvents events;
    events.DebugToFile = size % 2 == 1;
    SgaCatalogue catalogue;
    fuzz::watchWrites({archive + ".debug.txt"});
    bool loaded = false;
    try {
        loaded = ReadSgaArchive(events, catalogue, events.Tree, archive);
    } catch (const platform::AppError&) {
    }
    fuzz::stopWatching();
    if (loaded) {
        // A complete load leaves tables of the sizes the data header gives.
        const SgaDataHeader& dh = catalogue.DataHeader;
        fuzz::check(catalogue.Tocs.size() == static_cast<std::size_t>(dh.NumTocs) + 1, "TOC table size");
        fuzz::check(catalogue.Directories.size() == static_cast<std::size_t>(dh.NumDirectories), "directory table");
        fuzz::check(catalogue.Files.size() == static_cast<std::size_t>(dh.NumFiles), "file table size");
        fuzz::check(catalogue.FileNames.size() == catalogue.Files.size(), "file names");
        fuzz::check(events.Tree.count() >= 1, "a loaded archive has a root node");
    }
    return 0;
}
