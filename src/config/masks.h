// File masks: lists of file-name patterns (MaskList, in config/settings.h) and the rule that
// tests a name against them. With MaskReg off a list holds wildcard patterns ("*.obj",
// "?.c"); with it on, one regular expression as its single entry.
#pragma once

#include "config/settings.h"
#include "platform/regex.h"

// Empties list and fills it from text: with MaskReg on the whole text is the single entry;
// otherwise the words between spaces, a word beginning with '.' getting a '*' in front. A
// null text leaves the list empty.
void buildMaskList(MaskList& list, const char* text);
// Whether name matches pattern byte by byte, ASCII case ignored: '*' any run of bytes, '?' any
// one byte (a multi-byte character needs one '?' per byte); the whole name must be used.
bool wildcardMatch(const char* name, const char* pattern);
// Whether the file-name part of path (after its last '/') matches the list. A path without '/'
// or an empty list matches nothing.
bool nameMatchesList(const char* path, const MaskList& list);

// Keeps the hidden-file list and the filer mask compiled while it lives (with MaskReg on), so
// that a directory read or a completion compiles each expression once instead of per name.
// Scopes may nest; the outermost one compiles and releases.
struct FilterScope {
    FilterScope();
    ~FilterScope();
    FilterScope(const FilterScope&) = delete;
    FilterScope& operator=(const FilterScope&) = delete;
};

// The compiled forms of the hidden-file list and the filer mask, valid while a FilterScope
// lives and MaskReg is on: one record for the whole program.
struct FilterState {
    RegexHandle hiddenRegex, maskRegex;
    bool hiddenValid = false, maskValid = false;
    int scopeDepth = 0; // FilterScopes alive

    // Frees what is compiled and forgets the scopes.
    void reset();
};
extern FilterState maskFilter;

// Whether a directory entry is listed: a directory (dir followed by name) always is; a file is
// dropped when it matches the hidden-file list and, while a filer mask is set, kept only when
// it matches the mask. A mask expression that does not compile hides every file; a hidden-file
// expression that does not compile hides none. dir ends in '/'.
bool filterEntry(const char* name, const char* dir);
