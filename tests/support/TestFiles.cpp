/*
 * Implements the shared test helpers over the Win32 API and the C runtime. The scoped classes
 * capture state in their constructors and put it back in their destructors. The three readers all
 * go through ReadFileIfPresent and differ only in what a missing file becomes. WriteFileText drops
 * the result of WriteBytes.
 */
#include "tests/support/TestFiles.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "base/CurrentDirectory.h"
#include "base/Environment.h"
#include "base/UniqueResource.h"
#include "fsutil/FileText.h"
#include "fsutil/PathResolution.h"

namespace vantik::test {
namespace {

// A null value deletes the process variable. An empty but non-null value empties it and leaves the
// runtime's copy as it was.
void SetVariable(const std::string& name, const char* value) {
    ::SetEnvironmentVariableA(name.c_str(), value);
    if (value && *value) {
        _putenv_s(name.c_str(), value);
    } else if (!value) {
        // Assigning "name=" removes the variable from the runtime's copy.
        _putenv((name + "=").c_str());
    }
}

}  // namespace

ScopedEnvironment::ScopedEnvironment(std::string name, const char* value) : name_(std::move(name)) {
    // Read before anything is set, so the destructor can tell an absent variable from one it must
    // restore.
    if (std::optional<std::string> old = ReadEnvironmentVariable(name_.c_str())) {
        hadValue_ = true;
        oldValue_ = *old;
    }
    SetVariable(name_, value);
}

ScopedEnvironment::~ScopedEnvironment() { SetVariable(name_, hadValue_ ? oldValue_.c_str() : nullptr); }

ScopedCurrentDirectory::ScopedCurrentDirectory() : previous_(CurrentDirectory().value_or("")) {}

ScopedCurrentDirectory::~ScopedCurrentDirectory() { ::SetCurrentDirectoryA(previous_.c_str()); }

std::optional<std::string> ReadFileIfPresent(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return std::nullopt;
    std::string bytes;
    ReadToEnd(file, bytes);
    std::fclose(file);
    return bytes;
}

std::string ReadFileBytes(const std::string& path) { return ReadFileIfPresent(path).value_or(""); }

std::string ReadBytes(const std::string& path) { return ReadFileIfPresent(path).value_or("<missing>"); }

bool WriteBytes(const std::string& path, const std::string& bytes) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // Close is checked as well, since buffered bytes are written out there and can fail then.
    return std::fclose(file) == 0 && written;
}

void WriteFileText(const std::string& path, const std::string& text) { WriteBytes(path, text); }

bool SetFileSize(const std::string& path, std::int64_t size) {
    // Opened without sharing; OPEN_ALWAYS makes a missing file, and the end is then moved to size.
    const UniqueHandle file(::CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                          nullptr));
    LARGE_INTEGER end;
    end.QuadPart = size;
    return file && ::SetFilePointerEx(file.Get(), end, nullptr, FILE_BEGIN) && ::SetEndOfFile(file.Get());
}

bool FileExists(const std::string& path) { return ::GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

bool IsDirectory(const std::string& path) {
    const DWORD attributes = ::GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

std::string WithSlashes(std::string path) {
    for (char& c : path) {
        if (c == '\\') c = '/';
    }
    return path;
}

std::string Expand(std::string text, const std::string& key, const std::string& value) {
    // Searching resumes after the inserted value, so a value holding the key is not expanded
    // again: "$a$" with "$" to "$$" gives "$$a$$".
    for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + value.size())) {
        text.replace(at, key.size(), value);
    }
    return text;
}

std::string WinePathOfHostPath(const std::string& hostPath) {
    // The build host's root is drive Z: under Wine.
    std::string path = !hostPath.empty() && hostPath.front() == '/' ? "Z:" + hostPath : hostPath;
    for (char& c : path) {
        if (c == '/') c = '\\';
    }
    return path;
}

std::string HostPathOfWinePath(const std::string& winePath) { return UnixPathOf(winePath).value_or(""); }

std::vector<std::string> Lines(const std::string& bytes) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < bytes.size()) {
        size_t end = bytes.find("\r\n", start);
        if (end == std::string::npos) end = bytes.size();
        lines.push_back(bytes.substr(start, end - start));
        // Skips the CR LF, so "a\r\nb\r\n" gives "a" and "b" with no empty last line, while a
        // final line without CR LF is still kept.
        start = end + 2;
    }
    return lines;
}

}  // namespace vantik::test
