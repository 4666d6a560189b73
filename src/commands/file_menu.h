// The file menu: the file commands gathered in one pop-up menu, each entry led by the letter
// that picks it. The entry for opening a new file is there only while Newfile is on.
#pragma once

#include <string>
#include <vector>

#include "commands/handlers.h"

// One entry of the file menu: its text in the current language and the command it runs.
struct FileMenuEntry {
    std::string text;       // shown in the menu; its first character picks the entry
    CommandHandler handler; // the command run when the entry is chosen
};

// The entries in menu order, in Japanese or English, with or without the new-file entry.
std::vector<FileMenuEntry> fileMenuEntries(bool japanese, bool newfile);
