// Raw key input: console events become KeyCodes in a raw queue (characters as their UTF-8
// bytes, cursor and function keys as keysyms with one modifier bit, wheel and resize codes),
// the codes pass through a small input ring, and escape sequences found in that stream are
// folded into single codes through the sequence table. No timer is involved: whether more
// input is already pending decides how far a sequence is matched.
#include "console/keyinput.h"

#include <deque>

#include "console/sequences.h"
#include "console/state.h"
#include "console/vscreen.h"
#include "platform/platform.h"
#include "unicode/utf8.h"

// ---- Event source ----------------------------------------------------------------------------

static ConsoleReadFn sourceRead = plat::consoleRead;
static ConsolePendingFn sourcePending = plat::consolePending;
static ConsoleWaitFn sourceWait = plat::consoleWait;

void setConsoleEventSource(ConsoleReadFn read, ConsolePendingFn pending, ConsoleWaitFn wait) {
    sourceRead = read ? read : plat::consoleRead;
    sourcePending = pending ? pending : plat::consolePending;
    sourceWait = wait ? wait : read ? nullptr : plat::consoleWait;
}

// ---- Queues ----------------------------------------------------------------------------------

constexpr int BatchCapacity = 128;  // console events read in one call
constexpr int RawCapacity = 128;    // codes in the raw queue
constexpr int RingSize = 64;        // positions in the input ring (one always stays free)

static plat::ConsoleEvent batch[BatchCapacity];  // the last batch of console events
static int batchNext = 0, batchCount = 0;        // next event to decode; events in the batch

static int rawQueue[RawCapacity];  // codes decoded from the batch, first in first out
static int rawHead = 0;            // index of the first code
static int rawCount = 0;           // codes queued

static int ring[RingSize];          // codes waiting for sequence matching
static int ringRead = 0;            // position of the next code
static int ringWrite = 0;           // position the next code is stored at; equal: empty

static std::deque<std::string> pastes;  // texts of the KeyPaste codes queued, oldest first
static std::string currentPaste;        // text of the KeyPaste code readKeyCode returned last

static int readsSinceFlush = 0;     // keys read since the screen was last flushed (0..4)

static int ringCount() { return (ringWrite - ringRead + RingSize) % RingSize; }

// ---- Decoding --------------------------------------------------------------------------------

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

// The codes one event stands for, stored in codes[0..]; returns how many (0..4).
static int eventCodes(const plat::ConsoleEvent& e, int codes[4]) {
    switch (e.kind) {
    case plat::ConsoleEvent::Resize:
        codes[0] = KeyResize;
        return 1;
    case plat::ConsoleEvent::Wheel:
        codes[0] = e.wheel < 0 ? KeyWheelTowards : KeyWheelAway;
        return 1;
    case plat::ConsoleEvent::Paste:
        codes[0] = KeyPaste;
        return 1;
    case plat::ConsoleEvent::Key:
        break;
    }
    char32_t c = e.ch;
    if (c == 0) {
        for (const VirtualKeySym& v : virtualKeySyms) {
            if (v.virtualKey != e.virtualKey) continue;
            // Shift wins over Ctrl, and Ctrl over Alt: a keysym carries one modifier bit.
            int32_t code = v.keysym;
            if (e.mods & plat::ModShift) code += KeyShift;
            else if (e.mods & plat::ModCtrl) code += KeyCtrl;
            else if (e.mods & plat::ModAlt) code += KeyAlt;
            codes[0] = code;
            return 1;
        }
        return 0;  // F11 and every key without a keysym
    }
    if (c < 0x80) {
        codes[0] = static_cast<int>(c);
        return 1;
    }
    // A lone surrogate or a value beyond Unicode is no character; it is replaced, not passed
    // on as bytes that are not UTF-8.
    if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) c = 0xFFFD;
    char utf8[4];
    Bytes n = encodeUtf8(c, utf8);
    for (int k = 0; k < n.n; k++)
        codes[k] = static_cast<unsigned char>(utf8[k]);
    return n.n;
}

// Decodes events of the batch into the raw queue while their codes fit. A character that does
// not fit whole stays in the batch for the next refill, so a long paste is neither split
// inside a character nor cut short.
static void decodeBatch() {
    while (batchNext < batchCount) {
        int codes[4];
        int n = eventCodes(batch[batchNext], codes);
        if (rawCount + n > RawCapacity) return;
        if (batch[batchNext].kind == plat::ConsoleEvent::Paste)
            pastes.push_back(std::move(batch[batchNext].text));
        for (int i = 0; i < n; i++) rawQueue[(rawHead + rawCount++) % RawCapacity] = codes[i];
        batchNext++;
    }
}

// True when codes are waiting below the ring: in the raw queue, the batch or at the console.
static bool rawPending() {
    return rawCount > 0 || batchNext < batchCount || sourcePending();
}

