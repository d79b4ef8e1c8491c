#pragma once
// Opening an archive: the one place where the archive kind is told and the matching
// reader runs, and what the load came to.
#include <string>

#include "archive_kind.h"
#include "catalogue.h"
#include "keyed_tree.h"
#include "viewer_events.h"

enum class LoadResult {
    Complete,    // the whole catalogue was read
    EndedEarly,  // the load stopped: Reason says why; the tree holds what was read
    Rejected,    // not an archive of a kind the viewer knows ("Invalid Archive File")
};

struct LoadOutcome {
    LoadResult Result = LoadResult::Rejected;
    ArchiveKind Kind = ArchiveKind::Sga;
    std::string Reason;  // EndedEarly: the reason, code page 1252
    // EndedEarly because a file could not be read or written (Reason names it): the
    // archive, or its debug file.
    bool FileError = false;
    // True when the tree shows the archive: all of it, or what was read before the end.
    bool Shown = false;
    // One line for a status bar or standard error, naming the archive by pathText
    // (code page 1252): "" for a complete load; "Invalid Archive File: " + pathText;
    // pathText + ": load stopped: " + Reason; or, for a file error, Reason alone.
    std::string summary(const std::string& pathText) const;
};

// Tells the kind of the file at path by its first bytes and runs its reader into its
// record of catalogues and into tree, reporting to events. Never throws for what the
// file holds or for a file that cannot be read: the outcome says how the load ended.
LoadOutcome LoadArchive(ViewerEvents& events, modBIG& catalogues, platform::KeyedTree& tree, const std::string& path);
