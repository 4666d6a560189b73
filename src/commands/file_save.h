// Saving as the user sees it: whether to save at all, whether to overwrite a file another
// process rewrote, whether to lose what the encoding cannot hold, and the failure message.
#pragma once

// Whether saveFile asks before writing: AskIfModified returns 1 at once for an unmodified slot
// and asks first for a modified one (no returns 1 without writing, cancel returns 0); Always
// writes without that question.
enum class SaveWhen { AskIfModified, Always };

// Saves the current slot under target, as `when` says. Returns 1 when the file was written, 0
// when the save was cancelled, declined at a question about lost characters, or failed (bell,
// message, one key; the slot stays modified and the old file stays as it was). Only a save to the slot's own name clears `modified`: a copy written
// under another name leaves the slot's file without the edits.
int saveFile(const char* target, SaveWhen when);
