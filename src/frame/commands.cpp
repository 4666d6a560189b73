// The command table, expanded from the .def files beside the handlers, and the dispatch of
// what the main loop read.
#include "frame/commands.h"

#include "console/keyinput.h"
#include "display/messages.h"
#include "display/panes.h"
#include "text/block.h"
#include "commands/text_edit.h"
#include "text/editing.h"
#include "text/lines.h"

static void noCommand() {}

constexpr int editorCount = 0
#define CMD(code, name) +1
#include "input/commands.def"
#undef CMD
    ;
constexpr int sysCount = 0
#define SYSCMD(code, name) +1
#include "input/sys_commands.def"
#undef SYSCMD
    ;
constexpr int effCount = 0
#define EFFCMD(code, name) +1
#include "input/eff_commands.def"
#undef EFFCMD
    ;
static_assert(editorCount == 77 && sysCount == 20 && effCount == 22);

// Slots past a map's last command stay empty (no name), which ends the map.
const CommandEntry commandTable[CommandMapCount][CommandMapSize] = {
    {
#define CMD(code, name) {#name, name},
#include "input/commands.def"
#undef CMD
    },
    {
#define SYSCMD(code, name) {#name, noCommand},
#include "input/sys_commands.def"
#undef SYSCMD
    },
    {
#define EFFCMD(code, name) {#name, noCommand},
#include "input/eff_commands.def"
#undef EFFCMD
    },
};

void dispatchCommand(int code) {
    if (code >= 0 && code < CommandMapSize) commandTable[0][code].handler();
}

bool commandChangesText(int code) {
    switch (code) {
    case Cmd::op_char_input:
    case Cmd::op_char_undo:
    case Cmd::op_line_cr:
    case Cmd::op_line_new:
    case Cmd::op_char_upperlower:
    case Cmd::op_char_zenhan:
    case Cmd::op_del_bs:
    case Cmd::op_del_char:
    case Cmd::op_del_tkprev:
    case Cmd::op_del_tknext:
    case Cmd::op_del_sleft:
    case Cmd::op_del_sright:
    case Cmd::op_block_cut:
    case Cmd::op_block_paste:
    case Cmd::op_block_copy:
    case Cmd::op_block_dup:
    case Cmd::op_search_repl:
    case Cmd::op_search_repl_redo:
        return true;
    default:
        return false;
    }
}

void runCommand(const Command& command) {
    // The cursor moves within the pane as it is laid out now.
    fitPaneRows();
    if (command.kind == Command::Paste) {
        std::string text;
        takePastedText(text);
        if (!validSlot(editor.curSlot) || text.empty()) return;
        if (cur().file.readOnly) {
            showCannotChange();
            return;
        }
        insertPastedText(cur(), text);
        return;
    }
    // Every editor command and every typed character works on the current file; with none
    // open (the open prompt is asking for one, or the editor is ending) a command does nothing.
    bool typed = command.kind == Command::Text;
    if ((!typed && command.kind != Command::Run) || !validSlot(editor.curSlot)) return;
    // A read-only file refuses every change: its changes would be dropped without a question
    // when it is closed.
    if (cur().file.readOnly && (typed || commandChangesText(command.index))) {
        showCannotChange();
        return;
    }
    if (typed) {
        typeText(command.key);
        return;
    }
    dispatchCommand(command.index);
}
