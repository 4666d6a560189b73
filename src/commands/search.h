// The search and replace commands: entering the search string, next and previous match (also
// through the page keys while matches are highlighted), picking up words at the cursor,
// replacing over a chosen range with or without a question per match, repeating the last
// replacement, the search-option menu of the search prompts, and jumping to the matching
// bracket. The op_ handlers themselves are declared with the command table (frame/commands.h).
#pragma once

// Size of the replacement and picked-word buffers; inputs are limited to 2048 bytes.
constexpr int ReplaceTextSize = 2080;
// The current replacement string, zero-terminated UTF-8 (may be empty). Program-wide.
extern char replaceText[ReplaceTextSize];
// The text collected by op_search_getword from the cursor on; emptied by every cursor movement.
extern char pickedWord[ReplaceTextSize];

// Counts of the last replace run: matches replaced, and matches left alone because the line
// would have grown past LineLimit.
struct ReplaceCounts {
    int replaced = 0; // matches replaced
    int skipped = 0;  // matches left because the line would outgrow LineLimit
};
extern ReplaceCounts lastReplaceCounts;

// How often, in milliseconds, a long search or replace shows its progress on the message line
// (and the time it runs before it first does). 0 shows it at every step.
extern int progressIntervalMs;

// The search-option menu at a screen position (the input box's): one toggle per opening.
void showSearchOptionMenu(int column, int row);
// Page up (-1) or page down (+1) while the slot highlights matches: previous or next match.
void searchPage(int direction);

// Sets the hooks through which the cursor and the line input reach these commands:
// onCursorMoved (empties pickedWord) and searchOptionMenu. Called once at start-up.
void installSearchCommands();
