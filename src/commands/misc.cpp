// The remaining editor commands: the repaint, the shell escape, recording a key macro and the
// command kept for its binding only.
#include <string>

#include "commands/handlers.h"
#include "console/vscreen.h"
#include "display/messages.h"
#include "display/remeasure.h"
#include "filer/filer.h"
#include "filer/shell.h"
#include "input/lineinput.h"
#include "input/prompts.h"
#include "input/readcommand.h"
#include "text/lines.h"

void op_misc_exec() {
    std::string command;
    if (lineInput(msg(MsgShell), command, promptWidth(), LineLimit, InputShell, -1) != 1) return;
    runCommandInTerminal(command, "");
}

// Bound to [ESC]G by default and accepted from the rc file; does nothing.
void op_misc_insert_output() {}

void op_misc_kmacro() {
    toggleMacroRecording();
}

// Takes over a changed window size and repaints everything.
void op_misc_redraw() {
    remeasureScreen();
    filerScreenResized();
    clearScreen();
}
