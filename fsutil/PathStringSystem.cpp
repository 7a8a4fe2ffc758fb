// The PathString operations that ask the file system, the current directory
// or the runtime's case tables; the text operations are in PathString.cpp.
#include "fsutil/PathString.h"

#include "base/CurrentDirectory.h"
#include "fsutil/DirectoryEntries.h"
#include "fsutil/PathChecks.h"
#include "fsutil/PathResolution.h"

#include <mbstring.h>

namespace vantik {

bool PathString::Exists() const { return PathExists(c_str()); }
bool PathString::IsDirectory() const { return IsDirectoryPath(c_str()); }
bool PathString::IsReadWrite() const { return IsReadWritablePath(c_str()); }

bool PathString::EqualsNoCase(const char* text) const {
    if (text == nullptr) return false;
    // _mbsicmp compares by multibyte characters of the current code page, ignoring case.
    return _mbsicmp(reinterpret_cast<const unsigned char*>(c_str()),
                    reinterpret_cast<const unsigned char*>(text)) == 0;
}

bool EqualsNoCase(const PathString& path, const char* text) { return path.EqualsNoCase(text); }

bool PathString::ResolveDirectory(const char* relative) {
    const std::optional<std::string> currentDirectory = CurrentDirectory();
    if (!currentDirectory) return false;
    // A bare file name has an empty directory part, which ResolvedPath turns into the current
    // directory.
    const std::optional<std::string> directory = ResolvedPath(DirectoryPart(), relative, *currentDirectory);
    if (!directory) return false;
    const PathString fileName = FileNamePart();
    // No drive is passed, because the resolved directory already begins with one.
    ComposePath(nullptr, directory->c_str(), fileName.c_str(), nullptr);
    return true;
}

PathString PathString::ExpandLongPath() const {
    const std::optional<LongPathLookups> plan = PlanLongPathLookups(*this);
    if (!plan) return *this;
    std::string storedNames;
    // The lookups go from the whole path upwards, so each stored name goes in front. "a.txt" and
    // then "LongName" give "C:\LongName\a.txt".
    for (const std::string& lookup : plan->lookups) {
        const std::optional<std::string> name = StoredName(lookup);
        // One failed lookup returns the path unchanged.
        if (!name) return *this;
        storedNames = storedNames.empty() ? *name : *name + "\\" + storedNames;
    }
    return PathString(plan->root + "\\" + storedNames);
}

}  // namespace vantik
