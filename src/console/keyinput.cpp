// Raw key input: console events become whole keys in a raw queue (characters with their code
// point and UTF-8 bytes, cursor and function keys as keysyms with one modifier bit, wheel,
// resize and paste codes), the keys pass through a small input ring, and escape sequences found
// in that stream are folded into single keys through the sequence table. No timer is involved:
// whether more input is already pending decides how far a sequence is matched.
#include "console/keyinput.h"

#include <cstring>

#include "console/sequences.h"
#include "console/state.h"
#include "console/vscreen.h"
#include "unicode/utf8.h"

KeyInputState keyInput;

KeyInputState::KeyInputState()
    : sourceRead(plat::consoleRead), sourcePending(plat::consolePending),
      sourceWait(plat::consoleWait) {}

void KeyInputState::reset() {
    pastes.clear();
    currentPaste.clear();
    batchNext = batchCount = 0;
    rawHead = rawCount = 0;
    ringRead = ringWrite = 0;
    readsSinceFlush = 0;
}

void resetKeyInput() { keyInput.reset(); }

// ---- Keys ------------------------------------------------------------------------------------

KeyPress KeyPress::character(char32_t c) {
    // A lone surrogate or a value beyond Unicode is no character; it is replaced, not passed
    // on as bytes that are not UTF-8.
    if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) c = 0xFFFD;
    KeyPress k;
    k.ch = c;
    k.length = uint8_t(encodeUtf8(c, k.bytes).n);
    k.code = static_cast<unsigned char>(k.bytes[0]);
    return k;
}

KeyPress KeyPress::fromCode(int32_t code) {
    if (code >= 0 && code < 0x80) return character(char32_t(code));
    KeyPress k;
    k.code = code;
    if (code >= 0x80 && code <= 0xFF) {
        // A byte of its own, as a sequence may stand for one.
        k.ch = char32_t(code);
        k.length = 1;
        k.bytes[0] = char(code);
    }
    return k;
}

// ---- Event source ----------------------------------------------------------------------------

void setConsoleEventSource(ConsoleReadFn read, ConsolePendingFn pending, ConsoleWaitFn wait) {
    keyInput.sourceRead = read ? read : plat::consoleRead;
    keyInput.sourcePending = pending ? pending : plat::consolePending;
    keyInput.sourceWait = wait ? wait : read ? nullptr : plat::consoleWait;
}

// ---- Decoding --------------------------------------------------------------------------------

static int ringCount() {
    constexpr int size = KeyInputState::RingSize;
    return (keyInput.ringWrite - keyInput.ringRead + size) % size;
}

// Keys that produce keysyms when an event carries no character.
struct VirtualKeySym {
    uint16_t virtualKey;  // Vk* code
    int32_t keysym;       // X keysym value
};

static const VirtualKeySym virtualKeySyms[] = {
    {plat::VkF1, 0xFFBE},     {plat::VkF1 + 1, 0xFFBF}, {plat::VkF1 + 2, 0xFFC0},
    {plat::VkF1 + 3, 0xFFC1}, {plat::VkF1 + 4, 0xFFC2}, {plat::VkF1 + 5, 0xFFC3},
    {plat::VkF1 + 6, 0xFFC4}, {plat::VkF1 + 7, 0xFFC5}, {plat::VkF1 + 8, 0xFFC6},
    {plat::VkF10, 0xFFC7},    {plat::VkF12, 0xFFC9},
    {plat::VkHome, 0xFF50},   {plat::VkEnd, 0xFF57},    {plat::VkInsert, 0xFF63},
    {plat::VkDelete, 0xFFFF}, {plat::VkPageUp, 0xFF55}, {plat::VkPageDown, 0xFF56},
    {plat::VkUp, 0xFF52},     {plat::VkDown, 0xFF54},   {plat::VkLeft, 0xFF51},
    {plat::VkRight, 0xFF53},
};

// The key one event stands for; false for an event that is no key.
static bool eventKey(const plat::ConsoleEvent& e, KeyPress& key) {
    switch (e.kind) {
    case plat::ConsoleEvent::Resize:
        key = KeyPress::fromCode(KeyResize);
        return true;
    case plat::ConsoleEvent::Wheel:
        key = KeyPress::fromCode(e.wheel < 0 ? KeyWheelTowards : KeyWheelAway);
        return true;
    case plat::ConsoleEvent::Paste:
        key = KeyPress::fromCode(KeyPaste);
        return true;
    case plat::ConsoleEvent::Key:
        break;
    }
    if (e.ch != 0) {
        key = KeyPress::character(e.ch);
        return true;
    }
    for (const VirtualKeySym& v : virtualKeySyms) {
        if (v.virtualKey != e.virtualKey) continue;
        // Shift wins over Ctrl, and Ctrl over Alt: a keysym carries one modifier bit.
        int32_t code = v.keysym;
        if (e.mods & plat::ModShift) code += KeyShift;
        else if (e.mods & plat::ModCtrl) code += KeyCtrl;
        else if (e.mods & plat::ModAlt) code += KeyAlt;
        key = KeyPress::fromCode(code);
        return true;
    }
    return false;  // F11 and every key without a keysym
}

// Decodes the events of the batch into the raw queue while there is room.
static void decodeBatch() {
    KeyInputState& in = keyInput;
    while (in.batchNext < in.batchCount && in.rawCount < KeyInputState::RawCapacity) {
        plat::ConsoleEvent& e = in.batch[in.batchNext++];
        KeyPress key;
        if (!eventKey(e, key)) continue;
        if (e.kind == plat::ConsoleEvent::Paste) in.pastes.push_back(std::move(e.text));
        in.rawQueue[(in.rawHead + in.rawCount++) % KeyInputState::RawCapacity] = key;
    }
}

