// The command tables: the names of the editor's 77 commands (map 0) with their handlers, the
// 20 line-input and menu commands (map 1) and the 22 filer commands (map 2), and CommandCode,
// the value key reading returns.
#pragma once

#include <cstdint>

// What readCommand returns: -1 nothing to dispatch; 0..76 a command of the map read with;
// CommandText | b a text byte b to insert (a UTF-8 character arrives one byte per code);
// CommandPaste pasted text.
constexpr int32_t CommandNone = -1;
// A bracketed paste for the reader that takes one: its text waits in takePastedText.
constexpr int32_t CommandPaste = -2;
constexpr int32_t CommandText = 0x10000;
inline bool isTextCode(int32_t code) { return code >= 0 && (code & CommandText); }

using CommandHandler = void (*)();

struct CommandEntry {
    const char* name;        // op name; an empty slot (null) ends the map
    CommandHandler handler;  // called by the main loop for map 0; a no-op in maps 1 and 2
};

constexpr int CommandMapSize = 77;
constexpr int CommandMapCount = 3;

// Map 0 command codes, named after the op names: Cmd::op_cursor_up == 0.
namespace Cmd {
enum : int {
#define CMD(code, name) name = code,
#include "commands/commands.def"
#undef CMD
};
}
namespace SysCmd {
enum : int {
#define SYSCMD(code, name) name = code,
#include "frame/sys_commands.def"
#undef SYSCMD
};
}
namespace EffCmd {
enum : int {
#define EFFCMD(code, name) name = code,
#include "frame/eff_commands.def"
#undef EFFCMD
};
}

// The three maps of 77 slots each; unused slots have the empty name.
extern const CommandEntry commandTable[CommandMapCount][CommandMapSize];

// Number of named commands in a map (77, 20, 22).
int commandCount(int map);
// Index of an op name in a map, compared without ASCII case; a name without the "op_" prefix
// is compared with the table names without theirs. -1 when not found.
int findCommand(int map, const char* name);
// Calls the handler of a map 0 code.
void dispatchCommand(int code);
// Carries out what the main loop read: inserts a text byte into the current file (refused on a
// read-only one) or calls a map 0 handler. Without a current slot nothing happens.
void runCommandCode(int code);
// True for the map 0 commands that change the text (refused in a read-only file).
bool commandChangesText(int code);

#include "commands/handlers.h"
