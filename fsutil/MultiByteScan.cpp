/*
 * Walks zero-terminated texts with the C runtime's multibyte functions (_mbschr, _mbsrchr,
 * _mbclen), so a lead byte and its trail byte are always taken together under the current code
 * page.
 */
#include "fsutil/MultiByteScan.h"

#include <mbstring.h>

namespace vantik {

namespace {
const unsigned char* AsBytes(const char* text) {
    return reinterpret_cast<const unsigned char*>(text);
}
}  // namespace

const char* FindFirstBackslash(const char* text) {
    if (text == nullptr) return nullptr;
    return reinterpret_cast<const char*>(_mbschr(AsBytes(text), '\\'));
}

const char* FindLastBackslash(const char* text) {
    if (text == nullptr) return nullptr;
    return reinterpret_cast<const char*>(_mbsrchr(AsBytes(text), '\\'));
}

std::int16_t LastCharacter(const char* text) {
    if (text == nullptr || text[0] == '\0') return 0;
    const unsigned char* bytes = AsBytes(text);
    std::int16_t last = 0;
    while (*bytes != '\0') {
        // A lead byte followed by the terminator counts as a single byte, so the walk never steps
        // past the end.
        const bool twoBytes = _mbclen(bytes) == 2 && bytes[1] != '\0';
        if (twoBytes) {
            last = static_cast<std::int16_t>((bytes[0] << 8) | bytes[1]);
            bytes += 2;
        } else {
            // The signed char cast makes the sign extension.
            last = static_cast<std::int16_t>(static_cast<signed char>(bytes[0]));
            bytes += 1;
        }
    }
    return last;
}

}  // namespace vantik
