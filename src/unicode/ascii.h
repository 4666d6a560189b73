// ASCII case: the editor's own names (options, keys, commands, rc sections) and the search's
// literal prefilter fold only A-Z, whatever the locale says.
#pragma once

#include <cstddef>

constexpr char asciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? char(c + 32) : c;
}
constexpr unsigned char asciiLower(unsigned char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + 32) : c;
}

// Whether a and b are the same text without ASCII case.
inline bool sameIgnoringCase(const char* a, const char* b) {
    while (*a && asciiLower(*a) == asciiLower(*b))
        a++, b++;
    return asciiLower(*a) == asciiLower(*b);
}

// Whether the first n bytes of a and b are equal without ASCII case (a NUL in either ends the
// text).
inline bool samePrefixIgnoringCase(const char* a, const char* b, size_t n) {
    for (size_t i = 0; i < n; i++) {
        char x = asciiLower(a[i]), y = asciiLower(b[i]);
        if (x != y) return false;
        if (!x) return true;
    }
    return true;
}
