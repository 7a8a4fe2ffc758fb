// The tool object's side of the launch: what the launcher reads of the link,
// the viewpoint it decided, and the message when TLK_HOME is unusable, which
// does not refuse the link.
#include "addin/ToolLauncher.h"

#include "addin/Messages.h"
#include "addin/VantikTool.h"

namespace vantik {

bool RefusesLink(LaunchResult result) {
    switch (result) {
        case LaunchResult::Started:
        case LaunchResult::ToolHomeUnusable:
            return false;
        case LaunchResult::Cancelled:
        case LaunchResult::FilesNotWritten:
        case LaunchResult::NotStarted:
            break;
    }
    return true;
}

LaunchResult VantikTool::LaunchSchematicTool() {
    const LaunchOutcome outcome =
        vantik::LaunchSchematicTool({designDirectory, link.toolName, link.exchange.exchangeDirectory,
                                     link.exchange.exchangeIsLocal});
    if (outcome.viewpointPath) viewpointPath = *outcome.viewpointPath;
    if (outcome.result == LaunchResult::ToolHomeUnusable) ShowMessageById(kToolHomeMessage, MB_ICONERROR);
    return outcome.result;
}

}  // namespace vantik
