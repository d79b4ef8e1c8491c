#include "registry_settings.h"

#include "registry.h"

namespace {
const char* const kSettingsKey = "Software\\Tarrock\\Tarrock";
}

std::optional<std::string> RegistrySettingsStore::value(std::string_view key) const {
    std::string text;
    if (!platform::registry::readUserText(kSettingsKey, std::string(key), text)) return std::nullopt;
    return text;
}

// A setting that cannot be written is not remembered; the window goes on.
void RegistrySettingsStore::setValue(std::string_view key, std::string_view value) {
    platform::registry::writeUserText(kSettingsKey, std::string(key), std::string(value));
}
