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
    int flags = termFlags;
    restoreConsole();
    if (command.empty()) {
        outText(msg(MsgTypeExit));
        outText("\n");
        outFlush();
        plat::runShellIn(plat::shellQuote(shellPath).c_str(), dir.c_str());
    } else {
        outText(visibleText(command).c_str());  // typed controls are shown, not sent
        outText("\n");
        outFlush();
        plat::runShellIn(command.c_str(), dir.c_str());
    }
    setupConsole();
    allocScreen();
    setScreenMode(flags);
    if (!command.empty()) {
        outText(msg(MsgHitReturn));
        outFlush();
        waitForKey();
    }
    clearScreen();
}
