/*
 * Opens, reads and closes registry keys, and builds whole-value reads and writes on top. On
 * Windows each basic call first checks whether the store is on and goes to the system or to the
 * store; elsewhere it goes straight to the store. The store is one shared object whose functions
 * take its mutex themselves. A read needs an open key: openKey yields the handle that queryValue
 * and then closeKey take, and getKeyValue and readUserText wrap that sequence.
 */
#include "registry.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <utility>

#include "text.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace platform::registry {
namespace {

struct StoredValue {
    std::uint32_t Type = 0;
    std::string Data;
};

// Keyed by root and upper-cased key path, then upper-cased value name.
using StoreKey = std::pair<std::int32_t, std::string>;

struct Store {
    std::mutex Mutex;
    std::map<StoreKey, std::map<std::string, StoredValue>> Keys;
    std::map<KeyHandle, std::pair<StoreKey, std::string>> Open;  // with the path as asked
    // Counts up from 1 and is not reset by clearStore, so a handle from before a clear does not
    // match a key opened after it.
    KeyHandle NextHandle = 1;
    std::vector<std::string> Queries;
    bool On =
#ifdef _WIN32
        false;
#else
        true;
#endif
};

// Returns the one store without locking it; callers lock Mutex before touching its fields.
Store& store() {
    static Store s;
    return s;
}

#ifdef _WIN32
// Releases the lock on return, which the callers rely on: the store function they call next locks
// the same non-recursive mutex.
bool storeOn() {
    std::lock_guard<std::mutex> lock(store().Mutex);
    return store().On;
}
#endif

long storeOpen(std::int32_t root, const std::string& subKey, KeyHandle& key) {
    Store& s = store();
    std::lock_guard<std::mutex> lock(s.Mutex);
    StoreKey k{root, ansiUpper(subKey)};
    if (!s.Keys.count(k)) return kNotFound;
    key = s.NextHandle++;
    // Keeps subKey in the caller's spelling beside the folded lookup key, so that storeQueries
    // reports the path as it was asked.
    s.Open.emplace(key, std::make_pair(std::move(k), subKey));
    return kSuccess;
}

long storeQuery(KeyHandle key, const std::string& valueName, std::uint32_t& type, unsigned char* data,
                std::uint32_t& size) {
    Store& s = store();
    std::lock_guard<std::mutex> lock(s.Mutex);
    auto open = s.Open.find(key);
    if (open == s.Open.end()) return 6;  // an invalid handle
    // Recorded before the lookup, so a missing value or a too-small buffer leaves an entry too; an
    // invalid handle leaves none.
    s.Queries.push_back(open->second.second + "\\" + valueName);
    // The key is still there: only clearStore removes keys, and it drops the open handles with
    // them.
    const auto& values = s.Keys[open->second.first];
    auto v = values.find(ansiUpper(valueName));
    if (v == values.end()) return kNotFound;
    const std::uint32_t needed = static_cast<std::uint32_t>(v->second.Data.size());
    // A value that exactly fills data fits. When it does not fit, data and type stay untouched and
    // only size changes.
    if (needed > size) {
        size = needed;
        return kMoreData;
    }
    std::copy(v->second.Data.begin(), v->second.Data.end(), data);
    type = v->second.Type;
    size = needed;
    return kSuccess;
}

long storeClose(KeyHandle key) {
    Store& s = store();
    std::lock_guard<std::mutex> lock(s.Mutex);
    return s.Open.erase(key) ? kSuccess : 6;
}

#ifdef _WIN32
// Going through LONG sign-extends the root, as the system's own constants do: on 64-bit,
// 0x80000002 becomes 0xFFFFFFFF80000002.
HKEY rootHandle(std::int32_t root) { return reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(static_cast<LONG>(root))); }
#endif

}  // namespace

long openKey(std::int32_t root, const std::string& subKey, std::uint32_t options, std::uint32_t access,
             KeyHandle& key) {
#ifdef _WIN32
    if (!storeOn()) {
        HKEY h = nullptr;
        LONG r = RegOpenKeyExA(rootHandle(root), subKey.c_str(), options, access, &h);
        if (r == ERROR_SUCCESS) key = reinterpret_cast<KeyHandle>(h);
        return r;
    }
#else
    (void)options;
    (void)access;
#endif
    return storeOpen(root, subKey, key);
}

long queryValue(KeyHandle key, const std::string& valueName, std::uint32_t& type, unsigned char* data,
                std::uint32_t& size) {
#ifdef _WIN32
    if (!storeOn()) {
        DWORD t = 0, n = size;
        LONG r = RegQueryValueExA(reinterpret_cast<HKEY>(key), valueName.c_str(), nullptr, &t, data, &n);
        // Copied back on failure as well, because readUserText takes the needed length from size
        // after kMoreData.
        type = t;
        size = n;
        return r;
    }
#endif
    return storeQuery(key, valueName, type, data, size);
}

