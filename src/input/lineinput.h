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

// Asks for a line. buffer holds the initial text and receives the accepted one. Returns 1 on
// Return, -1 on Escape (buffer keeps its initial text, made absolute for kind 0).
int lineInput(const char* title, std::string& buffer, int width, int maxLength, int kind, int row);

// Names of the directory's files (not directories) that begin with prefix ignoring ASCII case
// and that the filer's masks let through, in listing order.
std::vector<std::string> buildCompletions(const std::string& dir, const std::string& prefix);

// Makes a typed name absolute against a directory: a drive letter is upper-cased and "\"
// becomes "/"; names with a drive or beginning with "//" stay; "./x" becomes dir/x; on POSIX a
// name beginning with "/" is absolute, elsewhere it takes the directory's drive; any other
// name becomes dir/name.
std::string absoluteName(const std::string& name, const std::string& dir);

// The input-box width most prompts use: half the pane width minus one, limited to 40..60,
// one more when even and ambiguous characters are wide.
int promptWidth();

// The line-input field the row producer draws (published while a box is open).
extern LineBuffer* activeInputBuffer;
// The search-option menu, opened from a kind-1 box (installed by the search commands).
extern void (*searchOptionMenu)(int column, int row);
// Keeps or drops a directory entry for completion (installed by the masks).
extern bool (*completionFilter)(const char* name, const char* dir);
