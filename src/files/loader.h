// Loading a file into the current slot: status checks, the new-file question, encoding and
// line-end detection, building the lines, read-only detection, keyword sets, the cursor line
// from the history.
#pragma once

// encoding: a FileEncoding or -1 to detect; line: the line to show or -1 for the history's;
// noAsk 1 suppresses the new-file question; offerRecovery asks, when a recovery file of name
// exists, whether to load its text instead (marked modified), delete it or leave it for later.
// Returns an OpenResult (files/slots.h).
int loadFile(const char* name, int encoding, int line, int noAsk, bool offerRecovery = false);
