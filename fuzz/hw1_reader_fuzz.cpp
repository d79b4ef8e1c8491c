// Fuzzes the HW1 reader and its tree: every input is written to a file and loaded,
// with the debug file on for inputs of odd length. A load may refuse the file or end
// with one of our errors; anything else (a crash, a foreign exception, a hang, a leak,
// an allocation the file cannot justify, a write anywhere but the debug file) is a
// finding.
#include <cstddef>
#include <cstdint>

#include "errors.h"
#include "fuzz_support.h"
#include "hw1_reader.h"
#include "recording_events.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string archive = fuzz::scratchDirectory() + "/input.big";
    fuzz::writeInput(archive, data, size);
    RecordingEvents events;
    events.DebugToFile = size % 2 == 1;
    Hw1Catalogue catalogue;
    fuzz::watchWrites({archive + ".debug.txt"});
    bool loaded = false;
    try {
        loaded = ReadHw1Archive(events, catalogue, events.Tree, archive);
    } catch (const platform::AppError&) {
    }
    fuzz::stopWatching();
    if (loaded) {
        const std::size_t records = static_cast<std::size_t>(catalogue.Header.Records);
        fuzz::check(catalogue.Entries.size() == records, "one entry per record");
        fuzz::check(catalogue.Names.size() == records && catalogue.LeafNames.size() == records, "one name per record");
        fuzz::check(events.Tree.count() >= 1, "a loaded archive has a root node");
    }
    return 0;
}
