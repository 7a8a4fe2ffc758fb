#pragma once
// Texts between a code page's bytes and the system's wide characters.
#include <string>
#include <string_view>

namespace vantik {

// codePage is a Windows code page: CP_ACP, CP_THREAD_ACP, CP_UTF8, ...
std::wstring Widened(std::string_view text, unsigned codePage);
std::string Narrowed(std::wstring_view text, unsigned codePage);

}  // namespace vantik
