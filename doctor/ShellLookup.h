#pragma once
// The shell a launch starts "launchSX.sh" with, found as the launch finds it,
// and whether that shell finds the schematic program the script starts.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantik::doctor {

// Where "sh" is looked for, in order: in each directory of the PATH value,
// "sh.exe" and then "sh". Only entries that name a fixed place count (rooted,
// or a drive with its separator; double quotes around one are dropped): the
// current directory, which the launch makes the design directory, is never
// searched.
std::vector<std::string> ShellCandidates(std::string_view pathValue);

struct Shell {
    std::string path;
    // A program of the system under Wine (the machine's own /bin/sh): it takes
    // paths as that system writes them, never a Windows path.
    bool native = false;
};

// The first candidate of the process's PATH that is a file; nothing when none is.
std::optional<Shell> FindShell();

// The program the start line "$TLK_HOME"/bin/<name> names, as a shell
// started in the design directory reads it: TLK_HOME as it is when it is
// absolute for that shell, else under the design directory. A native shell
// takes only a path beginning with "/" as absolute (it has no drives); a
// Windows one also a drive path. nativeDesignDirectory is the design
// directory as a native shell names it (empty when unknown).
std::string ProgramAsShellReadsIt(const Shell& shell, const std::string& toolHome, const std::string& toolName,
                                  const std::string& designDirectory, const std::string& nativeDesignDirectory);

struct ProgramLookup {
    std::string program;  // as the shell reads it
    bool found = false;   // a file of that name is there (for a Windows shell, also with ".exe")
};

ProgramLookup LookUpProgram(const Shell& shell, const std::string& toolHome, const std::string& toolName,
                            const std::string& designDirectory);

}  // namespace vantik::doctor
