// Open-file slots: which slot a file goes into, which slot is current, moving between slots,
// closing files, and what follows when the last one is closed.
#pragma once

#include <string>

#include "display/messages.h"

enum OpenResult : int { OpenOk = 0, OpenFailed = 1, OpenDeclined = 2 };

// Longest full path the editor opens or saves under, in bytes. A name that filled the 2048-byte
// input field may have been cut there, so it is refused rather than acted on.
constexpr size_t FileNameLimit = 2047;
// True for a name the editor may act on: at most FileNameLimit bytes. Otherwise rings the bell,
// shows "File name too long", waits for one key and gives false.
bool fileNameFits(const std::string& name);

// Whether takeSlot registers the name in the lock file.
enum class SlotLock { Skip, Register };
// Takes the lowest free slot for a name (registering it in the lock file when lock says so)
// and makes it current; 0 with a message when no slot is free or the lock refuses.
int takeSlot(const char* name, SlotLock lock);
// Removes the slot's name from the lock file (unless another slot still holds it) and frees
// the slot (the caller frees the lines).
void releaseSlot(int slot);
// True when a slot other than `slot` holds exactly this name.
bool nameHeldElsewhere(int slot, const char* name);
// Makes a used slot current; 0 for an invalid or free slot.
int switchToSlot(int slot);
// The first used slot other than curSlot, scanning from start; -1 when none.
int nextOpenSlot(int start);
// Runs the open prompt with this title; returns 1 when a file was opened or switched to.
int openPrompt(MsgId title, int noAsk);
// Frees the lines of a slot that is not (or no longer) current.
void freeSlotLines(int slot);
// Opens a file (or switches to it when it is already open); an OpenResult.
int openFile(const char* name, int noAsk);
// Closes one slot, asking whether to save a modified file; 0 when the user cancelled.
int closeSlot(int slot);
// What follows when the last file has been closed (ask, filer or end).
void afterLastClose();
// The open prompt shown at start-up when no file was named; leaves curSlot -1 when nothing
// was opened.
void openFilePromptAtStart();

// Resets a slot's edit state before a file is loaded into it (the current slot).
void resetSlot();
