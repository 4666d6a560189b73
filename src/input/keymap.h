// Key bindings: the key-name syntax ("^KW", "[ESC]O", "\[LEFT]", "@[F01]"), the key-name table,
// the three KeyMaps (editor, line input and menus, filer) and their default bindings.
#pragma once

#include <cstdint>
#include <vector>

constexpr int KeyMapCapacity = 200;
constexpr int BindingArgCount = 3;

struct KeyBinding {
    int32_t key;        // first key
    int32_t key2;       // second key or -1; a letter is stored as its control code
    int32_t command;    // command index in the map's CommandTable, or the macro number
    char* args[BindingArgCount + 1];  // owned argument texts, null-terminated vector
    int32_t isMacro;    // 1: command is a macro number
};

struct KeyMap {
    KeyBinding bindings[KeyMapCapacity];
    int count = 0;
};

enum : int { MapEditor = 0, MapSys = 1, MapFiler = 2 };
extern KeyMap keyMaps[3];

// Arguments of the binding that produced the last command (null-terminated vector, never null).
extern char** boundArgs;

// Reads up to n (1 or 2) keys from a key name; returns how many were read, keys[] gets the
// codes and -1 for unread positions. 0 when the text is unusable (an unknown bracketed name).
int parseKeyName(const char* text, int n, int32_t keys[2]);
// Looks a name up in the key-name table (case-insensitive prefix, first match wins); false
// when no entry begins with it.
bool lookupKeyName(const char* name, int32_t& value);
// Number of rows of the key-name table.
int keyNameCount();

KeyBinding* bindKey(int map, int isMacro, int command, int32_t key, int32_t key2);
// The binding of (key, key2); key2 -1 for a single key (a letter key2 is folded as in bindKey).
// Returns the binding with *status 1, or null with *status -1 when key begins other bindings
// (a prefix) and 0 when nothing is bound. status may be null.
KeyBinding* findBinding(int map, int32_t key, int32_t key2, int* status);
void setBindingArgs(KeyBinding* b, const char* argText);
void bindDefault(int map, const char* keyName, const char* commandText);
void installKeyMaps();
// Empties all three maps (start-up and tests).
void clearKeyMaps();

// One default binding as written in the built-in table.
struct DefaultBinding {
    const char* keys;     // key name of one key or a key pair
    const char* command;  // op name (without "op_"), optionally followed by arguments
};
// The default bindings of a map that take effect, in table order: a key name that appears a
// second time (bound already, so ignored) is left out. Used by the usage text and the manual.
std::vector<DefaultBinding> defaultBindings(int map);
