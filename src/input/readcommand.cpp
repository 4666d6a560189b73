// readCommand and the key macros.
#include "input/readcommand.h"

#include <cctype>
#include <cstdio>
#include <string>

#include "config/settings.h"
#include "console/keyinput.h"
#include "console/keynames.h"
#include "console/output.h"
#include "console/state.h"
#include "console/vscreen.h"
#include "display/messages.h"
#include "display/panes.h"
#include "display/remeasure.h"
#include "display/render.h"
#include "input/command_codes.h"
#include "input/keymap.h"
#include "input/prompts.h"
#include "text/lines.h"
#include "text/metrics.h"
#include "unicode/utf8.h"

void (*relayoutAboveInput)() = nullptr;

constexpr size_t MacroCapacity = 4096;

// Puts the virtual screen's write position (where the cursor is shown) on the current slot's
// cursor.
static void placeCursorOnSlot() {
    if (!validSlot(editor.curSlot)) return;
    EditSlot& s = cur();
    int col = s.cursor.lineBuf.screenCol + settings.gutterWidth() + slotPaneLeft();
    int row = s.view.cursorRow + slotPaneTop() - 1;
    setWritePos(col, row);
}

static Command macroError(const char* name) {
    char text[64];
    snprintf(text, sizeof text, "%.20s", name);
    std::string message = formatMsg(MsgMacroError, text);
    ringBell();
    flushScreen();
    showMessage(message);
    readWholeKey();
    keys.macroState = MacroIdle;
    return Command{};
}

static Command bindRecording(int map, KeyBinding* found, int32_t k, int32_t k2) {
    keys.macroState = MacroIdle;
    if (found) {
        if (!found->isMacro) return macroError("km_set");
        if (found->command < 0 || size_t(found->command) >= keys.macros.size())
            return macroError("km_set NULL");
        keys.macros[found->command].steps = keys.macroBuffer;
        return Command{};
    }
    keys.macros.push_back(KeyMacro{keys.macroBuffer});
    bindKey(map, 1, int(keys.macros.size() - 1), k, k2);
    std::string name = keySequenceName(k, k2);
    keys.macroMessage = formatMsg(MsgMacroSet, name.c_str());
    keys.macroState = MacroJustBound;
    return Command{};
}

// The key path for unbound keys and macro bindings.
static Command macroPath(int map, KeyBinding* found, int32_t k, int32_t k2) {
    if (keys.macroState == MacroRecording) return bindRecording(map, found, k, k2);
    if (!found) return Command{};
    if (keys.macroState == MacroPlaying) return macroError("KM_do");
    if (found->command < 0 || size_t(found->command) >= keys.macros.size())
        return macroError("km_seek");
    keys.macroBuffer = keys.macros[found->command].steps;
    keys.replayPos = 0;
    keys.macroState = MacroPlaying;
    return Command{};
}

static Command record(const Command& result) {
    if (keys.macroState == MacroRecording && keys.macroBuffer.size() < MacroCapacity)
        keys.macroBuffer.push_back(result);
    return result;
}

// ---- Whole keys and window-size changes ------------------------------------------------------

void takeResize() {
    remeasureScreen();
    if (relayoutAboveInput) relayoutAboveInput();
    clearScreen();
    // The message pane moves to the new last row first, so that drawing the panes does not
    // put the message on the row it had before.
    std::string message = currentMessage();
    if (!message.empty()) showMessage(message);
    redrawSlots();
    drawAllPanes();
}

// takeResize for a wait that shows the cursor somewhere of its own: afterwards the cursor goes
// back there (clamped to the new size), or wherever afterRepaint puts it.
static void takeResizeKeepingCursor(void (*afterRepaint)()) {
    int col = console.vs.writeCol, row = console.vs.writeRow;
    bool onMessageLine = row == console.screenRows - 1;
    takeResize();
    if (afterRepaint) {
        afterRepaint();
        return;
    }
    // A cursor on the message line (after a question) moves with it to the new last row.
    if (onMessageLine || row >= console.screenRows) row = console.screenRows - 1;
    setWritePos(col < console.screenCols ? col : console.screenCols - 1, row);
}


// Drops the text of a paste that came where no text is taken (a question, a second key).
static void dropPaste() {
    std::string text;
    takePastedText(text);
}