int readRawCode() {
    if (rawCount == 0) {
        if (batchNext == batchCount) {
            int n = sourceRead(batch, BatchCapacity);
            if (n <= 0) return -1;
            batchNext = 0;
            batchCount = n;
        }
        decodeBatch();
        if (rawCount == 0) return -1;
    }
    int code = rawQueue[rawHead];
    rawHead = (rawHead + 1) % RawCapacity;
    rawCount--;
    return code;
}

// ---- Input ring ------------------------------------------------------------------------------

// The next code of the ring, filling it from the raw queue when it is empty: the first code
// waits at the console, the rest is whatever is already pending. heldBack codes have been
// taken out by the sequence matcher and may be put back; room is kept for them.
static int readRingCode(int heldBack) {
    int limit = RingSize - 1 - heldBack;
    while (ringWrite == ringRead) {
        int code = readRawCode();
        if (code != -1) {
            ring[ringWrite] = code;
            ringWrite = (ringWrite + 1) % RingSize;
        }
        while (ringCount() < limit && rawPending()) {
            code = readRawCode();
            if (code == -1) break;
            ring[ringWrite] = code;
            ringWrite = (ringWrite + 1) % RingSize;
        }
    }
    int code = ring[ringRead];
    ringRead = (ringRead + 1) % RingSize;
    return code;
}

// readKeyCode without the hand-over of a paste's text; with flush false the screen is left
// alone.
static int matchKeyCode(bool flush) {
    // While keys are queued the screen is refreshed on every fifth one only.
    if (flush) {
        if (ringWrite == ringRead || readsSinceFlush >= 4) {
            readsSinceFlush = 0;
            flushScreen();
        } else {
            readsSinceFlush++;
        }
    }

    int first = readRingCode(0);
    int c = first;
    int held[RingSize];  // codes read after the first while a sequence was matching
    int k = 0;
    int lo = 0, hi = console.sequenceTable.count; // candidate entries [lo, hi)
    for (;;) {
        int firstMatch = -1, lastMatch = -1;
        for (int i = lo; i < hi; i++) {
            const SequenceEntry& e = console.sequenceTable.entries[i];
            if (e.length > k && static_cast<unsigned char>(e.bytes[k]) == c) {
                // Sorted order puts a complete shorter sequence before the longer ones.
                if (e.length == k + 1) return e.code;
                if (firstMatch < 0) firstMatch = i;
                lastMatch = i;
            } else if (firstMatch >= 0) {
                break;
            }
        }
        // No waiting for the rest of a sequence; and a sequence longer than the ring can
        // give back is not matched.
        if (firstMatch < 0 || !inputPending() || k + 2 >= RingSize - 1) break;
        c = readRingCode(k);
        held[k++] = c;
        lo = firstMatch;
        hi = lastMatch + 1;
    }
    // Give back what was read ahead, so that it comes out again in the order it was read.
    for (int i = k - 1; i >= 0; i--) {
        ringRead = (ringRead + RingSize - 1) % RingSize;
        ring[ringRead] = held[i];
    }
    return first;
}

static int takeKeyCode(bool flush) {
    int code = matchKeyCode(flush);
    if (code == KeyPaste) {
        // The text goes with the code the moment it is read: a reader that drops the code
        // drops the text, and the next paste never gets an older one's.
        currentPaste.clear();
        if (!pastes.empty()) {
            currentPaste = std::move(pastes.front());
            pastes.pop_front();
        }
    }
    return code;
}

int readKeyCode() { return takeKeyCode(true); }

int readKeyCodeUnflushed() { return takeKeyCode(false); }

int readCharacterRest(int lead, int (*read)(), unsigned char* rest) {
    if (lead < 0 || lead > 0xFF) return 0;
    int n = utf8LeadLength(static_cast<unsigned char>(lead)).n;
    int taken = 0;
    for (int i = 1; i < n; i++) {
        int next = read();
        if (next < 0 || next > 0xFF || !isContinuationByte(static_cast<unsigned char>(next))) {
            unreadKeyCode(next);
            break;
        }
        if (rest) rest[taken] = static_cast<unsigned char>(next);
        taken++;
    }
    return taken;
}

void unreadKeyCode(int code) {
    if (code == KeyPaste) pastes.push_front(std::move(currentPaste));
    ringRead = (ringRead + RingSize - 1) % RingSize;
    ring[ringRead] = code;
}

bool inputPending() { return ringWrite != ringRead || rawPending(); }

bool waitForInput(int timeoutMs) {
    if (inputPending()) return true;
    return sourceWait ? sourceWait(timeoutMs) : sourcePending();
}

bool takePastedText(std::string& text) {
    text = std::move(currentPaste);
    currentPaste.clear();
    return !text.empty();
}

void resetKeyInput() {
    pastes.clear();
    currentPaste.clear();
    batchNext = batchCount = 0;
    rawHead = rawCount = 0;
    ringRead = ringWrite = 0;
    readsSinceFlush = 0;
}
