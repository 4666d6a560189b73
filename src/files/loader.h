// Loading a file into the current slot: status checks, the new-file question, encoding and
// line-end detection, building the lines, read-only detection, keyword sets, the cursor line
// from the history.
#pragma once

#include "files/encoding.h"

// In place of a line to show: the line the file history remembers.
constexpr int LineFromHistory = -1;

// Whether a name with no file behind it asks before it becomes a new file.
enum class NewFileQuestion { Ask, Skip };
// Whether a recovery file of the name is offered: its text instead (marked modified), deleting
// it or leaving it for later.
enum class RecoveryOffer { None, Offer };

// encoding: a FileEncoding or DetectEncoding; line: the line to show or LineFromHistory.
// Returns an OpenResult (files/slots.h).
int loadFile(const char* name, int encoding, int line, NewFileQuestion question,
             RecoveryOffer recoveryOffer = RecoveryOffer::None);
