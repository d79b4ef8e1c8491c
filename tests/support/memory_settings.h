#pragma once
// A settings store that keeps its values in memory, for tests.
#include <functional>
#include <map>
#include <string>

#include "settings_store.h"

class MemorySettings : public SettingsStore {
public:
    std::map<std::string, std::string, std::less<>> Values;
    std::optional<std::string> value(std::string_view key) const override {
        auto it = Values.find(key);
        if (it == Values.end()) return std::nullopt;
        return it->second;
    }
    void setValue(std::string_view key, std::string_view value) override { Values[std::string(key)] = value; }
};
