#pragma once
#include <string>

namespace vantik {

// A directory for temporary files: the first of the variables TMPDIR, TMP and
// TEMP (unset ones skipped) whose value is writable (_access mode 2), else the
// first writable of ".", "\" and C:\. "." is given as the current directory's
// full path. False, with directory empty, when none is writable or the current
// directory cannot be read.
bool FindWritableTempDirectory(std::string& directory);

}  // namespace vantik
