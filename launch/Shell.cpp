/*
 * Walks the PATH entries in order, turns each entry that names a fixed directory into one
 * candidate per shell name, and returns the full path of the first candidate that exists and is
 * not a directory. ShellCandidates is pure string work; FindShellOnSearchPath alone touches the
 * file system, and ShellPathOf converts a path for the shell to read.
 */
#include "launch/Shell.h"

#include <windows.h>

#include "base/Environment.h"
#include "fsutil/PathResolution.h"
#include "launch/LaunchText.h"

namespace vantik {
namespace {

constexpr const char* kShellNames[] = {"sh.exe", "sh"};

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

std::string_view WithoutQuotes(std::string_view entry) {
    // A lone quote character has size 1 and is kept as it is.
    if (entry.size() >= 2 && entry.front() == '"' && entry.back() == '"') return entry.substr(1, entry.size() - 2);
    return entry;
}

bool IsFile(const std::string& path) {
    const DWORD attributes = ::GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

}  // namespace

std::vector<std::string> ShellCandidates(std::string_view searchPath) {
    std::vector<std::string> candidates;
    while (!searchPath.empty()) {
        const std::size_t end = searchPath.find(';');
        const std::string_view directory = WithoutQuotes(searchPath.substr(0, end));
        // With no ';' left the view empties and the loop ends, so a trailing ';' yields no extra
        // entry.
        searchPath = end == std::string_view::npos ? std::string_view() : searchPath.substr(end + 1);
        if (IsRelativePath(directory)) continue;
        std::string prefix(directory);
        // "C:\" keeps its backslash; "C:\bin" becomes "C:\bin\".
        if (!IsSeparator(prefix.back())) prefix += '\\';
        for (const char* name : kShellNames) candidates.push_back(prefix + name);
    }
    return candidates;
}

std::optional<std::string> FindShellOnSearchPath() {
    const std::optional<std::string> searchPath = ReadEnvironmentVariable("PATH");
    if (!searchPath) return std::nullopt;
    for (const std::string& candidate : ShellCandidates(*searchPath)) {
        // The search stops at the first existing file, even when its full path cannot be formed.
        if (IsFile(candidate)) return FullPathName(candidate);
    }
    return std::nullopt;
}

std::string ShellPathOf(const std::string& fullPath) {
    if (const std::optional<std::string> unixPath = UnixPathOf(fullPath)) return *unixPath;
    return ToForwardSlashes(fullPath);
}

}  // namespace vantik
