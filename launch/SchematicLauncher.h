#pragma once
// Starts the schematic tool for a link: decides the design viewpoint (in a
// dialog when TLK_ENABLE_ALTVIEWPOINT is set), makes the design directory
// current, writes "launchSX.sh" and "lycmds" there and starts "sh launchSX.sh"
// as a detached child, with the shell found on the search path (launch/Shell.h)
// and never one from the design directory. A relative TLK_HOME reaches the
// shell and the schematic tool made full against the directory it was checked
// in, so the program checked is the program run. It neither waits for the
// schematic tool nor checks that it came up.
#include <optional>
#include <string>

#include "launch/LaunchText.h"

namespace vantik {

constexpr const char* kToolHomeVariable = "TLK_HOME";

// TLK_HOME is set and names an existing path: what a launch checks first.
bool ToolHomeUsable();
// Its value then, else nothing.
std::optional<std::string> UsableToolHome();
// The TLK_HOME value that the shell and the schematic tool get for a usable
// one: a relative value made full against the current directory, as the
// shell reads paths; any other value as it is.
std::string ToolHomeForShell(const std::string& toolHome);

enum class LaunchResult {
    Started,           // the shell runs the launch script
    ToolHomeUnusable,  // TLK_HOME is not set or names no existing path: nothing written or started
    Cancelled,         // the viewpoint dialog was cancelled: nothing written, the current directory kept
    FilesNotWritten,   // a file could not be written completely: nothing started
    NotStarted,        // both files written, but no child process could be created
};

struct LaunchOutcome {
    LaunchResult result = LaunchResult::NotStarted;
    // With slash separators; set once the viewpoint is decided, that is for
    // every result but ToolHomeUnusable and Cancelled.
    std::optional<std::string> viewpointPath;
};

LaunchOutcome LaunchSchematicTool(const LaunchRequest& request);

}  // namespace vantik
