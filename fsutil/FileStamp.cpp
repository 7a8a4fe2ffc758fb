#include "fsutil/FileStamp.h"

#include <windows.h>

namespace vantik {
namespace {
std::uint64_t Combine(DWORD high, DWORD low) { return (static_cast<std::uint64_t>(high) << 32) | low; }
}  // namespace

std::optional<FileStamp> StampOf(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!::GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return std::nullopt;
    return FileStamp{Combine(data.ftLastWriteTime.dwHighDateTime, data.ftLastWriteTime.dwLowDateTime),
                     Combine(data.nFileSizeHigh, data.nFileSizeLow)};
}

}  // namespace vantik
