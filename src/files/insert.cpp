// File insertion: the prompt of op_file_insert and insertFileAtCursor. The whole file is read
// into pieces before the text is touched, so a file that cannot be read whole changes nothing.
#include "files/insert.h"

#include <cstring>
#include <string>
#include <vector>

#include "config/settings.h"
#include "console/keyinput.h"
#include "console/output.h"
#include "display/messages.h"
#include "display/panes.h"
#include "display/render.h"
#include "files/reader.h"
#include "files/slots.h"
#include "config/paths.h"
#include "input/lineinput.h"
#include "input/prompts.h"
#include "platform/platform.h"
#include "text/comments.h"
#include "text/lines.h"

namespace {
// One piece the reader delivered: its UTF-8 text and how it ends.
struct Piece {
    std::string text; // at most ReaderPieceBytes of UTF-8
    uint8_t ending;   // EndContinued inside a long line, else the slot's line end (EndNone)
};

// The line source over the gathered pieces.
struct PieceSource {
    const std::vector<Piece>* pieces; // what to insert
    size_t next;                      // index of the piece to deliver next
};
} // namespace

static void* pieceSource(char* buf, void* state, uint8_t* ending) {
    PieceSource* src = static_cast<PieceSource*>(state);
    const Piece& p = (*src->pieces)[src->next++];
    memcpy(buf, p.text.data(), p.text.size());
    buf[p.text.size()] = 0;
    *ending = p.ending;
    return src->next < src->pieces->size() ? src : nullptr;
}

static bool insertFailed(const std::string& text) {
    ringBell();
    showMessage(text);
    waitForKey();
    return false;
}

// Reads every piece of an open file. The pieces take the slot's line end; the text after the
// last line end is a line only when it is not empty, so a file ending in a line end adds no
// empty line. False when a read failed.
static bool gatherPieces(LineReader& reader, std::vector<Piece>& pieces) {
    char* buf = new char[LineSourceBufferSize];
    void* state = &reader;
    while (state) {
        buf[0] = 0;
        uint8_t ending = EndNone;
        state = readTextLine(buf, &reader, &ending);
        pieces.push_back({buf, ending == EndContinued ? uint8_t(EndContinued) : uint8_t(EndNone)});
        if (!state && ending == EndEOF && pieces.back().text.empty()) pieces.pop_back();
    }
    delete[] buf;
    // A long line the file ended in stops being continued where the file ended.
    if (!pieces.empty() && pieces.back().ending == EndContinued) pieces.back().ending = EndNone;
    return !reader.readError;
}

bool insertFileAtCursor(const char* name) {
    EditSlot& s = cur();
    plat::FileStat st;
    bool statOk = plat::fsStat(name, st);
    if (!statOk || !st.exists) return insertFailed(formatMsg(MsgNoSuchFile, name));
    if (!st.isRegular) return insertFailed(msg(MsgUnknownError));
    FILE* f = plat::fsOpen(name, "rb");
    if (!f)
        return insertFailed(msg(plat::fsAccess(name, 4) ? MsgUnknownError : MsgPermissionDenied));
    showMessage(msg(MsgPleaseWait));

    LineReader reader;
    openLineReader(reader, f, DetectEncoding);
    std::vector<Piece> pieces;
    bool whole = gatherPieces(reader, pieces);
    fclose(f);
    if (!whole) return insertFailed(msg(MsgUnknownError));

    // Whatever was typed on the cursor's line goes into its Line before lines are added.
    storeCurrentLine();
    if (!pieces.empty()) {
        int before = s.lineCount;
        PieceSource src{&pieces, 0};
        Line* first = appendLines(pieceSource, &src);
        if (reader.lossyCount) markLossyLines(first, reader);
        s.file.modified = true;
        // The comment state of the inserted lines and of the lines after them.
        updateCommentFlags(s, s.cursor.line, s.lineCount - before + 1);
    }
    loadLineIntoPane();
    clearMessage();
    if (reader.lossyCount) showMessage(formatMsg(MsgLossyLines, reader.lossyCount));
    return true;
}

