// Path strings taken apart and put together, in a single-byte code page and in
// the double-byte code page 932, where the second byte of a character may be
// 0x5C. Every operation keeps the bytes of a double-byte character together:
// no part ends inside one, and a backslash that is a character's second byte
// is never taken for a separator.
//
// Input: the path, another path and a text, separated by NUL bytes (a path is
// a zero-terminated text, so no NUL is lost).

#include "fsutil/MultiByteScan.h"
#include "fsutil/PathString.h"

#include "FuzzSupport.h"

#include <mbctype.h>

#include <algorithm>
#include <cstdint>

namespace vantik::fuzz {
namespace {

bool IsLead(char c) { return _ismbblead(static_cast<unsigned char>(c)) != 0; }

bool IsTrail932(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return (byte >= 0x40 && byte <= 0x7E) || (byte >= 0x80 && byte <= 0xFC);
}

// The text as it can occur in the current code page: in code page 932 a lead
// byte is followed by a trail byte, or cut off by the terminator; any other
// lead byte becomes '_'.
std::string AsCodePageText(std::string text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (!IsLead(text[i]) || i + 1 == text.size()) continue;
        if (IsTrail932(text[i + 1])) {
            ++i;
        } else {
            text[i] = '_';
        }
    }
    return text;
}

bool CanOccur(const std::string& text) { return AsCodePageText(text) == text; }

// The reference division into characters: a lead byte and the byte after it
// are one, unless the terminator cuts it off. Ends with the text's size.
std::vector<std::size_t> CharacterStarts(std::string_view text) {
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < text.size(); i += IsLead(text[i]) && i + 1 < text.size() ? 2 : 1) starts.push_back(i);
    starts.push_back(text.size());
    return starts;
}

bool IsBoundary(const std::vector<std::size_t>& starts, std::size_t position) {
    return std::binary_search(starts.begin(), starts.end(), position);
}

// The character that ends at a boundary.
std::string_view CharacterBefore(std::string_view text, const std::vector<std::size_t>& starts, std::size_t end) {
    const auto found = std::lower_bound(starts.begin(), starts.end(), end);
    const std::size_t start = *(found - 1);
    return text.substr(start, end - start);
}

// The character that begins at a boundary.
std::string_view CharacterAt(std::string_view text, const std::vector<std::size_t>& starts, std::size_t start) {
    const auto found = std::upper_bound(starts.begin(), starts.end(), start);
    return text.substr(start, *found - start);
}

bool HoldsBackslashCharacter(std::string_view text) {
    const std::vector<std::size_t> starts = CharacterStarts(text);
    for (std::size_t i = 0; i + 1 < starts.size(); ++i) {
        if (text.substr(starts[i], starts[i + 1] - starts[i]) == "\\") return true;
    }
    return false;
}

bool EndsInCutOffLeadByte(std::string_view text) {
    const std::vector<std::size_t> starts = CharacterStarts(text);
    return !text.empty() && IsLead(text.back()) && starts[starts.size() - 2] == text.size() - 1;
}

std::int16_t ReferenceLastCharacter(std::string_view text) {
    if (text.empty()) return 0;
    const std::vector<std::size_t> starts = CharacterStarts(text);
    const std::string_view last = CharacterBefore(text, starts, text.size());
    const auto first = static_cast<unsigned char>(last[0]);
    if (last.size() == 2) return static_cast<std::int16_t>((first << 8) | static_cast<unsigned char>(last[1]));
    return static_cast<std::int16_t>(static_cast<signed char>(first));
}

struct Parts {
    std::string drive, directory, baseName, extension;
};

Parts SplitParts(const PathString& path) {
    Parts parts;
    path.SplitPath(&parts.drive, &parts.directory, &parts.baseName, &parts.extension);
    Require(path.GetDrive() == parts.drive && path.GetDirectory() == parts.directory &&
                path.GetBaseName() == parts.baseName && path.GetExtension() == parts.extension,
            "the getters give the parts that SplitPath gives");
    return parts;
}

void CheckDrive(const std::string& path, const std::vector<std::size_t>& starts, const std::string& drive) {
    const std::size_t colon = path.find(':');
    if (colon != std::string::npos) {
        Require(drive == path.substr(0, colon + 1), "a drive runs to the first colon");
    } else if (path.compare(0, 2, "\\\\") == 0) {
        Require(drive.size() >= 2 && (drive.size() == path.size() ||
                                      CharacterAt(path, starts, drive.size()) == "\\"),
                "a server name runs to the backslash that ends it");
    } else {
        Require(drive.empty(), "a path without colon or leading \\\\ has no drive");
    }
}

