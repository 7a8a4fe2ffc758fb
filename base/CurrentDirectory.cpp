/*
 * Reads the current directory, growing the buffer until GetCurrentDirectoryA's answer fits.
 */
#include "base/CurrentDirectory.h"

#include <windows.h>

namespace vantik {

std::optional<std::string> CurrentDirectory() {
    std::string directory(MAX_PATH, '\0');
    for (;;) {
        const DWORD length = ::GetCurrentDirectoryA(static_cast<DWORD>(directory.size()), directory.data());
        if (length == 0) return std::nullopt;
        // On success the length excludes the terminator and is below the size; a larger answer is
        // the size to retry with.
        if (length < directory.size()) {
            directory.resize(length);
            return directory;
        }
        directory.resize(length);  // the size needed, terminator included
    }
}

}  // namespace vantik
