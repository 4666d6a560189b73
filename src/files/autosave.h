// Recovery files written while editing: a modified slot's text goes to its recovery file
// (recovery.h) RecoveryDelay seconds after the last change, and at the latest
// RecoveryLongestMs after the first change not yet written, however long the typing goes on.
//
// The main loop owns the timing: before each key read it asks autosaveWaitMs how long it may
// wait for a key, and when that time passed without one it calls autosaveRun, which works
// only while no key is waiting. The bytes of a slot (exactly what a save would write, the
// current line's unstored edits included) are gathered in slices between keys; a change of
// the line list under the slices makes them start again, typing on the current line does
// not (that line is taken last). The file itself is written and flushed by a thread of its
// own through writeSlotRecovery, so a large file never holds up a key.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "files/recovery.h"
#include "text/lines.h"

// Longest time the first change not yet in the recovery file waits, in milliseconds.
constexpr int64_t RecoveryLongestMs = 30000;

// Milliseconds of a steady clock: the time base of the calls below.
int64_t autosaveClock();

// Looks at every slot for changes since the last look, then tells how long the caller may
// wait for a key before recovery work is due at `now`: -1 as long as it likes, 0 at once.
int autosaveWaitMs(int64_t now);
// Does the recovery work due at `now` until it is done or stop() tells that a key waits.
void autosaveRun(int64_t now, bool (*stop)());
// Waits for a write under way and takes its result; drops slices gathered for another one.
void autosaveFinish();
// Drops what is known and under way for a slot (waiting for its write, if one runs), before
// its recovery files are removed or its name changes hands. True when this editor had written
// recovery files for it.
bool autosaveForget(int slot);
// True when the slot's recovery files hold exactly its text as it is now.
bool recoveryUpToDate(int slot);
// Back to the start state: nothing known, nothing under way.
void autosaveReset();

// What the recovery writing knows of each slot and the write under way: one record for the
// whole program.
struct AutosaveState {
    // Everything the bytes of a slot depend on: equal marks, equal bytes.
    struct TextMark {
        uint64_t version = 0; // the line list's textVersion
        int encoding = 0, loadedEncoding = 0, lineEnd = 0, lineEndChanged = 0;
        uint64_t pending = 0; // the current line's unstored edit (its number and text); 0 none
        bool operator==(const TextMark&) const = default;
    };

    // What is known of one slot.
    struct SlotRecord {
        std::string path;  // the name the record belongs to; empty: nothing known
        bool seen = false; // seenMark holds the last look
        TextMark seenMark;
        bool written = false; // this editor's recovery files of path hold writtenMark's text
        TextMark writtenMark;
        int64_t firstChange = -1; // first change not in the recovery files; -1 none
        int64_t lastChange = -1;  // latest change seen
        int64_t retryAt = 0;      // no write before this time (after a failed one)
    };

    // One slot's recovery write under way.
    struct Job {
        enum Phase { None, Gathering, Writing } phase = None;
        int slot = -1;
        std::string path;
        TextMark mark;                          // the text the bytes are of
        const Line* next = nullptr;             // the next Line to gather
        const Line* cursorStart = nullptr;      // the first Line of the cursor's physical line
        const Line* cursorEnd = nullptr;        // the Line after it (null at the end)
        bool pastCursor = false;                // gathering the Lines after the cursor's line
        int64_t handedOver = 0;                 // when the bytes went to the thread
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

    SlotRecord records[SlotCount];
    Job job;
    // Both made with new and given back after the join: no destructor at the process's end
    // meets a thread still running.
    std::thread* writer = nullptr;
    WriteTask* task = nullptr;

    // Waits for a write under way and forgets everything (autosaveReset).
    void reset();
};
extern AutosaveState autosave;
