// Open-file slots: which slot a file goes into, which slot is current, moving between slots and
// giving a closed file's slot back. The questions and messages around them are the commands'.
#pragma once

#include <string>

enum OpenResult : int { OpenOk = 0, OpenFailed = 1, OpenDeclined = 2 };

// Longest full path the editor opens or saves under, in bytes. A name that filled the 2048-byte
// input field may have been cut there, so it is refused rather than acted on.
constexpr size_t FileNameLimit = 2047;
// True for a name the editor may act on: at most FileNameLimit bytes.
inline bool nameFits(const std::string& name) { return name.size() <= FileNameLimit; }

// Whether takeSlot registers the name in the lock file.
enum class LockCheck { Register, Skip };
// What takeSlot did: took a slot (taking over the lock-file entry of editors that are all dead,
// with TookOverLock), found none free, or the lock file refused the name (another editor has it
// open; LockRefusedUnlisted when no editor's file lists the entry).
enum class SlotTake { Taken, TookOverLock, NoFreeSlot, LockRefused, LockRefusedUnlisted };
// Whether takeSlot took a slot.
inline bool slotTaken(SlotTake t) { return t == SlotTake::Taken || t == SlotTake::TookOverLock; }
// Takes the lowest free slot for a name (registering it in the lock file with
// LockCheck::Register) and makes it current. Nothing changes when it is refused.
SlotTake takeSlot(const char* name, LockCheck check);
// Removes the slot's name from the lock file (unless another slot still holds it) and frees
// the slot (the caller frees the lines).
void releaseSlot(int slot);
// True when a slot other than `slot` holds exactly this name.
bool nameHeldElsewhere(int slot, const char* name);
// What entering a slot found.
struct SlotEntry {
    bool entered = false;   // the slot was used and is current now
    bool rewritten = false; // its file changed on disk since it was read or saved
};
// Makes a used slot current, the current one becoming the previous; nothing for an invalid or
// free slot. The caller fits it to its pane.
SlotEntry enterSlot(int slot);
// The first used slot other than curSlot, scanning from start; -1 when none.
int nextOpenSlot(int start);
// Frees the lines of a slot that is not (or no longer) current.
void freeSlotLines(int slot);
// Gives a closed file's slot back once its save question is settled: its cursor line goes to
// the file history, its directory is remembered for what follows the last close, its recovery
// files go (unless a duplicate view still shows the file), the lock entry and the lines are
// freed and a duplicate view it belonged to ends.
void discardSlot(int slot);
// Applies the AfterClose option to what follows the last close (after a file was opened).
void applyAfterCloseOption();

// Resets a slot's edit state before a file is loaded into it (the current slot); the caller
// fits it to its pane.
void resetSlot();
