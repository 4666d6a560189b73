// Key reading: keys become CommandCodes through a key map, with two-key prefixes (echoed on
// the message line), text bytes for unbound printable keys, the window-size code, and the
// key-macro machine that records commands, binds a recording to a key and replays it.
#pragma once

#include <cstdint>
#include <vector>

// Returns a command index of the map, CommandText | byte, or CommandNone. With takesPaste a
// bracketed paste comes back as CommandPaste (its text in takePastedText); otherwise it is
// dropped and counts as no key. A paste is never bound to a command nor recorded in a macro.
// With idleMs >= 0 and no key waiting, the screen is flushed and the wait for the first key
// lasts idleMs milliseconds at most: then CommandIdle comes back, having read nothing. A key
// already waiting (or a macro being replayed) is read at once.
int readCommand(int map, bool takesPaste = false, int idleMs = -1);

// One whole key: a keysym, a control or ASCII code, or a typed character with every byte of its
// UTF-8 form, never a part of one.
struct WholeKey {
    int32_t code = 0;            // the KeyCode; for a character its first byte
    int length = 1;              // bytes of a character (1..4); 1 for every other key
    unsigned char bytes[4] = {}; // the character's UTF-8 bytes; bytes[0] == code
};

// Waits for one whole key from the keyboard (never from a macro): a multi-byte character comes
// back with all its bytes; a paste met on the way is dropped. A window-size change met on the way is taken over at once (the
// screen is re-measured and repainted, the message line keeps its text) and the wait goes on;
// afterRepaint, when given, puts the cursor back where the waiting code shows it, else the
// cursor goes back to where it was. Every wait for "a key" reads through here.
WholeKey readWholeKey(void (*afterRepaint)() = nullptr);

// Reads the bytes a command takes after its key (the rest of a typed UTF-8 character, the key
// of literal input): from the macro being replayed, or from the keyboard, recorded as text
// codes while a macro is being recorded.
int readCommandByte();
// Starts recording a key macro, or ends the recording under way.
void toggleMacroRecording();
// Takes over a new window size (re-measures the screen and blanks it); key reading follows it
// with a repaint of the text and every pane. A hook because the repaint is the redraw
// command, which sits above the key reader.
extern void (*onResize)();
