// Key reading: keys become CommandCodes through a key map, with two-key prefixes (echoed on
// the message line), text bytes for unbound printable keys, the window-size code, and the
// key-macro machine that records commands, binds a recording to a key and replays it.
#pragma once

#include <cstdint>
#include <vector>

// Returns a command index of the map, CommandText | byte, or CommandNone.
int readCommand(int map);

enum MacroState : int { MacroIdle = 0, MacroRecording = 1, MacroPlaying = 2, MacroJustBound = 3 };
extern int macroState;

struct KeyMacro {
    std::vector<int32_t> codes;
};
extern std::vector<KeyMacro> keyMacros;

// Reads the bytes a command takes after its key (the rest of a typed UTF-8 character, the key
// of literal input): from the macro being replayed, or from the keyboard, recorded as text
// codes while a macro is being recorded.
int readCommandByte();
// Resets the macro machine and forgets every macro (tests).
void resetMacros();
// Called for the window-size code before it is returned (the size-change handling).
extern void (*onResize)();
