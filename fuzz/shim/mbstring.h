#pragma once
// Stands for the Windows C runtime's <mbstring.h> in the native fuzz build, and
// only there: the few multibyte-string functions that our pure path code calls,
// written from their documented behaviour in the current multibyte code page
// (see mbctype.h beside this file). A lead byte and the byte after it are one
// character; a lead byte that the terminator follows is a character of its own,
// and nothing is read past the terminator.

#include "mbctype.h"

#include <cstddef>

namespace vantik_fuzz_shim {

inline std::size_t CharacterLength(const unsigned char* text) {
    return _ismbblead(text[0]) && text[1] != '\0' ? 2 : 1;
}

inline unsigned int CharacterValue(const unsigned char* text) {
    return CharacterLength(text) == 2 ? (text[0] << 8) | text[1] : text[0];
}

}  // namespace vantik_fuzz_shim

// 2 for a lead byte, else 1; the byte after it is not looked at.
inline std::size_t _mbclen(const unsigned char* character) { return _ismbblead(character[0]) ? 2 : 1; }

inline unsigned char* _mbschr(const unsigned char* text, unsigned int character) {
    for (; *text != '\0'; text += vantik_fuzz_shim::CharacterLength(text)) {
        if (vantik_fuzz_shim::CharacterValue(text) == character) return const_cast<unsigned char*>(text);
    }
    return nullptr;
}

inline unsigned char* _mbsrchr(const unsigned char* text, unsigned int character) {
    const unsigned char* last = nullptr;
    for (; *text != '\0'; text += vantik_fuzz_shim::CharacterLength(text)) {
        if (vantik_fuzz_shim::CharacterValue(text) == character) last = text;
    }
    return const_cast<unsigned char*>(last);
}
