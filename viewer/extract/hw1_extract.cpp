#include "hw1_extract.h"

#include <algorithm>

#include "lzss.h"

namespace {

std::string num(long long v) { return std::to_string(v); }

Hw1EntryRead refused(std::string why) { return {Hw1EntryResult::Refused, std::move(why)}; }

Hw1EntryRead damaged(std::string why) { return {Hw1EntryResult::Damaged, std::move(why)}; }

}  // namespace

std::int64_t Hw1EntryMemory(const Hw1Record& record) {
    const std::int64_t stored = std::max(record.ComprSize, 0);
    if (record.compressionFlag() != kHw1Compressed) return stored;
    return stored + std::min(LzssMaxExpandedLength(stored), static_cast<std::int64_t>(std::max(record.UncomprSize, 0)));
}

Hw1EntryRead ReadHw1Entry(const Hw1Record& record, platform::InputFile& archive, Hw1EntryBuffers& buffers) {
    buffers.Data.clear();
    const unsigned char flag = record.compressionFlag();
    if (flag != kHw1Stored && flag != kHw1Compressed)
        return refused("its compression flag is " + num(flag) + ", neither 0 (stored) nor 1 (compressed)");
    if (record.ComprSize < 0) return refused("its stored size " + num(record.ComprSize) + " is negative");
    if (record.UncomprSize < 0) return refused("its size " + num(record.UncomprSize) + " is negative");
    const std::int64_t position = record.dataPosition();
    const std::int64_t stored = record.ComprSize;
    if (position < 0) return refused("its data position " + num(position) + " lies before the start of the archive");
    if (position + stored > archive.size())
        return refused("its " + num(stored) + " bytes at " + num(position) + " reach past the end of the archive (" +
                       num(archive.size()) + " bytes)");

    if (flag == kHw1Stored) {
        if (record.ComprSize != record.UncomprSize)
            return damaged("it is stored in " + num(stored) + " bytes, but its size is " + num(record.UncomprSize));
        clsZlib::resizeForFill(buffers.Data, static_cast<std::size_t>(stored));
        archive.readAt(position, buffers.Data.data(), buffers.Data.size());
        return {};
    }
    clsZlib::resizeForFill(buffers.Stored, static_cast<std::size_t>(stored));
    archive.readAt(position, buffers.Stored.data(), buffers.Stored.size());
    const LzssOutcome outcome = LzssExpand(buffers.Stored.data(), buffers.Stored.size(), record.UncomprSize, buffers.Data);
    if (!outcome.ok()) return damaged(outcome.damage(record.UncomprSize));
    return {};
}
