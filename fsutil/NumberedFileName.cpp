/*
 * Picks the next numbered name for a path. It lists the files of the path's directory and notes
 * which numbers their names carry. PlanNumberRotation then chooses the next number and the numbers
 * to delete, their files are deleted by their canonical names, and the new name is composed.
 * Matching names, planning and composing are separate functions, each usable without a directory.
 */
#include "fsutil/NumberedFileName.h"

#include "fsutil/DirectoryEntries.h"
#include "fsutil/PathString.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>

namespace vantik {

namespace {

bool EndsWith(const std::string& text, const std::string& ending) {
    return text.size() >= ending.size() && text.compare(text.size() - ending.size(), ending.size(), ending) == 0;
}

std::string NumberedPath(const std::string& drive, const std::string& directory, const std::string& baseName,
                         int number, const std::string& extension) {
    char suffix[8];
    // A number from 0 to 99 gives "_00" to "_99", four characters plus the terminator, well inside
    // the eight bytes; 7 gives "_07".
    std::snprintf(suffix, sizeof suffix, "_%02d", number);
    PathString numbered;
    numbered.ComposePath(drive.c_str(), directory.c_str(), (baseName + suffix).c_str(), extension.c_str());
    return numbered;
}

}  // namespace

std::optional<int> NumberOfNumberedName(const std::string& name, const std::string& baseName,
                                        const std::string& extension) {
    // The length check comes first: with base "run" and extension "txt" only names of 3 + 3 + 4 =
    // 10 characters, such as "run_07.txt", go on.
    if (name.size() != baseName.size() + extension.size() + 4) return std::nullopt;
    if (name.compare(0, baseName.size() + 1, baseName + "_") != 0) return std::nullopt;
    if (!EndsWith(name, "." + extension)) return std::nullopt;
    // Only the two characters after the "_" reach atoi, so the digits can never run past them.
    const int number = std::atoi(name.substr(baseName.size() + 1, 2).c_str());
    if (number < 0 || number >= kFileNumbers) return std::nullopt;
    return number;
}

NumberRotation PlanNumberRotation(const std::array<bool, kFileNumbers>& used, int keep) {
    int highest = -1;
    for (int number = 0; number < kFileNumbers; ++number) {
        if (used[number]) highest = number;
    }
    NumberRotation rotation;
    // When no number is used, highest is -1 and next is 0; when 99 is used, next wraps round to 0.
    rotation.next = highest == kFileNumbers - 1 ? 0 : highest + 1;
    if (keep <= 0) return rotation;
    for (int number = 0; number < kFileNumbers; ++number) {
        // Used 00 to 05 gives next 6; with keep 3, older is number <= 3, so 00 to 03 go and 04 and
        // 05 stay.
        const bool older = number <= rotation.next - keep;
        const bool newerThanNext = number > rotation.next;
        if (used[number] && (older || newerThanNext)) rotation.deletions.push_back(number);
    }
    return rotation;
}

std::string NumberedFileName(const char* path, int keep) {
    std::string drive, directory, baseName, extension;
    PathString(path).SplitPath(&drive, &directory, &baseName, &extension);

    std::array<bool, kFileNumbers> used{};
    // Only files count; directories whose names look numbered are skipped below.
    DirectoryEntries entries(drive + directory + "*.*");
    DirectoryEntry entry;
    while (entries.Next(entry)) {
        if (entry.isDirectory) continue;
        if (const std::optional<int> number = NumberOfNumberedName(entry.name, baseName, extension)) {
            used[*number] = true;
        }
    }

    const NumberRotation rotation = PlanNumberRotation(used, keep);
    // A number goes by its own name: run_7a.txt counts as 07, but only
    // run_07.txt is deleted for it.
    for (int number : rotation.deletions) {
        // The result of DeleteFileA is ignored, so a file that cannot be deleted stays and the
        // rotation still goes on.
        DeleteFileA(NumberedPath(drive, directory, baseName, number, extension).c_str());
    }
    return NumberedPath(drive, directory, baseName, rotation.next, extension);
}

}  // namespace vantik
