// Win32 console input records turned into console events: key-down records become character
// keys or virtual-key events with modifier bits, window-buffer-size records become Resize and
// mouse-wheel records become Wheel. Pure: records in, events out, so that it can be checked
// without a console.
//
// The rules:
//   key down with a character   the character (a surrogate pair joined into one code point),
//                               once per repeat; Ctrl+letter comes as the control character the
//                               console supplies; AltGr (Ctrl and Alt with a printable
//                               character) counts as no modifier
//   key down without character  Escape, Enter, Backspace and Tab as their control characters;
//                               the cursor, page, edit and function keys as virtual-key events
//                               (Vk*), with Shift, Ctrl and Alt from the control-key state;
//                               every other key (Shift, Ctrl, Alt themselves, Caps Lock...)
//                               yields nothing
//   key up                      nothing, except the release of Alt that carries the character
//                               of an Alt+numeric-keypad code
//   window buffer size          Resize
//   mouse wheel (vertical)      Wheel: +1 when the wheel turned away from the user (positive
//                               high word of the button state), -1 towards
//   anything else               nothing (focus, menu, other mouse events)
#pragma once

#include <vector>
#include <windows.h>

#include "platform/platform.h"

namespace plat {

// What the decoding carries from one record to the next.
struct ConsoleDecodeState {
    wchar_t highSurrogate = 0; // first half of a surrogate pair waiting for its second; 0 none
};

// The modifier bits (ModShift | ModCtrl | ModAlt) of a control-key state.
uint8_t modsFromControlState(DWORD state);

// Appends the events one input record stands for to out.
void consoleEventsFromRecord(const INPUT_RECORD& rec, ConsoleDecodeState& state,
                             std::vector<ConsoleEvent>& out);

} // namespace plat
