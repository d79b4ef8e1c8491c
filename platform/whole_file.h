#pragma once
// Writing a file's whole content so that a reader never sees half of it.
#include <cstddef>
#include <string>

namespace platform {

// Writes n bytes as the new content of path: first into a fresh temporary file in the
// same directory (created exclusively, never over an existing file), then renamed
// over path. path therefore holds either its old content or all of the new one.
// Throws IoError naming path and the reason; the temporary file is removed then.
void writeFileReplacing(const std::string& path, const void* data, std::size_t n);

}  // namespace platform
