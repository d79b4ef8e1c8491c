/*
 * Builds the extraction plans for an archive whose records and names are already loaded, and
 * copies single entries when a plan runs. Three planners cover one selected tree node, the whole
 * archive, and chosen nodes into a folder; each first checks that the catalogue's tables agree in
 * length, because the record index then addresses them unchecked. The planners write nothing
 * themselves: an entry becomes a step carrying its index, name, root and sizes. When the step is
 * copied, the index leads back to the catalogue record, a pooled reader fetches and if needed
 * expands its data, and only sound data reaches the output file.
 */
#include "hw1_extract.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "diagnostic_log.h"
#include "extract.h"
#include "lzss.h"
#include "output_path.h"
#include "text.h"

namespace {

std::string num(long long v) { return std::to_string(v); }

Hw1EntryRead refused(std::string why) { return {Hw1EntryResult::Refused, std::move(why)}; }

Hw1EntryRead damaged(std::string why) { return {Hw1EntryResult::Damaged, std::move(why)}; }

}  // namespace

// Negative sizes count as zero here, since planning runs before ReadHw1Entry refuses them. For
// compressed data the declared size is capped by what the stored bytes could expand to, so a
// record of 100 stored bytes declaring 2,000,000,000 reserves 100 plus LzssMaxExpandedLength(100),
// not two billion.
std::int64_t Hw1EntryMemory(const Hw1Record& record) {
    const std::int64_t stored = std::max(record.ComprSize, 0);
    if (record.compressionFlag() != kHw1Compressed) return stored;
    return stored + std::min(LzssMaxExpandedLength(stored), static_cast<std::int64_t>(std::max(record.UncomprSize, 0)));
}

