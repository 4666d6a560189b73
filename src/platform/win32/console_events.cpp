// Win32 console input records turned into console events (the rules are in console_events.h).
#include "platform/win32/console_events.h"

namespace plat {

// The virtual keys that become events when they carry no character.
static bool isEditorVirtualKey(WORD vk) {
    return (vk >= VkPageUp && vk <= VkDown) || vk == VkInsert || vk == VkDelete ||
           (vk >= VkF1 && vk <= VkF12);
}

// The character a key stands for when its record carries none: Escape, Enter, Backspace and
// Tab; 0 for every other key.
static wchar_t controlCharacterOf(WORD vk) {
    switch (vk) {
    case VK_ESCAPE:
        return 0x1B;
    case VK_RETURN:
        return 0x0D;
    case VK_BACK:
        return 0x08;
    case VK_TAB:
        return 0x09;
    default:
        return 0;
    }
}

static bool isHighSurrogate(wchar_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}
static bool isLowSurrogate(wchar_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

uint8_t modsFromControlState(DWORD state) {
    uint8_t mods = 0;
    if (state & SHIFT_PRESSED) mods |= ModShift;
    if (state & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED)) mods |= ModCtrl;
    if (state & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED)) mods |= ModAlt;
    return mods;
}

// Appends a character key.
static void pushChar(char32_t ch, uint8_t mods, std::vector<ConsoleEvent>& out) {
    ConsoleEvent e;
    e.kind = ConsoleEvent::Key;
    e.ch = ch;
    e.mods = mods;
    out.push_back(e);
}

// A UTF-16 unit of a key record: joins surrogate pairs (a pair's halves come in two records)
// and hands a half that found no partner on as it is, for the key reader to replace.
static void takeUnit(wchar_t unit, uint8_t mods, ConsoleDecodeState& state,
                     std::vector<ConsoleEvent>& out) {
    if (state.highSurrogate && isLowSurrogate(unit)) {
        char32_t c =
            0x10000 + ((char32_t(state.highSurrogate) - 0xD800) << 10) + (char32_t(unit) - 0xDC00);
        state.highSurrogate = 0;
        pushChar(c, mods, out);
        return;
    }
    if (state.highSurrogate) {
        pushChar(char32_t(state.highSurrogate), mods, out);
        state.highSurrogate = 0;
    }
    if (isHighSurrogate(unit)) {
        state.highSurrogate = unit;
        return;
    }
    pushChar(char32_t(unit), mods, out);
}

static void keyEvent(const KEY_EVENT_RECORD& k, ConsoleDecodeState& state,
                     std::vector<ConsoleEvent>& out) {
    wchar_t unit = k.uChar.UnicodeChar;
    uint8_t mods = modsFromControlState(k.dwControlKeyState);
    if (!k.bKeyDown) {
        // Alt held while typing a code on the numeric keypad: the character comes with the
        // release of Alt.
        if (k.wVirtualKeyCode == VK_MENU && unit != 0) takeUnit(unit, 0, state, out);
        return;
    }
    // One record gives one key, whatever its repeat count: a held key's repeats arrive as
    // records of their own, and the count only tells how many the console folded together.
    if (unit != 0) {
        // AltGr reports itself as Ctrl+Alt; the character it made is what counts.
        bool ctrlAlt = (mods & (ModCtrl | ModAlt)) == (ModCtrl | ModAlt);
        if (ctrlAlt && unit >= 0x20 && unit != 0x7F) mods &= uint8_t(~(ModCtrl | ModAlt));
        takeUnit(unit, mods, state, out);
        return;
    }
    // Keys whose character some consoles leave out (wine's sends Escape without one).
    if (wchar_t c = controlCharacterOf(k.wVirtualKeyCode)) {
        takeUnit(c, mods, state, out);
        return;
    }
    if (!isEditorVirtualKey(k.wVirtualKeyCode)) return;
    ConsoleEvent e;
    e.kind = ConsoleEvent::Key;
    e.virtualKey = k.wVirtualKeyCode;
    e.mods = mods;
    out.push_back(e);
}

void consoleEventsFromRecord(const INPUT_RECORD& rec, ConsoleDecodeState& state,
                             std::vector<ConsoleEvent>& out) {
    switch (rec.EventType) {
    case KEY_EVENT:
        keyEvent(rec.Event.KeyEvent, state, out);
        break;
    case WINDOW_BUFFER_SIZE_EVENT: {
        ConsoleEvent e;
        e.kind = ConsoleEvent::Resize;
        out.push_back(e);
        break;
    }
    case MOUSE_EVENT:
        if (rec.Event.MouseEvent.dwEventFlags == MOUSE_WHEELED) {
            ConsoleEvent e;
            e.kind = ConsoleEvent::Wheel;
            auto delta = static_cast<int16_t>(HIWORD(rec.Event.MouseEvent.dwButtonState));
            e.wheel = delta < 0 ? -1 : 1;
            out.push_back(e);
        }
        break;
    default:
        break;
    }
}

} // namespace plat
