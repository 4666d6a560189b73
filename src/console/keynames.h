// The key-name table behind the bracketed names of the key-name syntax ("[ESC]", "[Page_Up]",
// "[F01]"): the control-character rows, then the X11 keysym names of the groups the editor
// knows with a few short names of its own. The table is generated at build time from the
// X11 keysym definitions (tools/gen_keysyms.cpp).
#pragma once

#include <cstdint>
#include <string>

struct KeyNameEntry {
    const char* name;  // key name as written between brackets, compared without ASCII case
    int32_t value;     // the character (9, 10, 13, 27, 32) or keysym it stands for
};

// In table order; lookups take the first entry that begins with the given name.
extern const KeyNameEntry keyNameTable[];
extern const int keyNameTableRows;

// The name of one key in the key-name syntax, as parseKeyName reads it back: "^O", "[ESC]",
// "[SPACE]", "x", "[F1]", "\[Up]", "^[Prior]", "@[F1]", "[WHUP]". Empty for a key the syntax
// cannot name (a single byte of a multi-byte character).
std::string keyName(int32_t key);
// The name of a key or key pair as a binding holds it (key2 -1 for one key): a second key that
// is a letter or a control letter is shown as its capital, since a binding takes them alike
// ("^KW" for ^K w, ^K W and ^K ^W).
std::string keySequenceName(int32_t key, int32_t key2);

// Reads up to n (1 or 2) keys from a key name; returns how many were read, keys[] gets the
// codes and -1 for unread positions. 0 when the text is unusable (an unknown bracketed name).
int parseKeyName(const char* text, int n, int32_t keys[2]);
// Looks a name up in the key-name table (case-insensitive prefix, first match wins); false
// when no entry begins with it.
bool lookupKeyName(const char* name, int32_t& value);
// Number of rows of the key-name table.
int keyNameCount();
