// askKey, askYesNo, askYesNoCancel and the input-method switch.
#include "input/prompts.h"

#include <cstring>

#include "config/settings.h"
#include "console/keyinput.h"
#include "console/output.h"
#include "console/sequences.h"
#include "console/state.h"
#include "console/vscreen.h"
#include "display/messages.h"
#include "input/readcommand.h"

void imeSuspend() {
    if (!settings.IMEControl || !console.takesImeSequences) return;
    // There is no input-method window to ask on a terminal; the two sequences tell a terminal
    // that manages one to save its state and close it.
    outText("\x1b[<s");
    outText("\x1b[<0t");
    outFlush();
}

void imeRestore() {
    if (!settings.IMEControl || !console.takesImeSequences) return;
    outText("\x1b[<r");
    outFlush();
}

static bool accepted(int c) { return c > 0 && c < 256 && strchr("Yy\r\nNn \x1b", c); }

void waitForKey() { readWholeKey(); }

// The full-width small y and n (U+FF59, U+FF4E) that an input method gives for y and n.
static const unsigned char FullWidthY[3] = {0xEF, 0xBD, 0x99};
static const unsigned char FullWidthN[3] = {0xEF, 0xBD, 0x8E};

int askKey(const std::string& prompt) {
    showMessage(prompt);
    imeSuspend();
    int answer = 0;
    for (;;) {
        KeyPress key = readWholeKey();
        if (key.length == 3 && memcmp(key.bytes, FullWidthY, 3) == 0) {
            answer = 'y';
            break;
        }
        if (key.length == 3 && memcmp(key.bytes, FullWidthN, 3) == 0) {
            answer = 'n';
            break;
        }
        int c = key.code;
        if (key.length == 1 && accepted(c)) {
            answer = (c == 'Y' || c == 'N') ? c + 32 : c;
            break;
        }
    }
    imeRestore();
    return answer;
}

int askChoice(const std::string& prompt, const char* letters) {
    showMessage(prompt);
    imeSuspend();
    int answer = 0;
    for (;;) {
        KeyPress key = readWholeKey();
        int c = key.code;
        if (key.length != 1) continue;
        if (c == 27) {
            answer = 27;
            break;
        }
        if (c >= 'A' && c <= 'Z') c += 32;
        if (c > 0 && c < 128 && strchr(letters, c)) {
            answer = c;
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
