// File masks: lists of file-name patterns (MaskList, in config/settings.h) and the rule that
// tests a name against them. With MaskReg off a list holds wildcard patterns ("*.obj",
// "?.c"); with it on, one regular expression as its single entry.
#pragma once

#include "config/settings.h"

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
