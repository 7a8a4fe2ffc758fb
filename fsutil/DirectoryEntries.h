#pragma once
// The entries of a directory search, one at a time, in the order the file
// system delivers them; "." and ".." are left out. The search is released when
// the object goes, however the caller's loop ends.

#include "base/UniqueResource.h"

#include <windows.h>

#include <optional>
#include <string>

namespace vantik {

struct DirectoryEntry {
    std::string name;      // as the file system stores it
    std::string fullPath;  // the pattern's directory part followed by name
    bool isDirectory = false;
    // A link to a directory elsewhere (a symbolic link or a junction): the tree
    // operations never go through one, so nothing outside the tree is touched
    // and a link back up the tree cannot send them round forever.
    bool isLink = false;
};

class DirectoryEntries {
public:
    // pattern is a directory followed by a wildcard name, such as C:\out\*.
    explicit DirectoryEntries(const std::string& pattern);

    // The next entry; false when there is none left (or the search failed).
    bool Next(DirectoryEntry& entry);

private:
    std::string directory_;
    UniqueFindHandle search_;
    WIN32_FIND_DATAA found_{};
    bool haveFound_ = false;
};

// The name under which the file system stores the last component of path
// (its long name, in its stored case), or nothing when path names no entry.
// path holds no wildcard: one would answer the first entry it matches.
std::optional<std::string> StoredName(const std::string& path);

}  // namespace vantik
