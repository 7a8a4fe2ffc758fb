#include "fsutil/NumberedFileName.h"

#include "fsutil/DirectoryEntries.h"
#include "fsutil/PathString.h"

#include <windows.h>

#include <cstdio>

namespace vantik {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool EndsWith(const std::string& text, const std::string& ending) {
    return text.size() >= ending.size() && text.compare(text.size() - ending.size(), ending.size(), ending) == 0;
}

std::string NumberedBaseName(const std::string& baseName, int number) {
    char suffix[8];
    std::snprintf(suffix, sizeof suffix, "_%02d", number);
    return baseName + suffix;
}

}  // namespace

std::optional<int> NumberOfNumberedName(const std::string& name, const std::string& baseName,
                                        const std::string& extension) {
    if (name.size() != baseName.size() + extension.size() + 4) return std::nullopt;
    if (name.compare(0, baseName.size() + 1, baseName + "_") != 0) return std::nullopt;
    if (!EndsWith(name, "." + extension)) return std::nullopt;
    const char tens = name[baseName.size() + 1];
    const char units = name[baseName.size() + 2];
    if (!IsDigit(tens) || !IsDigit(units)) return std::nullopt;
    return (tens - '0') * 10 + (units - '0');
}

NumberRotation PlanNumberRotation(const std::array<bool, kFileNumbers>& used, int keep) {
    int highest = -1;
    for (int number = 0; number < kFileNumbers; ++number) {
        if (used[number]) highest = number;
    }
    NumberRotation rotation;
    rotation.next = highest == kFileNumbers - 1 ? 0 : highest + 1;
    if (keep <= 0) return rotation;
    for (int number = 0; number < kFileNumbers; ++number) {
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
    std::array<std::string, kFileNumbers> usedPaths;
    DirectoryEntries entries(drive + directory + "*.*");
    DirectoryEntry entry;
    while (entries.Next(entry)) {
        if (entry.isDirectory) continue;
        if (const std::optional<int> number = NumberOfNumberedName(entry.name, baseName, extension)) {
            used[*number] = true;
            usedPaths[*number] = entry.fullPath;
        }
    }

    const NumberRotation rotation = PlanNumberRotation(used, keep);
    for (int number : rotation.deletions) DeleteFileA(usedPaths[number].c_str());

    PathString numbered;
    numbered.ComposePath(drive.c_str(), directory.c_str(), NumberedBaseName(baseName, rotation.next).c_str(),
                         extension.c_str());
    return numbered;
}

}  // namespace vantik
