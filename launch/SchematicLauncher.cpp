#include "launch/SchematicLauncher.h"

#include <windows.h>
#include <direct.h>

#include <cstdio>

#include "base/Environment.h"
#include "base/UniqueResource.h"
#include "fsutil/FileOperations.h"
#include "fsutil/PathChecks.h"
#include "fsutil/PathResolution.h"
#include "launch/ProcessRunner.h"
#include "launch/Shell.h"
#include "launch/ViewpointDialog.h"

namespace vantik {
namespace {

constexpr const char* kViewpointDialogVariable = "TLK_ENABLE_ALTVIEWPOINT";

// "t" whatever the host set the runtime's default file mode to: every "\n" is
// stored as CR LF.
bool WriteTextFile(const char* name, const std::string& text) {
    UniqueFile file(FileIo().open(name, "wt", FileSharing::ReadWrite));
    return file && WriteFlushAndClose(file.Release(), text);
}

// A relative TLK_HOME was checked against the current directory of the
// moment, which the launch changes: the shell and the schematic tool get it
// made full against that directory. Nothing when the value stays as it is.
std::optional<std::string> FullToolHomeForShell(const std::string& toolHome) {
    if (!IsRelativePath(toolHome)) return std::nullopt;
    const std::optional<std::string> full = FullPathName(toolHome);
    if (!full) return std::nullopt;
    return ShellPathOf(*full);
}

// Sets a variable of this process for as long as it lives, then puts the old
// value back: the child started meanwhile inherits it, the host keeps its own.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const std::optional<std::string>& value)
        : name_(name), previous_(ReadEnvironmentVariable(name)), set_(value.has_value()) {
        if (set_) ::SetEnvironmentVariableA(name_, value->c_str());
    }
    ~ScopedVariable() {
        if (set_) ::SetEnvironmentVariableA(name_, previous_ ? previous_->c_str() : nullptr);
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const char* name_;
    std::optional<std::string> previous_;
    bool set_;
};

}  // namespace

std::optional<std::string> UsableToolHome() {
    std::optional<std::string> toolHome = ReadEnvironmentVariable(kToolHomeVariable);
    if (!toolHome || !PathExists(*toolHome)) return std::nullopt;
    return toolHome;
}

bool ToolHomeUsable() { return UsableToolHome().has_value(); }

std::string ToolHomeForShell(const std::string& toolHome) {
    return FullToolHomeForShell(toolHome).value_or(toolHome);
}

LaunchOutcome LaunchSchematicTool(const LaunchRequest& request) {
    const std::optional<std::string> toolHome = UsableToolHome();
    if (!toolHome) return {LaunchResult::ToolHomeUnusable, std::nullopt};
    // Both found while the current directory is still the one TLK_HOME was checked in.
    const std::optional<std::string> shellToolHome = FullToolHomeForShell(*toolHome);
    const std::optional<std::string> shell = FindShellOnSearchPath();

    LaunchOutcome outcome;
    if (ReadEnvironmentVariable(kViewpointDialogVariable)) {
        const std::optional<std::string> chosenFile = ChooseViewpointFile(request.designDirectory);
        if (!chosenFile) return {LaunchResult::Cancelled, std::nullopt};
        outcome.viewpointPath = ChosenViewpointPath(*chosenFile);
    } else {
        outcome.viewpointPath = DefaultViewpointPath(request.designDirectory);
    }

    // A failure is not reported: the files then go to, and the shell starts
    // in, whatever directory is current.
    ::_chdir(request.designDirectory.c_str());
    // A script or command file cut short must never reach the shell.
    if (!WriteTextFile(kLaunchScriptName, LaunchScriptText(request, shellToolHome.value_or(*toolHome))) ||
        !WriteTextFile(kCommandFileName, CommandFileText(*outcome.viewpointPath, request.designDirectory))) {
        outcome.result = LaunchResult::FilesNotWritten;
        return outcome;
    }
    outcome.result = LaunchResult::NotStarted;
    if (!shell) return outcome;
    const ScopedVariable childToolHome(kToolHomeVariable, shellToolHome);
    DWORD processId = 0;
    if (LaunchDetached(kLaunchCommandLine, processId, false, shell->c_str()) == 0) {
        outcome.result = LaunchResult::Started;
    }
    return outcome;
}

}  // namespace vantik