void CheckSplit(const std::string& path) {
    const Parts parts = SplitParts(path);
    if (path == "." || path == "..") {
        Require(parts.directory == path + "\\" && parts.drive.empty() && parts.baseName.empty() &&
                    parts.extension.empty(),
                "a path of dots alone is a directory");
        return;
    }
    const std::size_t directoryStart = parts.drive.size();
    const std::size_t nameStart = directoryStart + parts.directory.size();
    Require(path.compare(0, parts.drive.size(), parts.drive) == 0 &&
                path.compare(directoryStart, parts.directory.size(), parts.directory) == 0,
            "drive and directory are the path's leading bytes");
    const std::string name = path.substr(nameStart);
    const std::string dotted = parts.baseName + (name.size() > parts.baseName.size() ? "." + parts.extension : "");
    Require(dotted == name, "base name and extension are the rest of the path, split at a dot");

    const std::vector<std::size_t> starts = CharacterStarts(path);
    Require(IsBoundary(starts, directoryStart) && IsBoundary(starts, nameStart) &&
                IsBoundary(starts, nameStart + parts.baseName.size()),
            "no part ends inside a double-byte character");
    CheckDrive(path, starts, parts.drive);
    if (!parts.directory.empty()) {
        const std::string_view separator = CharacterBefore(path, starts, nameStart);
        Require(separator == "\\" || separator == "/", "a directory ends in a separator character");
        if (separator == "/") {
            Require(!HoldsBackslashCharacter(path.substr(directoryStart)), "a slash ends the directory only where no backslash does");
        }
    }
    Require(!HoldsBackslashCharacter(name), "no backslash character is left after the directory");
}

void CheckLastCharacter(const std::string& text) {
    Require(LastCharacter(ExactText(text).c_str()) == ReferenceLastCharacter(text),
            "the last character is the last whole character, a cut-off lead byte on its own");
}

void CheckTrailingBackslash(const std::string& text) {
    const bool endsInBackslash = ReferenceLastCharacter(text) == '\\';
    PathString added(text);
    added.AddTrailingBackslash();
    Require(added.str() == (text.empty() || endsInBackslash ? text : text + "\\"),
            "a backslash is added exactly when the last character is not one");
    PathString removed(text);
    removed.RemoveTrailingBackslash();
    Require(removed.str() == (endsInBackslash ? text.substr(0, text.size() - 1) : text),
            "a backslash is removed exactly when it is the last character");
}

// The parts of a path put together again give the same parts back; where a
// directory had no backslash at its end, it gains one. ComposePath cannot
// keep a dot that ends a file name or a base name; and a separator after a
// cut-off lead byte would become that character's second byte: such paths
// are left out.
bool EndsInDot(const std::string& text) { return !text.empty() && text.back() == '.'; }

void CheckComposeKeepsParts(const std::string& path) {
    const Parts parts = SplitParts(path);
    if (path == "." || path == ".." || EndsInCutOffLeadByte(path)) return;
    if (EndsInDot(path) || EndsInDot(parts.baseName)) return;
    PathString composed;
    composed.ComposePath(parts.drive.c_str(), parts.directory.c_str(), parts.baseName.c_str(), parts.extension.c_str());
    const Parts again = SplitParts(composed);
    Require(again.drive == parts.drive && again.baseName == parts.baseName && again.extension == parts.extension &&
                (again.directory == parts.directory || again.directory == parts.directory + "\\"),
            "a path composed from its parts has the same parts");
}

// Whatever the editing operations make of well-formed texts is again a path
// whose parts keep every character whole.
void CheckEdits(const std::string& path, const std::string& other, const std::string& text) {
    const PathString otherPath(other);
    std::vector<PathString> edited(12, PathString(path));
    edited[0].SetDirectory(otherPath);
    edited[1].SetDirectoryIfMissing(otherPath);
    edited[2].SetDriveAndDirectory(otherPath);
    edited[3].FillDriveAndDirectory(otherPath);
    edited[4].SetFileName(text.c_str());
    edited[5].SetFileNameFrom(otherPath);
    edited[6].SetExtension(text.c_str());
    edited[7].AppendToDirectory(text.c_str());
    edited[8].AppendSubdirectory(text.c_str());
    edited[9].SetDefaultExtension(text.c_str());
    edited[10] = PathString(path).DirectoryPart() + PathString(path).FileNamePart();
    edited[11].ToBackslashes();
    for (const PathString& result : edited) {
        if (CanOccur(result)) CheckSplit(result);
    }
}

void CheckInCodePage(int codePage, const std::vector<std::string>& fields) {
    _setmbcp(codePage);
    const std::string path = AsCodePageText(fields[0]);
    const std::string other = AsCodePageText(fields.size() > 1 ? fields[1] : "");
    const std::string text = AsCodePageText(fields.size() > 2 ? fields[2] : "");
    for (const std::string& each : {path, other, text}) {
        CheckLastCharacter(each);
        CheckSplit(each);
        CheckTrailingBackslash(each);
        CheckComposeKeepsParts(each);
    }
    CheckEdits(path, other, text);
}

}  // namespace
}  // namespace vantik::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vantik::fuzz;
    const std::vector<std::string> fields = SplitFields({reinterpret_cast<const char*>(data), size}, '\0');
    CheckInCodePage(932, fields);
    CheckInCodePage(1252, fields);
    return 0;
}
