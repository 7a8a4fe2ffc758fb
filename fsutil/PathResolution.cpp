/*
 * Makes a path absolute by text rules against a given current directory, and plans how a path is
 * taken apart to look up its stored names. Absolute handles the path's leading part (".", "..",
 * rooted, drive-relative or plain). ResolvedPath then adds a trailing backslash and lets
 * ApplyRelative apply the relative text the same way. Climbed, Parent and Joined are the pieces
 * both of them share. ResolvePath is the buffer form and the only one here that calls
 * CurrentDirectory, while FullPathName asks the system and the two Wine functions convert between
 * the ANSI code page and UTF-8 around Wine's exports.
 */
#include "fsutil/PathResolution.h"

#include "base/CurrentDirectory.h"
#include "base/TextEncoding.h"
#include "fsutil/MultiByteScan.h"
#include "fsutil/PathChecks.h"

#include <windows.h>

#include <cctype>
#include <cstring>

namespace vantik {

namespace {

// Compared with what LastCharacter reports, so the check is on the last multibyte character rather
// than on the last byte.
constexpr std::int16_t kBackslash = '\\';

bool EndsInBackslash(const std::string& text) { return LastCharacter(text.c_str()) == kBackslash; }

std::string WithoutTrailingBackslash(std::string text) {
    if (EndsInBackslash(text)) text.pop_back();
    return text;
}

// text is dots alone or dots followed by a backslash and more.
bool BeginsWithComponent(std::string_view text, std::string_view dots) {
    // Requires the dots to be a whole component: "..\x" begins with "..", "..x" does not, and ".."
    // does not begin with "." because its second byte is not a backslash.
    if (text.substr(0, dots.size()) != dots) return false;
    return text.size() == dots.size() || text[dots.size()] == '\\';
}

std::string_view AfterComponent(std::string_view text, std::string_view dots) {
    // Only meaningful after BeginsWithComponent held. It skips the dots and the backslash after
    // them, so "..\x" gives "x" and ".." alone gives "".
    return text.substr(text.size() > dots.size() ? dots.size() + 1 : dots.size());
}

std::string Joined(std::string directory, std::string_view rest) {
    // Puts exactly one backslash between the pieces: "C:\a" and "b" give "C:\a\b", and "C:\" and
    // "b" give "C:\b".
    if (!EndsInBackslash(directory)) directory.push_back('\\');
    directory.append(rest);
    return directory;
}

// A directory without a backslash (C:) is the top and stays as it is.
std::string Parent(const std::string& directory) {
    // Cuts at the last backslash: "C:\a\b" gives "C:\a", "C:\a" gives "C:", and "\a" gives ""
    // because the separator sits at position 0.
    const char* separator = FindLastBackslash(directory.c_str());
    if (separator == nullptr) return directory;
    return directory.substr(0, static_cast<std::size_t>(separator - directory.c_str()));
}

// Leading ".." components beyond the top are used up there, so that what
// follows them is kept.
std::string Climbed(std::string directory, std::string_view rest) {
    // Each leading ".." takes one level off. With "C:\a" and "..\..\..\x" this gives "C:", which
    // then stays, and the result is "C:\x". Once directory is empty, further ".." are only
    // skipped.
    while (BeginsWithComponent(rest, "..")) {
        if (!directory.empty()) directory = Parent(directory);
        rest = AfterComponent(rest, "..");
    }
    // Climbing from a path without a drive ran out ("\a" became ""), so the result is rooted at a
    // single backslash.
    if (directory.empty()) return "\\" + std::string(rest);
    return Joined(std::move(directory), rest);
}

bool IsRooted(std::string_view path) {
    if (!path.empty() && path[0] == '\\') return true;
    // The last colon in the path must be followed by a separator, so "C:\x" and "C:/x" count as
    // rooted and "C:x" does not.
    const std::size_t colon = path.rfind(':');
    return colon != std::string_view::npos && colon + 1 < path.size() &&
           (path[colon + 1] == '\\' || path[colon + 1] == '/');
}

bool HasDriveLetter(std::string_view path) {
    return path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0]));
}

