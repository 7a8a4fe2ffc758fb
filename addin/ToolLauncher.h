#pragma once
// What link start makes of a launch's outcome.
#include "launch/SchematicLauncher.h"

namespace vantik {

// Only a schematic tool that was not started refuses the link. An unusable
// TLK_HOME is told to the user, and the link goes on without a schematic tool.
bool RefusesLink(LaunchResult result);

}  // namespace vantik
