/*
 * Answers questions about a path through the C runtime and the system. Existence and access rights
 * come from _access, being a directory from the file attributes, and size from _stat.
 * Executability is judged by existence and by the extension. CheckPath combines these through
 * flags, each set flag naming a condition that must hold. The separator helpers change
 * zero-terminated buffers in place, comparing LastCharacter of the buffer with SeparatorValue of
 * the separator.
 */
#include "fsutil/PathChecks.h"

#include <windows.h>
#include <io.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cstring>

namespace vantik {

namespace {

// These are the _access mode values: 0 tests existence, 4 read permission, 6 read and write
// permission.
constexpr int kAccessExists = 0;
constexpr int kAccessRead = 4;
constexpr int kAccessReadWrite = 6;

bool HasAccess(const char* path, int mode) {
    // A null path is answered false without calling _access.
    return path != nullptr && _access(path, mode) == 0;
}

// _stat refuses "dir\", so one trailing backslash goes from a private copy.
bool StatWithoutTrailingBackslash(const char* path, struct _stat& info) {
    if (path == nullptr) return false;
    std::string copy(path);
    // Only one trailing backslash is removed; the caller's text is never touched.
    if (!copy.empty() && copy.back() == '\\') copy.pop_back();
    return _stat(copy.c_str(), &info) == 0;
}

}  // namespace

bool PathExists(const char* path) { return HasAccess(path, kAccessExists); }

bool IsDirectoryPath(const char* path) {
    if (path == nullptr) return false;
    // A path that cannot be examined gives INVALID_FILE_ATTRIBUTES and so counts as no directory.
    const DWORD attributes = GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool IsReadablePath(const char* path) { return HasAccess(path, kAccessRead); }

bool IsReadWritablePath(const char* path) { return HasAccess(path, kAccessReadWrite); }

bool IsExecutablePath(const char* path) {
    if (!PathExists(path)) return false;
    // The last dot anywhere in the path is used, and the comparison is case-sensitive. So
    // "run.EXE" does not count, and in "C:\a.b\run" the tail ".b\run" matches nothing.
    const char* lastDot = std::strrchr(path, '.');
    if (lastDot == nullptr) return false;
    return std::strcmp(lastDot, ".bat") == 0 || std::strcmp(lastDot, ".com") == 0 ||
           std::strcmp(lastDot, ".exe") == 0;
}

bool CheckPath(const char* path, unsigned int flags) {
    // Each set flag is tested in turn and the first unmet one answers false; with no flags set the
    // answer is true, and MustExist with MustBeAbsent can never pass.
    if ((flags & MustExist) && !PathExists(path)) return false;
    if ((flags & MustBeAbsent) && PathExists(path)) return false;
    if ((flags & MustBeDirectory) && !IsDirectoryPath(path)) return false;
    if ((flags & MustNotBeDirectory) && IsDirectoryPath(path)) return false;
    if ((flags & MustBeReadable) && !IsReadablePath(path)) return false;
    if ((flags & MustBeReadWrite) && !IsReadWritablePath(path)) return false;
    if ((flags & MustBeExecutable) && !IsExecutablePath(path)) return false;
    return true;
}

long long SizeInBlocks(const char* path) {
    struct _stat info {};
    if (!StatWithoutTrailingBackslash(path, info)) return -1;
    // The division rounds down: 1023 bytes give 1 block, 511 give 0, and -1 means _stat failed.
    return static_cast<long long>(info.st_size) / 512;
}

bool IsEmptyFile(const char* path) {
    struct _stat info {};
    return StatWithoutTrailingBackslash(path, info) && info.st_size == 0;
}

void AppendSeparator(char* buffer, char separator) {
    // The caller must leave room for two more bytes; a buffer that already ends in the separator
    // is left as it is.
    if (buffer == nullptr || LastCharacter(buffer) == SeparatorValue(separator)) return;
    const std::size_t length = std::strlen(buffer);
    buffer[length] = separator;
    buffer[length + 1] = '\0';
}

bool AppendSeparator(char* buffer, std::size_t capacity, char separator) {
    if (buffer == nullptr) return false;
    const std::size_t length = strnlen(buffer, capacity);
    // Room is checked before the separator goes in: with capacity 10, length 8 passes (8 + 2 = 10)
    // and length 9 fails.
    if (length == capacity) return false;  // not even terminated within the buffer
    if (LastCharacter(buffer) == SeparatorValue(separator)) return true;
    if (length + 2 > capacity) return false;
    buffer[length] = separator;
    buffer[length + 1] = '\0';
    return true;
}

void StripSeparator(char* buffer, char separator) {
    if (buffer == nullptr || buffer[0] == '\0') return;
    // A single byte is cut, the separator's own, when LastCharacter matches it.
    if (LastCharacter(buffer) == SeparatorValue(separator)) buffer[std::strlen(buffer) - 1] = '\0';
}

}  // namespace vantik
