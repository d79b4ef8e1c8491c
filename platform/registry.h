#pragma once
// The registry look-up the About box uses to find the system-information program.
// On Windows these are the system registry's 8-bit-text calls. Elsewhere, and on
// Windows once a test has asked for it, they answer from a small in-memory store that
// is empty until a test fills it. Texts are code page 1252 bytes.
#include <cstdint>
#include <string>
#include <vector>

namespace platform::registry {

// Root keys as the programs pass them: signed 32-bit handles.
inline constexpr std::int32_t kLocalMachine = static_cast<std::int32_t>(0x80000002u);
inline constexpr std::int32_t kCurrentUser = static_cast<std::int32_t>(0x80000001u);

// Value types.
inline constexpr std::uint32_t kTypeString = 1;
inline constexpr std::uint32_t kTypeDword = 4;

// Access rights: read control plus query, enumerate and notify.
inline constexpr std::uint32_t kAccessRead = 0x20019;

// Results: 0 is success; the others are the system's error codes.
inline constexpr long kSuccess = 0;
inline constexpr long kNotFound = 2;
inline constexpr long kMoreData = 234;

using KeyHandle = std::uintptr_t;

// Opens subKey below root. Returns kSuccess and sets key, or an error code.
long openKey(std::int32_t root, const std::string& subKey, std::uint32_t options, std::uint32_t access,
             KeyHandle& key);
// Reads valueName of an open key into data (size bytes at most). Returns kSuccess and
// sets type and size to the value's type and length, kMoreData (size: the length
// needed) when data is too small, or another error code.
long queryValue(KeyHandle key, const std::string& valueName, std::uint32_t& type, unsigned char* data,
                std::uint32_t& size);
// Closes a key that openKey opened.
long closeKey(KeyHandle key);

// Reads the value valueName of the key keyName below root as text into keyVal, through
// a 1,024-byte buffer: a text value (type 1) up to its first NUL; a 32-bit value
// (type 4) as "&h" and the number's upper-case hexadecimal digits without leading
// zeros ("&h1000A", "&h0"), the number read little-endian from its four bytes; any
// other type leaves keyVal as it was. Returns false, with keyVal emptied, when the key
// cannot be opened or the value read (a value over 1,024 bytes included). The key is
// opened for reading only and closed on every path.
bool getKeyValue(std::int32_t root, const std::string& keyName, const std::string& valueName, std::string& keyVal);

// A program's own settings below HKEY_CURRENT_USER, as text values of any length.
// Reads the value valueName of subKey whole into text; false when there is none (or it
// is no text).
bool readUserText(const std::string& subKey, const std::string& valueName, std::string& text);
// Writes text as the text value valueName of subKey, creating the key; false when the
// registry refuses.
bool writeUserText(const std::string& subKey, const std::string& valueName, const std::string& text);

// The in-memory store. Key paths and value names compare without regard to ASCII case.
// Sets a value (data as stored: a text value usually ends with its NUL), creating its key.
void setStoreValue(std::int32_t root, const std::string& subKey, const std::string& valueName, std::uint32_t type,
                   const std::string& data);
// Empties the store and its records below.
void clearStore();
// Windows only: answer from the store instead of the system registry (tests).
void useStore(bool on);
// What the store was asked: one "subKey\valueName" per queryValue, in order.
std::vector<std::string> storeQueries();
// Keys of the store opened and not yet closed.
int storeOpenKeys();

}  // namespace platform::registry
