// Homeworld 1 entries read from archives the test writer builds: stored and
// compressed, empty, damaged and refused; and verify over a whole archive.
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "fs.h"
#include "hw1_extract.h"
#include "hw1_reader.h"
#include "hw1_verify.h"
#include "hw1_writer.h"
#include "lzss_encoder.h"
#include "recording_events.h"
#include "temp_dir.h"

namespace {

// Bytes with runs and repeats, so that the encoder writes copies, some of them wrapping
// the window, between literals.
std::string mixed(std::size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::string out;
    while (out.size() < n) {
        if (rng() % 3 == 0 || out.empty()) {
            out.push_back(static_cast<char>(rng()));
        } else {
            const std::size_t back = 1 + rng() % std::min<std::size_t>(out.size(), 4200);
            for (std::size_t i = 0, length = 2 + rng() % 20; i < length; ++i) out.push_back(out[out.size() - back]);
        }
    }
    out.resize(n);
    return out;
}

struct Loaded {
    RecordingEvents events;
    Hw1Catalogue catalogue;
};

void load(const Hw1Writer& w, const std::string& path, Loaded& l) {
    w.writeTo(path);
    ASSERT_TRUE(ReadHw1Archive(l.events, l.catalogue, l.events.Tree, path));
}

}  // namespace

// One record per case, read on its own: what it gives, or why it gives nothing.
TEST(Hw1Entry, RecordsGiveTheirDataOrSayWhyNot) {
    const std::string big = mixed(9000, 7);
    LzssStreamWriter cut;  // a stream that stops inside a copy, before its end mark
    for (char c : std::string("abc")) cut.literal(static_cast<unsigned char>(c));
    cut.copy(1, 10);
    struct Case {
        const char* name;
        std::function<void(Hw1Writer&)> add;
        Hw1EntryResult result;
        std::string data;  // Read: the entry; else part of Why
    };
    const std::vector<Case> cases = {
        {"stored", [](Hw1Writer& w) { w.addStored("a", "hello"); }, Hw1EntryResult::Read, "hello"},
        {"stored, empty", [](Hw1Writer& w) { w.addStored("a", ""); }, Hw1EntryResult::Read, ""},
        {"compressed", [&](Hw1Writer& w) { w.addCompressed("a", big); }, Hw1EntryResult::Read, big},
        {"compressed, empty: the end mark alone", [](Hw1Writer& w) { w.addCompressed("a", ""); },
         Hw1EntryResult::Read, ""},
        {"a name of no bytes", [](Hw1Writer& w) { w.addStored("", "x"); }, Hw1EntryResult::Read, "x"},
        {"a negative name size counts as none",
         [](Hw1Writer& w) {
             auto& r = w.addStored("", "xy");
             r.NameSize = -4;
         },
         Hw1EntryResult::Read, "xy"},
        {"a stream that ends early",
         [](Hw1Writer& w) { w.addCompressed("a", "abcd").UncomprSize = 6; }, Hw1EntryResult::Damaged,
         "its compressed stream ends after 4 of its 6 bytes"},
        {"a stream that gives more",
         [](Hw1Writer& w) { w.addCompressed("a", "abcd").UncomprSize = 3; }, Hw1EntryResult::Damaged,
         "its compressed stream gives more than its 3 bytes"},
        {"a stream without its end mark",
         [&](Hw1Writer& w) {
             auto& r = w.addCompressed("a", "");
             r.Data = cut.bytes();
             r.UncomprSize = 13;
         },
         Hw1EntryResult::Damaged, "ends without its end mark after 13 of its 13 bytes"},
        {"compressed but holding no bytes",
         [](Hw1Writer& w) {
             auto& r = w.addStored("a", "");
             r.Compressed = 1;
         },
         Hw1EntryResult::Damaged, "ends without its end mark after 0 of its 0 bytes"},
        {"a size the stream cannot reach costs nothing",
         [](Hw1Writer& w) { w.addCompressed("a", "abcd").UncomprSize = 0x7FFFFFFF; }, Hw1EntryResult::Damaged,
         "ends after 4 of its 2147483647 bytes"},
        {"stored in fewer bytes than its size",
         [](Hw1Writer& w) { w.addStored("a", "abc").UncomprSize = 4; }, Hw1EntryResult::Damaged,
         "it is stored in 3 bytes, but its size is 4"},
        {"an unknown compression flag",
         [](Hw1Writer& w) { w.addStored("a", "abc").Compressed = 2; }, Hw1EntryResult::Refused,
         "its compression flag is 2, neither 0 (stored) nor 1 (compressed)"},
        {"bytes past the end of the archive",
         [](Hw1Writer& w) {
             auto& r = w.addStored("a", "abc");
             r.ComprSize = r.UncomprSize = 4;
         },
         Hw1EntryResult::Refused, "its 4 bytes at 49 reach past the end of the archive (52 bytes)"},
        {"a huge stored size", [](Hw1Writer& w) { w.addStored("a", "abc").ComprSize = 0x7FFFFFFF; },
         Hw1EntryResult::Refused, "its 2147483647 bytes at 49 reach past the end"},
        {"a position before the archive",
         [](Hw1Writer& w) {
             auto& r = w.addStored("a", "abc");
             r.Offset = -10;
         },
         Hw1EntryResult::Refused, "its data position -8 lies before the start of the archive"},
        {"a negative stored size", [](Hw1Writer& w) { w.addStored("a", "abc").ComprSize = -1; },
         Hw1EntryResult::Refused, "its stored size -1 is negative"},
        {"a negative size", [](Hw1Writer& w) { w.addCompressed("a", "abc").UncomprSize = -3; },
         Hw1EntryResult::Refused, "its size -3 is negative"},
    };
    TempDir dir;
    Hw1EntryBuffers buffers;
    buffers.Data.assign(5, 'z');  // reused buffers: their old bytes must not show
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Hw1Writer w;
        c.add(w);
        const std::string bytes = w.build();
        writeFileBytes(dir.file("a.big"), bytes);
        const Hw1Record record = parseHw1Record(reinterpret_cast<const unsigned char*>(bytes.data()) + kHw1HeaderSize);
        platform::InputFile archive(dir.file("a.big"));
        const Hw1EntryRead read = ReadHw1Entry(record, archive, buffers);
        EXPECT_EQ(read.Result, c.result) << read.Why;
        const std::string got(buffers.Data.begin(), buffers.Data.end());
        if (c.result == Hw1EntryResult::Read) {
            EXPECT_EQ(got, c.data);
            EXPECT_EQ(read.Why, "");
        } else {
            EXPECT_NE(read.Why.find(c.data), std::string::npos) << read.Why;
            EXPECT_EQ(got, "");
        }
    }
}