// On success buffers.Data holds the entry's bytes. The flag, signs and range are checked before
// any buffer is sized or the archive read, so a bad record costs no allocation. Refused means the
// record itself cannot be honoured; Damaged means the record is readable but its data does not
// match it.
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
    // An entry may end exactly at the end of the archive: position 90 with 10 stored bytes in a
    // 100 byte archive gives 100 > 100, which is false, and passes.
    if (position + stored > archive.size())
        return refused("its " + num(stored) + " bytes at " + num(position) + " reach past the end of the archive (" +
                       num(archive.size()) + " bytes)");

    if (flag == kHw1Stored) {
        // Stored bytes are copied unchanged, so the two sizes have to agree.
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

bool Hw1CatalogueLoaded(const Hw1Catalogue& catalogue) {
    const std::int32_t n = catalogue.Header.Records;
    // Tested before the conversion to size_t, where a negative count would turn into a huge one.
    if (n < 1) return false;
    const auto records = static_cast<std::size_t>(n);
    return catalogue.Entries.size() == records && catalogue.Names.size() == records &&
           catalogue.LeafNames.size() == records;
}

Hw1EntrySource::Hw1EntrySource(const Hw1Catalogue& catalogue, const std::string& archivePath)
    : catalogue_(catalogue), readers_([archivePath] { return std::make_unique<Reader>(archivePath); }) {
    readers_.take();  // the archive is opened now: a file that cannot be read stops the run before it begins
}

// Refusals give one line to the log, while damage gives the same line to both the debug file and
// the log.
EntryResult Hw1EntrySource::copy(const EntryStep& step, const OutputTree::Place& out) {
    EntryResult r;
    auto skip = [&](const std::string& why) {
        r.Status = EntryStatus::Skipped;
        r.Lines.push_back({ReportLine::To::Log, "Skipped entry " + num(step.Index) + " " + step.Text + ": " + why});
        return r;
    };
    if (!out.ok()) return skip(out.Refusal);

    const Hw1Record& record = catalogue_.Entries.at(static_cast<std::size_t>(step.Index));
    // The reader is held until the return, because its Data buffer is filled by the read below and
    // still needed for the write.
    const auto reader = readers_.take();
    const Hw1EntryRead read = ReadHw1Entry(record, reader->Archive, reader->Buffers);
    if (read.Result == Hw1EntryResult::Refused) return skip(read.Why);
    if (read.Result == Hw1EntryResult::Damaged) {
        const std::string line = "Damaged entry " + num(step.Index) + " " + step.Text + ": " + read.Why;
        r.Status = EntryStatus::Failed;
        r.Lines.push_back({ReportLine::To::Debug, line});
        r.Lines.push_back({ReportLine::To::Log, line});
        return r;
    }
    // Opened only after the read has succeeded, so a refused or damaged entry never touches a file
    // already there.
    platform::OutputFile file(out.Dir, out.Name);
    file.setModificationTime(record.timestamp());
    file.write(reader->Buffers.Data.data(), reader->Buffers.Data.size());
    file.close();
    clsZlib::trimBuffer(reader->Buffers.Data);
    clsZlib::trimBuffer(reader->Buffers.Stored);
    return r;
}

// The caller guarantees that i is within both tables. A negative size becomes 0 so that it cannot
// lower the plan's byte total; the entry itself is still refused when copied.
EntryStep Hw1EntryStep(const Hw1Catalogue& catalogue, int i, std::string root) {
    EntryStep s;
    s.Index = i;
    s.Text = catalogue.Names[static_cast<std::size_t>(i)];
    s.Root = std::move(root);
    s.Bytes = std::max(catalogue.Entries[static_cast<std::size_t>(i)].UncomprSize, 0);
    s.Memory = Hw1EntryMemory(catalogue.Entries[static_cast<std::size_t>(i)]);
    return s;
}

namespace {

// The folder part of a name: its text before the last "\" ("" for none).
std::string_view folderOf(std::string_view name) {
    // "a\b\c.txt" gives "a\b" and "c.txt" gives "". The result is a view into name, so it must not
    // outlive that string.
    const std::size_t last = name.rfind('\\');
    return last == std::string_view::npos ? std::string_view() : name.substr(0, last);
}

// The data directory as the output root of the plan.
std::string planOutputRoot(ExtractPlan& plan) {
    // Besides returning the root, this appends the step that creates the directory, so it has to
    // be called before any folder or entry step is added.
    const std::string data = DataDirectory();
    plan.dataDirectory(data);
    return data + platform::kPathSeparator;
}

}  // namespace

// Nodes are numbered from 1 to tree.count(). Each early return still gives a plan that can be run,
// with its reason in Nothing.
ExtractPlan PlanHw1ExtractSelected(const Hw1Catalogue& catalogue, const platform::KeyedTree& tree, int nodeIndex) {
    ExtractPlan plan;
    if (!Hw1CatalogueLoaded(catalogue) || tree.count() == 0) {
        plan.line(std::string(kNoHw1ArchiveLine));
        plan.Nothing = kNoHw1ArchiveLine;
        return plan;
    }
    if (nodeIndex < 1 || nodeIndex > tree.count()) {
        plan.line(std::string(kNoNodeLine));
        plan.Nothing = kNoNodeLine;
        return plan;
    }
    const platform::KeyedTree::Node& node = tree.node(nodeIndex);
    const bool folder = !Hw1FileNode(tree, nodeIndex);
    plan.OpensArchive = true;
    plan.line(folder ? "Cannot extract directory" : "Extracting: " + node.Text);
    const std::string root = planOutputRoot(plan);
    if (folder) {
        plan.Nothing = "Cannot extract directory";
        return plan;
    }
    // The search takes the first record of a repeated name, the same one the other planners
    // choose.
    const auto found = std::find(catalogue.Names.begin(), catalogue.Names.end(), node.Key);
    if (found == catalogue.Names.end()) {
        plan.Nothing = "no entry has the name " + node.Key;
        return plan;
    }
    const int i = static_cast<int>(found - catalogue.Names.begin());
    const std::string_view part = folderOf(*found);
    if (!part.empty()) plan.directory(root, std::string(part), ShowAs::DiskPath);
    plan.line(num(catalogue.Entries[static_cast<std::size_t>(i)].dataPosition()) + ": " + *found);
    plan.entry(Hw1EntryStep(catalogue, i, root));
    return plan;
}

ExtractPlan PlanHw1ExtractAll(const Hw1Catalogue& catalogue, const std::string& sArchivePath) {
    ExtractPlan plan;
    if (!Hw1CatalogueLoaded(catalogue)) {
        plan.line(std::string(kNoHw1ArchiveLine));
        plan.Nothing = kNoHw1ArchiveLine;
        return plan;
    }
    plan.OpensArchive = true;
    plan.DebugFile = sArchivePath + std::string(kExtractDebugSuffix);
    const std::string root = planOutputRoot(plan);

    // Every folder the names run through, and the folder pass: each name's folder once,
    // in the order the names first reach it (its parents are created with it).
    const std::vector<std::string>& names = catalogue.Names;
    // The views point into catalogue.Names, which stays unchanged while the plan is built.
    std::unordered_set<std::string_view> folders;
    for (const std::string& name : names) {
        const std::string_view part = folderOf(name);
        if (part.empty() || folders.count(part)) continue;
        plan.directory(root, std::string(part), ShowAs::ArchivePath, true);
        // Marks the folder and its parents, stopping at the first one known, whose own parents
        // were marked with it. "a\b\x" marks "a\b" and "a"; "a\c\y" then marks "a\c" and stops at
        // "a".
        for (std::string_view level = part; !level.empty() && folders.insert(level).second; level = folderOf(level)) {
        }
    }

    const int records = catalogue.Header.Records;
    // Steps run from 0 to records - 1, so 26 records end at 25. A single record would end at 0,
    // hence the minimum of 1.
    plan.LastStep = std::max(records - 1, 1);
    plan.progress(0);
    plan.line("\r\nStarting file extract...");
    std::unordered_map<std::string_view, int> first;  // the first record of each name
    for (int i = 0; i < records; ++i) {
        const std::string& name = names[static_cast<std::size_t>(i)];
        // emplace leaves an existing name alone, so earlier keeps pointing to the first record
        // with it.
        const auto [earlier, isFirst] = first.emplace(name, i);
        if (!isFirst) {
            plan.line("Skipped entry " + num(i) + " " + name + ": entry " + num(earlier->second) +
                      " has the same name");
            // plan.entry() is not called for this record, so it is counted here; entries and
            // missing entries together still add up to the number of records.
            ++plan.MissingEntries;
        } else if (folders.count(name)) {
            plan.line("Skipped entry " + num(i) + " " + name + ": other entries lie in a folder of that name");
            ++plan.MissingEntries;
        } else {
            plan.debugLine(num(catalogue.Entries[static_cast<std::size_t>(i)].dataPosition()) + ": .\\" + name);
            plan.status(name);
            plan.entry(Hw1EntryStep(catalogue, i, root));
        }
        // With one record i is 0, which would leave progress short of LastStep, so LastStep is
        // reported instead.
        plan.progress(records > 1 ? i : plan.LastStep);
        plan.checkpoint();
    }
    plan.line("...Extract finished");
    plan.status(platform::pathToAnsi(sArchivePath));
    return plan;
}

// A childless node below a root counts as a file even if its key matches no entry, so callers that
// need a record must still look the key up.
bool Hw1FileNode(const platform::KeyedTree& tree, int node) {
    if (node < 1 || node > tree.count()) return false;
    const platform::KeyedTree::Node& n = tree.node(node);
    return n.Parent != 0 && n.Children.empty();
}

// The result follows tree order, not the order of nodes, and choosing both a folder and a file
// inside it lists that file once.
std::vector<int> Hw1FileNodes(const platform::KeyedTree& tree, const std::vector<int>& nodes) {
    std::vector<int> out;
    ForChosenNodes(tree, nodes, [&](int n) {
        if (Hw1FileNode(tree, n)) out.push_back(n);
    });
    return out;
}

ExtractPlan PlanHw1ExtractTo(const Hw1Catalogue& catalogue, const platform::KeyedTree& tree,
                             const std::vector<int>& nodes, const std::string& folder) {
    if (!Hw1CatalogueLoaded(catalogue) || tree.count() == 0) {
        ExtractPlan plan;
        plan.line(std::string(kNoHw1ArchiveLine));
        plan.Nothing = kNoHw1ArchiveLine;
        return plan;
    }
    std::unordered_map<std::string_view, int> first;  // the first record of each name
    // Runs backwards so that the lowest index is assigned last and wins: for a name at 3 and 7, 7
    // is set first and then overwritten by 3.
    for (std::size_t i = catalogue.Names.size(); i-- > 0;) first[catalogue.Names[i]] = static_cast<int>(i);
    return PlanExtractNodesTo(tree, nodes, folder, [&](int n) {
        NodeTarget t;
        const platform::KeyedTree::Node& node = tree.node(n);
        // A root node stands for nothing itself. A leaf whose key is not among the names also
        // stays Nothing, so it adds no entry.
        if (node.Parent == 0) return t;
        if (!node.Children.empty()) {
            t.What = NodeTarget::Kind::Directory;
            t.Directory = node.Key;
        } else if (const auto found = first.find(node.Key); found != first.end()) {
            t.What = NodeTarget::Kind::Entry;
            t.Entry = Hw1EntryStep(catalogue, found->second, std::string());
        }
        return t;
    });
}
