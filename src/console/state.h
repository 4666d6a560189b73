// The console layer's process state in one record: the terminal window's size, the modes the
// editor has switched on, the virtual screen and the terminal's key sequences.
#pragma once

#include "console/sequences.h"
#include "console/vscreen.h"

struct ConsoleState {
    int screenCols = 80;    // the window's width in columns, as the editor lays it out
    int screenRows = 25;    // the window's height in rows, as the editor lays it out
    int startCursorRow = 0; // the terminal's cursor row (0-based) at start-up
    int termFlags = 0;      // the Term* modes the console is in (console.h)
    bool mouseOn = false;   // mouse-wheel reporting is switched on (setConsoleInputMode)
    // takesImeSequences: true when the terminal is known to understand the input-method control
    // sequences ("\e[<s" save the input method's state, "\e[<0t" close it, "\e[<r" restore it);
    // other terminals may print them as text, so they get none. Set by finishTerminalSequences: the
    // option "IMESequences" decides when it is set (in the rc file, in the terminal's own file
    // "term.<name>" or with -D); otherwise the terminal's name (ZIB_TERM, else TERM) decides, and
    // only the terminals that define these sequences, "teraterm" and "rlogin" (also with a
    // "-suffix" such as "teraterm-256color"), take them.
    bool takesImeSequences = false;
    VirtualScreen vs;            // wanted and shown cells, flushed by flushScreen
    SequenceTable sequenceTable; // key sequences, sorted for the key reader

    // Frees the screen buffers and the sequences and goes back to the start-up values (an
    // 80 x 25 window, no modes, no screen allocated); tests start from here.
    void reset();
};
extern ConsoleState console;
