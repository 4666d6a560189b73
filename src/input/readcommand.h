// Key reading: keys become Commands through a key map, with two-key prefixes (echoed on the
// message line), typed characters for unbound printable keys, the window-size change, and the
// key-macro machine that records commands, binds a recording to a key and replays it.
#pragma once

#include <cstdint>
#include <vector>

#include "console/keyinput.h"
#include "input/command_codes.h"

// Returns a command of the map, a typed character (whole), a window-size change (which the
// reader's loop takes over: takeResize, or the redraw of the loop that owns the flow), or
// None. With takesPaste a bracketed paste comes back as Paste (its text in takePastedText);
// otherwise it is dropped and counts as no key. A paste is never bound to a command nor
// recorded in a macro. With idleMs >= 0 and no key waiting, the screen is flushed and the wait
// for the first key lasts idleMs milliseconds at most: then Idle comes back, having read
// nothing. A key already waiting (or a macro being replayed) is read at once.
Command readCommand(int map, bool takesPaste = false, int idleMs = -1);

// Waits for one whole key from the keyboard (never from a macro); a paste met on the way is
// dropped. A window-size change met on the way is taken over at once (takeResize; the message
// line keeps its text) and the wait goes on; afterRepaint, when given, puts the cursor back
// where the waiting code shows it, else the cursor goes back to where it was. Every wait for
// "a key" reads through here.
KeyPress readWholeKey(void (*afterRepaint)() = nullptr);

// Reads the key a command takes after its own (the key of literal input, the key that
// dismisses a refusal): from the macro being replayed, or from the keyboard, recorded (when it
// is a character) while a macro is being recorded.
KeyPress readCommandKey();
// Starts recording a key macro, or ends the recording under way.
void toggleMacroRecording();

// Takes over a window-size change met in a wait inside a command (a menu, line input, a
// question): the screen is measured again and blanked, the text and every pane are drawn for
// the new size, and the message line shows its text again on the new last row.
void takeResize();
// Lays out again what sits above key reading (the filer's windows) for a new window size. The
// one hook left: a wait inside a command cannot hand the size change up to the filer's loop.
extern void (*relayoutAboveInput)();
