#pragma once
// Making a path absolute against the current directory, and the way a path is
// taken apart to look up the names the file system stores for it. The text
// rules are pure functions that are handed the current directory; only the
// buffer form of ResolvePath asks the system for it (base/CurrentDirectory.h).

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantik {

// The path names a place only together with a current directory: it begins
// neither with a separator (rooted, a \\server share, or under Wine a Unix
// path) nor with a drive and a separator. "", ".", "x", "..\x" and the
// drive-relative "C:x" are relative.
bool IsRelativePath(std::string_view path);

// The system's full path for path, with its drive: relative to the current
// directory, rooted on the current drive, or (under Wine, for a path beginning
// with "/") the Unix path's own drive. It names the same place whatever the
// current directory and drive become later. Nothing for an empty path or when
// the system cannot tell.
std::optional<std::string> FullPathName(const std::string& path);

// Under Wine, the Unix path that a full path of this process stands for, in
// the ANSI code page (as a command line or variable for a native program is
// handed over); nothing elsewhere, or when Wine cannot tell.
std::optional<std::string> UnixPathOf(const std::string& fullPath);
// And the other way: under Wine, the path of this process that a Unix path
// (in the ANSI code page) stands for; nothing elsewhere, or when Wine cannot tell.
std::optional<std::string> WindowsPathOfUnixPath(const std::string& unixPath);

// path made absolute against currentDirectory, then relative applied to it
// (null or empty: none):
// - path empty or ".": the current directory; ".\x": the current directory and x;
// - "..", "..\x": one level up for each leading ".." (a drive such as C: is the
//   top and stays; beyond the top of a path without a drive only "\" stays),
//   then what remains;
// - beginning with "\" or with a drive followed by "\" or "/": unchanged;
// - C:x (drive-relative) on the current directory's drive: against the current
//   directory; on another drive: nothing, as that drive's current directory is
//   not known here;
// - anything else: the current directory and path.
// The result then ends in a backslash. relative "." or ".\x" appends x; ".."
// or "..\x" climbs from the result as above; a text beginning with "\" or with
// a drive (second character ":") replaces the result; anything else is
// appended. Pieces are joined with one backslash between them.
std::optional<std::string> ResolvedPath(std::string_view path, const char* relative,
                                        const std::string& currentDirectory);

// Resolves the zero-terminated path in buffer (capacity bytes) against the
// current directory as ResolvedPath does. False, with the buffer untouched,
// when the buffer is null or not terminated within capacity, when the current
// directory cannot be read, for a drive-relative path on another drive, and
// when the resolved path and its terminator do not fit in capacity bytes.
bool ResolvePath(char* buffer, std::size_t capacity, const char* relative = nullptr);
template <std::size_t Capacity>
bool ResolvePath(char (&buffer)[Capacity], const char* relative = nullptr) {
    return ResolvePath(buffer, Capacity, relative);
}

// How ExpandLongPath looks a path up: root is the text up to the last ":\"
// (its colon included), kept as written; lookups are the path itself and then
// each parent down to the first component below the root; a wildcard in the
// last component makes the first lookup answer the first entry it matches.
// Nothing for a path that cannot be expanded that way, which then stays as it
// is: one without ":\" (C:name, C:, \\server\share\x), one with an empty
// component (a trailing or doubled backslash), and one with a wildcard before
// its last component.
struct LongPathLookups {
    std::string root;
    std::vector<std::string> lookups;
};
std::optional<LongPathLookups> PlanLongPathLookups(const std::string& path);

}  // namespace vantik
