#pragma once
// The add-in's only way of talking to the user: one modal box, no owner
// window, with a text of its string table (coordination/LinkMessages.h).
#include <windows.h>

#include <string>

#include "coordination/LinkMessages.h"

namespace vantik {

void ShowMessageById(MessageId id, UINT style);
void ShowMessageText(const std::string& text, UINT style);
// The text of `id` with the tool name in place of its "%s".
std::string FormatMessageWithToolName(MessageId id, const std::string& toolName);

}  // namespace vantik
