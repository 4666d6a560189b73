// Writing and saving: the bytes of a slot's lines and writeSlotFile. The bytes are produced twice when needed: once to count what would be lost (so the
// user is asked before anything is touched), once while streaming them into the file.
#include "files/writer.h"

#include <cstring>
#include <string_view>

#include "config/settings.h"
#include "files/autosave.h"
#include "files/encoding.h"
#include "files/recovery.h"
#include "files/slots.h"
#include "platform/platform.h"
#include "platform/safewrite.h"

// Bytes gathered before they are handed to the file.
static constexpr size_t WriteChunkBytes = size_t(1) << 20;

// The LineEndMode written after a line that ends with `ending`; -1 for none.
static int lineEndFor(const EditSlot& s, const Line* line, uint8_t ending) {
    if (!line->next || ending == EndContinued) return -1;
    // A changed mode or encoding makes the file uniform; otherwise each line keeps its end.
    if (!s.file.lineEndChanged && s.file.encoding == s.file.loadedEncoding) {
        switch (ending) {
        case EndLF:
            return LineEndLf;
        case EndCRLF:
            return LineEndCrLf;
        case EndCR:
            return LineEndCr;
        default:
            break;
        }
    }
    return s.file.lineEnd;
}

int lineEndAfter(const EditSlot& s, const Line* line) { return lineEndFor(s, line, line->ending); }

// The ending of line as it would be after the pending text was stored: an empty text ends
// its own piece and the one in front of it.
static uint8_t pendingEnding(const Line* line, const PendingText& p) {
    if (p.line && p.length == 0 && line->ending == EndContinued &&
        (line == p.line || line->next == p.line))
        return EndNone;
    return line->ending;
}

const Line* writeTextLine(const EditSlot& s, const Line* line, std::string& out,
                          SaveLosses* losses, const PendingText& pending) {
    std::string joined; // the pieces of a physical line longer than one Line
    auto textOf = [&](const Line* l) {
        return l == pending.line ? std::string_view(pending.text, pending.length)
                                 : std::string_view(l->text, l->length);
    };
    std::string_view first = textOf(line);
    const char* text = first.data();
    size_t n = first.size();
    int lossy = (line->flags & LineLossy) ? 1 : 0;
    if (pendingEnding(line, pending) == EndContinued && line->next) {
        joined.assign(text, n);
        while (pendingEnding(line, pending) == EndContinued && line->next) {
            line = line->next;
            joined.append(textOf(line));
            if (line->flags & LineLossy) lossy++;
        }
        text = joined.data();
        n = joined.size();
    }
    if (n > 0) {
        bool utf8 = s.file.encoding == EncUtf8 || s.file.encoding == EncUtf8Bom;
        if (utf8 && !memchr(text, 0xC0, n)) {
            out.append(text, n); // nothing to convert and no mark to turn back
        } else {
            int bad = 0;
            std::string bytes; // the physical line in the file's encoding
            encodeLine(s.file.encoding, text, n, bytes, &bad);
            out += bytes;
            if (losses) losses->unrepresentable += bad;
        }
    }
    if (losses) losses->lossyLines += lossy;
    int end = lineEndFor(s, line, pendingEnding(line, pending));
    if (end >= 0) appendLineEnd(s.file.encoding, end, out);
    return line->next;
}

void slotFileBytes(const EditSlot& s, std::string& out, SaveLosses* losses) {
    out.clear();
    out.append(byteOrderMark(s.file.encoding));
    for (const Line* line = s.head.next; line;)
        line = writeTextLine(s, line, out, losses);
}

// What saving slot s would lose, without keeping the bytes.
static SaveLosses countLosses(const EditSlot& s) {
    SaveLosses losses;
    std::string scratch;
    for (const Line* line = s.head.next; line;) {
        scratch.clear();
        line = writeTextLine(s, line, scratch, &losses);
    }
    return losses;
}

// Streams the file of slot s into an open replacement.
static bool streamSlot(const EditSlot& s, plat::SafeWriter& w) {
    std::string buf;
    buf.reserve(WriteChunkBytes + 8192);
    buf.append(byteOrderMark(s.file.encoding));
    for (const Line* line = s.head.next; line;) {
        line = writeTextLine(s, line, buf, nullptr);
        if (buf.size() >= WriteChunkBytes) {
            if (!plat::safeWriteData(w, buf.data(), buf.size())) return false;
            buf.clear();
        }
    }
    return plat::safeWriteData(w, buf.data(), buf.size());
}

static SaveResult saveStatus(SaveStatus status, int count = 0) {
    SaveResult r;
    r.status = status;
    r.count = count;
    return r;
}

SaveResult writeSlotFile(const char* target, const SaveLeave& leave) {
    EditSlot& s = cur();
    // A name longer than the editor carries may have been cut on its way here: never write to it.
    if (!nameFits(target)) return saveStatus(SaveStatus::Failed);

    plat::FileStat st;
    bool exists = plat::fsStat(target, st);
    if (exists && !plat::fsAccess(target, 2)) return saveStatus(SaveStatus::Failed);

    bool ownName = strcmp(target, s.file.name) == 0;
    if (ownName && s.file.time != -1 && exists && st.ctime != s.file.time && !leave.overwriteRewritten)
        return saveStatus(SaveStatus::AskOverwrite);

    // Whatever cannot be written back as it was is lost only with the user's leave.
    if (!leave.loseLossyLines || !leave.loseUnrepresentable) {
        SaveLosses losses = countLosses(s);
        if (losses.lossyLines > 0 && !leave.loseLossyLines)
            return saveStatus(SaveStatus::AskLossyLines, losses.lossyLines);
        if (losses.unrepresentable > 0 && !leave.loseUnrepresentable)
            return saveStatus(SaveStatus::AskUnrepresentable, losses.unrepresentable);
    }

    std::string backup = settings.Backup && exists ? std::string(target) + ".bak" : "";
    plat::SafeWriter w;
    if (!plat::safeWriteBegin(w, target, backup.c_str())) return saveStatus(SaveStatus::Failed);
    SaveResult failedWriting = saveStatus(SaveStatus::Failed);
    failedWriting.writeStarted = true;
    if (!streamSlot(s, w)) {
        plat::safeWriteAbort(w);
        return failedWriting;
    }
    if (!plat::safeWriteCommit(w)) return failedWriting;

    // A copy under another name leaves the slot's own file without the edits: still modified.
    if (ownName) {
        s.file.modified = false;
        // The file holds the text now: what was kept for a loss is no longer needed.
        autosaveForget(editor.curSlot);
        removeRecovery(s.file.name);
        // The file now holds what the text says: nothing is left to lose at the next save.
        for (Line* line = s.head.next; line; line = line->next)
            line->flags &= uint8_t(~LineLossy);
    }
    SaveResult saved = saveStatus(SaveStatus::Saved);
    saved.writeStarted = true;
    return saved;
}

