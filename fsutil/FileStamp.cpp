/*
 * Reads a file's last-write time and size through GetFileAttributesExA without opening it, joining
 * the two 32-bit size halves into one value; nothing when the attributes cannot be read.
 */
#include "fsutil/FileStamp.h"

#include <windows.h>

#include "base/SplitNumbers.h"

namespace vantik {

std::optional<FileStamp> StampOf(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!::GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return std::nullopt;
    return FileStamp{FileTimeValue(data.ftLastWriteTime), JoinHalves(data.nFileSizeHigh, data.nFileSizeLow)};
}

}  // namespace vantik
