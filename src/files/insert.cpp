// File insertion: insertFileAtCursor. The whole file is read into pieces before the text is
// touched, so a file that cannot be read whole changes nothing.
#include "files/insert.h"

#include <cstring>
#include <string>
#include <vector>

#include "files/reader.h"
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

static InsertResult insertFailed(InsertTrouble trouble) {
    InsertResult r;
    r.trouble = trouble;
    return r;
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

InsertResult insertFileAtCursor(const char* name) {
    EditSlot& s = cur();
    plat::FileStat st;
    bool statOk = plat::fsStat(name, st);
    if (!statOk || !st.exists) return insertFailed(InsertTrouble::NoSuchFile);
    if (!st.isRegular) return insertFailed(InsertTrouble::Unreadable);
    FILE* f = plat::fsOpen(name, "rb");
    if (!f)
        return insertFailed(plat::fsAccess(name, 4) ? InsertTrouble::Unreadable
                                                    : InsertTrouble::PermissionDenied);

    LineReader reader;
    openLineReader(reader, f, DetectEncoding);
    std::vector<Piece> pieces;
    bool whole = gatherPieces(reader, pieces);
    fclose(f);
    InsertResult r;
    r.opened = true;
    if (!whole) {
        r.trouble = InsertTrouble::Unreadable;
        return r;
    }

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
    loadCurrentLine();
    r.lossyLines = reader.lossyCount;
    return r;
}
