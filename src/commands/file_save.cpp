// saveFile: the questions around writing a slot's file, and its failure.
#include "commands/file_save.h"

#include <string>

#include "commands/file_open.h"
#include "console/output.h"
#include "display/messages.h"
#include "display/panes.h"
#include "files/writer.h"
#include "input/prompts.h"
#include "text/lines.h"

// A failed save: bell, message, one key.
static int saveFailed() {
    drawAllPanes();
    ringBell();
    showMessage(msg(MsgCannotWrite));
    waitForKey();
    return 0;
}

int saveFile(const char* target, SaveWhen when) {
    EditSlot& s = cur();
    if (when == SaveWhen::AskIfModified) {
        if (!s.file.modified) return 1;
        ringBell();
        int answer = askYesNoCancel(formatMsg(MsgNotSavedSave, s.file.name));
        if (answer < 0) return 0;
        if (answer == 0) return 1;
    }

    // A name longer than the editor carries may have been cut on its way here: never write to it.
    if (!fileNameFits(target)) return 0;

    SaveLeave leave;
    for (;;) {
        SaveResult r = writeSlotFile(target, leave);
        // Said while the file is written (and left for the outcome to replace).
        if (r.writeStarted) showMessage(std::string(msg(MsgSaving)) + " " + target);
        switch (r.status) {
        case SaveStatus::Saved:
            clearMessage();
            return 1;
        case SaveStatus::Failed:
            return saveFailed();
        case SaveStatus::AskOverwrite:
            ringBell();
            if (askYesNo(msg(MsgRewrittenSave)) != 1) return 0;
            leave.overwriteRewritten = true;
            break;
        case SaveStatus::AskLossyLines:
            if (askYesNo(formatMsg(MsgLossySave, r.count)) != 1) return 0;
            leave.loseLossyLines = true;
            break;
        case SaveStatus::AskUnrepresentable:
            if (askYesNo(formatMsg(MsgUnrepresentable, r.count)) != 1) return 0;
            leave.loseUnrepresentable = true;
            break;
        }
    }
}
