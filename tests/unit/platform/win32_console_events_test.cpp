// Console input records turned into console events: characters with and without modifiers,
// surrogate pairs, the editing and function keys, the repeat count, size changes and the wheel.
// Records are built by hand, so no console is needed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win32/console_events.h"

using plat::ConsoleEvent;

namespace {

// Starts from a zeroed record, so every field not set here (scan code, key state flags beyond
// `state`) is zero; `repeat` defaults to 1 as in a single press.
INPUT_RECORD keyRecord(bool down, WORD vk, wchar_t ch, DWORD state, WORD repeat = 1) {
    INPUT_RECORD r{};
    r.EventType = KEY_EVENT;
    r.Event.KeyEvent.bKeyDown = down;
    r.Event.KeyEvent.wRepeatCount = repeat;
    r.Event.KeyEvent.wVirtualKeyCode = vk;
    r.Event.KeyEvent.uChar.UnicodeChar = ch;
    r.Event.KeyEvent.dwControlKeyState = state;
    return r;
}

// Key presses are all most cases need, because the decoder drops key-up records; the one key-up it
// uses, the release of Alt, is built with keyRecord directly.
INPUT_RECORD down(WORD vk, wchar_t ch, DWORD state = 0, WORD repeat = 1) {
    return keyRecord(true, vk, ch, state, repeat);
}

// The 100x30 size is never checked: describe prints only "resize" for this kind.
INPUT_RECORD resizeRecord() {
    INPUT_RECORD r{};
    r.EventType = WINDOW_BUFFER_SIZE_EVENT;
    r.Event.WindowBufferSizeEvent.dwSize = {100, 30};
    return r;
}

INPUT_RECORD mouseRecord(DWORD flags, int16_t delta) {
    INPUT_RECORD r{};
    r.EventType = MOUSE_EVENT;
    r.Event.MouseEvent.dwEventFlags = flags;
    // The wheel delta goes in the high word of the button state: -120 becomes 0xFF88 there, giving
    // 0xFF880000, and +120 gives 0x00780000.
    r.Event.MouseEvent.dwButtonState = DWORD(uint16_t(delta)) << 16;
    return r;
}

// The events as text: "c:<code point hex>/<mods>", "vk:<hex>/<mods>", "resize", "wheel:<+-1>".
std::string describe(const std::vector<ConsoleEvent>& events) {
    std::string s;
    char buf[48];
    for (const ConsoleEvent& e : events) {
        if (!s.empty()) s += ' ';
        switch (e.kind) {
        case ConsoleEvent::Key:
            // A nonzero character wins, so a record with both a character and a virtual key prints
            // only as "c:"; the expected "vk:" strings therefore need the decoder to leave ch at
            // 0.
            if (e.ch)
                snprintf(buf, sizeof buf, "c:%X/%d", unsigned(e.ch), e.mods);
            else
                snprintf(buf, sizeof buf, "vk:%X/%d", e.virtualKey, e.mods);
            s += buf;
            break;
        case ConsoleEvent::Resize:
            s += "resize";
            break;
        case ConsoleEvent::Wheel:
            // %+d always prints the sign, so the expected text reads "wheel:+1" rather than
            // "wheel:1".
            snprintf(buf, sizeof buf, "wheel:%+d", e.wheel);
            s += buf;
            break;
        case ConsoleEvent::Paste:
            s += "paste";
            break;
        }
    }
    return s;
}

std::string decodeAll(const std::vector<INPUT_RECORD>& records) {
    // A fresh state per call keeps a pending high surrogate from one case's records from pairing
    // with the next case's records.
    plat::ConsoleDecodeState state;
    std::vector<ConsoleEvent> events;
    for (const INPUT_RECORD& r : records)
        plat::consoleEventsFromRecord(r, state, events);
    return describe(events);
}

struct RecordCase {
    const char* what;
    std::vector<INPUT_RECORD> records;
    const char* events;
};

} // namespace

