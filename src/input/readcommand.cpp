// readCommand and the key macros.
#include "input/readcommand.h"

#include <cctype>
#include <cstdio>
#include <string>

#include "config/settings.h"
#include "console/keyinput.h"
#include "console/output.h"
#include "console/vscreen.h"
#include "display/messages.h"
#include "display/panes.h"
#include "frame/commands.h"
#include "input/keymap.h"
#include "input/prompts.h"
#include "text/lines.h"

int macroState = MacroIdle;
std::vector<KeyMacro> keyMacros;
void (*onResize)() = nullptr;

constexpr size_t MacroCapacity = 4096;
static std::vector<int32_t> macroBuffer;  // the recording, or the macro being replayed
static size_t replayPos = 0;
static std::string macroMessage;         // shown at the next read after a macro was bound

void resetMacros() {
    macroState = MacroIdle;
    keyMacros.clear();
    macroBuffer.clear();
    replayPos = 0;
    macroMessage.clear();
}

// Puts the virtual screen's write position (where the cursor is shown) on the current slot's
// cursor.
static void placeCursorOnSlot() {
    if (!validSlot(curSlot)) return;
    EditSlot& s = cur();
    int col = s.lineBuf.screenCol + (settings.Number ? 6 : 0) + slotPaneLeft();
    int row = s.cursorRow + slotPaneTop() - 1;
    setWritePos(col, row);
}

static int macroError(const char* name) {
    char text[64];
    snprintf(text, sizeof text, "%.20s", name);
    std::string message = formatMsg(MsgMacroError, text);
    ringBell();
    flushScreen();
    showMessage(message);
    readKeyCode();
    macroState = MacroIdle;
    return CommandNone;
}

static int bindRecording(int map, KeyBinding* found, int32_t k, int32_t k2) {
    macroState = MacroIdle;
    if (found) {
        if (!found->isMacro) return macroError("km_set");
        if (found->command < 0 || size_t(found->command) >= keyMacros.size())
            return macroError("km_set NULL");
        keyMacros[found->command].codes = macroBuffer;
        return CommandNone;
    }
    keyMacros.push_back(KeyMacro{macroBuffer});
    bindKey(map, 1, int(keyMacros.size() - 1), k, k2);
    char name[8];
    if (k2 < 0) {
        snprintf(name, sizeof name, "^%c", char(k + 64));
    } else {
        int second = (k2 < 128 && isalnum(k2)) ? toupper(k2) : k2 + 64;
        snprintf(name, sizeof name, "^%c%c", char(k + 64), char(second));
    }
    macroMessage = formatMsg(MsgMacroSet, name);
    macroState = MacroJustBound;
    return CommandNone;
}

// The key path for unbound keys and macro bindings.
static int macroPath(int map, KeyBinding* found, int32_t k, int32_t k2) {
    if (macroState == MacroRecording) return bindRecording(map, found, k, k2);
    if (!found) return CommandNone;
    if (macroState == MacroPlaying) return macroError("KM_do");
    if (found->command < 0 || size_t(found->command) >= keyMacros.size()) return macroError("km_seek");
    macroBuffer = keyMacros[found->command].codes;
    replayPos = 0;
    macroState = MacroPlaying;
    return CommandNone;
}

static int record(int result) {
    if (macroState == MacroRecording && macroBuffer.size() < MacroCapacity) macroBuffer.push_back(result);
    return result;
}

int readCommand(int map) {
    if (macroState == MacroRecording) showMessage(msg(MsgMacroRecording));
    else if (macroState == MacroPlaying) showMessage(msg(MsgMacroRunning));
    else if (macroState == MacroJustBound) {
        showMessage(macroMessage);
        macroState = MacroIdle;
    }

    if (macroState == MacroPlaying) {
        int32_t code = replayPos < macroBuffer.size() ? macroBuffer[replayPos] : CommandNone;
        replayPos++;
        size_t length = macroBuffer.size();
        if (replayPos >= length) macroState = MacroIdle;
        if (length != 0 && code != CommandNone) {
            flushScreen();
            return code;
        }
    }

    if (map == MapEditor) placeCursorOnSlot();
    int32_t k = readKeyCode();
    if (k == KeyResize && onResize) onResize();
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
        int32_t k2 = readKeyCode();
        if (k2 == 127) k2 = 8;
        imeRestore();
        KeyBinding* pair = findBinding(map, k, k2, &status);
        if (!pair || pair->isMacro) return macroPath(map, pair, k, k2);
        boundArgs = pair->args;
        return record(pair->command);
    }
    if (b) {
        if (b->isMacro) return macroPath(map, b, k, -1);
        boundArgs = b->args;
        return record(b->command);
    }
    // A size change that nothing is bound to has been handled above: it is no key, so it
    // neither ends a recording nor runs a macro.
    if (k == KeyResize) return CommandNone;
    if (k > 256 || (k < 0x7F && k < 0x20 && k != 9) || k == 0) return macroPath(map, nullptr, k, -1);
    return record(CommandText | k);
}

void op_misc_kmacro() {
    if (macroState == MacroRecording) {
        macroState = MacroIdle;
    } else {
        macroState = MacroRecording;
        macroBuffer.clear();
    }
}

int readCommandByte() {
    if (macroState == MacroPlaying && replayPos < macroBuffer.size()) {
        int32_t code = macroBuffer[replayPos++];
        if (replayPos >= macroBuffer.size()) macroState = MacroIdle;
        return code >= 0 && (code & CommandText) ? code & 0xFF : code;
    }
    int k = readKeyCode();
    if (macroState == MacroRecording && macroBuffer.size() < MacroCapacity && k >= 0 && k < 0x100)
        macroBuffer.push_back(CommandText | k);
    return k;
}
