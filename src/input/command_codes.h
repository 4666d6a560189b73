// The commands key reading returns and the names of the three command maps: the
// editor's 77 commands (map 0), the 20 line-input and menu commands (map 1) and the 22 filer
// commands (map 2), each map written once in its .def file.
#pragma once

#include <cstdint>

#include "console/keyinput.h"

// Command indexes that are no command of a map.
constexpr int32_t CommandNone = -1;

// What readCommand returns.
struct Command {
    enum Kind : uint8_t {
        None,    // nothing to dispatch (an unbound key, a macro being bound or started)
        Run,     // the command `index` of the map read with
        Text,    // the typed character `key`, to insert
        Paste,   // a bracketed paste for the reader that takes one: its text waits in
                 // takePastedText
        Idle,    // no key came within the time the reader was given (readCommand's idleMs)
        Resize,  // the window's size changed: the reader's loop takes it over
    };
    Kind kind = None;
    int32_t index = CommandNone; // Run: the command's index in its map
    KeyPress key;                     // Text: the character, whole

    static Command run(int32_t index) { return Command{Run, index, KeyPress{}}; }
    static Command text(const KeyPress& key) { return Command{Text, CommandNone, key}; }
    static Command of(Kind kind) { return Command{kind, CommandNone, KeyPress{}}; }
    // Whether this runs the command `index`.
    bool is(int32_t i) const { return kind == Run && index == i; }
};

constexpr int CommandMapSize = 77;
constexpr int CommandMapCount = 3;

// Map 0 command codes, named after the op names: Cmd::op_cursor_up == 0.
namespace Cmd {
enum : int {
#define CMD(code, name) name = code,
#include "input/commands.def"
#undef CMD
};
} // namespace Cmd
namespace SysCmd {
enum : int {
#define SYSCMD(code, name) name = code,
#include "input/sys_commands.def"
#undef SYSCMD
};
} // namespace SysCmd
namespace EffCmd {
enum : int {
#define EFFCMD(code, name) name = code,
#include "input/eff_commands.def"
#undef EFFCMD
};
} // namespace EffCmd

// Number of named commands in a map (77, 20, 22).
int commandCount(int map);
// The op name of a command of a map; null past the map's last command.
const char* commandName(int map, int code);
// Index of an op name in a map, compared without ASCII case; a name without the "op_" prefix
// is compared with the table names without theirs. -1 when not found.
int findCommand(int map, const char* name);
