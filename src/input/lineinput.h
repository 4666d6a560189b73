// Line input: the framed one-line input box drawn over the text, with editing keys, recall
// of earlier answers by the kind of input, and file-name completion from a directory.
#pragma once

#include <string>
#include <vector>

#include "text/lines.h"

enum InputKind : int {
    InputPlain = -1,     // line numbers, filer targets, new names: no history
    InputFileName = 0,   // files to open or insert: completion, result made absolute
    InputSearch = 1,     // search and replace strings: the title shows the search options
    InputOutput = 2,     // output file names
    InputShell = 3,      // shell commands: the cursor starts at the beginning
    InputFilerPath = 5,  // the filer's path/mask input: always on screen row 1
};

// The search-option menu a search box opens, at the box's top-left corner; the search
// commands, which sit above the line input, hand it in.
using SearchOptionMenu = void (*)(int column, int row);

// Asks for a line. buffer holds the initial text and receives the accepted one. Returns 1 on
// Return, -1 on Escape (buffer keeps its initial text, made absolute for kind 0). A search box
// (InputSearch) opens optionMenu, when given, on the option-menu key and then goes on.
int lineInput(const char* title, std::string& buffer, int width, int maxLength, int kind, int row,
              SearchOptionMenu optionMenu = nullptr);

// Names of the directory's files (not directories) that begin with prefix ignoring ASCII case
// and that the filer's masks let through, in listing order.
std::vector<std::string> buildCompletions(const std::string& dir, const std::string& prefix);

// The input-box width most prompts use: half the pane width minus one, limited to 40..60,
// one more when even and ambiguous characters are wide.
int promptWidth();
