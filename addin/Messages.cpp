/*
 * Loads texts from this module's string table and shows them in an ownerless message box brought
 * to the foreground, with the table's caption text as its title.
 */
#include <windows.h>

#include <string>

#include "addin/Messages.h"
#include "com/ThisModule.h"

namespace vantik {
namespace {
// An unknown id gives an empty string, and a text longer than 1023 characters is cut to fit the
// buffer.
std::string LoadText(MessageId id) {
    char text[1024] = {};
    const int length = ::LoadStringA(ThisModule(), id, text, sizeof text);
    return std::string(text, length > 0 ? static_cast<size_t>(length) : 0);
}
}  // namespace

void ShowMessageText(const std::string& text, UINT style) {
    const std::string caption = LoadText(kCaptionMessage);
    ::MessageBoxA(nullptr, text.c_str(), caption.c_str(), style | MB_SETFOREGROUND);
}

void ShowMessageById(MessageId id, UINT style) { ShowMessageText(LoadText(id), style); }

std::string FormatMessageWithToolName(MessageId id, const std::string& toolName) {
    return WithToolName(LoadText(id), toolName);
}

}  // namespace vantik