// True when keys are waiting below the ring: in the raw queue, the batch or at the console.
static bool rawPending() {
    return keyInput.rawCount > 0 || keyInput.batchNext < keyInput.batchCount ||
           keyInput.sourcePending();
}

KeyPress readRawKey() {
    KeyInputState& in = keyInput;
    if (in.rawCount == 0) {
        if (in.batchNext == in.batchCount) {
            int n = in.sourceRead(in.batch, KeyInputState::BatchCapacity);
            if (n <= 0) return KeyPress{};
            in.batchNext = 0;
            in.batchCount = n;
        }
        decodeBatch();
        if (in.rawCount == 0) return KeyPress{};
    }
    KeyPress key = in.rawQueue[in.rawHead];
    in.rawHead = (in.rawHead + 1) % KeyInputState::RawCapacity;
    in.rawCount--;
    return key;
}

// ---- Input ring ------------------------------------------------------------------------------

static void pushRing(const KeyPress& key) {
    keyInput.ring[keyInput.ringWrite] = key;
    keyInput.ringWrite = (keyInput.ringWrite + 1) % KeyInputState::RingSize;
}

// The next key of the ring, filling it from the raw queue when it is empty: the first key
// waits at the console, the rest is whatever is already pending. heldBack keys have been
// taken out by the sequence matcher and may be put back; room is kept for them.
static KeyPress readRingKey(int heldBack) {
    KeyInputState& in = keyInput;
    int limit = KeyInputState::RingSize - 1 - heldBack;
    while (in.ringWrite == in.ringRead) {
        KeyPress key = readRawKey();
        if (key.code != -1) pushRing(key);
        while (ringCount() < limit && rawPending()) {
            key = readRawKey();
            if (key.code == -1) break;
            pushRing(key);
        }
    }
    KeyPress key = in.ring[in.ringRead];
    in.ringRead = (in.ringRead + 1) % KeyInputState::RingSize;
    return key;
}

// Whether a sequence entry holds the character key at byte offset at: the key's bytes follow
// there (a key that is no character never matches).
static bool entryHolds(const SequenceEntry& e, int at, const KeyPress& key) {
    return key.isCharacter() && e.length >= at + key.length &&
           memcmp(e.bytes + at, key.bytes, key.length) == 0;
}

// readKey without the hand-over of a paste's text; with flush false the screen is left alone.
static KeyPress matchKey(bool flush) {
    KeyInputState& in = keyInput;
    // While keys are queued the screen is refreshed on every fifth one only.
    if (flush) {
        if (in.ringWrite == in.ringRead || in.readsSinceFlush >= 4) {
            in.readsSinceFlush = 0;
            flushScreen();
        } else {
            in.readsSinceFlush++;
        }
    }

    constexpr int RingSize = KeyInputState::RingSize;
    KeyPress first = readRingKey(0);
    KeyPress key = first;
    KeyPress held[RingSize];  // keys read after the first while a sequence was matching
    int k = 0;           // keys held
    int at = 0;          // bytes of the sequences matched so far
    int lo = 0, hi = console.sequenceTable.count; // candidate entries [lo, hi)
    for (;;) {
        int firstMatch = -1, lastMatch = -1;
        for (int i = lo; i < hi; i++) {
            const SequenceEntry& e = console.sequenceTable.entries[i];
            if (entryHolds(e, at, key)) {
                // Sorted order puts a complete shorter sequence before the longer ones.
                if (e.length == at + key.length) return KeyPress::fromCode(e.code);
                if (firstMatch < 0) firstMatch = i;
                lastMatch = i;
            } else if (firstMatch >= 0) {
                break;
            }
        }
        // No waiting for the rest of a sequence; and a sequence longer than the ring can
        // give back is not matched.
        if (firstMatch < 0 || !inputPending() || k + 2 >= RingSize - 1) break;
        at += key.length;
        key = readRingKey(k);
        held[k++] = key;
        lo = firstMatch;
        hi = lastMatch + 1;
    }
    // Give back what was read ahead, so that it comes out again in the order it was read.
    for (int i = k - 1; i >= 0; i--) {
        in.ringRead = (in.ringRead + RingSize - 1) % RingSize;
        in.ring[in.ringRead] = held[i];
    }
    return first;
}

static KeyPress takeKey(bool flush) {
    KeyPress key = matchKey(flush);
    if (key.code == KeyPaste) {
        // The text goes with the key the moment it is read: a reader that drops the key
        // drops the text, and the next paste never gets an older one's.
        keyInput.currentPaste.clear();
        if (!keyInput.pastes.empty()) {
            keyInput.currentPaste = std::move(keyInput.pastes.front());
            keyInput.pastes.pop_front();
        }
    }
    return key;
}

KeyPress readKey() { return takeKey(true); }

KeyPress readKeyUnflushed() { return takeKey(false); }

void unreadKey(const KeyPress& key) {
    KeyInputState& in = keyInput;
    if (key.code == KeyPaste) in.pastes.push_front(std::move(in.currentPaste));
    in.ringRead = (in.ringRead + KeyInputState::RingSize - 1) % KeyInputState::RingSize;
    in.ring[in.ringRead] = key;
}

bool inputPending() { return keyInput.ringWrite != keyInput.ringRead || rawPending(); }

bool waitForInput(int timeoutMs) {
    if (inputPending()) return true;
    return keyInput.sourceWait ? keyInput.sourceWait(timeoutMs) : keyInput.sourcePending();
}

bool takePastedText(std::string& text) {
    text = std::move(keyInput.currentPaste);
    keyInput.currentPaste.clear();
    return !text.empty();
}
