/*
 * Picks the archive kind from one read at offset 0, comparing only the bytes obtained.
 */
#include "archive_kind.h"

#include "fs.h"

ArchiveKind DetectArchiveKind(const std::string& path) {
    platform::InputFile file(path);
    char head[7] = {};
    std::size_t got = file.readSomeAt(0, head, sizeof head);
    return std::string_view(head, got) == kHw1Signature ? ArchiveKind::Hw1 : ArchiveKind::Sga;
}
