// The filer screen: one or two directory windows in which the user moves over entries, marks
// them, changes directory, sorts, filters with masks, starts commands and finally picks a file
// to edit or leaves. Also every place the rest of the editor enters it from.
#pragma once

#include <string>

// Whether the filer can be shown.
bool filerAvailable();
// Runs the filer loop until the user leaves. True when a file was chosen with Return; name
// then holds its full path. False otherwise; name then holds the name given to the file menu's
// new-file entry, or is empty.
bool runFiler(std::string& name);
// Runs the filer from what the user typed, made absolute against the filer's directory: a
// directory is entered, a name with '*' or '?' becomes the mask (its directory part entered).
// Returns the chosen file's full name, or the new-file entry's name, or an empty text; chosen,
// when given, tells whether a listed file was picked.
std::string runFilerFor(const std::string& input, bool* chosen = nullptr);
// Start-up: the drives, both windows in the current directory, the sort order from the "Sort"
// option, and the masks' filter for the line input's completion.
void initFiler();
// Takes over a new screen size: lays the windows out again and, while the filer runs, lists
// both again.
void filerScreenResized();