bool OnSameDrive(std::string_view path, const std::string& directory) {
    // path[0] is read only after the caller checked HasDriveLetter(path). A current directory
    // without a drive, such as a \\server share, never matches.
    return HasDriveLetter(directory) &&
           std::toupper(static_cast<unsigned char>(path[0])) == std::toupper(static_cast<unsigned char>(directory[0]));
}

std::optional<std::string> Absolute(std::string_view path, const std::string& currentDirectory) {
    // The order of the tests matters: rooted paths are tested before drive-relative ones, so
    // "C:\x" is kept as it is and not joined.
    if (path.empty() || path == ".") return currentDirectory;
    if (BeginsWithComponent(path, ".")) return Joined(currentDirectory, AfterComponent(path, "."));
    // The trailing backslash goes first, so that Parent cuts a real component: "C:\a\" becomes
    // "C:\a", and ".." then gives "C:".
    if (BeginsWithComponent(path, "..")) return Climbed(WithoutTrailingBackslash(currentDirectory), path);
    if (IsRooted(path)) return std::string(path);
    if (HasDriveLetter(path)) {
        if (!OnSameDrive(path, currentDirectory)) return std::nullopt;
        // "C:x" with current directory "c:\work" gives "c:\work\x", since the drive letters
        // compare without case.
        return Joined(currentDirectory, path.substr(2));
    }
    return Joined(currentDirectory, path);
}

std::string ApplyRelative(std::string absolute, std::string_view relative) {
    // absolute already ends in a backslash, because ResolvedPath added one, so plain concatenation
    // suffices: "C:\a\" and ".\x" give "C:\a\x".
    if (BeginsWithComponent(relative, ".")) return absolute + std::string(AfterComponent(relative, "."));
    if (BeginsWithComponent(relative, "..")) return Climbed(WithoutTrailingBackslash(absolute), relative);
    // relative is non-empty here, because ResolvedPath returns before calling with an empty one.
    if (relative[0] == '\\' || (relative.size() >= 2 && relative[1] == ':')) return std::string(relative);
    return absolute + std::string(relative);
}

bool HasWildcard(const std::string& path) { return path.find_first_of("*?") != std::string::npos; }

// Wine's own exports, present only where the code runs under Wine: a path in
// the other system's terms, in the Unix encoding (UTF-8) on the Unix side. The
// answer lies on the process heap.
template <typename Function>
Function WineExport(const char* name) {
    // Looked up by name in kernel32; null when the export is absent. The cast through void* turns
    // the FARPROC into the requested function pointer type.
    const HMODULE kernel = ::GetModuleHandleA("kernel32.dll");
    return kernel ? reinterpret_cast<Function>(reinterpret_cast<void*>(::GetProcAddress(kernel, name))) : nullptr;
}

template <typename Char>
std::basic_string<Char> TakeFromProcessHeap(Char* text) {
    // The text is copied before HeapFree, and the pointer must not be used afterwards.
    std::basic_string<Char> taken(text);
    ::HeapFree(::GetProcessHeap(), 0, text);
    return taken;
}

}  // namespace

bool IsRelativePath(std::string_view path) {
    const auto separator = [](char c) { return c == '\\' || c == '/'; };
    if (!path.empty() && separator(path[0])) return false;
    // Only the second and third bytes are examined, so any first byte before ":\" counts as a
    // drive.
    return !(path.size() >= 3 && path[1] == ':' && separator(path[2]));
}

