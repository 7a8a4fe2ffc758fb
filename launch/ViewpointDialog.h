#pragma once
// The platform's open-file dialog in which the user picks the design viewpoint.
#include <optional>
#include <string>

namespace vantik {

constexpr const char* kViewpointDialogTitle = "Select Design Viewpoint";

// Runs the dialog modally, with no owner window, opening in the design
// directory when that is an existing directory. While it is open, this
// thread's input is attached to the thread of the foreground window. Answers
// the chosen file's full path, or nothing when the user cancelled (or the
// dialog could not run). A cancelled dialog leaves the current directory as it
// was; after a chosen file it is what the dialog left (the chosen file's
// folder, as the platform's dialog makes it).
std::optional<std::string> ChooseViewpointFile(const std::string& designDirectory);

}  // namespace vantik
