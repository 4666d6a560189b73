// askKey, askYesNo, askYesNoCancel and the input-method switch.
#include "input/prompts.h"

#include <cstring>

#include "config/settings.h"
#include "console/keyinput.h"
#include "console/output.h"
#include "console/vscreen.h"
#include "display/messages.h"
#include "frame/globals.h"

void imeSuspend() {
    if (!settings.IMEControl) return;
    // There is no input-method window to ask on a terminal; the two sequences tell a terminal
    // that manages one to save its state and close it.
    outText("\x1b[<s");
    outText("\x1b[<0t");
    outFlush();
}

void imeRestore() {
    if (!settings.IMEControl) return;
    outText("\x1b[<r");
    outFlush();
}

static bool accepted(int c) { return c > 0 && c < 256 && strchr("Yy\r\nNn \x1b", c); }

int askKey(const std::string& prompt) {
    showMessage(prompt);
    imeSuspend();
    int answer = 0;
    for (;;) {
        int c = readKeyCode();
        if ((c & 0xFF) == 0xEF && c < 256) {
            int c2 = readKeyCode();
            int c3 = readKeyCode();
            if (c2 == 0xBD && c3 == 0x99) { answer = 'y'; break; }
            if (c2 == 0xBD && c3 == 0x8E) { answer = 'n'; break; }
            c = c3;
        }
        if (accepted(c)) {
            answer = (c == 'Y' || c == 'N') ? c + 32 : c;
            break;
        }
    }
    imeRestore();
    return answer;
}

static std::string question(const std::string& q) { return q + " ? (Y/N) "; }

int askYesNo(const std::string& q) {
    int a = askKey(question(q));
    return a == 'y' || a == '\r' || a == '\n';
}

int askYesNoCancel(const std::string& q) {
    int a = askKey(question(q));
    showMessage("");
    if (a == 'y' || a == '\r' || a == '\n') return 1;
    if (a == 27) return -1;
    return 0;
}
