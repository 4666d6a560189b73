// What the editing commands share with the rest of the editor: typing a byte read from the
// keys, the line-limit refusal and where further keys come from.
#pragma once

// Inserts (or, with Overwrite, replaces the cluster at the cursor with) the character whose
// first byte the key reading delivered; the continuation bytes of a multi-byte character are
// read here. A full line rings the bell with "Line Buffer Over Flow".
void typeByte(int byte);

// The refusal of an edit that would pass the line limit: bell, "Line Buffer Over Flow" and one
// key to dismiss it.
void refuseLineOverflow();

// Where the editing commands read further keys: the continuation bytes of a typed character,
// the byte of control-character input and the key that dismisses a refusal. readKeyCode
// unless a test installs a script.
extern int (*editKeyReader)();
