#pragma once
// What Tarrock remembers between runs on Windows: text values below
// HKEY_CURRENT_USER\Software\Tarrock\Tarrock.
#include "settings_store.h"

class RegistrySettingsStore : public SettingsStore {
public:
    std::optional<std::string> value(std::string_view key) const override;
    void setValue(std::string_view key, std::string_view value) override;
};