// Every length around the window's size, compressed, expands through the archive.
TEST(Hw1Entry, CompressedEntriesOfEveryLengthAroundTheWindow) {
    TempDir dir;
    Hw1Writer w;
    std::vector<std::string> data;
    for (std::size_t n = 4090; n <= 4100; ++n) data.push_back(mixed(n, static_cast<unsigned>(n)));
    data.push_back(std::string(8200, '\0'));
    for (std::size_t i = 0; i < data.size(); ++i) w.addCompressed("d\\" + std::to_string(i), data[i]);
    Loaded l;
    load(w, dir.file("a.big"), l);
    platform::InputFile archive(dir.file("a.big"));
    Hw1EntryBuffers buffers;
    for (std::size_t i = 0; i < data.size(); ++i) {
        ASSERT_TRUE(ReadHw1Entry(l.catalogue.Entries[i], archive, buffers).ok()) << i;
        EXPECT_TRUE(std::string(buffers.Data.begin(), buffers.Data.end()) == data[i]) << i;
    }
}

// Verify names every entry that fails, in catalogue order, whatever the thread count.
TEST(Hw1Verify, NamesEachEntryThatFails) {
    TempDir dir;
    Hw1Writer w;
    w.addStored("readme.txt", "hello");
    w.addCompressed("d\\e\\sky.bin", mixed(6000, 3));
    w.addCompressed("d\\short.bin", "abcdef").UncomprSize = 9;
    w.addStored("empty", "");
    w.addStored("d\\flag", "x").Compressed = 7;
    w.addStored("d\\long", "abc").UncomprSize = 2;
    Loaded l;
    load(w, dir.file("a.big"), l);
    const std::vector<std::string> expected = {
        "entry 2 d\\short.bin: damaged: its compressed stream ends after 6 of its 9 bytes",
        "entry 4 d\\flag: its compression flag is 7, neither 0 (stored) nor 1 (compressed)",
        "entry 5 d\\long: damaged: it is stored in 3 bytes, but its size is 2",
    };
    for (int threads : {1, 4}) {
        const Hw1VerifyResult r = VerifyHw1Archive(dir.file("a.big"), l.catalogue, threads);
        EXPECT_EQ(r.Problems, expected) << threads;
        EXPECT_EQ(r.EntriesChecked, 3) << threads;
    }

    Hw1Writer sound;
    sound.addStored("a", "abc");
    sound.addCompressed("b\\c", mixed(100, 1));
    Loaded good;
    load(sound, dir.file("b.big"), good);
    const Hw1VerifyResult r = VerifyHw1Archive(dir.file("b.big"), good.catalogue);
    EXPECT_TRUE(r.Problems.empty());
    EXPECT_EQ(r.EntriesChecked, 2);
}
