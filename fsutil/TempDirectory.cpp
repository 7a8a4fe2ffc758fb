/*
 * Tries each candidate in turn with an _access write check, taking the environment variables
 * before the fixed fallbacks, and hands back the first that passes. The relative "." is then
 * replaced by the current directory's full path.
 */
#include "fsutil/TempDirectory.h"

#include "base/CurrentDirectory.h"
#include "base/Environment.h"

#include <io.h>

#include <optional>
#include <utility>

namespace vantik {

namespace {

// Mode 2 of _access asks for write permission.
constexpr int kAccessWrite = 2;

bool IsWritable(const std::string& path) { return _access(path.c_str(), kAccessWrite) == 0; }

std::optional<std::string> FirstWritableChoice() {
    for (const char* variable : {"TMPDIR", "TMP", "TEMP"}) {
        const std::optional<std::string> value = ReadEnvironmentVariable(variable);
        // An unset variable gives nothing and is skipped, as is a set but unwritable one.
        if (value && IsWritable(*value)) return value;
    }
    for (const char* fallback : {".", "\\", "C:\\"}) {
        if (IsWritable(fallback)) return std::string(fallback);
    }
    return std::nullopt;
}

}  // namespace

bool FindWritableTempDirectory(std::string& directory) {
    // Cleared first, so every false return leaves directory empty.
    directory.clear();
    std::optional<std::string> choice = FirstWritableChoice();
    if (!choice) return false;
    // Only "." is resolved, so "\" stays as it is.
    if (*choice == ".") {
        choice = CurrentDirectory();
        if (!choice) return false;
    }
    directory = std::move(*choice);
    return true;
}

}  // namespace vantik
