// The command table: the handlers of the editor's 77 commands (map 0) beside their names, the
// no-op entries of the line-input and filer maps, and the dispatch of what the main loop read.
// The codes and names themselves are input/command_codes.h.
#pragma once

#include "commands/handlers.h"
#include "input/command_codes.h"

struct CommandEntry {
    const char* name;        // op name; an empty slot (null) ends the map
    CommandHandler handler;  // called by the main loop for map 0; a no-op in maps 1 and 2
};

// The three maps of 77 slots each; unused slots have the empty name.
extern const CommandEntry commandTable[CommandMapCount][CommandMapSize];

// Calls the handler of a map 0 code.
void dispatchCommand(int code);
// Carries out what the main loop read: inserts a typed character or a paste into the current
// file (refused on a read-only one) or calls a map 0 handler. Without a current slot nothing
// happens.
void runCommand(const Command& command);
// True for the map 0 commands that change the text (refused in a read-only file).
bool commandChangesText(int code);
