#pragma once
// ASCII questions about text that must not depend on the process's locale:
// the exchange's keywords and tool names, the lock file's and the registry
// script's words, and the white space of the runtime's formatted input. Bytes
// from 0x80 up are never letters or white space here.
#include <cstddef>
#include <string_view>

namespace vantik {

template <class Char>
constexpr Char ToLowerAscii(Char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<Char>(c - 'A' + 'a') : c;
}

template <class Char>
constexpr bool EqualsIgnoringAsciiCase(std::basic_string_view<Char> left, std::basic_string_view<Char> right) {
    if (left.size() != right.size()) return false;
    for (std::size_t i = 0; i < left.size(); ++i) {
        if (ToLowerAscii(left[i]) != ToLowerAscii(right[i])) return false;
    }
    return true;
}
constexpr bool EqualsIgnoringAsciiCase(std::string_view left, std::string_view right) {
    return EqualsIgnoringAsciiCase<char>(left, right);
}
constexpr bool EqualsIgnoringAsciiCase(std::wstring_view left, std::wstring_view right) {
    return EqualsIgnoringAsciiCase<wchar_t>(left, right);
}

// The white space of the "C" locale, as the runtime's formatted input skips
// it: blank, tab, line feed, vertical tab, form feed and carriage return.
constexpr bool IsAsciiSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

}  // namespace vantik
