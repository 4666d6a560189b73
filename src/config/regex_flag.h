// Whether the regular-expression library could be loaded. Until it is, SearchReg and MaskReg
// read as off and file masks are wildcard lists.
#pragma once

// 1 once the regular-expression loader has found the library; 0 otherwise.
extern int regexAvailable;
