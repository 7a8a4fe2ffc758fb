#pragma once
// What tells one state of a file from another without opening it: when it was
// last written and how long it is. (The time a file was made is no help: some
// file systems move it on every write.)
#include <cstdint>
#include <optional>
#include <string>

namespace vantik {

struct FileStamp {
    std::uint64_t lastWritten = 0;
    std::uint64_t size = 0;

    bool operator==(const FileStamp& other) const {
        return lastWritten == other.lastWritten && size == other.size;
    }
    bool operator!=(const FileStamp& other) const { return !(*this == other); }
};

// Nothing when the file cannot be examined.
std::optional<FileStamp> StampOf(const std::string& path);

}  // namespace vantik
