// Recovery files written while editing: the per-slot record of what was seen and written, the
// slices that gather a slot's bytes between keys, and the thread that writes them.
#include "files/autosave.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "config/settings.h"
#include "files/encoding.h"
#include "files/lockfile.h"
#include "files/recovery.h"
#include "files/slots.h"
#include "files/writer.h"
#include "text/lines.h"

// Bytes gathered into one piece before the next is begun: a piece never grows by copying a
// large text.
static constexpr size_t PieceBytes = size_t(1) << 20;
// How often, in milliseconds of gathering, the caller is asked whether a key waits.
static constexpr int64_t SliceCheckMs = 1;
// How long a write that failed waits before it is tried again.
static constexpr int64_t RetryMs = 30000;
// How often a write under way is looked at.
static constexpr int WritingPollMs = 20;

int64_t autosaveClock() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

AutosaveState autosave;
using TextMark = AutosaveState::TextMark;
using SlotRecord = AutosaveState::SlotRecord;
using Job = AutosaveState::Job;
using WriteTask = AutosaveState::WriteTask;

// ---- Marks -----------------------------------------------------------------------------------

// The text of the current line's buffer when it differs from the stored line; null otherwise.
static const Line* pendingLine(int slot, size_t& length) {
    if (slot != editor.curSlot) return nullptr;
    EditSlot& s = editor.slots[slot];
    const Line* line = lineAt(s, s.cursor.line);
    if (line == &s.head) return nullptr;
    length = strnlen(s.cursor.lineBuf.text, LineBufferSize - 1);
    if (length == line->length && memcmp(line->text, s.cursor.lineBuf.text, length) == 0) return nullptr;
    return line;
}

static TextMark markOf(int slot) {
    EditSlot& s = editor.slots[slot];
    TextMark m;
    m.version = s.textVersion;
    m.encoding = s.file.encoding;
    m.loadedEncoding = s.file.loadedEncoding;
    m.lineEnd = s.file.lineEnd;
    m.lineEndChanged = s.file.lineEndChanged;
    size_t n = 0;
    if (pendingLine(slot, n)) {
        uint64_t h = 1469598103934665603ull ^ uint64_t(s.cursor.line);
        for (size_t i = 0; i < n; i++) {
            h ^= static_cast<unsigned char>(s.cursor.lineBuf.text[i]);
            h *= 1099511628211ull;
        }
        m.pending = h | 1; // never 0
    }
    return m;
}

static bool slotModified(int slot, const TextMark& m) {
    return editor.slots[slot].file.modified || m.pending != 0;
}

// ---- The writing thread ----------------------------------------------------------------------

static void runTask(WriteTask* t) {
    t->ok = writeSlotRecovery(t->dir, t->info, t->pieces);
    // The bytes are given back here, not by the editor's thread.
    std::vector<std::string>().swap(t->pieces);
    t->done = true;
}

// Waits for the thread; true when its write succeeded.
static bool joinWriter() {
    if (!autosave.task) return false;
    autosave.writer->join();
    delete autosave.writer;
    autosave.writer = nullptr;
    bool ok = autosave.task->ok;
    delete autosave.task;
    autosave.task = nullptr;
    return ok;
}

// ---- Jobs ------------------------------------------------------------------------------------

static void dropJob() {
    if (autosave.job.phase == Job::Writing) joinWriter();
    autosave.job = Job();
}

// The piece of `pieces` the next bytes go to: the last one, or a new one when it is full.
static std::string& pieceFor(std::vector<std::string>& pieces) {
    if (pieces.empty() || pieces.back().size() >= PieceBytes) {
        pieces.emplace_back();
        pieces.back().reserve(PieceBytes + LineSourceBufferSize * 4);
    }
    return pieces.back();
}

static void startJob(int slot) {
    EditSlot& s = editor.slots[slot];
    autosave.job = Job();
    autosave.job.phase = Job::Gathering;
    autosave.job.slot = slot;
    autosave.job.path = s.file.name;
    autosave.job.mark = markOf(slot);
    autosave.job.next = s.head.next;
    pieceFor(autosave.job.before).append(byteOrderMark(s.file.encoding));
    if (s.lineCount > 0) {
        int n = s.cursor.line < 1 ? 1 : s.cursor.line > s.lineCount ? s.lineCount : s.cursor.line;
        autosave.job.cursorStart = lineAt(s, physicalStart(s, n));
        autosave.job.cursorEnd = lineAt(s, physicalEnd(s, n))->next;
    }
}

