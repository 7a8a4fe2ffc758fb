#pragma once
// The texts a layout user sees when a link cannot start, with their ids in the
// add-in's string table. The add-in's resource script takes its entries from
// here and the doctor prints the same texts, so the two never drift apart.
// Plain macros first: the resource compiler reads this file too.

#define VANTIK_SCHEMATIC_DIRECTORY_TEXT "Schematic directory not set or not found."
#define VANTIK_SAME_APPLICATION_TEXT "%s is already cross probing with another instance of this application."
#define VANTIK_OTHER_APPLICATION_TEXT "%s is already cross probing with another application."
#define VANTIK_LOCK_UPDATE_TEXT "Unable to update locking file."
#define VANTIK_LAUNCH_FAILED_TEXT "Unable to launch schematic tool."

#ifndef RC_INVOKED
#include <string>
#include <string_view>

namespace vantik {

// No exchange directory: the design directory is not one, or the local
// directory or path cannot be made.
constexpr unsigned kSchematicDirectoryMessageId = 103;
// A live layout process of the same tool already registered.
constexpr unsigned kSameApplicationMessageId = 107;
// A live third tool holds the schematic tool on its default viewpoint.
constexpr unsigned kOtherApplicationMessageId = 108;
// The lock file could not be read or written.
constexpr unsigned kLockUpdateMessageId = 109;
// A launch asked for could not start the shell (or the viewpoint dialog was
// cancelled).
constexpr unsigned kLaunchFailedMessageId = 104;

// The format with the first "%s" replaced by the tool name; a format without
// one comes back as it is.
inline std::string WithToolName(std::string_view format, std::string_view toolName) {
    const std::size_t at = format.find("%s");
    if (at == std::string_view::npos) return std::string(format);
    std::string text(format.substr(0, at));
    text += toolName;
    text += format.substr(at + 2);
    return text;
}

}  // namespace vantik
#endif
