// Writing and saving: turns the Lines of an edit slot back into the bytes of its file (the
// slot's encoding, the line ends each line was read with, the byte-order mark) and saves them.
// What a save must ask first (overwriting a file another process rewrote, losing what the
// encoding cannot hold) is reported to the caller, which asks and saves again with the answer.
// A save goes to a temporary file renamed over the target, so a failure leaves the old file as
// it was and is never reported as success.
#pragma once

#include <string>

#include "text/lines.h"

// What a save would not write back as the text says.
struct SaveLosses {
    int lossyLines = 0;      // Lines marked LineLossy: read from bytes that cannot be restored
    int unrepresentable = 0; // characters the slot's encoding cannot hold (written as '?')
};

// The LineEndMode written after a line of slot s, or -1 when none is written. A line that
// has a following line keeps the end it was read with (EndLF, EndCRLF, EndCR) unless the user
// changed the line-end mode or the encoding, and takes the slot's lineEnd when it was made by
// editing (EndNone) or the mode changed. The last line and a line the next one continues
// (EndContinued) get none.
int lineEndAfter(const EditSlot& s, const Line* line);

// The text of one Line that stands in for the Line's stored text: the current line's buffer
// while its edits are not yet written back (storeCurrentLine). An empty text makes its Line
// and the piece in front of it end their physical lines, as storing it would.
struct PendingText {
    const Line* line = nullptr; // the Line it replaces; null for none
    const char* text = nullptr;
    size_t length = 0;
};

// Appends the bytes of one physical line of slot s to out: the text of line and of the Lines
// it continues into (encoded together, so a shift state or a character is never cut), then
// its line end. Adds the characters the encoding cannot hold to losses->unrepresentable and
// the Lines marked LineLossy to losses->lossyLines when losses is given. Returns the Line
// after the physical line, null after the last.
const Line* writeTextLine(const EditSlot& s, const Line* line, std::string& out,
                          SaveLosses* losses, const PendingText& pending = PendingText());

// The whole file of slot s as it would be saved: byte-order mark, then every line.
void slotFileBytes(const EditSlot& s, std::string& out, SaveLosses* losses = nullptr);

// What the user has already agreed to lose in a save.
struct SaveLeave {
    bool overwriteRewritten = false;   // the file was rewritten by another process since
    bool loseLossyLines = false;       // lines read from bytes that cannot be restored
    bool loseUnrepresentable = false;  // characters the encoding cannot hold (written as '?')
};
enum class SaveStatus {
    Saved,              // the file was written
    Failed,             // not written (a name too long, no permission, the write failed)
    AskOverwrite,       // its own file was rewritten by another process: nothing written yet
    AskLossyLines,      // count lossy lines would be lost: nothing written yet
    AskUnrepresentable, // count characters cannot be held: nothing written yet
};
struct SaveResult {
    SaveStatus status = SaveStatus::Failed;
    int count = 0; // what AskLossyLines and AskUnrepresentable would lose
    bool writeStarted = false; // the replacement file was begun (Saved, or Failed while writing)
};

// Writes the current slot to target, once everything a question covers is left to lose. On
// failure the slot stays modified and the old file stays as it was. Only a save to the slot's
// own name clears `modified`: a copy written under another name leaves the slot's file
// without the edits.
SaveResult writeSlotFile(const char* target, const SaveLeave& leave);
