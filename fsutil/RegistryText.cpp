/*
 * Reads a string value from the registry, expanding environment references when the value is
 * stored as REG_EXPAND_SZ. The key is opened for query in the given view. The value is read in two
 * calls: first for its type and size, then into a buffer of that size. A missing key or value,
 * another value type, or a failing call gives nothing.
 */
#include "fsutil/RegistryText.h"

#include <cstring>
#include <vector>

#include "base/UniqueResource.h"

namespace vantik {
namespace {

std::string Expanded(const std::string& text) {
    const DWORD needed = ::ExpandEnvironmentStringsA(text.c_str(), nullptr, 0);
    // When expansion fails, the stored text is returned unexpanded.
    if (needed == 0) return text;
    std::vector<char> buffer(needed);
    if (::ExpandEnvironmentStringsA(text.c_str(), buffer.data(), needed) == 0) return text;
    return buffer.data();
}

}  // namespace

std::optional<std::string> ReadRegistryString(HKEY root, const std::string& key, const char* valueName,
                                              REGSAM view) {
    UniqueRegistryKey opened;
    if (::RegOpenKeyExA(root, key.c_str(), 0, KEY_QUERY_VALUE | view, opened.Put()) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    DWORD type = 0;
    DWORD size = 0;
    if (::RegQueryValueExA(opened.Get(), valueName, nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
        (type != REG_SZ && type != REG_EXPAND_SZ)) {
        return std::nullopt;
    }
    // One more byte: a stored value need not end in its terminator.
    std::vector<char> buffer(size + 1);
    if (::RegQueryValueExA(opened.Get(), valueName, nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()),
                           &size) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    // The value is cut at the first terminator within the reported size.
    const std::string value(buffer.data(), ::strnlen(buffer.data(), size));
    return type == REG_EXPAND_SZ ? Expanded(value) : value;
}

}  // namespace vantik
