#pragma once
#include <optional>
#include <string>

namespace vantik {

// The process's current directory, however long, as the system spells it (no
// trailing backslash but at a drive's root); nothing when it cannot be read.
std::optional<std::string> CurrentDirectory();

}  // namespace vantik