// True while the line list the job walks is the one it began on.
static bool jobStillValid() {
    if (!validSlot(autosave.job.slot)) return false;
    EditSlot& s = editor.slots[autosave.job.slot];
    TextMark now = markOf(autosave.job.slot);
    now.pending = autosave.job.mark.pending;
    return autosave.job.path == s.file.name && now == autosave.job.mark;
}

// Gathers Lines until all are done (true) or stop() tells that a key waits (false).
static bool gather(bool (*stop)()) {
    const EditSlot& s = editor.slots[autosave.job.slot];
    int64_t lastCheck = autosaveClock();
    int count = 0;
    while (autosave.job.next) {
        if (autosave.job.next == autosave.job.cursorStart) {
            autosave.job.next = autosave.job.cursorEnd;
            autosave.job.pastCursor = true;
            continue;
        }
        std::string& out =
            pieceFor(autosave.job.pastCursor ? autosave.job.after : autosave.job.before);
        autosave.job.next = writeTextLine(s, autosave.job.next, out, nullptr);
        if (++count % 16 == 0) {
            int64_t t = autosaveClock();
            if (t - lastCheck >= SliceCheckMs) {
                lastCheck = t;
                if (stop()) return false;
            }
        }
    }
    return true;
}

// Adds the cursor's physical line as it is now and hands the bytes to the thread. False when
// the cursor's unstored edit lies outside the line the gathering left out.
static bool startWrite(int64_t now) {
    EditSlot& s = editor.slots[autosave.job.slot];
    PendingText pending;
    pending.line = pendingLine(autosave.job.slot, pending.length);
    if (pending.line) {
        pending.text = s.cursor.lineBuf.text;
        bool inside = false;
        for (const Line* l = autosave.job.cursorStart; l && l != autosave.job.cursorEnd;
             l = l->next)
            inside = inside || l == pending.line;
        if (!inside) return false;
    }
    std::string cursorBytes;
    for (const Line* l = autosave.job.cursorStart; l && l != autosave.job.cursorEnd;)
        l = writeTextLine(s, l, cursorBytes, nullptr, pending);
    autosave.job.mark = markOf(autosave.job.slot);

    autosave.task = new WriteTask;
    autosave.task->dir = recoveryDirectory();
    autosave.task->info.path = autosave.job.path;
    autosave.task->info.time = static_cast<int64_t>(std::time(nullptr));
    autosave.task->info.encoding = s.file.encoding;
    autosave.task->info.owner = editorId();
    autosave.task->pieces = std::move(autosave.job.before);
    autosave.task->pieces.push_back(std::move(cursorBytes));
    for (std::string& piece : autosave.job.after)
        autosave.task->pieces.push_back(std::move(piece));
    autosave.job.before.clear();
    autosave.job.after.clear();
    makeRecoveryDirectory();
    autosave.job.phase = Job::Writing;
    autosave.job.handedOver = now;
    autosave.writer = new std::thread(runTask, autosave.task);
    return true;
}

// Takes the answer of the thread for the job's slot. Times count from the hand-over: a change
// after it is not in the file.
static void finishWrite() {
    bool ok = joinWriter();
    int64_t now = autosave.job.handedOver;
    SlotRecord& r = autosave.records[autosave.job.slot];
    if (r.path == autosave.job.path) {
        if (ok) {
            r.written = true;
            r.writtenMark = autosave.job.mark;
            r.firstChange = r.seen && r.seenMark == autosave.job.mark ? -1 : now;
        } else {
            r.retryAt = now + RetryMs;
        }
    }
    autosave.job = Job();
}

// ---- Scheduling ------------------------------------------------------------------------------

static int64_t delayMs() { return int64_t(settings.RecoveryDelay) * 1000; }

// When the slot's recovery write is due; -1 when none is.
static int64_t dueAt(const SlotRecord& r) {
    if (r.firstChange < 0) return -1;
    int64_t at = r.lastChange + delayMs();
    if (r.firstChange + RecoveryLongestMs < at) at = r.firstChange + RecoveryLongestMs;
    return at > r.retryAt ? at : r.retryAt;
}

