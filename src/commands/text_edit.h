// What the editing commands share with the rest of the editor: typing a character read from
// the keys and the line-limit refusal.
#pragma once

#include "console/keyinput.h"

// Inserts (or, with Overwrite, replaces the cluster at the cursor with) the typed character,
// whole. A key that is no character inserts nothing. A full line rings the bell with
// "Line Buffer Over Flow".
void typeText(const KeyPress& key);

// The refusal of an edit that would pass the line limit: bell, "Line Buffer Over Flow" and one
// key to dismiss it (read as a command's key: a macro replays it).
void refuseLineOverflow();
