// Raw key input: console records become whole keys (a typed character with its code point and
// UTF-8 bytes, a keysym with its modifier bit, a wheel, resize or paste code), escape sequences
// in the input are folded through the SequenceTable, and the screen is flushed at a steady
// cadence while keys are read.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

#include "platform/platform.h"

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

// One whole key, decoded once from the console event it came from.
struct KeyPress {
    int32_t code = -1;    // the KeyCode: a character's first byte, a keysym with its modifier
                          // bit, or one of the codes above; -1 for no key
    char32_t ch = 0;      // a character's code point (control characters too); 0 otherwise
    uint8_t length = 0;   // bytes of the character (1..4); 0 for a key that is no character
    char bytes[4] = {};   // the character's UTF-8 form

    bool isCharacter() const { return length > 0; }
    std::string_view text() const { return {bytes, length}; }
    // A typed character (a lone surrogate or a value beyond Unicode becomes U+FFFD).
    static KeyPress character(char32_t c);
    // A code as the sequence table gives it: a byte is a character of its own, anything else
    // a key as it stands.
    static KeyPress fromCode(int32_t code);
};

// Returns the next key of the raw queue, refilling it from the console; code -1 when none.
KeyPress readRawKey();
// The next whole key after sequence matching; waits until there is one. The key-reading entry
// point of the rest of the program (with readKeyUnflushed below).
KeyPress readKey();
// readKey that leaves the screen alone: for a key read while the terminal shows its own
// screen rather than the editor's.
KeyPress readKeyUnflushed();
// readKey for a reader that wants no more than the key's code.
inline int readKeyCode() { return readKey().code; }
// Puts one key back in front of the input ring, so that the next readKey returns it. Only for
// a key just taken with readKey (its place in the ring is then free).
void unreadKey(const KeyPress& key);
inline void unreadKeyCode(int code) { unreadKey(KeyPress::fromCode(code)); }
// True when a key is waiting: in the input ring, in the raw queue or at the console.
bool inputPending();
// Waits up to timeoutMs milliseconds for input; true as soon as a key (or another event) waits.
bool waitForInput(int timeoutMs);
// The text of the KeyPaste key readKey returned last, if not taken yet (UTF-8, line ends as
// LF); false when there is none.
bool takePastedText(std::string& text);
// Forgets queued input (used by tests and after a shell escape).
void resetKeyInput();

// Where console events come from: by default the platform's consoleRead and consolePending.
// Tests pass their own functions to feed events without a terminal; nullptrs restore the
// default.
using ConsoleReadFn = int (*)(plat::ConsoleEvent* out, int max);
using ConsolePendingFn = bool (*)();
// A source without a wait of its own does not wait: waitForInput asks its pending function.
using ConsoleWaitFn = bool (*)(int timeoutMs);
void setConsoleEventSource(ConsoleReadFn read, ConsolePendingFn pending,
                           ConsoleWaitFn wait = nullptr);

// The key reader's state: the queues between the console and readKey.
struct KeyInputState {
    static constexpr int BatchCapacity = 128;  // console events read in one call
    static constexpr int RawCapacity = 128;    // keys in the raw queue
    static constexpr int RingSize = 64;        // positions in the input ring (one stays free)

    plat::ConsoleEvent batch[BatchCapacity]; // the last batch of console events
    int batchNext = 0;              // next event to decode
    int batchCount = 0;             // events in the batch

    KeyPress rawQueue[RawCapacity];      // keys decoded from the batch, first in first out
    int rawHead = 0;                // index of the first key
    int rawCount = 0;               // keys queued

    KeyPress ring[RingSize];             // keys waiting for sequence matching
    int ringRead = 0;               // position of the next key
    int ringWrite = 0;              // position the next key is stored at; equal: empty

    std::deque<std::string> pastes; // texts of the KeyPaste keys queued, oldest first
    std::string currentPaste;       // text of the KeyPaste key readKey returned last
    int readsSinceFlush = 0;        // keys read since the screen was last flushed (0..4)

    // Where events come from. Wiring rather than state: reset() leaves it, and
    // setConsoleEventSource(nullptr, nullptr) gives the platform's back.
    ConsoleReadFn sourceRead;
    ConsolePendingFn sourcePending;
    ConsoleWaitFn sourceWait;

    KeyInputState();
    // Forgets every queued event, key and paste.
    void reset();
};
extern KeyInputState keyInput;