TEST(ConsoleEvents, RecordsBecomeEvents) {
    const DWORD lalt = LEFT_ALT_PRESSED, ralt = RIGHT_ALT_PRESSED;
    const DWORD lctrl = LEFT_CTRL_PRESSED, rctrl = RIGHT_CTRL_PRESSED;
    const DWORD shift = SHIFT_PRESSED;
    // Modifier numbers in the expected text add up as Shift 1, Ctrl 2, Alt 4, e.g. Ctrl+Shift is
    // "/3" and Ctrl+Alt "/6". Left Ctrl with right Alt (AltGr) drops both, leaving only Shift. A
    // surrogate pair joins as (0xD83D-0xD800)*0x400 + (0xDE00-0xDC00) + 0x10000 = 0xF400 + 0x200 +
    // 0x10000 = 0x1F600.
    const RecordCase cases[] = {
        {"letters", {down('A', L'a'), down('B', L'B', shift)}, "c:61/0 c:42/1"},
        {"Ctrl+letter is the control character", {down('K', 0x0B, lctrl)}, "c:B/2"},
        {"right Ctrl counts as Ctrl", {down('Q', 0x11, rctrl)}, "c:11/2"},
        {"Alt+letter keeps Alt beside the letter", {down('X', L'x', lalt)}, "c:78/4"},
        {"AltGr character is plain", {down('Q', L'@', lctrl | ralt)}, "c:40/0"},
        {"AltGr with Shift keeps Shift", {down('7', L'{', lctrl | ralt | shift)}, "c:7B/1"},
        {"Ctrl+Alt control character keeps both", {down('A', 0x01, lctrl | lalt)}, "c:1/6"},
        {"Enter, Backspace, Tab, Escape",
         {down(VK_RETURN, 13), down(VK_BACK, 8), down(VK_TAB, 9), down(VK_ESCAPE, 27)},
         "c:D/0 c:8/0 c:9/0 c:1B/0"},
        {"Escape, Enter, Backspace, Tab without a character (wine's console)",
         {down(VK_ESCAPE, 0), down(VK_RETURN, 0), down(VK_BACK, 0), down(VK_TAB, 0, shift)},
         "c:1B/0 c:D/0 c:8/0 c:9/1"},
        {"kana and kanji", {down(0, 0x3042), down(0, 0x6F22)}, "c:3042/0 c:6F22/0"},
        {"surrogate pair joins", {down(0, 0xD83D), down(0, 0xDE00)}, "c:1F600/0"},
        {"a high half without its pair goes on alone",
         {down(0, 0xD83D), down('A', L'a')},
         "c:D83D/0 c:61/0"},
        {"a lone low half goes on alone", {down(0, 0xDE00)}, "c:DE00/0"},
        {"arrows", {down(VK_UP, 0), down(VK_LEFT, 0, ENHANCED_KEY)}, "vk:26/0 vk:25/0"},
        {"Shift and Ctrl arrows",
         {down(VK_DOWN, 0, shift), down(VK_RIGHT, 0, rctrl), down(VK_UP, 0, lctrl | shift)},
         "vk:28/1 vk:27/2 vk:26/3"},
        {"edit and page keys",
         {down(VK_HOME, 0), down(VK_END, 0), down(VK_PRIOR, 0), down(VK_NEXT, 0),
          down(VK_INSERT, 0), down(VK_DELETE, 0)},
         "vk:24/0 vk:23/0 vk:21/0 vk:22/0 vk:2D/0 vk:2E/0"},
        {"function keys",
         {down(VK_F1, 0), down(VK_F10, 0, lalt), down(VK_F12, 0)},
         "vk:70/0 vk:79/4 vk:7B/0"},
        {"modifier keys alone yield nothing",
         {down(VK_SHIFT, 0, shift), down(VK_CONTROL, 0, lctrl), down(VK_MENU, 0, lalt),
          down(VK_CAPITAL, 0)},
         ""},
        {"key up is ignored", {keyRecord(false, 'A', L'a', 0), keyRecord(false, VK_UP, 0, 0)}, ""},
        {"Alt+numeric keypad code comes with the release of Alt",
         {down(VK_MENU, 0, lalt), down(VK_NUMPAD6, 0, lalt), down(VK_NUMPAD5, 0, lalt),
          keyRecord(false, VK_MENU, L'A', 0)},
         "c:41/0"},
        {"one record is one key whatever its repeat count",
         {down('Z', L'z', 0, 3), down(VK_DOWN, 0, 0, 2), down('Z', L'z', 0, 0)},
         "c:7A/0 vk:28/0 c:7A/0"},
        {"window size change", {resizeRecord()}, "resize"},
        {"wheel away and towards",
         {mouseRecord(MOUSE_WHEELED, 120), mouseRecord(MOUSE_WHEELED, -120)},
         "wheel:+1 wheel:-1"},
        {"clicks, moves and the horizontal wheel are ignored",
         {mouseRecord(0, 0), mouseRecord(MOUSE_MOVED, 0), mouseRecord(MOUSE_HWHEELED, 120)},
         ""},
    };
    // EXPECT rather than ASSERT, so every case runs after a failure, and the streamed `what` names
    // which one failed.
    for (const RecordCase& c : cases)
        EXPECT_EQ(decodeAll(c.records), c.events) << c.what;
}

// The two halves are passed through one shared state, so the high half is held until its low half
// arrives. A resize coming between the halves is emitted at once, ahead of the joined character:
// (0xD842-0xD800)*0x400 + (0xDFB7-0xDC00) + 0x10000 = 0x10800 + 0x3B7 + 0x10000 = 0x20BB7.
TEST(ConsoleEvents, SurrogateHalvesMeetAcrossReads) {
    // The two halves of a pair may come in two separate reads of the console.
    plat::ConsoleDecodeState state;
    std::vector<ConsoleEvent> events;
    plat::consoleEventsFromRecord(down(0, 0xD842), state, events);
    // The high half alone yields no event; it stays pending in `state`.
    EXPECT_TRUE(events.empty());
    plat::consoleEventsFromRecord(resizeRecord(), state, events);
    plat::consoleEventsFromRecord(down(0, 0xDFB7), state, events);
    EXPECT_EQ(describe(events), "resize c:20BB7/0");
}

TEST(ConsoleEvents, ControlKeyStateMapsToModifiers) {
    EXPECT_EQ(plat::modsFromControlState(0), 0);
    // Lock states and the enhanced-key flag are not modifiers, so all three together still map to
    // 0.
    EXPECT_EQ(plat::modsFromControlState(NUMLOCK_ON | CAPSLOCK_ON | ENHANCED_KEY), 0);
    EXPECT_EQ(plat::modsFromControlState(SHIFT_PRESSED), plat::ModShift);
    EXPECT_EQ(plat::modsFromControlState(LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED), plat::ModCtrl);
    EXPECT_EQ(plat::modsFromControlState(RIGHT_ALT_PRESSED), plat::ModAlt);
    EXPECT_EQ(plat::modsFromControlState(SHIFT_PRESSED | LEFT_CTRL_PRESSED | LEFT_ALT_PRESSED),
              plat::ModShift | plat::ModCtrl | plat::ModAlt);
}
