// The tool object's side of the launch: what the launcher reads of the link,
// the viewpoint it decided, and the message when TLK_HOME is unusable, which
// does not refuse the link.
#include "addin/Messages.h"
#include "addin/VantikTool.h"
#include "launch/SchematicLauncher.h"

namespace vantik {

int VantikTool::LaunchSchematicTool() {
    const LaunchOutcome outcome =
        vantik::LaunchSchematicTool({designDirectory, toolName, exchange.exchangeDirectory, exchange.exchangeIsLocal});
    if (outcome.viewpointPath) viewpointPath = *outcome.viewpointPath;
    switch (outcome.result) {
        case LaunchResult::Started:
            return 0;
        case LaunchResult::ToolHomeUnusable:
            ShowMessageById(kToolHomeMessage, MB_ICONERROR);
            return 0;
        case LaunchResult::Cancelled:
        case LaunchResult::FilesNotWritten:
        case LaunchResult::NotStarted:
            break;
    }
    return 1;
}

}  // namespace vantik
