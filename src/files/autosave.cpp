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

// Everything the bytes of a slot depend on: equal marks, equal bytes.
struct TextMark {
    uint64_t version = 0;    // the line list's textVersion
    int encoding = 0, loadedEncoding = 0, lineEnd = 0, lineEndChanged = 0;
    uint64_t pending = 0;    // the current line's unstored edit (its number and text); 0 none
    bool operator==(const TextMark&) const = default;
};

// What is known of one slot.
struct SlotRecord {
    std::string path;          // the name the record belongs to; empty: nothing known
    bool seen = false;         // seenMark holds the last look
    TextMark seenMark;
    bool written = false;      // this editor's recovery files of path hold writtenMark's text
    TextMark writtenMark;
    int64_t firstChange = -1;  // first change not in the recovery files; -1 none
    int64_t lastChange = -1;   // latest change seen
    int64_t retryAt = 0;       // no write before this time (after a failed one)
};

// One slot's recovery write under way.
struct Job {
    enum Phase { None, Gathering, Writing } phase = None;
    int slot = -1;
    std::string path;
    TextMark mark;                   // the text the bytes are of
    const Line* next = nullptr;      // the next Line to gather
    const Line* cursorStart = nullptr; // the first Line of the cursor's physical line
    const Line* cursorEnd = nullptr;   // the Line after it (null at the end)
    bool pastCursor = false;         // gathering the Lines after the cursor's line
    int64_t handedOver = 0;          // when the bytes went to the thread
    std::vector<std::string> before, after; // the bytes around the cursor's physical line
};

// What the thread writes, and its answer.
struct WriteTask {
    std::string dir;
    RecoveryInfo info;
    std::vector<std::string> pieces;
    std::atomic<bool> done{false};
    bool ok = false;
};

static SlotRecord records[SlotCount];
static Job job;
// Both made with new and given back after the join: no destructor at the process's end meets
// a thread still running.
static std::thread* writer = nullptr;
static WriteTask* task = nullptr;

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
    if (!task) return false;
    writer->join();
    delete writer;
    writer = nullptr;
    bool ok = task->ok;
    delete task;
    task = nullptr;
    return ok;
}

// ---- Jobs ------------------------------------------------------------------------------------

static void dropJob() {
    if (job.phase == Job::Writing) joinWriter();
    job = Job();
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
    job = Job();
    job.phase = Job::Gathering;
    job.slot = slot;
    job.path = s.file.name;
    job.mark = markOf(slot);
    job.next = s.head.next;
    pieceFor(job.before).append(byteOrderMark(s.file.encoding));
    if (s.lineCount > 0) {
        int n = s.cursor.line < 1 ? 1 : s.cursor.line > s.lineCount ? s.lineCount : s.cursor.line;
        job.cursorStart = lineAt(s, physicalStart(s, n));
        job.cursorEnd = lineAt(s, physicalEnd(s, n))->next;
    }
}

// True while the line list the job walks is the one it began on.
static bool jobStillValid() {
    if (!validSlot(job.slot)) return false;
    EditSlot& s = editor.slots[job.slot];
    TextMark now = markOf(job.slot);
    now.pending = job.mark.pending;
    return job.path == s.file.name && now == job.mark;
}

