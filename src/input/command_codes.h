// The command codes key reading returns and the names of the three command maps: the
// editor's 77 commands (map 0), the 20 line-input and menu commands (map 1) and the 22 filer
// commands (map 2), each map written once in its .def file.
#pragma once

#include <cstdint>

// What readCommand returns: -1 nothing to dispatch; 0..76 a command of the map read with;
// CommandText | b a text byte b to insert (a UTF-8 character arrives one byte per code);
// CommandPaste pasted text; CommandIdle no key in time.
constexpr int32_t CommandNone = -1;
// A bracketed paste for the reader that takes one: its text waits in takePastedText.
constexpr int32_t CommandPaste = -2;
// No key came within the time the reader was given (readCommand's idleMs).
constexpr int32_t CommandIdle = -3;
constexpr int32_t CommandText = 0x10000;
inline bool isTextCode(int32_t code) {
    return code >= 0 && (code & CommandText);
}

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
