// The handlers of the editor's commands, one per row of commands.def, each defined in the
// file of src/commands/ named for its subsystem (the README lists command and file). A
// handler gathers what the user is asked and shown and calls the code below it.
#pragma once

using CommandHandler = void (*)();

#define CMD(code, name) void name();
#include "input/commands.def"
#undef CMD
