// The search and replace commands: entering the search string, next and previous match (also
// through the page keys while matches are highlighted), picking up words at the cursor,
// replacing over a chosen range with or without a question per match, repeating the last
// replacement, the search-option menu of the search prompts, and jumping to the matching
// bracket. The op_ handlers themselves are declared with the command table (frame/commands.h).
#pragma once

#include "search/state.h"

// The search-option menu at a screen position (the input box's): one toggle per opening. The
// search prompts hand it to the line input.
void showSearchOptionMenu(int column, int row);
// Page up (-1) or page down (+1) while the slot highlights matches: previous or next match.
void searchPage(int direction);

