#pragma once
// What link start makes of a launch's outcome.
#include "launch/SchematicLauncher.h"

namespace vantik {

struct LaunchAnswer {
    // 1 when the schematic tool was not started, which refuses the link; else 0.
    int linkResult;
    // TLK_HOME is unusable: the user is told, and the link goes on without a
    // schematic tool.
    bool toolHomeMessage;
};

LaunchAnswer AnswerToLaunch(LaunchResult result);

}  // namespace vantik
