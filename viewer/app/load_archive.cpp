/*
 * Loads a file into the catalogues and the tree and turns every platform error on the way into a
 * LoadOutcome, which summary() words for the user.
 */
#include "load_archive.h"

#include "errors.h"
#include "hw1_reader.h"
#include "sga_reader.h"
#include "text.h"

std::string LoadOutcome::summary(const std::string& pathText) const {
    switch (Result) {
    case LoadResult::Complete: return {};
    case LoadResult::EndedEarly: return FileError ? Reason : pathText + ": load stopped: " + Reason;
    case LoadResult::Rejected: return "Invalid Archive File: " + pathText;
    }
    return {};
}

LoadOutcome LoadArchive(ViewerEvents& events, modBIG& catalogues, platform::KeyedTree& tree, const std::string& path) {
    LoadOutcome outcome;
    bool readerRan = false;  // else the tree still holds an earlier archive
    try {
        outcome.Kind = DetectArchiveKind(path);
        // Set before the reader starts, so a load that throws halfway still counts as having
        // replaced the tree.
        readerRan = true;
        const bool read = outcome.Kind == ArchiveKind::Hw1 ? ReadHw1Archive(events, catalogues.Hw1, tree, path)
                                                           : ReadSgaArchive(events, catalogues.Sga, tree, path);
        outcome.Result = read ? LoadResult::Complete : LoadResult::Rejected;
    } catch (const platform::IoError& e) {
        outcome.Result = LoadResult::EndedEarly;
        outcome.FileError = true;
        // The reason names the file itself, so summary() leaves pathText out when FileError is
        // set.
        outcome.Reason = platform::pathToAnsi(e.path()) + ": " + e.reason();
    } catch (const platform::AppError& e) {
        outcome.Result = LoadResult::EndedEarly;
        outcome.Reason = e.what();
    }
    // A load that ended early is shown only if it got as far as one node.
    outcome.Shown = readerRan && outcome.Result != LoadResult::Rejected && tree.count() > 0;
    return outcome;
}
