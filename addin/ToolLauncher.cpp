// The tool object's side of the launch: what the launcher reads of the link,
// the viewpoint it decided, and the message when TLK_HOME is unusable, which
// does not refuse the link.
#include "addin/ToolLauncher.h"

#include "addin/Messages.h"
#include "addin/VantikTool.h"

namespace vantik {

LaunchAnswer AnswerToLaunch(LaunchResult result) {
    switch (result) {
        case LaunchResult::Started:
            return {0, false};
        case LaunchResult::ToolHomeUnusable:
            return {0, true};
        case LaunchResult::Cancelled:
        case LaunchResult::FilesNotWritten:
        case LaunchResult::NotStarted:
            break;
    }
    return {1, false};
}

int VantikTool::LaunchSchematicTool() {
    const LaunchOutcome outcome =
        vantik::LaunchSchematicTool({designDirectory, link.toolName, link.exchange.exchangeDirectory,
                                     link.exchange.exchangeIsLocal});
    if (outcome.viewpointPath) viewpointPath = *outcome.viewpointPath;
    const LaunchAnswer answer = AnswerToLaunch(outcome.result);
    if (answer.toolHomeMessage) ShowMessageById(kToolHomeMessage, MB_ICONERROR);
    return answer.linkResult;
}

}  // namespace vantik
