/*
 * Small helpers that read, count, split and clean the text of archive paths and names.
 */
#include "paths.h"

#include "byte_reader.h"
#include "errors.h"
#include "sga_format.h"

std::string ReadNulTerminated(ByteReader& reader) { return reader.readNulTerminated("a name of the name area"); }

std::int16_t CountBackslashes(std::string_view path) {
    // 32767 is the largest std::int16_t, so limiting the length bounds n even if every character
    // is a backslash.
    if (path.size() > 32767)
        throw platform::ArchiveError("a path of " + std::to_string(path.size()) +
                                     " characters is longer than 32767 characters");
    std::int16_t n = 0;
    for (char c : path)
        if (c == '\\') ++n;
    return n;
}

std::string ParentPath(std::string_view path) {
    auto last = path.rfind('\\');
    return last == std::string_view::npos ? std::string() : std::string(path.substr(0, last));
}

std::int16_t FindDirectoryPath(const SgaCatalogue& catalogue, const std::string& path) {
    int i = catalogue.firstDirectoryPath(path);
    // The -1 for no match becomes 0, so a caller cannot tell it from a match at element 0.
    return static_cast<std::int16_t>(i < 0 ? 0 : i);
}

std::string StripNuls(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text)
        if (c != '\0') out.push_back(c);
    return out;
}
