#pragma once
// Where a window's logic keeps what it remembers between runs: named texts, stored by
// the view's platform (the toolkit's settings, the registry) or by a test.
#include <optional>
#include <string>
#include <string_view>

class SettingsStore {
public:
    virtual ~SettingsStore() = default;
    // The stored value of key, nothing when none is stored.
    virtual std::optional<std::string> value(std::string_view key) const = 0;
    virtual void setValue(std::string_view key, std::string_view value) = 0;
};
