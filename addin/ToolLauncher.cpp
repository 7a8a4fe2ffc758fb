#include "addin/VantikTool.h"

namespace vantik {

// This build cannot start the schematic tool itself: the link start that asks
// for it is refused ("Unable to launch schematic tool.") rather than left
// waiting for a schematic tool that never comes. A link without launch works
// with a schematic tool that the user started.
int VantikTool::LaunchSchematicTool() { return 1; }

}  // namespace vantik