static void observe(int64_t now) {
    for (int i = 0; i < SlotCount; i++) {
        const EditSlot& s = editor.slots[i];
        SlotRecord& r = autosave.records[i];
        if (r.path != s.file.name) {
            // Renamed: what was written under the old name is no one's now.
            std::string old = r.path;
            if (autosaveForget(i) && !old.empty() && !nameHeldElsewhere(i, old.c_str()))
                removeRecovery(old);
            autosave.records[i].path = s.file.name;
        }
        if (!s.file.name[0]) continue;
        TextMark m = markOf(i);
        if (!slotModified(i, m)) {
            // Back to the file's own text (reloaded): nothing is left to recover.
            if (r.written) {
                std::string path = r.path;
                autosaveForget(i);
                removeRecovery(path);
                autosave.records[i].path = path;
            }
            autosave.records[i].seen = true;
            autosave.records[i].seenMark = m;
            autosave.records[i].firstChange = -1;
            continue;
        }
        if (!r.seen || !(r.seenMark == m)) {
            r.lastChange = now;
            if (r.firstChange < 0) r.firstChange = now;
        }
        r.seen = true;
        r.seenMark = m;
        if (r.written && r.writtenMark == m) r.firstChange = -1;
    }
}

int autosaveWaitMs(int64_t now) {
    if (settings.RecoveryDelay <= 0) {
        if (autosave.job.phase == Job::Gathering) autosave.job = Job();
        return autosave.job.phase == Job::Writing ? WritingPollMs : -1;
    }
    observe(now);
    if (autosave.job.phase == Job::Gathering) return 0;
    if (autosave.job.phase == Job::Writing)
        return autosave.task && autosave.task->done ? 0 : WritingPollMs;
    int64_t wait = -1;
    for (const SlotRecord& r : autosave.records) {
        int64_t at = dueAt(r);
        if (at < 0) continue;
        int64_t w = at > now ? at - now : 0;
        if (wait < 0 || w < wait) wait = w;
    }
    return wait > 1000000 ? 1000000 : int(wait);
}

void autosaveRun(int64_t now, bool (*stop)()) {
    for (;;) {
        if (autosave.job.phase == Job::Writing) {
            if (!autosave.task->done) return;
            finishWrite();
        }
        if (settings.RecoveryDelay <= 0) return;
        if (autosave.job.phase == Job::Gathering && !jobStillValid()) autosave.job = Job();
        if (autosave.job.phase == Job::None) {
            int slot = -1;
            for (int i = 0; i < SlotCount && slot < 0; i++) {
                int64_t at = dueAt(autosave.records[i]);
                if (at < 0 || at > now || !editor.slots[i].file.name[0]) continue;
                // A running editor's recovery file of the same name is left to it.
                if (recoveryHeldByOther(editor.slots[i].file.name)) {
                    autosave.records[i].retryAt = now + RetryMs;
                    continue;
                }
                slot = i;
            }
            if (slot < 0) return;
            startJob(slot);
        }
        if (!gather(stop)) return;
        if (!startWrite(now)) {
            autosave.job = Job(); // taken again when due: the edit is newer than the slices
            return;
        }
        if (stop()) return;
    }
}

void autosaveFinish() {
    if (autosave.job.phase == Job::Writing) finishWrite();
    autosave.job = Job();
}

bool autosaveForget(int slot) {
    if (!validSlot(slot)) return false;
    if (autosave.job.slot == slot) {
        if (autosave.job.phase == Job::Writing) finishWrite();
        autosave.job = Job();
    }
    bool written = autosave.records[slot].written;
    autosave.records[slot] = SlotRecord();
    return written;
}

bool recoveryUpToDate(int slot) {
    if (!validSlot(slot)) return false;
    const SlotRecord& r = autosave.records[slot];
    if (autosave.job.phase == Job::Writing && autosave.job.slot == slot) autosaveFinish();
    return r.written && r.path == editor.slots[slot].file.name && r.writtenMark == markOf(slot);
}

void AutosaveState::reset() {
    dropJob();
    for (SlotRecord& r : records)
        r = SlotRecord();
}

void autosaveReset() {
    autosave.reset();
}
