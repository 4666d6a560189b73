// File masks: building a pattern list from an option text and matching file names against it.
// Wildcard matching walks name and pattern once, remembering only the last '*', so a pattern
// full of stars costs time proportional to the product of the lengths rather than growing
// exponentially as plain backtracking would.
#include "config/masks.h"

#include "platform/regex.h"

#include <cstring>
#include <string>

#include "platform/platform.h"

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

// ---- The filer's filter ----------------------------------------------------------------------

FilterState maskFilter;

void FilterState::reset() {
    if (hiddenValid) regexFree(hiddenRegex);
    if (maskValid) regexFree(maskRegex);
    *this = FilterState{};
}

FilterScope::FilterScope() {
    if (maskFilter.scopeDepth++ > 0) return;
    maskFilter.hiddenValid = maskFilter.maskValid = false;
    if (!settings.MaskReg) return;
    FilterState& f = maskFilter;
    if (!settings.HideExt.patterns.empty())
        f.hiddenValid =
            regexCompile(settings.HideExt.patterns[0].c_str(), RegexMaskFlags, f.hiddenRegex);
    if (!settings.filerMask.patterns.empty())
        f.maskValid =
            regexCompile(settings.filerMask.patterns[0].c_str(), RegexMaskFlags, f.maskRegex);
}

FilterScope::~FilterScope() {
    if (--maskFilter.scopeDepth > 0) return;
    if (maskFilter.hiddenValid) regexFree(maskFilter.hiddenRegex);
    if (maskFilter.maskValid) regexFree(maskFilter.maskRegex);
    maskFilter.hiddenValid = maskFilter.maskValid = false;
}

static bool matchesAnyWildcard(const char* name, const MaskList& list) {
    for (const std::string& pattern : list.patterns)
        if (wildcardMatch(name, pattern.c_str())) return true;
    return false;
}

bool filterEntry(const char* name, const char* dir) {
    FilterScope scope;  // compiles here unless a caller's scope already did
    plat::FileStat st;
    if (plat::fsStat((std::string(dir) + name).c_str(), st) && st.isDir) return true;
    if (!settings.HideExt.patterns.empty()) {
        if (settings.MaskReg) {
            const FilterState& f = maskFilter;
            if (f.hiddenValid && regexExec(f.hiddenRegex, name, 0, nullptr)) return false;
        } else if (matchesAnyWildcard(name, settings.HideExt)) {
            return false;
        }
    }
    if (settings.filerMask.patterns.empty()) return true;
    if (settings.MaskReg)
        return maskFilter.maskValid && regexExec(maskFilter.maskRegex, name, 0, nullptr);
    return matchesAnyWildcard(name, settings.filerMask);
}
