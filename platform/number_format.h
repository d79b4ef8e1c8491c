#pragma once
// The user's number conventions, as far as the programs print numbers with fractions.
#include <optional>
#include <string>

namespace platform {

// The user's decimal separator as code page 1252 text ("." or "," for most users).
// Read from the user's locale settings on every call; "." when they name none that
// the code page can show.
std::string decimalSeparator();

// Tests: while set, decimalSeparator() answers this instead of the user's settings.
void setDecimalSeparatorOverride(std::optional<std::string> separator);

}  // namespace platform
