#pragma once
// Backslash searches that step over double-byte characters in the runtime's
// current multibyte code page, so the second byte of such a character (which
// may be 0x5C in Shift-JIS and similar code pages) is never a separator.
// Used by the path types of this module; slashes, colons and dots are never
// trail bytes there and are searched byte by byte.
// Pure: nothing here asks the system, so the fuzz targets build it natively.

#include <cstdint>

namespace vantik {

// The first / last backslash of a zero-terminated text, or nullptr (also for null text).
const char* FindFirstBackslash(const char* text);
const char* FindLastBackslash(const char* text);

// The last character of a text in the runtime's multibyte code page: a
// two-byte character as first byte * 256 + second byte, a one-byte character
// sign-extended (bytes from 0x80 up are negative). Null or empty gives 0.
// A lead byte cut off by the terminator counts as a one-byte character.
std::int16_t LastCharacter(const char* text);

}  // namespace vantik
