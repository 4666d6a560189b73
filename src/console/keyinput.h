// Raw key input: console records become KeyCodes (UTF-8 bytes, keysyms with modifier bits,
// wheel and resize codes), escape sequences in the input are folded through the
// SequenceTable, and the screen is flushed at a steady cadence while keys are read.
#pragma once

#include <cstdint>
#include <string>

// KeyCode values beyond the bytes.
enum : int32_t {
    KeyShift = 0x10000,
    KeyCtrl = 0x20000,
    KeyAlt = 0x40000,
    KeyWheelAway = 0xFFF0,
    KeyWheelTowards = 0xFFF1,
    KeyResize = 0xFFF8,
    KeyPaste = 0xFFF9,  // a bracketed paste arrived; takePastedText hands out its text
};

// Returns the next code of the raw queue, refilling it from the console; -1 when none.
int readRawCode();
// The next KeyCode after sequence matching; waits until there is one. The key-reading entry
// point of the rest of the program (with readKeyCodeUnflushed below).
int readKeyCode();
// readKeyCode that leaves the screen alone: for a key read while the terminal shows its own
// screen rather than the editor's.
int readKeyCodeUnflushed();
// Takes the continuation bytes of the character whose first byte `lead` was just read, with
// read (readKeyCode or readKeyCodeUnflushed): they arrive together, and a code that is not
// one is put back as a key of its own. The bytes taken go to rest (room for 3) when given;
// returns how many.
int readCharacterRest(int lead, int (*read)(), unsigned char* rest);
// Puts one code back in front of the input ring, so that the next readKeyCode returns it. Only
// for a code just taken with readKeyCode (its place in the ring is then free).
void unreadKeyCode(int code);
// True when a key is waiting: in the input ring, in the raw queue or at the console.
bool inputPending();
// Waits up to timeoutMs milliseconds for input; true as soon as a key (or another event) waits.
bool waitForInput(int timeoutMs);
// The text of the KeyPaste code readKeyCode returned last, if not taken yet (UTF-8, line ends
// as LF); false when there is none.
bool takePastedText(std::string& text);
// Forgets queued input (used by tests and after a shell escape).
void resetKeyInput();

namespace plat {
struct ConsoleEvent;
}

// Where console events come from: by default the platform's consoleRead and consolePending.
// Tests pass their own functions to feed events without a terminal; nullptrs restore the
// default.
using ConsoleReadFn = int (*)(plat::ConsoleEvent* out, int max);
using ConsolePendingFn = bool (*)();
// A source without a wait of its own does not wait: waitForInput asks its pending function.
using ConsoleWaitFn = bool (*)(int timeoutMs);
void setConsoleEventSource(ConsoleReadFn read, ConsolePendingFn pending,
                           ConsoleWaitFn wait = nullptr);
