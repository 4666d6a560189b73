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

#include <cstdint>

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
