// op_file_rename: the name prompt, the questions for a name already open or already on disk,
// and the exchange of lock-file entries.
#include "commands/file_rename.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "commands/file_open.h"
#include "console/keyinput.h"
#include "console/output.h"
#include "display/messages.h"
#include "display/panes.h"
#include "files/lockfile.h"
#include "files/slots.h"
#include "commands/handlers.h"
#include "config/paths.h"
#include "input/lineinput.h"
#include "input/prompts.h"
#include "platform/platform.h"
#include "text/lines.h"

static bool answeredYes(MsgId question) {
    int a = askKey(std::string(msg(question)) + " ? (Y/N) ");
    return a == 'y' || a == 'Y' || a == '\r' || a == '\n';
}

static void failWith(const std::string& text) {
    ringBell();
    showMessage(text);
    waitForKey();
}

// The status-change time of a file, -1 when it has none.
static int64_t changeTime(const char* name) {
    plat::FileStat st;
    return plat::fsStat(name, st) && st.exists ? st.ctime : -1;
}

void op_file_rename() {
    EditSlot& s = cur();
    storeCurrentLine();
    drawAllPanes();
    std::string name = s.file.name;
    if (lineInput(msg(MsgRenameTitle), name, promptWidth(), 2048, InputOutput, -1) != 1) return;
    if (name.empty()) return;
    fullPath(name);
    if (!fileNameFits(name)) return;

    bool openHere = false;
    for (const EditSlot& other : editor.slots)
        if (other.file.name[0] && name == other.file.name) openHere = true;
    if (openHere && !answeredYes(MsgAlreadyExistOpen)) return;
    if (plat::fsAccess(name.c_str(), 0) && !answeredYes(MsgFileExists)) return;
    s.file.modified = true;

    std::string old = s.file.name;
    bool tookOver = false; // the new name's entry was a dead editor's
    if (name != old) {
        // An entry stays while another slot of this editor holds the name; a name one of its
        // slots holds is registered already.
        bool oldKept = nameHeldElsewhere(editor.curSlot, old.c_str());
        if (!oldKept) {
            lockRemove(old.c_str());
            reportLockTrouble();
        }
        if (!nameHeldElsewhere(editor.curSlot, name.c_str())) {
            LockAdd added = lockAdd(name.c_str());
            reportLockTrouble();
            if (!lockGranted(added)) {
                failWith(lockRefusalText(added == LockAdd::RefusedUnlisted));
                if (!oldKept) {
                    LockAdd back = lockAdd(old.c_str());
                    reportLockTrouble();
                    if (!lockGranted(back)) failWith(msg(MsgOriginalAlsoOpen));
                }
                return;
            }
            tookOver = added == LockAdd::TookOver;
        }
    }
    snprintf(s.file.name, FileNameSize, "%s", name.c_str());
    // The next save compares the time of the file it writes, not of the old one.
    s.file.time = changeTime(s.file.name);
    if (tookOver) showMessage(msg(MsgLockTakenOver));
    else clearMessage();
}
