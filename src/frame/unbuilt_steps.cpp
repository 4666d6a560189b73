// Interim versions of frame steps whose subsystems are not built yet. Each function leaves
// this file when its subsystem lands; what remains here is deliberately minimal.
#include <cstring>

#include "console/keyinput.h"
#include "console/vscreen.h"
#include "frame/commands.h"
#include "frame/globals.h"
#include "frame/startup.h"
#include "input/keymap.h"
#include "platform/platform.h"
#include "text/lines.h"

void initPanes() {}
void readHistory() {}
void initFiler() {}
void initSharedLists() {}
void createStandingPanes() {}
void startWithoutFile() {}
void redrawSlots() {}
void drawAllPanes() {}
void clearMessage() {}
void showCannotChange() {}
void writeHistory() {}
void removeOwnLockEntries() {}
void closeHandlerCleanup() {}

// Until files can be read, the first file name gets an empty slot so the editor runs.
bool processCommandLine(int argc, char** argv) {
    for (int i = 1; i < argc; i++) {
        if (argv[i][0] == '-' || argv[i][0] == '+') continue;
        curSlot = 0;
        EditSlot& s = cur();
        snprintf(s.fileName, sizeof s.fileName, "%s", argv[i]);
        appendLines(emptyLineSource, &s);
        loadCurrentLine();
        return true;
    }
    return false;
}

// Until key reading with prefixes and macros exists: text bytes and single-key bindings.
int readCommand(int map) {
    int k = readKeyCode();
    if (k == KeyResize) {
        int cols, rows;
        if (plat::consoleSize(cols, rows)) {
            screenCols = cols;
            screenRows = rows;
            allocScreen();
        }
        clearScreen();
        return CommandNone;
    }
    if (k == 127) k = 8;
    int status = 0;
    KeyBinding* b = findBinding(map, k, -1, &status);
    if (b && !b->isMacro) {
        boundArgs = b->args;
        return b->command;
    }
    if (status == -1) return CommandNone;
    if (k > 256 || (k < 0x7F && k < 0x20 && k != 9)) return CommandNone;
    return CommandText | k;
}

void typeByte(int) {}
