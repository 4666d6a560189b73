// runCommandInTerminal: the console goes back to its normal state for the child and is set up
// again when it ends.
#include "frame/shell.h"

#include "config/options.h"
#include "console/console.h"
#include "console/output.h"
#include "console/vscreen.h"
#include "display/columns.h"
#include "display/messages.h"
#include "input/prompts.h"
#include "platform/platform.h"

void runCommandInTerminal(const std::string& command, const std::string& dir) {
    // What the editor's screen still owes the terminal goes out now, so that nothing of it is
    // drawn over the command's output while the wait below reads a key.
    flushScreen();
    int flags = termFlags;
    restoreConsole();
    if (command.empty()) {
        outText(msg(MsgTypeExit));
        outText("\n");
        outFlush();
        plat::runShellIn(plat::shellQuote(shellPath).c_str(), dir.c_str());
    } else {
        outText(visibleText(command).c_str()); // typed controls are shown, not sent
        outText("\n");
        outFlush();
        plat::runShellIn(command.c_str(), dir.c_str());
    }
    setupConsole();
    if (!command.empty()) {
        // Asked below the command's output, before the editor's screen covers it again.
        outText(msg(MsgHitReturn));
        outFlush();
        waitForKey();
    }
    allocScreen();
    setScreenMode(flags);
    clearScreen();
}
