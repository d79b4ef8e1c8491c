/*
 * Answers with the override while one is set and otherwise asks the system, falling back to "."
 * when that gives nothing usable. A mutex guards the override against a setter on another thread.
 */
#include "number_format.h"

#include <mutex>

#include "text.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <clocale>
#include <langinfo.h>
#include <locale.h>
#endif

namespace platform {
namespace {

std::mutex overrideMutex;
std::optional<std::string> overrideSeparator;

std::string systemSeparator() {
#ifdef _WIN32
    char buf[8] = {};
    // The returned length counts the terminating null, so 1 means an empty separator and 0 a
    // failure.
    if (GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, buf, sizeof buf) > 1) return buf;
    return ".";
#else
    // The locale the environment names (LC_ALL, LC_NUMERIC, LANG), whatever the
    // process's own global locale is.
    locale_t loc = newlocale(LC_NUMERIC_MASK | LC_CTYPE_MASK, "", static_cast<locale_t>(0));
    if (loc == static_cast<locale_t>(0)) return ".";
    std::string radix = nl_langinfo_l(RADIXCHAR, loc);
    std::string codeset = nl_langinfo_l(CODESET, loc);
    freelocale(loc);
    if (codeset == "UTF-8") radix = utf8ToAnsi(radix);
    // A '?' is taken as a separator that could not be converted, so it never reaches printed
    // numbers.
    if (radix.empty() || radix.find('?') != std::string::npos) return ".";
    return radix;
#endif
}

}  // namespace

std::string decimalSeparator() {
    {
        std::lock_guard<std::mutex> lock(overrideMutex);
        if (overrideSeparator) return *overrideSeparator;
    }
    return systemSeparator();
}

void setDecimalSeparatorOverride(std::optional<std::string> separator) {
    std::lock_guard<std::mutex> lock(overrideMutex);
    overrideSeparator = std::move(separator);
}

}  // namespace platform
