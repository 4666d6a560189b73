// File masks: building a pattern list from an option text and matching file names against it.
// Wildcard matching walks name and pattern once, remembering only the last '*', so a pattern
// full of stars costs time proportional to the product of the lengths rather than growing
// exponentially as plain backtracking would.
#include "config/masks.h"

#include "search/regex.h"

#include <cstring>

static unsigned char upperAscii(unsigned char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 'a' + 'A') : c;
}

void buildMaskList(MaskList& list, const char* text) {
    list.patterns.clear();
    if (!text) return;
    if (settings.MaskReg) {
        list.patterns.emplace_back(text);
        return;
    }
    const char* p = text;
    while (*p) {
        while (*p == ' ') p++;
        if (!*p) break;
        const char* start = p;
        while (*p && *p != ' ') p++;
        std::string word(start, p - start);
        if (word[0] == '.') word.insert(word.begin(), '*');
        list.patterns.push_back(std::move(word));
    }
}

bool wildcardMatch(const char* name, const char* pattern) {
    const unsigned char* n = reinterpret_cast<const unsigned char*>(name);
    const unsigned char* p = reinterpret_cast<const unsigned char*>(pattern);
    const unsigned char* starPattern = nullptr;  // just after the last '*' seen
    const unsigned char* starName = nullptr;     // where the name stood when that '*' was tried
    while (*n) {
        if (*p == '*') {
            starPattern = ++p;
            starName = n;
        } else if (*p && (*p == '?' || upperAscii(*p) == upperAscii(*n))) {
            p++;
            n++;
        } else if (starPattern) {
            // The last '*' takes one more byte and the rest of the pattern is tried again.
            p = starPattern;
            n = ++starName;
        } else {
            return false;
        }
    }
    while (*p == '*') p++;
    return *p == 0;
}

// The regular-expression side of a mask: the library is not part of the editor yet, so a
// regular-expression mask matches nothing, as one that does not compile would.
// Compiles the pattern for every test, as masks are few and names are tested rarely; a pattern
// that does not compile matches nothing.
static bool regexMaskMatch(const std::string& pattern, const char* name) {
    RegexHandle handle;
    if (!regexCompile(pattern.c_str(), RegexMaskFlags, handle)) return false;
    bool match = regexExec(handle, name, 0, nullptr);
    regexFree(handle);
    return match;
}

bool nameMatchesList(const char* path, const MaskList& list) {
    const char* slash = strrchr(path, '/');
    if (!slash || list.patterns.empty()) return false;
    const char* name = slash + 1;
    if (settings.MaskReg) return regexMaskMatch(list.patterns[0], name);
    for (const std::string& pattern : list.patterns)
        if (wildcardMatch(name, pattern.c_str())) return true;
    return false;
}
