#pragma once
// The shell that runs the launch script, and how it reads paths.
//
// The shell is "sh" found on the search path, and only there: the launch makes
// the design directory current before it starts the shell, so a search by the
// system's own rules, which look in the current directory (and the host
// program's directory) before the search path, would run an "sh.exe" that
// happens to lie in the design directory.
//
// The rule: the directories of the PATH variable, in their order; in each one
// "sh.exe" and then "sh" (as the machine's own shell is named under Wine, where
// PATH holds Z:\bin); the first that is a file, not a directory. Entries that
// name no fixed place are skipped: empty ones and those relative to the current
// directory (".", "bin", "C:bin"). An entry may be enclosed in double quotes.
// A rooted entry without a drive ("\tools", or "/usr/bin", which Wine takes as
// a Unix path) is made full against the current drive when it is looked in.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantik {

// The full path of the shell by the rule above, or nothing when no directory of
// the search path holds one. The launcher starts exactly this file; the doctor
// reports it.
std::optional<std::string> FindShellOnSearchPath();

// The paths the rule tries, in order, for a PATH value (pure).
std::vector<std::string> ShellCandidates(std::string_view searchPath);

// A path as the shell reads it, from a full path of the add-in's side: under
// Wine, whose shell is the machine's own, the Unix path it stands for; else the
// path with forward slashes.
std::string ShellPathOf(const std::string& fullPath);

}  // namespace vantik
