// Terminal input decoding: turns the bytes a terminal sends into the console events the key
// reader expects from a console: UTF-8 characters become character keys, the escape sequences
// of the cursor, page, edit and function keys become virtual-key events with modifier bits,
// and SGR mouse-wheel reports become wheel events. Pure: bytes in, events out.
//
// What is recognised (a small parser plus the tables in termdecode.cpp):
//   CSI n ~  and  CSI n ; m ~      n: 1 Home, 2 Insert, 3 Delete, 4 End, 5 Page Up, 6 Page Down,
//                                  7 Home, 8 End (rxvt), 11..15 F1..F5, 17..21 F6..F10,
//                                  23 F11, 24 F12; m the xterm modifier parameter
//   CSI n $   CSI n ^   CSI n @    rxvt's Shift, Ctrl and Ctrl+Shift forms of the same keys
//   CSI A..D H F P..S  and  CSI 1 ; m A..D H F P..S   arrows, Home, End, F1..F4 (xterm, VTE, tmux)
//   SS3 A..D H F P..S  and  SS3 m A..D H F P..S       the same in application-cursor mode
//   CSI a..d (rxvt Shift+arrow), SS3 a..d (rxvt Ctrl+arrow), CSI [ A..E (Linux console F1..F5)
//   CSI < b ; x ; y M/m  SGR mouse report (wheel only; other reports are swallowed)
//   CSI M b x y          X10 mouse report (wheel only; other reports are swallowed)
//   CSI 200 ~ ... CSI 201 ~   a bracketed paste: the bytes between are one Paste event
// The xterm modifier parameter m is 1 + (Shift 1 | Alt 2 | Ctrl 4 | Meta 8); Meta counts as Alt.
// Everything else that begins with ESC -- the application keypad (SS3 j..y), Shift+Tab, an Alt
// key sent as ESC plus the key -- is delivered as plain characters, ESC first, so that the key
// reader's sequence table can still fold it and an Escape typed alone stays an Escape.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace plat {

// Decodes bytes[0..n) and appends the events to out; returns how many bytes were used.
// With final false, a UTF-8 character or an escape sequence that the end of the bytes cuts off
// is left unused, so that the caller can append what follows and decode again; with final
// true every byte is used, a cut sequence coming out as plain characters and a cut UTF-8
// character as U+FFFD. Each maximal invalid piece of UTF-8 becomes one U+FFFD. The
// byte 0x7F (what the Backspace key sends) becomes the character 8, what the console delivers
// for Backspace; the byte 0 is dropped.
size_t decodeTerminalInput(const unsigned char* bytes, size_t n, bool final,
                           std::vector<ConsoleEvent>& out);

// What a bracketed paste carries over from one read to the next.
struct PasteState {
    bool active = false;     // the start marker came and the end marker has not
    bool afterCr = false;    // the last byte taken was CR, so a LF right after it is its pair
    std::string text;        // the raw bytes so far, CR LF and lone CR already made LF
};

// Pasted text is delivered in pieces of at most this many bytes, so that a paste whose end
// marker was lost cannot grow without bound.
constexpr size_t PastePieceMax = size_t(16) << 20;

// decodeTerminalInput that also understands bracketed paste: between "\e[200~" and
// "\e[201~" no byte is a key; the text comes out as one Paste event (UTF-8, every line end a
// LF, invalid UTF-8 as U+FFFD, NUL bytes dropped). A paste still open at the end of the bytes
// stays in paste and goes on with the next call; with final false an end marker cut off by
// the end of the bytes is left unused.
size_t decodeTerminalInput(const unsigned char* bytes, size_t n, bool final,
                           std::vector<ConsoleEvent>& out, PasteState& paste);

// Ends a paste whose end marker has not come (the caller's time-out): what arrived so far is
// delivered as a Paste event and the bytes that follow are keys again.
void endPaste(PasteState& paste, std::vector<ConsoleEvent>& out);

}  // namespace plat
