/*
 * Finds the shell a launch would use and checks whether it would find the tool program, without
 * starting anything. FindShell decides whether the shell is a native Wine program.
 * ProgramAsShellReadsIt spells the program path the way that kind of shell reads it. LookUpProgram
 * maps that spelling back to a Windows path where needed and tests that a file is there.
 */
#include "doctor/ShellLookup.h"

#include <windows.h>

#include "fsutil/PathChecks.h"
#include "fsutil/PathResolution.h"
#include "launch/LaunchText.h"
#include "launch/Shell.h"

namespace vantik::doctor {
namespace {

bool IsFile(const std::string& path) { return PathExists(path) && !IsDirectoryPath(path); }

// The name a path has for the system's own programs under Wine; empty outside
// Wine, where nothing is native.
std::string NativeName(const std::string& windowsPath) { return UnixPathOf(windowsPath).value_or(""); }

bool IsAbsoluteFor(const Shell& shell, const std::string& path) {
    // A leading "/" counts as absolute for both kinds of shell.
    if (!path.empty() && path.front() == '/') return true;
    if (shell.native) return false;
    // For a Windows shell, "\x" and any second character ':' count as absolute, such as "C:\tools"
    // and also "C:tools".
    return !path.empty() && (path.front() == '\\' || (path.size() >= 2 && path[1] == ':'));
}

}  // namespace

std::optional<Shell> FindShell() {
    const std::optional<std::string> path = FindShellOnSearchPath();
    if (!path) return std::nullopt;
    // Under Wine an "sh" without ".exe" is the system's own program.
    const bool native = path->size() < 4 || path->compare(path->size() - 4, 4, ".exe") != 0;
    // Outside Wine NativeName is empty, so native is always false there.
    return Shell{*path, native && !NativeName(*path).empty()};
}

std::string ProgramAsShellReadsIt(const Shell& shell, const std::string& toolHome, const std::string& toolName,
                                  const std::string& designDirectory, const std::string& nativeDesignDirectory) {
    const std::string program = ToolProgramPath(toolHome, toolName);
    if (IsAbsoluteFor(shell, toolHome)) return program;
    if (shell.native) return nativeDesignDirectory + "/" + program;
    // A separator is added only when it is needed: "D:\proj" gets "\", but "D:\proj\" and "" get
    // none.
    return designDirectory + (designDirectory.empty() || designDirectory.back() == '\\' ? "" : "\\") + program;
}

ProgramLookup LookUpProgram(const Shell& shell, const std::string& toolHome, const std::string& toolName,
                            const std::string& designDirectory) {
    ProgramLookup lookup;
    if (shell.native) {
        const std::string nativeDesign = NativeName(designDirectory);
        lookup.program = ProgramAsShellReadsIt(shell, toolHome, toolName, designDirectory, nativeDesign);
        // With a relative toolHome and no native name for the design directory, nothing can be
        // checked, so found stays false.
        if (!IsAbsoluteFor(shell, toolHome) && nativeDesign.empty()) return lookup;
        const std::optional<std::string> windows = WindowsPathOfUnixPath(lookup.program);
        lookup.found = windows && IsFile(*windows);
        return lookup;
    }
    lookup.program = ProgramAsShellReadsIt(shell, toolHome, toolName, designDirectory, "");
    // A Windows shell also finds the program when it carries ".exe", so both names are tried.
    lookup.found = IsFile(lookup.program) || IsFile(lookup.program + ".exe");
    return lookup;
}

}  // namespace vantik::doctor
