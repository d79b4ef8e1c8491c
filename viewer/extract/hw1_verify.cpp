/*
 * Checks every entry of a Homeworld 1 archive by reading it in full on a thread pool. A task takes
 * a reader from a shelf, reads one entry into that reader's buffers and hands back only the
 * verdict, not the data. The last callback turns the verdicts into the count of good entries and
 * the problem lines.
 */
#include "hw1_verify.h"

#include <memory>

#include "hw1_extract.h"
#include "thread_pool.h"

namespace {

// Bytes of entries (stored and expanded) being checked at once.
constexpr std::int64_t kVerifyInFlightBytes = std::int64_t{128} << 20;

}  // namespace

Hw1VerifyResult VerifyHw1Archive(const std::string& path, const Hw1Catalogue& catalogue, int threads) {
    Hw1VerifyResult r;
    const std::vector<Hw1Record>& records = catalogue.Entries;
    struct Reader {
        platform::InputFile File;
        Hw1EntryBuffers Buffers;
        explicit Reader(const std::string& path) : File(path) {}
    };
    platform::Shelf<Reader> readers([&] { return std::make_unique<Reader>(path); });
    readers.take();  // an archive that cannot be opened fails here, before any thread starts
    platform::ThreadPool pool(platform::threadCountOr(threads));
    platform::forEachInOrder<Hw1EntryRead>(
        pool, records.size(), kVerifyInFlightBytes, [&](std::size_t i) { return Hw1EntryMemory(records[i]); },
        [&](std::size_t i) {
            const auto reader = readers.take();
            Hw1EntryRead read = ReadHw1Entry(records[i], reader->File, reader->Buffers);
            // The reader is used again for other entries, so its buffers are trimmed before it is
            // given up.
            clsZlib::trimBuffer(reader->Buffers.Data);
            clsZlib::trimBuffer(reader->Buffers.Stored);
            return read;
        },
        [&](std::size_t i, const Hw1EntryRead& read) {
            if (read.ok()) {
                ++r.EntriesChecked;
                return;
            }
            // Names can be shorter than Entries; such a record is reported with an empty name, as
            // "entry 7 : ...".
            const std::string& name = i < catalogue.Names.size() ? catalogue.Names[i] : std::string();
            r.Problems.push_back("entry " + std::to_string(i) + " " + name + ": " +
                                 (read.Result == Hw1EntryResult::Damaged ? "damaged: " : "") + read.Why);
        });
    return r;
}
