// Running a command on the terminal, for the shell escape and the filer: the editor leaves its screen and raw mode, the command or an interactive shell runs on the
// terminal as the foreground job, and the editor then restores every terminal mode it had
// (raw input, keypad, mouse, its own screen, colours, cursor shape), measures the window again
// and repaints everything.
#include "filer/shell.h"

#include "config/options.h"
#include "config/settings.h"
#include "console/console.h"
#include "console/keyinput.h"
#include "console/output.h"
#include "console/state.h"
#include "console/vscreen.h"
#include "display/columns.h"
#include "display/messages.h"
#include "display/remeasure.h"
#include "filer/filer.h"
#include "input/lineinput.h"
#include "platform/platform.h"
#include "text/lines.h"
#include "unicode/utf8.h"

std::string terminalSafeText(const std::string& text) {
    std::string shown = visibleText(text);
    std::string out;
    out.reserve(shown.size());
    size_t n = shown.size();
    for (size_t i = 0; i < n;) {
        // A byte that starts no valid character (a stray or cut byte, an overlong form, a
        // surrogate, a value beyond U+10FFFF) is shown as "?".
        Utf8Char ch = decodeUtf8(shown.data() + i, Bytes(int(n - i)));
        int len = ch.valid ? ch.length.n : 0;
        if (len == 0) {
            out += '?';
            i++;
        } else {
            out.append(shown, i, size_t(len));
            i += size_t(len);
        }
    }
    return out;
}

// A line on the terminal's own screen (cooked or raw output alike).
static void printLine(const std::string& text) {
    std::string line = terminalSafeText(text);
    outWrite(line.data(), line.size());
    outText("\r\n");
    outFlush();
}

// Waits for one key on the terminal's own screen and takes that key alone: the bytes of its
// character or of an escape sequence the key table knows go with it (a paste's text too), and
// whatever was typed after it stays queued for the editor. A size change is no key (the window
// is measured again afterwards anyway).
static void waitForKeyOnOwnScreen() {
    int code;
    do {
        code = readKeyUnflushed().code;
    } while (code == KeyResize);
    std::string pasted;
    if (code == KeyPaste) takePastedText(pasted);
}

void runCommandInTerminal(const std::string& command, const std::string& dir) {
    int flags = console.termFlags;
    // ^C typed from here on must not end the editor, though the terminal signals it again.
    plat::holdKeyboardSignals(true);
    restoreConsole();
    bool interactive = command.empty();
    printLine(interactive ? std::string(msg(MsgTypeExit)) : command);

    plat::ChildResult r = plat::runInTerminal(interactive ? nullptr : command.c_str(),
                                              options.shellPath.c_str(), dir.c_str());
    if (!r.started) {
        const std::string& what = r.failedStep == 2 ? dir
                                  : interactive     ? options.shellPath
                                                    : command;
        printLine(formatMsg(r.failedStep == 2 ? MsgCannotEnterDir : MsgCannotRun, what.c_str(),
                            r.error.c_str()));
    }

    plat::consoleOpen();
    plat::holdKeyboardSignals(false);
    if (!interactive || !r.started) {
        outText(msg(MsgHitReturn));
        outFlush();
        waitForKeyOnOwnScreen();
        // The terminal's own screen goes on below the prompt, so the next command's echo
        // starts on a line of its own.
        outText("\r\n");
        outFlush();
    }

    // The editor's terminal again, as it was before the command.
    setScreenMode(flags);
    setConsoleInputMode(settings.MouseWheel ? 0x98 : 0x08);
    outPrintf("\x1b[%d q", settings.Overwrite ? settings.CursorOverwrite : settings.CursorInsert);
    outFlush();
    remeasureScreen();
    filerScreenResized();
    clearScreen();
}

