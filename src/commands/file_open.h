// Opening and closing files as the user sees it: the open prompt, the questions on the way in
// (a new file, a recovery file, a name the lock file refuses) and out (saving a modified file),
// the messages of a load, and what follows the last close. The slots and the loading
// themselves are the files layer's.
#pragma once

#include <string>

#include "display/messages.h"
#include "files/loader.h"
#include "files/slots.h"

// True for a name the editor may act on: at most FileNameLimit bytes. Otherwise rings the bell,
// shows "File name too long", waits for one key and gives false.
bool fileNameFits(const std::string& name);
// Tells the user of a failed lock-file transaction (bell, message, one key), when there was one.
void reportLockTrouble();
// The text of a lock-file refusal: "It is already open", with a second sentence on clearing the
// lock with "-c" when no editor's file lists the entry (unlisted).
std::string lockRefusalText(bool unlisted);
// takeSlot with its refusals told (bell, message, one key); what takeSlot did.
SlotTake takeSlotTelling(const char* name, LockCheck check);
// releaseSlot, telling of a lock-file failure.
void releaseSlotTelling(int slot);
// Makes a used slot current and fits it to its pane, saying when its file was rewritten on
// disk; 0 for an invalid or free slot.
int switchToSlot(int slot);
// Loads a file into the current slot as opening does: asks the questions the load reports,
// shows its messages (a failure with the bell and a key wait) and fits the slot to its pane.
// Returns an OpenResult.
int loadFileAsking(const char* name, int encoding, int line, NewFileQuestion question,
                   RecoveryOffer recoveryOffer = RecoveryOffer::None);
// Opens a file (or switches to it when it is already open); an OpenResult. A name with no
// file behind it asks whether to make it a new file unless `question` is Skip.
int openFile(const char* name, NewFileQuestion question = NewFileQuestion::Ask);
// Runs the open prompt with this title; returns 1 when a file was opened or switched to.
int openPrompt(MsgId title, NewFileQuestion question = NewFileQuestion::Ask);
// Closes one slot, asking whether to save a modified file; 0 when the user cancelled.
int closeSlot(int slot);
// What follows when the last file has been closed (ask, filer or end).
void afterLastClose();
// The open prompt shown at start-up when no file was named; leaves curSlot NoSlot when nothing
// was opened.
void openFilePromptAtStart();
// Inserts a file before the current line (files/insert.h), telling the reason of a failure
// (bell, message, one key) or the lossy lines. True when the file was read whole.
bool insertFileTelling(const char* name);
// Closes the duplicate view: frees the copy and shows the source slot alone again.
void closeDuplicateView();
