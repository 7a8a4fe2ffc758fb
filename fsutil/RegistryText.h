#pragma once
// String values of the registry, as text of the ANSI code page.
#include <windows.h>

#include <optional>
#include <string>

namespace vantik {

// The string value of a key (valueName null: its default value), an expandable
// one with its variables expanded; nothing when the key or the value is
// missing or holds no string. view is added to the access asked for
// (KEY_WOW64_32KEY or KEY_WOW64_64KEY picks a registry view).
std::optional<std::string> ReadRegistryString(HKEY root, const std::string& key, const char* valueName,
                                              REGSAM view = 0);

}  // namespace vantik
