// Console setup: raw input at start-up, the terminal-level modes (keypad transmit, screen mode
// with the alternate screen as its enter and exit strings and bracketed paste, colour),
// mouse-wheel reporting, and giving the terminal back at exit. Whatever mode is on, the platform layer also holds the bytes
// that undo it, so that a hang-up or termination signal leaves a usable terminal behind.
#include "console/console.h"

#include <string>

#include "console/output.h"
#include "console/state.h"
#include "console/vscreen.h"
#include "platform/platform.h"

// Screen-mode strings of an xterm-compatible terminal: the editor draws on the alternate
// screen, so leaving it brings back what the shell showed before.
static constexpr const char* enterString = "\x1b[?1049h";
static constexpr const char* exitString = "\x1b[?1049l";
static constexpr const char* cursorVisibleString = "\x1b[?25h";

static const char keypadTransmit[] = "\x1b[?1h\x1b=";
static const char keypadLocal[] = "\x1b[?1l\x1b>";
static const char attributeReset[] = "\x1b[m";
static const char clearHome[] = "\x1b[;H\x1b[2J";
// Bracketed paste goes with screen mode: while the editor owns the screen, pasted text comes
// framed by markers and is inserted as text, never taken as keys.
static const char pasteOn[] = "\x1b[?2004h";
static const char pasteOff[] = "\x1b[?2004l";

// Tells the platform layer what undoes the modes now in force.
static void updateEmergencyReset() {
    std::string s;
    if (console.mouseOn) s += "\x1b[?1000l\x1b[?1006l";
    if (console.termFlags & TermKeypad) s += keypadLocal;
    if (console.termFlags & TermScreen) {
        s += pasteOff;
        s += attributeReset;
        s += "\x1b[0 q";
        s += clearHome;
        s += cursorVisibleString;
        if (console.termFlags & TermEnterExit) s += exitString;
    }
    plat::consoleSetEmergencyReset(s.c_str());
}

bool setupConsole() { return plat::consoleOpen(); }

void setScreenMode(int flags) {
    int old = console.termFlags;
    if ((flags & TermScreen) && !(old & TermScreen)) {
        if (flags & TermEnterExit) outText(enterString);
        outText(attributeReset);
        allocScreen();
        console.vs.conCol = console.vs.conRow = 0;
        console.vs.curAttr = console.vs.sentAttr = 0;
        outText(pasteOn);
    }
    if ((flags & TermKeypad) && !(old & TermKeypad)) outText(keypadTransmit);
    if (!(flags & TermKeypad) && (old & TermKeypad)) outText(keypadLocal);
    if ((old & TermScreen) && !(flags & TermScreen)) {
        outText(pasteOff);
        outText(attributeReset);
        outText(clearHome);
        outText(cursorVisibleString);
        if (old & TermEnterExit) outText(exitString);
    }
    console.termFlags = flags;
    outFlush();
    updateEmergencyReset();
}

void restoreConsole() {
    setScreenMode(0);
    outText("\x1b[0m");
    outText("\x1b[0 q");  // the terminal's default cursor shape
    outFlush();
    setConsoleInputMode(0x08);
    plat::consoleRestore();
}

void setConsoleInputMode(int mode) {
    // 0x98 adds mouse input to the window input of 0x08.
    bool on = (mode & 0x10) != 0;
    if (on == console.mouseOn) return;
    outFlush();  // what was written before the switch goes out before it
    console.mouseOn = on;
    plat::consoleSetMouse(on);
    updateEmergencyReset();
}
