// The filer, as the rest of the editor calls it: pick a file starting from a directory, a
// mask or a typed path.
#pragma once

#include <string>

// Whether the filer can be shown; while it cannot, callers ask for a file name instead.
bool filerAvailable();
// Runs the filer from what the user typed (a directory, a mask or nothing, made absolute
// against the filer's directory); returns the chosen file's full name or an empty text.
std::string runFilerFor(const std::string& input);
// Start-up without a file: the filer (in the command line's directory, if one was named), then
// the open prompt when nothing was chosen.
void startWithoutFile();
void initFiler();
