// Key bindings: the key-name syntax ("^KW", "[ESC]O", "\[LEFT]", "@[F01]"), the key-name table,
// the three KeyMaps (editor, line input and menus, filer) and their default bindings.
#pragma once

#include "config/options.h"
#include "console/keynames.h"
#include "input/command_codes.h"

#include <cstdint>
#include <string>
#include <vector>

struct LineBuffer;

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

enum MacroState : int { MacroIdle = 0, MacroRecording = 1, MacroPlaying = 2, MacroJustBound = 3 };

struct KeyMacro {
    std::vector<Command> steps; // the commands and keys recorded, in order
};

// What turns keys into commands: the three key maps, the arguments of the last binding and the
// key-macro machine.
struct KeyState {
    KeyMap maps[3];                   // indexed by MapEditor, MapSys, MapFiler
    char* const* boundArgs;           // arguments of the binding that produced the last command
                                      // (null-terminated vector, never null)
    int macroState = MacroIdle;       // a MacroState
    std::vector<KeyMacro> macros;     // bound macros, indexed by macro number
    std::vector<Command> macroBuffer; // the recording, or the macro being replayed
    size_t replayPos = 0;             // next step of macroBuffer to replay
    std::string macroMessage;         // shown at the next read after a macro was bound
    LineBuffer* activeInput = nullptr; // the line-input field being edited; null outside one

    KeyState();
    // Empties all three maps and forgets every macro (start-up and tests).
    void reset();
};
extern KeyState keys;

KeyBinding* bindKey(int map, int isMacro, int command, int32_t key, int32_t key2);
// The binding of (key, key2); key2 -1 for a single key (a letter key2 is folded as in bindKey).
// Returns the binding with *status 1, or null with *status -1 when key begins other bindings
// (a prefix) and 0 when nothing is bound. status may be null.
KeyBinding* findBinding(int map, int32_t key, int32_t key2, int* status);
void setBindingArgs(KeyBinding* b, const char* argText);
void bindDefault(int map, const char* keyName, const char* commandText);
// Whether installKeyMaps reads the terminal's own file ("term.<name>", an rc file in the
// configuration directory) on top of the built-in sequences; tests skip it.
enum class TerminalFile { Read, Skip };
// Fills the terminal's key sequences and the default bindings of every map the rc file left
// empty.
void installKeyMaps(TerminalFile terminalFile = TerminalFile::Skip);

// One default binding as written in the built-in table.
struct DefaultBinding {
    const char* keys;     // key name of one key or a key pair
    const char* command;  // op name (without "op_"), optionally followed by arguments
};
// The default bindings of a map that take effect, in table order: a key name that appears a
// second time (bound already, so ignored) is left out. Used by the usage text and the manual.
std::vector<DefaultBinding> defaultBindings(int map);

// The rc file's key sections: carries out one line of the key section `sectionName` ("" for the
// editor's keys, "sys" for line input and menus, "eff" for the filer): the command named by the
// section and the line's first right-hand word, bound to each key of the left-hand side.
void bindRcLine(const std::string& sectionName, const RcLine& line);
// What the editor's rc reading hands on: sequences to the terminal sequence table, key lines to
// bindRcLine.
RcHandlers editorRcHandlers();
