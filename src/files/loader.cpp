// loadFile: the steps of bringing a file into the current slot.
#include "files/loader.h"

#include <algorithm>
#include <ctime>
#include <string>

#include "config/keywords.h"
#include "config/masks.h"
#include "config/settings.h"
#include "console/keyinput.h"
#include "console/output.h"
#include "display/messages.h"
#include "display/panes.h"
#include "display/render.h"
#include "files/encoding.h"
#include "config/history.h"
#include "files/reader.h"
#include "files/recovery.h"
#include "files/slots.h"
#include "input/prompts.h"
#include "platform/platform.h"
#include "text/cursor.h"
#include "text/comments.h"
#include "text/lines.h"

// Extension-dependent settings: C source, tab stop, keyword sets.
static void applyFileKind(const char* name) {
    EditSlot& s = cur();
    s.file.isCSource = nameMatchesList(name, settings.CExt);
    s.file.tabStop = s.file.isCSource ? settings.CTabStop : settings.TabStop;
    s.cursor.lineBuf.rules = widthRules();
    attachKeywordSets(name);
}

// Puts line `line` on row min(line, H / 2 + 1) of the pane.
static void placeOnLine(int line) {
    int h = slotPaneRows();
    int r = std::min(line, h / 2 + 1);
    if (r < 1) r = 1;
    gotoLineKeepRow(cur(), line - r + 1);
    setPaneRow(r);
}

// A directory, a pipe or a device named as a file to edit: refused with a message, never
// read (a pipe would wait for a writer).
static int notARegularFile() {
    ringBell();
    showMessage(msg(MsgUnknownError));
    readKeyCode();
    return OpenFailed;
}

// Asks what to do with the recovery file of name: 'r' recover, 'd' delete, 'l' (or Escape)
// leave it for later.
// fileChanged: the file was modified after the recovery file was written, which says so.
static int askRecovery(const char* name, const RecoveryInfo& info, bool fileChanged) {
    char when[32] = "?";
    time_t t = static_cast<time_t>(info.time);
    if (struct tm* tm = std::localtime(&t)) std::strftime(when, sizeof when, "%Y-%m-%d %H:%M", tm);
    int a = askChoice(formatMsg(fileChanged ? MsgRecoveryFoundOlder : MsgRecoveryFound, name, when),
                      "rdl");
    clearMessage();
    return a == 27 ? 'l' : a;
}

int loadFile(const char* name, int encoding, int line, NewFileQuestion question,
             RecoveryOffer recoveryOffer) {
    EditSlot& s = cur();
    plat::FileStat st;
    bool statOk = plat::fsStat(name, st);
    if (statOk && st.exists && !st.isRegular) return st.isDir ? OpenFailed : notARegularFile();

    // A recovery file taken instead of the file: its bytes are read in its recorded encoding,
    // the file's own status (time, permission) still counts for the later save.
    bool recovering = false;
    RecoveryInfo recovery;
    std::string recoveryText;
    // Another running editor's recovery file is neither offered nor removed.
    if (recoveryOffer == RecoveryOffer::Offer && findRecovery(name, recovery, recoveryText) &&
        !writtenByOtherRunningEditor(recovery)) {
        int a = askRecovery(name, recovery, statOk && st.exists && st.mtime > recovery.time);
        if (a == 'd') removeRecovery(name);
        recovering = a == 'r';
    }
    FILE* f = nullptr;
    if (recovering) {
        f = plat::fsOpen(recoveryText.c_str(), "rb");
        recovering = f != nullptr;
        if (recovering) encoding = recovery.encoding;
    }
    if (!f && statOk && st.exists) f = plat::fsOpen(name, "rb");
    if (!f && !plat::fsAccess(name, 0)) {
        if (question == NewFileQuestion::Ask && settings.Newfile) {
            std::string q = formatMsg(MsgNotFoundNewFile, name) + " ? (Y/N) ";
            int a = askKey(q);
            if (!(a == 'y' || a == '\r' || a == '\n')) {
                clearMessage();
                return OpenDeclined;
            }
        }
        appendLines(emptyLineSource, &s);
        s.file.time = -1;
        s.file.encoding = s.file.loadedEncoding = EncUtf8;
        s.file.lineEnd = 1;
        applyFileKind(name);
        showMessage(msg(MsgNewFile));
        loadLineIntoPane();
        return OpenOk;
    }
    if (!f) {
        ringBell();
        showMessage(msg(plat::fsAccess(name, 4) ? MsgUnknownError : MsgPermissionDenied));
        waitForKey();
        return OpenFailed;
    }
    s.file.time = statOk && st.exists ? st.ctime : -1;
    showMessage(std::string(msg(MsgReading)) + " " + name);

    LineReader reader;
    int used = openLineReader(reader, f, encoding);
    s.file.encoding = s.file.loadedEncoding = used;
    Line* first = appendLines(readTextLine, &reader);
    s.file.lineEnd = readerLineEndMode(reader);
    fclose(f);
    if (reader.readError) {
        // What was read is not the file: a save of it would replace the whole file with its
        // first part. The slot is refused (the caller frees it and its Lines).
        ringBell();
        showMessage(msg(MsgUnknownError));
        readKeyCode();
        return OpenFailed;
    }
    if (s.lineCount == 0) appendLines(emptyLineSource, &s);
    int lossy = reader.lossyCount ? markLossyLines(first, reader) : 0;

    applyFileKind(name);
    s.file.readOnly = !(plat::fsAccess(name, 2) || (recovering && !(statOk && st.exists)));
    s.cursor.line = 1;
    s.cursor.node = lineAt(1);
    loadLineIntoPane();
    computeCommentFlags(s);

    if (line == LineFromHistory) line = touchHistory(name, HistFiles);
    placeOnLine(std::max(line, 1));
    clearMessage();
    if (lossy) showMessage(formatMsg(MsgLossyLines, reader.lossyCount));
    if (recovering) {
        // The text is in the slot now; a later ending writes a new recovery file if needed.
        s.file.modified = true;
        removeRecovery(name);
        if (!lossy) showMessage(msg(MsgRecovered));
    }
    return OpenOk;
}
