// The regular-expression availability flag. The loader of the regular-expression library
// sets it at start-up; the option code reads it to force SearchReg and MaskReg off without it.
#include "config/regex_flag.h"

int regexAvailable = 0;
