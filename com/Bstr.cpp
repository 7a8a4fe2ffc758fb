#include "com/Bstr.h"

#include <windows.h>

#include "base/TextEncoding.h"

namespace vantik {

std::wstring AnsiToWide(std::string_view text) { return Widened(text, CP_THREAD_ACP); }

namespace {
// Every ANSI code page, the double-byte ones included, gives the characters
// below 0x80 the same single bytes as ASCII, so such a text needs no table.
bool IsAscii(const wchar_t* text, std::size_t length) {
    for (std::size_t index = 0; index < length; ++index) {
        if (text[index] >= 0x80) return false;
    }
    return true;
}
}  // namespace

std::string BstrToAnsi(BSTR text) {
    const int wideLength = static_cast<int>(::SysStringLen(text));
    if (wideLength == 0) return {};
    // Each character narrowed as it is copied.
    if (IsAscii(text, static_cast<std::size_t>(wideLength))) return std::string(text, text + wideLength);
    return Narrowed(std::wstring_view(text, static_cast<std::size_t>(wideLength)), CP_THREAD_ACP);
}

// Converted straight into the automation string's own storage.
Bstr Bstr::FromAnsi(std::string_view text) {
    const int textLength = static_cast<int>(text.size());
    const int length =
        text.empty() ? 0 : ::MultiByteToWideChar(CP_THREAD_ACP, 0, text.data(), textLength, nullptr, 0);
    Bstr converted = Attach(::SysAllocStringLen(nullptr, static_cast<UINT>(length)));
    if (converted.text_ && length > 0) {
        ::MultiByteToWideChar(CP_THREAD_ACP, 0, text.data(), textLength, converted.text_, length);
    }
    return converted;
}

std::string Bstr::ToAnsi() const { return BstrToAnsi(text_); }

}  // namespace vantik