// Gathers Lines until all are done (true) or stop() tells that a key waits (false).
static bool gather(bool (*stop)()) {
    const EditSlot& s = editor.slots[job.slot];
    int64_t lastCheck = autosaveClock();
    int count = 0;
    while (job.next) {
        if (job.next == job.cursorStart) {
            job.next = job.cursorEnd;
            job.pastCursor = true;
            continue;
        }
        std::string& out = pieceFor(job.pastCursor ? job.after : job.before);
        job.next = writeTextLine(s, job.next, out, nullptr);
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
    EditSlot& s = editor.slots[job.slot];
    PendingText pending;
    pending.line = pendingLine(job.slot, pending.length);
    if (pending.line) {
        pending.text = s.cursor.lineBuf.text;
        bool inside = false;
        for (const Line* l = job.cursorStart; l && l != job.cursorEnd; l = l->next)
            inside = inside || l == pending.line;
        if (!inside) return false;
    }
    std::string cursorBytes;
    for (const Line* l = job.cursorStart; l && l != job.cursorEnd;)
        l = writeTextLine(s, l, cursorBytes, nullptr, pending);
    job.mark = markOf(job.slot);

    task = new WriteTask;
    task->dir = recoveryDirectory();
    task->info.path = job.path;
    task->info.time = static_cast<int64_t>(std::time(nullptr));
    task->info.encoding = s.file.encoding;
    task->info.owner = editorId();
    task->pieces = std::move(job.before);
    task->pieces.push_back(std::move(cursorBytes));
    for (std::string& piece : job.after) task->pieces.push_back(std::move(piece));
    job.before.clear();
    job.after.clear();
    makeRecoveryDirectory();
    job.phase = Job::Writing;
    job.handedOver = now;
    writer = new std::thread(runTask, task);
    return true;
}

// Takes the answer of the thread for the job's slot. Times count from the hand-over: a change
// after it is not in the file.
static void finishWrite() {
    bool ok = joinWriter();
    int64_t now = job.handedOver;
    SlotRecord& r = records[job.slot];
    if (r.path == job.path) {
        if (ok) {
            r.written = true;
            r.writtenMark = job.mark;
            r.firstChange = r.seen && r.seenMark == job.mark ? -1 : now;
        } else {
            r.retryAt = now + RetryMs;
        }
    }
    job = Job();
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
        SlotRecord& r = records[i];
        if (r.path != s.file.name) {
            // Renamed: what was written under the old name is no one's now.
            std::string old = r.path;
            if (autosaveForget(i) && !old.empty() && !nameHeldElsewhere(i, old.c_str()))
                removeRecovery(old);
            records[i].path = s.file.name;
        }
        if (!s.file.name[0]) continue;
        TextMark m = markOf(i);
        if (!slotModified(i, m)) {
            // Back to the file's own text (reloaded): nothing is left to recover.
            if (r.written) {
                std::string path = r.path;
                autosaveForget(i);
                removeRecovery(path);
                records[i].path = path;
            }
            records[i].seen = true;
            records[i].seenMark = m;
            records[i].firstChange = -1;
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
        if (job.phase == Job::Gathering) job = Job();
        return job.phase == Job::Writing ? WritingPollMs : -1;
    }
    observe(now);
    if (job.phase == Job::Gathering) return 0;
    if (job.phase == Job::Writing) return task && task->done ? 0 : WritingPollMs;
    int64_t wait = -1;
    for (const SlotRecord& r : records) {
        int64_t at = dueAt(r);
        if (at < 0) continue;
        int64_t w = at > now ? at - now : 0;
        if (wait < 0 || w < wait) wait = w;
    }
    return wait > 1000000 ? 1000000 : int(wait);
}

void autosaveRun(int64_t now, bool (*stop)()) {
    for (;;) {
        if (job.phase == Job::Writing) {
            if (!task->done) return;
            finishWrite();
        }
        if (settings.RecoveryDelay <= 0) return;
        if (job.phase == Job::Gathering && !jobStillValid()) job = Job();
        if (job.phase == Job::None) {
            int slot = -1;
            for (int i = 0; i < SlotCount && slot < 0; i++) {
                int64_t at = dueAt(records[i]);
                if (at < 0 || at > now || !editor.slots[i].file.name[0]) continue;
                // A running editor's recovery file of the same name is left to it.
                if (recoveryHeldByOther(editor.slots[i].file.name)) {
                    records[i].retryAt = now + RetryMs;
                    continue;
                }
                slot = i;
            }
            if (slot < 0) return;
            startJob(slot);
        }
        if (!gather(stop)) return;
        if (!startWrite(now)) {
            job = Job(); // taken again when due: the edit is newer than the slices
            return;
        }
        if (stop()) return;
    }
}

void autosaveFinish() {
    if (job.phase == Job::Writing) finishWrite();
    job = Job();
}

bool autosaveForget(int slot) {
    if (!validSlot(slot)) return false;
    if (job.slot == slot) {
        if (job.phase == Job::Writing) finishWrite();
        job = Job();
    }
    bool written = records[slot].written;
    records[slot] = SlotRecord();
    return written;
}

bool recoveryUpToDate(int slot) {
    if (!validSlot(slot)) return false;
    const SlotRecord& r = records[slot];
    if (job.phase == Job::Writing && job.slot == slot) autosaveFinish();
    return r.written && r.path == editor.slots[slot].file.name && r.writtenMark == markOf(slot);
}

void autosaveReset() {
    dropJob();
    for (SlotRecord& r : records) r = SlotRecord();
}
