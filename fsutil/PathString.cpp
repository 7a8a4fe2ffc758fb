// The text operations: pure, so the fuzz targets build them natively; the
// ones that ask the system are in PathStringSystem.cpp.
#include "fsutil/PathString.h"

#include "fsutil/MultiByteScan.h"

#include <cstring>

namespace vantik {

namespace {

constexpr std::int16_t kBackslash = '\\';

// Pieces as Split produces them: directory keeps its leading and trailing separators, and
// extension has no dot.
struct PathParts {
    std::string drive;
    std::string directory;
    std::string baseName;
    std::string extension;
};

// Without this test, "." and ".." would split as an empty base name with an extension.
bool IsDotOrDotDot(const char* path) {
    return std::strcmp(path, ".") == 0 || std::strcmp(path, "..") == 0;
}

// Returns where the text after the drive begins.
const char* SplitDrive(const char* path, std::string& drive) {
    // The first colon anywhere ends the drive: "C:\a" gives drive "C:" and rest "\a".
    if (const char* colon = std::strchr(path, ':')) {
        drive.assign(path, colon + 1);
        return colon + 1;
    }
    // "\\srv\share\x" gives drive "\\srv" and rest "\share\x". Without a backslash after the
    // server name, the whole text is the drive.
    if (path[0] == '\\' && path[1] == '\\') {
        const char* shareSeparator = FindFirstBackslash(path + 2);
        const char* rest = shareSeparator != nullptr ? shareSeparator : path + std::strlen(path);
        drive.assign(path, rest);
        return rest;
    }
    return path;
}

// A slash counts only when the rest holds no backslash at all.
const char* SplitDirectory(const char* rest, std::string& directory) {
    // The directory keeps its separator: "a/b\c" gives "a/b\" because a backslash exists, and
    // "a/b/c" gives "a/b/".
    const char* separator = FindLastBackslash(rest);
    if (separator == nullptr) separator = std::strrchr(rest, '/');
    if (separator == nullptr) return rest;
    directory.assign(rest, separator + 1);
    return separator + 1;
}

void SplitFileName(const char* name, std::string& baseName, std::string& extension) {
    // The last dot splits: "a.b.txt" gives "a.b" and "txt", ".profile" gives an empty base name,
    // and "a." gives an empty extension.
    if (const char* dot = std::strrchr(name, '.')) {
        baseName.assign(name, dot);
        extension.assign(dot + 1);
    } else {
        baseName.assign(name);
    }
}

PathParts Split(const char* path) {
    PathParts parts;
    if (IsDotOrDotDot(path)) {
        parts.directory = std::string(path) + '\\';
        return parts;
    }
    const char* rest = SplitDrive(path, parts.drive);
    rest = SplitDirectory(rest, parts.directory);
    SplitFileName(rest, parts.baseName, parts.extension);
    return parts;
}

bool IsNonEmpty(const char* text) { return text != nullptr && text[0] != '\0'; }

const char* Text(const std::string& text) { return text.c_str(); }

void AssignIfRequested(std::string* output, std::string& value) {
    // The value is moved, so each part may be handed out only once.
    if (output != nullptr) *output = std::move(value);
}

}  // namespace

void PathString::SplitPath(std::string* drive, std::string* directory, std::string* baseName,
                           std::string* extension) const {
    PathParts parts = Split(c_str());
    AssignIfRequested(drive, parts.drive);
    AssignIfRequested(directory, parts.directory);
    AssignIfRequested(baseName, parts.baseName);
    AssignIfRequested(extension, parts.extension);
}

// Each getter runs the whole Split again.
std::string PathString::GetDrive() const { return Split(c_str()).drive; }
std::string PathString::GetDirectory() const { return Split(c_str()).directory; }
std::string PathString::GetBaseName() const { return Split(c_str()).baseName; }
std::string PathString::GetExtension() const { return Split(c_str()).extension; }

void PathString::SetDefaultExtension(const char* extension) {
    // "readme" with "txt" or ".txt" becomes "readme.txt".
    if (!IsNonEmpty(extension) || !GetExtension().empty()) return;
    if (extension[0] != '.') push_back('.');
    append(extension);
}

void PathString::ToBackslashes() {
    for (char& byte : *this) {
        if (byte == '/') byte = '\\';
    }
}

void PathString::AddTrailingBackslash() {
    // Judged by the last multibyte character, so a double-byte character whose trail byte is a
    // backslash still gets a backslash appended.
    if (!empty() && LastCharacter(c_str()) != kBackslash) push_back('\\');
}

void PathString::RemoveTrailingBackslash() {
    if (!empty() && LastCharacter(c_str()) == kBackslash) pop_back();
}

// "C", "\a", "f" and ".txt" become "C:", then "C:\a", then "C:\a\", then "C:\a\f", and finally
// "C:\a\f.txt".
void PathString::ComposePath(const char* drive, const char* directory, const char* baseName,
                             const char* extension) {
    std::string text;
    if (IsNonEmpty(drive)) {
        text = drive;
        if (drive[0] != '\\' && LastCharacter(text.c_str()) != ':') text.push_back(':');
    }
    if (IsNonEmpty(directory)) text.append(directory);
    // A backslash is added only when something precedes it, so a base name alone stays relative.
    if (!text.empty() && LastCharacter(text.c_str()) != kBackslash) text.push_back('\\');
    if (IsNonEmpty(baseName)) text.append(baseName);
    if (IsNonEmpty(extension)) {
        if (LastCharacter(text.c_str()) != '.') text.push_back('.');
        text.append(extension[0] == '.' ? extension + 1 : extension);
    }
    assign(std::move(text));
}

PathString PathString::DirectoryPart() const {
    const PathParts parts = Split(c_str());
    PathString result(parts.drive + parts.directory);
    // "C:b.txt" has drive "C:" and no directory, and gives "C:\".
    if (!parts.drive.empty() && parts.directory.empty()) result.push_back('\\');
    return result;
}

PathString PathString::FileNamePart() const {
    const PathParts parts = Split(c_str());
    PathString result(parts.baseName);
    if (!parts.extension.empty()) result.append("." + parts.extension);
    return result;
}

void PathString::SetDirectory(const PathString& other) {
    const PathParts parts = Split(c_str());
    // The temporary from GetDirectory lives until ComposePath returns, so its c_str stays valid
    // through the call.
    ComposePath(Text(parts.drive), Text(other.GetDirectory()), Text(parts.baseName), Text(parts.extension));
}

void PathString::SetDirectoryIfMissing(const PathString& other) {
    if (GetDirectory().empty()) SetDirectory(other);
}

void PathString::SetDriveAndDirectory(const PathString& other) {
    const PathParts parts = Split(c_str());
    const PathParts given = Split(other.c_str());
    ComposePath(Text(given.drive), Text(given.directory), Text(parts.baseName), Text(parts.extension));
}

void PathString::FillDriveAndDirectory(const PathString& other) {
    PathParts parts = Split(c_str());
    // It returns before ComposePath, so a path that has both parts is not rebuilt.
    if (!parts.drive.empty() && !parts.directory.empty()) return;
    const PathParts given = Split(other.c_str());
    if (parts.drive.empty()) parts.drive = given.drive;
    if (parts.directory.empty()) parts.directory = given.directory;
    ComposePath(Text(parts.drive), Text(parts.directory), Text(parts.baseName), Text(parts.extension));
}

void PathString::SetFileName(const char* fileName) {
    const PathParts parts = Split(c_str());
    // The extension is null, so every dot in fileName is left as it is.
    ComposePath(Text(parts.drive), Text(parts.directory), fileName, nullptr);
}

void PathString::SetFileNameFrom(const PathString& other) {
    const PathParts parts = Split(c_str());
    const PathParts given = Split(other.c_str());
    ComposePath(Text(parts.drive), Text(parts.directory), Text(given.baseName), Text(given.extension));
}

void PathString::SetExtension(const char* text) {
    const PathParts parts = Split(c_str());
    const PathParts given = Split(text != nullptr ? text : "");
    // text is split like a path: "a.txt" and ".txt" give extension "txt", while "txt" gives base
    // name "txt", which is then used.
    const std::string& extension = given.extension.empty() ? given.baseName : given.extension;
    ComposePath(Text(parts.drive), Text(parts.directory), Text(parts.baseName), Text(extension));
}

void PathString::AppendToDirectory(const char* text) {
    const PathParts parts = Split(c_str());
    const std::string appended = text != nullptr ? text : "";
    if (!parts.extension.empty()) {
        // "C:\a\f.txt" with "sub" makes the directory "\a\sub", and ComposePath adds the
        // backslash, giving "C:\a\sub\f.txt".
        ComposePath(Text(parts.drive), Text(parts.directory + appended), Text(parts.baseName),
                    Text(parts.extension));
        return;
    }
    // "C:\a\b" with "\sub" composes "C:\a\b\sub\", and the backslash ComposePath added is then
    // removed again.
    ComposePath(Text(parts.drive), Text(parts.directory + parts.baseName + appended), nullptr, nullptr);
    RemoveTrailingBackslash();
}

void PathString::AppendSubdirectory(const char* text) {
    // Judged before appending, because the appended text may itself contain a dot.
    const bool namedDirectory = GetExtension().empty();
    AppendToDirectory(text);
    if (namedDirectory) AddTrailingBackslash();
}

}  // namespace vantik
