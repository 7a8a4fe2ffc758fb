#pragma once
// The shell a launch starts "launchSX.sh" with, found as the launch finds it,
// and whether that shell finds the schematic program the script starts.
#include <optional>
#include <string>

namespace vantik::doctor {

struct Shell {
    std::string path;
    // A program of the system under Wine (the machine's own /bin/sh): it takes
    // paths as that system writes them, never a Windows path.
    bool native = false;
};

// The shell the launch starts (launch/Shell.h); nothing when there is none.
std::optional<Shell> FindShell();

// The program the start line $TLK_HOME/bin/<name> names, as a shell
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

// toolHome is TLK_HOME as the launch hands it to the shell (ToolHomeForShell).
ProgramLookup LookUpProgram(const Shell& shell, const std::string& toolHome, const std::string& toolName,
                            const std::string& designDirectory);

}  // namespace vantik::doctor
