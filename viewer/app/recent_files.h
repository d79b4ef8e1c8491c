#pragma once
// The archives opened last, most recent first, at most kMaxRecentFiles of them, kept
// in a settings store as one line each.
#include <cstddef>
#include <string>
#include <vector>

#include "settings_store.h"

inline constexpr std::size_t kMaxRecentFiles = 8;

class RecentFiles {
public:
    // Reads the list from store (empty when there is none).
    explicit RecentFiles(SettingsStore* store);

    const std::vector<std::string>& paths() const { return paths_; }
    // Puts path first, dropping an earlier mention of it and the ninth entry; stores.
    void add(const std::string& path);
    // Drops path from the list (an archive that can no longer be opened); stores.
    void remove(const std::string& path);

private:
    void store();
    SettingsStore* store_;
    std::vector<std::string> paths_;
};
