// The program's entry point: brings the console and every process-wide table into a known
// state in a fixed order, runs the one control loop (draw, read a command, dispatch), and on
// the way out writes the history, removes this editor's lock entries and gives the console
// back exactly as it was found.
#include <clocale>
#include <cstdio>

#include "commands/file_open.h"
#include "commands/handlers.h"
#include "commands/search.h"
#include "commands/text_edit.h"
#include "config/history.h"
#include "config/keywords.h"
#include "config/options.h"
#include "config/settings.h"
#include "console/console.h"
#include "console/keyinput.h"
#include "console/screen_size.h"
#include "console/state.h"
#include "console/vscreen.h"
#include "console/widthprobe.h"
#include "display/messages.h"
#include "display/panes.h"
#include "display/render.h"
#include "filer/filer.h"
#include "files/autosave.h"
#include "files/lockfile.h"
#include "files/recovery.h"
#include "frame/cmdline.h"
#include "frame/commands.h"
#include "input/command_codes.h"
#include "input/keymap.h"
#include "input/readcommand.h"
#include "platform/platform.h"
#include "platform/regex.h"
#include "text/editing.h"
#include "text/lines.h"

// Runs on the signal path when the terminal goes away or the process is told to end: only
// file removal is allowed there. The platform layer then resets and gives back the terminal.
static void onClose() { closeHandlerCleanup(); }

// Runs in the normal flow, from the key read that noticed the terminal gone or the request to
// end: keeps the unsaved text of every modified slot in recovery files, then removes this
// editor's lock entries. The platform layer then resets the terminal and ends the process.
static void onCloseInFlow() {
    autosaveFinish();
    writeRecoveryFiles();
    removeOwnLockEntries();
    reportLockTrouble();
}

// Connects the subsystems that call each other through hooks.
static void connectHooks() {
    relayoutAboveInput = filerScreenResized;
}

// Start-up without a file: the filer (in the command line's directory, if one was named), then
// the open prompt when nothing was chosen.
static void startWithoutFile(const std::string& startDirectory) {
    clearScreen();
    bool picked = false;
    std::string name = runFilerFor(startDirectory.empty() ? "" : startDirectory + "/", &picked);
    if (!name.empty() && openFile(name.c_str()) == OpenOk) {
        if (picked && settings.AfterClose == 0) editor.afterCloseAction = AfterCloseAction::Filer;
        editor.prevSlot = NoSlot;
        return;
    }
    if (!startDirectory.empty()) plat::changeDirectory(startDirectory.c_str());
    clearScreen();
    openFilePromptAtStart();
}

static void startUp(int argc, char** argv) {
    plat::onConsoleClose(onClose);
    plat::onConsoleCloseInFlow(onCloseInFlow);
    connectHooks();
    loadRegexLibrary();

    std::string ssh;
    console.vs.overSsh = plat::envGet("SSH_CONNECTION", ssh);
    int cols = 80, rows = 25;
    if (plat::consoleSize(cols, rows) && boundScreenSize(cols, rows)) {
        console.screenCols = cols;
        console.screenRows = rows;
    }

    allocScreen();
    setScreenMode(TermKeypad | TermScreen | TermEnterExit | TermColour);
    clearScreen();

    editor.reset();
    keys.reset();
    initPanes();

    configStartup(editorRcHandlers());
    probeAmbiguousWidth();  // before anything is drawn: the terminal is asked on its first row
    readHistory();
    std::string startDirectory;
    bool opened = processCommandLine(argc, argv, startDirectory);
    installKeyMaps(TerminalFile::Read);
    initFiler();
    createStandingPanes();
    if (!opened) startWithoutFile(startDirectory);
}

// The stop test of recovery work: a key is waiting.
static bool keyWaiting() { return inputPending(); }

// Reads one command with the editor key map; while no key comes, the recovery files of the
// modified slots are written when they are due (autosave.h).
static Command readCommandWritingRecovery() {
    for (;;) {
        Command command = readCommand(MapEditor, true, autosaveWaitMs(autosaveClock()));
        if (command.kind != Command::Idle) return command;
        autosaveRun(autosaveClock(), keyWaiting);
    }
}

// One iteration per command: draw the text and the panes, read one command with the editor
// key map (which flushes the screen; recovery files are written while it waits), clear the
// message, then insert a typed character or call the command's handler; a new window size is
// measured and the next round draws everything for it. The loop ends when a command closed
// the last file and opened no other.
static void mainLoop() {
    while (validSlot(editor.curSlot)) {
        redrawSlots();
        drawAllPanes();
        console.vs.cursorRequest = 1;
        Command command = readCommandWritingRecovery();
        if (command.kind == Command::Resize) {
            op_misc_redraw();
            clearMessage();
            fitPaneRows(); // the cursor stays within the pane as it is laid out now
            continue;
        }
        clearMessage();
        runCommand(command);
    }
}

static void shutDown() {
    autosaveFinish();
    writeHistory();
    removeOwnLockEntries();
    reportLockTrouble();
    restoreConsole();
}

int main(int argc, char** argv) {
    // "--help" and "--version" answer on standard output before anything else happens.
    int info = runInfoSwitch(argc, argv);
    if (info >= 0) return info;
    std::setlocale(LC_CTYPE, "");
    // The tests' fault switch: a malformed plan is a mistake in the test, not a plan to ignore.
    if (!plat::loadFaultPlanFromEnvironment()) {
        fprintf(stderr, "zib: malformed ZIB_FAULTS\n");
        return 2;
    }
    if (!setupConsole()) {
        fprintf(stderr, "zib: standard input is not a terminal\n");
        return 1;
    }
    startUp(argc, argv);
    mainLoop();
    shutDown();
    return 0;
}
