// The mark and jump commands. Marks hold line numbers only; a number beyond the file is
// clamped when jumped to, and 0 means line 1.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "commands/file_open.h"
#include "commands/handlers.h"
#include "config/paths.h"
#include "config/settings.h"
#include "display/messages.h"
#include "input/keymap.h"
#include "input/lineinput.h"
#include "platform/platform.h"
#include "text/cursor.h"
#include "text/lines.h"
#include "text/marks.h"

// The mark number of the binding's first argument: 0 without one or outside 0..4.
static int markArg() {
    int n = keys.boundArgs && keys.boundArgs[0] ? atoi(keys.boundArgs[0]) : 0;
    return n < 0 || n > 4 ? 0 : n;
}

void op_jump_mark() {
    if (!validSlot(editor.curSlot)) return;
    int n = markArg();
    editor.jumpMarks[n] = cur().cursor.line;
    showMessage(formatMsg(MsgMarked, n));
}

void op_jump_before() {
    if (!validSlot(editor.curSlot)) return;
    int n = markArg();
    int target = editor.jumpMarks[n];
    editor.jumpMarks[0] = cur().cursor.line;
    gotoLineKeepRow(cur(), target);
    char text[16];
    snprintf(text, sizeof text, "#%d", n);
    showMessage(text);
}

void op_jump_line() {
    if (!validSlot(editor.curSlot)) return;
    long long number;
    if (keys.boundArgs && keys.boundArgs[0]) {
        number = atoi(keys.boundArgs[0]);
    } else {
        std::string input;
        int width = settings.Ambiguous ? 17 : 16;
        if (lineInput(msg(MsgLineNumber), input, width, LineLimit, InputPlain, -1) != 1) return;
        number = atoll(input.c_str());
    }
    editor.jumpMarks[0] = cur().cursor.line;
    gotoLineKeepRow(cur(), clampLineNumber(number));
}

void op_jump_tag() {
    if (!validSlot(editor.curSlot)) return;
    EditSlot& s = cur();
    s.block.state = BlockState::None;
    TagTarget tag = parseTagLine(s.cursor.lineBuf.text);
    // A line that names nothing (empty, or starting with a separator) would open the
    // directory of the current file.
    if (tag.name.empty()) return;
    showMessage(msg(MsgPleaseWait));
    // Moving on first lets the same key take the next line of the list after coming back.
    if (s.cursor.line < s.lineCount) setRow(cur(), s.view.cursorRow + 1);
    // The name is taken as the open prompt takes a typed one: against the file's directory.
    std::string dir = directoryPart(cur().file.name);
    if (dir.empty()) dir = plat::currentDirectory();
    std::string path = absoluteName(tag.name, dir);
    if (openFile(path.c_str()) == OpenOk && validSlot(editor.curSlot))
        gotoLineKeepRow(cur(), tag.line);
}