std::optional<std::string> FullPathName(const std::string& path) {
    if (path.empty()) return std::nullopt;
    // GetFullPathNameA returns the length without the terminator when the text fits, and otherwise
    // the size it needs with the terminator. A 300-character answer first returns 301, and after
    // the resize the second call returns 300.
    std::string full(MAX_PATH, '\0');
    for (;;) {
        const DWORD length = ::GetFullPathNameA(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
        if (length == 0) return std::nullopt;
        // A length smaller than the buffer means the text and its terminator fit.
        if (length < full.size()) {
            full.resize(length);
            return full;
        }
        full.resize(length);  // the size needed, terminator included
    }
}

std::optional<std::string> UnixPathOf(const std::string& fullPath) {
    const auto unixFileName = WineExport<char*(CDECL*)(const wchar_t*)>("wine_get_unix_file_name");
    char* unixPath =
        unixFileName && !fullPath.empty() ? unixFileName(Widened(fullPath, CP_ACP).c_str()) : nullptr;
    if (!unixPath) return std::nullopt;
    return Narrowed(Widened(TakeFromProcessHeap(unixPath), CP_UTF8), CP_ACP);
}

std::optional<std::string> WindowsPathOfUnixPath(const std::string& unixPath) {
    const auto dosFileName = WineExport<wchar_t*(CDECL*)(const char*)>("wine_get_dos_file_name");
    wchar_t* windowsPath =
        dosFileName && !unixPath.empty() ? dosFileName(Narrowed(Widened(unixPath, CP_ACP), CP_UTF8).c_str()) : nullptr;
    if (!windowsPath) return std::nullopt;
    return Narrowed(TakeFromProcessHeap(windowsPath), CP_ACP);
}

std::optional<std::string> ResolvedPath(std::string_view path, const char* relative,
                                        const std::string& currentDirectory) {
    std::optional<std::string> absolute = Absolute(path, currentDirectory);
    if (!absolute) return std::nullopt;
    // The trailing backslash is what lets ApplyRelative append by plain concatenation.
    if (!EndsInBackslash(*absolute)) absolute->push_back('\\');
    if (relative == nullptr || relative[0] == '\0') return absolute;
    return ApplyRelative(std::move(*absolute), relative);
}

bool ResolvePath(char* buffer, std::size_t capacity, const char* relative) {
    if (buffer == nullptr || capacity == 0) return false;
    // strnlen never reads past capacity, and a length equal to capacity means the buffer holds no
    // terminator.
    const std::size_t length = strnlen(buffer, capacity);
    if (length == capacity) return false;
    const std::optional<std::string> currentDirectory = CurrentDirectory();
    if (!currentDirectory) return false;
    const std::optional<std::string> resolved =
        ResolvedPath(std::string_view(buffer, length), relative, *currentDirectory);
    // The result needs size plus one bytes: a 10-character result in a 10-byte buffer is refused
    // and leaves the buffer as it was.
    if (!resolved || resolved->size() >= capacity) return false;
    std::memcpy(buffer, resolved->c_str(), resolved->size() + 1);
    return true;
}

std::optional<LongPathLookups> PlanLongPathLookups(const std::string& path) {
    // The root ends at the last ":\", so "C:\Dir\a.txt" has rootEnd 1 and root "C:".
    const std::size_t rootEnd = path.rfind(":\\");
    if (rootEnd == std::string::npos) return std::nullopt;
    // A wildcard in the last part looks up the first entry it matches; in any
    // other part the system finds nothing.
    const char* lastSeparator = FindLastBackslash(path.c_str());
    // A ":\" exists, so a backslash is found and lastSeparator is not null here.
    if (HasWildcard(path.substr(0, static_cast<std::size_t>(lastSeparator - path.c_str())))) return std::nullopt;
    LongPathLookups plan;
    plan.root = path.substr(0, rootEnd + 1);
    std::string lookup = path;
    // With "C:\Dir\a.txt" the loop pushes "C:\Dir\a.txt", cuts to "C:\Dir", pushes that, and stops
    // at "C:". The lookups run from the whole path up towards the root.
    while (lookup.size() > rootEnd + 1) {
        const char* separator = FindLastBackslash(lookup.c_str());
        if (separator == nullptr) return std::nullopt;
        const std::size_t cut = static_cast<std::size_t>(separator - lookup.c_str());
        // A trailing backslash ("C:\a\", or "C:\" alone) or a doubled one leaves an empty
        // component, and the whole plan is refused.
        if (cut + 1 == lookup.size()) return std::nullopt;  // empty component
        plan.lookups.push_back(lookup);
        lookup.erase(cut);
    }
    return plan;
}

}  // namespace vantik
