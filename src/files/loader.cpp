// loadFile: the steps of bringing a file into the current slot.
#include "files/loader.h"

#include <algorithm>
#include <string>

#include "config/keywords.h"
#include "config/masks.h"
#include "config/settings.h"
#include "files/encoding.h"
#include "config/history.h"
#include "files/reader.h"
#include "files/recovery.h"
#include "platform/platform.h"
#include "text/cursor.h"
#include "text/comments.h"
#include "text/lines.h"

// Extension-dependent settings: C source, tab stop, keyword sets.
static void applyFileKind(const char* name) {
    EditSlot& s = cur();
    s.file.isCSource = nameMatchesList(name, settings.CExt);
    s.file.tabStop = s.file.isCSource ? settings.CTabStop : settings.TabStop;
    s.cursor.lineBuf.rules = widthRules(s.file.tabStop);
    attachKeywordSets(name);
}

// Puts line `line` on row min(line, H / 2 + 1) of the pane.
static void placeOnLine(EditSlot& s, int line) {
    int h = s.view.paneRows;
    int r = std::min(line, h / 2 + 1);
    if (r < 1) r = 1;
    gotoLineKeepRow(s, line - r + 1);
    setRow(s, r);
}

static LoadResult failed(LoadTrouble trouble) {
    LoadResult r;
    r.status = LoadStatus::Failed;
    r.trouble = trouble;
    return r;
}

LoadResult loadFile(const char* name, int encoding, int line, NewFileQuestion question,
                    RecoveryOffer recoveryOffer) {
    EditSlot& s = cur();
    LoadResult result;
    plat::FileStat st;
    bool statOk = plat::fsStat(name, st);
    if (statOk && st.exists && !st.isRegular)
        return failed(st.isDir ? LoadTrouble::None : LoadTrouble::NotRegularFile);

    // A recovery file taken instead of the file: its bytes are read in its recorded encoding,
    // the file's own status (time, permission) still counts for the later save.
    bool recovering = false;
    RecoveryInfo recovery;
    std::string recoveryText;
    // Another running editor's recovery file is neither offered nor removed.
    if (recoveryOffer != RecoveryOffer::None && findRecovery(name, recovery, recoveryText) &&
        !writtenByOtherRunningEditor(recovery)) {
        if (recoveryOffer == RecoveryOffer::Offer) {
            result.status = LoadStatus::AskRecovery;
            result.recovery = recovery;
            result.fileChanged = statOk && st.exists && st.mtime > recovery.time;
            return result;
        }
        if (recoveryOffer == RecoveryOffer::Delete) removeRecovery(name);
        recovering = recoveryOffer == RecoveryOffer::Recover;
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
            result.status = LoadStatus::AskNewFile;
            return result;
        }
        appendLines(emptyLineSource, &s);
        s.file.time = -1;
        s.file.encoding = s.file.loadedEncoding = EncUtf8;
        s.file.lineEnd = 1;
        applyFileKind(name);
        loadCurrentLine();
        result.status = LoadStatus::NewFile;
        return result;
    }
    if (!f) return failed(plat::fsAccess(name, 4) ? LoadTrouble::Unreadable : LoadTrouble::PermissionDenied);
    s.file.time = statOk && st.exists ? st.ctime : -1;

    LineReader reader;
    int used = openLineReader(reader, f, encoding);
    s.file.encoding = s.file.loadedEncoding = used;
    Line* first = appendLines(readTextLine, &reader);
    s.file.lineEnd = readerLineEndMode(reader);
    fclose(f);
    // What was read is not the file: a save of it would replace the whole file with its first
    // part. The slot is refused (the caller frees it and its Lines).
    if (reader.readError) return failed(LoadTrouble::ReadError);
    if (s.lineCount == 0) appendLines(emptyLineSource, &s);
    int marked = reader.lossyCount ? markLossyLines(first, reader) : 0;

    applyFileKind(name);
    s.file.readOnly = !(plat::fsAccess(name, 2) || (recovering && !(statOk && st.exists)));
    s.cursor.line = 1;
    s.cursor.node = lineAt(1);
    loadCurrentLine();
    computeCommentFlags(s);

    if (line == LineFromHistory) line = touchHistory(name, HistFiles);
    placeOnLine(s, std::max(line, 1));
    result.status = LoadStatus::Loaded;
    result.lossyLines = marked ? reader.lossyCount : 0;
    if (recovering) {
        // The text is in the slot now; a later ending writes a new recovery file if needed.
        s.file.modified = true;
        removeRecovery(name);
        result.recovered = true;
    }
    return result;
}
