// The key-name table behind the bracketed names of the key-name syntax ("[ESC]", "[Page_Up]",
// "[F01]"): the control-character rows, then the X11 keysym names of the groups the editor
// knows with a few short names of its own. The table is generated at build time from the
// X11 keysym definitions (tools/gen_keysyms.cpp).
#pragma once

#include <cstdint>

struct KeyNameEntry {
    const char* name;  // key name as written between brackets, compared without ASCII case
    int32_t value;     // the character (9, 10, 13, 27, 32) or keysym it stands for
};

// In table order; lookups take the first entry that begins with the given name.
extern const KeyNameEntry keyNameTable[];
extern const int keyNameTableRows;