KeyPress readWholeKey(void (*afterRepaint)()) {
    KeyPress key = readKey();
    while (key.code == KeyResize || key.code == KeyPaste) {
        if (key.code == KeyPaste) dropPaste();
        else takeResizeKeepingCursor(afterRepaint);
        key = readKey();
    }
    return key;
}

// ---- readCommand ----------------------------------------------------------------------------

Command readCommand(int map, bool takesPaste, int idleMs) {
    if (keys.macroState == MacroRecording)
        showMessage(msg(MsgMacroRecording));
    else if (keys.macroState == MacroPlaying)
        showMessage(msg(MsgMacroRunning));
    else if (keys.macroState == MacroJustBound) {
        showMessage(keys.macroMessage);
        keys.macroState = MacroIdle;
    }

    if (keys.macroState == MacroPlaying) {
        Command step = keys.replayPos < keys.macroBuffer.size() ? keys.macroBuffer[keys.replayPos]
                                                                : Command{};
        keys.replayPos++;
        size_t length = keys.macroBuffer.size();
        if (keys.replayPos >= length) keys.macroState = MacroIdle;
        if (length != 0 && step.kind != Command::None) {
            flushScreen();
            return step;
        }
    }

    if (map == MapEditor) placeCursorOnSlot();
    if (idleMs >= 0 && !inputPending()) {
        flushScreen();
        if (!waitForInput(idleMs)) return Command::of(Command::Idle);
    }
    KeyPress key = readKey();
    // The new size goes to the loop that is reading, whatever it is: a menu or a question
    // over the text draws the text again for it. It is no key, so it neither ends a recording
    // nor runs a macro.
    if (key.code == KeyResize) return Command::of(Command::Resize);
    if (key.code == KeyPaste) {
        // Pasted text is text, whatever its bytes: no binding sees it and a recording does
        // not keep it (a replay would type it as keys).
        if (takesPaste) return Command::of(Command::Paste);
        dropPaste();
        return Command{};
    }
    int32_t k = key.code;
    if (k == 127) k = 8;

    int status = 0;
    KeyBinding* b = findBinding(map, k, -1, &status);
    if (!b && status == -1) {
        imeSuspend();
        char echo[8];
        snprintf(echo, sizeof echo, "^%c", char(k + 64));
        showMessage(echo);
        drawAllPanes();
        if (map == MapEditor) placeCursorOnSlot();
        KeyPress second = readWholeKey(map == MapEditor ? placeCursorOnSlot : nullptr);
        imeRestore();
        // A typed character of several bytes is never a second key (key names give one byte
        // per key): it is no command.
        if (second.length > 1) return Command{};
        int32_t k2 = second.code;
        if (k2 == 127) k2 = 8;
        KeyBinding* pair = findBinding(map, k, k2, &status);
        if (!pair || pair->isMacro) return macroPath(map, pair, k, k2);
        keys.boundArgs = pair->args;
        return record(Command::run(pair->command));
    }
    if (b) {
        if (b->isMacro) return macroPath(map, b, k, -1);
        keys.boundArgs = b->args;
        return record(Command::run(b->command));
    }
    if (k > 256 || (k < 0x7F && k < 0x20 && k != 9) || k == 0) return macroPath(map, nullptr, k, -1);
    return record(Command::text(key));
}

void toggleMacroRecording() {
    if (keys.macroState == MacroRecording) {
        keys.macroState = MacroIdle;
    } else {
        keys.macroState = MacroRecording;
        keys.macroBuffer.clear();
    }
}

KeyPress readCommandKey() {
    if (keys.macroState == MacroPlaying && keys.replayPos < keys.macroBuffer.size()) {
        Command step = keys.macroBuffer[keys.replayPos++];
        if (keys.replayPos >= keys.macroBuffer.size()) keys.macroState = MacroIdle;
        return step.kind == Command::Text ? step.key : KeyPress::fromCode(step.index);
    }
    KeyPress key = readWholeKey();
    if (keys.macroState == MacroRecording && keys.macroBuffer.size() < MacroCapacity &&
        key.isCharacter())
        keys.macroBuffer.push_back(Command::text(key));
    return key;
}
