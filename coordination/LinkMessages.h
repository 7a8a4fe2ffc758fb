#pragma once
// The add-in's string table, in the one place it is written: each message's
// id, its name in code and its text. The add-in's resource script builds its
// STRINGTABLE from this table, the add-in shows its messages by these names,
// and the doctor prints the same ids and texts, so none of them can drift
// apart. A "%s" in a text stands for the tool name. Plain macros first: the
// resource compiler reads this file too.
#define VANTIK_MESSAGES(MESSAGE) \
    MESSAGE(100, kModuleNameMessage, "VantikToolSX") \
    MESSAGE(101, kToolHomeMessage, \
            "TLK_HOME environment variable is not defined or does not point to a valid path.") \
    MESSAGE(102, kLogicDatabaseMessage, "Unable to open Logic DB.  Are you connected to Routana PCB?") \
    MESSAGE(103, kSchematicDirectoryMessage, "Schematic directory not set or not found.") \
    MESSAGE(104, kLaunchFailedMessage, "Unable to launch schematic tool.") \
    MESSAGE(105, kLockRemovalMessage, "Unable to remove process id from locking file.") \
    MESSAGE(106, kSelectViewpointMessage, "Please select a Design Viewpoint") \
    MESSAGE(107, kSameApplicationMessage, \
            "%s is already cross probing with another instance of this application.") \
    MESSAGE(108, kOtherApplicationMessage, "%s is already cross probing with another application.") \
    MESSAGE(109, kLockUpdateMessage, "Unable to update locking file.") \
    MESSAGE(110, kCaptionMessage, "Ostrine Tool Module")

#ifndef RC_INVOKED
#include <string>
#include <string_view>

#include "coordination/LockFile.h"

namespace vantik {

// 103: no exchange directory (the design directory is not one, or the local
// directory or path cannot be made). 104: a launch asked for could not start
// the shell (or the viewpoint dialog was cancelled). 107, 108, 109: the lock
// file refused the registration (RefusalMessage).
enum MessageId : unsigned {
#define VANTIK_MESSAGE_ID(id, name, text) name = id,
    VANTIK_MESSAGES(VANTIK_MESSAGE_ID)
#undef VANTIK_MESSAGE_ID
};

// The text as the string table holds it, its "%s" not filled in.
constexpr std::string_view MessageText(MessageId id) {
    switch (id) {
#define VANTIK_MESSAGE_TEXT(id, name, text) \
    case name:                              \
        return text;
        VANTIK_MESSAGES(VANTIK_MESSAGE_TEXT)
#undef VANTIK_MESSAGE_TEXT
    }
    return {};
}

// The message link start shows when the lock file refuses the registration:
// 107 while a live layout process of the same tool holds the place, 108 while
// a live third tool holds the schematic tool, 109 when the file could not be
// read or written.
constexpr MessageId RefusalMessage(LockRegistration refusal) {
    switch (refusal) {
        case LockRegistration::HeldBySameTool:
            return kSameApplicationMessage;
        case LockRegistration::SchematicToolTaken:
            return kOtherApplicationMessage;
        case LockRegistration::NotUpdated:
        case LockRegistration::Registered:
            break;
    }
    return kLockUpdateMessage;
}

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