long closeKey(KeyHandle key) {
#ifdef _WIN32
    if (!storeOn()) return RegCloseKey(reinterpret_cast<HKEY>(key));
#endif
    return storeClose(key);
}

bool getKeyValue(std::int32_t root, const std::string& keyName, const std::string& valueName, std::string& keyVal) {
    KeyHandle key = 0;
    if (openKey(root, keyName, 0, kAccessRead, key) != kSuccess) {
        keyVal.clear();
        return false;
    }
    // Declared only once the key is open, so every later return closes it and a failed open closes
    // nothing.
    struct Closer {
        KeyHandle Key;
        ~Closer() { closeKey(Key); }
    } closer{key};

    std::array<unsigned char, 1024> buffer{};
    std::uint32_t size = buffer.size();
    std::uint32_t type = 0;
    if (queryValue(key, valueName, type, buffer.data(), size) != kSuccess) {
        keyVal.clear();
        return false;
    }
    const char* text = reinterpret_cast<const char*>(buffer.data());
    if (type == kTypeString) {
        // The buffer's size bounds the search, since stored text may lack a NUL.
        keyVal.assign(text, strnlen(text, buffer.size()));
    } else if (type == kTypeDword) {
        std::uint32_t value = 0;
        // Goes from the highest byte down: 0A 00 01 00 gives 0x1000A. With fewer than four stored
        // bytes, the zeroed buffer supplies the rest.
        for (int i = 3; i >= 0; --i) value = (value << 8) | buffer[i];
        char digits[16];
        std::snprintf(digits, sizeof digits, "&h%X", static_cast<unsigned>(value));
        keyVal = digits;
    }
    return true;
}

// Unlike getKeyValue, leaves text unchanged on failure.
bool readUserText(const std::string& subKey, const std::string& valueName, std::string& text) {
    KeyHandle key = 0;
    if (openKey(kCurrentUser, subKey, 0, kAccessRead, key) != kSuccess) return false;
    struct Closer {
        KeyHandle Key;
        ~Closer() { closeKey(Key); }
    } closer{key};
    std::string buffer(256, '\0');
    for (;;) {
        std::uint32_t size = static_cast<std::uint32_t>(buffer.size());
        std::uint32_t type = 0;
        const long r = queryValue(key, valueName, type, reinterpret_cast<unsigned char*>(buffer.data()), size);
        // Retries only if the buffer will grow, so the loop cannot repeat at one size. A 300-byte
        // value fails at 256, sets size to 300 and is read on the second pass.
        if (r == kMoreData && size > buffer.size()) {
            buffer.assign(size, '\0');
            continue;
        }
        if (r != kSuccess || type != kTypeString) return false;
        // Cuts the buffer to the stored length before looking for a NUL; a value of length 0 gives
        // empty text and true.
        buffer.resize(size);
        text.assign(buffer.c_str(), strnlen(buffer.c_str(), buffer.size()));
        return true;
    }
}

bool writeUserText(const std::string& subKey, const std::string& valueName, const std::string& text) {
#ifdef _WIN32
    if (!storeOn()) {
        HKEY h = nullptr;
        if (RegCreateKeyExA(HKEY_CURRENT_USER, subKey.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &h, nullptr) !=
            ERROR_SUCCESS)
            return false;
        // The length counts the terminating NUL, so an empty text is stored as one byte.
        const LONG r = RegSetValueExA(h, valueName.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                                      static_cast<DWORD>(text.size() + 1));
        RegCloseKey(h);
        return r == ERROR_SUCCESS;
    }
#endif
    // Appends the NUL so that the store holds the same bytes as the system registry would.
    // setStoreValue locks the mutex itself, so it must not be held here.
    setStoreValue(kCurrentUser, subKey, valueName, kTypeString, text + '\0');
    return true;
}

void setStoreValue(std::int32_t root, const std::string& subKey, const std::string& valueName, std::uint32_t type,
                   const std::string& data) {
    Store& s = store();
    std::lock_guard<std::mutex> lock(s.Mutex);
    // Creates the key if needed and replaces a value already held under the same folded name.
    s.Keys[{root, ansiUpper(subKey)}][ansiUpper(valueName)] = StoredValue{type, data};
}

void clearStore() {
    Store& s = store();
    std::lock_guard<std::mutex> lock(s.Mutex);
    s.Keys.clear();
    // Handles still open become invalid: querying or closing one in the store then returns 6.
    s.Open.clear();
    s.Queries.clear();
}

// Switch only while no key is open, because queryValue and closeKey choose by the current setting,
// not by where the handle came from.
void useStore(bool on) {
    std::lock_guard<std::mutex> lock(store().Mutex);
    store().On = on;
}

std::vector<std::string> storeQueries() {
    std::lock_guard<std::mutex> lock(store().Mutex);
    return store().Queries;
}

int storeOpenKeys() {
    std::lock_guard<std::mutex> lock(store().Mutex);
    return static_cast<int>(store().Open.size());
}

}  // namespace platform::registry
