/*
 * Walks a FindFirstFileA/FindNextFileA search one entry ahead. The constructor fetches the first
 * match into found_, and each Next call hands out the held entry before fetching the next one.
 * Full paths are built from the pattern's directory part. StoredName makes a single lookup for one
 * path.
 */
#include "fsutil/DirectoryEntries.h"

#include "fsutil/MultiByteScan.h"

#include <cstring>

namespace vantik {

namespace {

bool IsDotEntry(const char* name) { return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0; }

// Up to and including the last backslash, or the drive's colon of C:*; the
// entries' full paths begin with it.
std::string DirectoryOfPattern(const std::string& pattern) {
    // "C:\out\*" gives "C:\out\", "C:*" gives "C:", and "*" gives "".
    if (const char* backslash = FindLastBackslash(pattern.c_str()))
        return pattern.substr(0, static_cast<std::size_t>(backslash - pattern.c_str()) + 1);
    const std::size_t colon = pattern.find(':');
    return colon != std::string::npos ? pattern.substr(0, colon + 1) : std::string();
}

}  // namespace

DirectoryEntries::DirectoryEntries(const std::string& pattern) : directory_(DirectoryOfPattern(pattern)) {
    search_.Reset(FindFirstFileA(pattern.c_str(), &found_));
    // A failed first search leaves haveFound_ false, so Next answers false at once.
    haveFound_ = static_cast<bool>(search_);
}

bool DirectoryEntries::Next(DirectoryEntry& entry) {
    while (haveFound_) {
        const bool skip = IsDotEntry(found_.cFileName);
        if (!skip) {
            entry.name = found_.cFileName;
            entry.fullPath = directory_ + entry.name;
            entry.isDirectory = (found_.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
            entry.isLink = (found_.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
        }
        // The next entry is fetched only after the current one has been copied out, because the
        // fetch overwrites found_.
        haveFound_ = FindNextFileA(search_.Get(), &found_) != FALSE;
        // The handle is released as soon as the search runs out, not only when the object goes.
        if (!haveFound_) search_.Reset();
        if (!skip) return true;
    }
    return false;
}

std::optional<std::string> StoredName(const std::string& path) {
    WIN32_FIND_DATAA found{};
    const UniqueFindHandle search(FindFirstFileA(path.c_str(), &found));
    if (!search) return std::nullopt;
    return std::string(found.cFileName);
}

}  // namespace vantik
