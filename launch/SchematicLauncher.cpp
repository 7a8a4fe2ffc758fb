#include "launch/SchematicLauncher.h"

#include <windows.h>
#include <direct.h>

#include <cstdio>

#include "fsutil/Environment.h"
#include "fsutil/FileText.h"
#include "fsutil/PathChecks.h"
#include "fsutil/UniqueResource.h"
#include "launch/ProcessRunner.h"
#include "launch/ViewpointDialog.h"

namespace vantik {
namespace {

constexpr const char* kViewpointDialogVariable = "TLK_ENABLE_ALTVIEWPOINT";

// In text mode, so every "\n" is stored as CR LF.
bool WriteTextFile(const char* name, const std::string& text) {
    UniqueFile file(std::fopen(name, "w"));
    return file && WriteFlushAndClose(RuntimeStreamCalls{}, file.Release(), text);
}

}  // namespace

bool ToolHomeUsable() {
    const std::optional<std::string> toolHome = ReadEnvironmentVariable(kToolHomeVariable);
    return toolHome && PathExists(*toolHome);
}

LaunchOutcome LaunchSchematicTool(const LaunchRequest& request) {
    if (!ToolHomeUsable()) return {LaunchResult::ToolHomeUnusable, std::nullopt};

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
    if (!WriteTextFile(kLaunchScriptName, LaunchScriptText(request)) ||
        !WriteTextFile(kCommandFileName, CommandFileText(*outcome.viewpointPath, request.designDirectory))) {
        outcome.result = LaunchResult::FilesNotWritten;
        return outcome;
    }
    DWORD processId = 0;
    outcome.result = LaunchDetached(kLaunchCommandLine, processId, false) == 0 ? LaunchResult::Started
                                                                               : LaunchResult::NotStarted;
    return outcome;
}

}  // namespace vantik
