// The C-comment flags of a C source's Lines (Line::commentFlags), which the renderer colours
// comments from: kept up to date by the line store and the edits as text changes.
#pragma once

struct EditSlot;

// Recomputes the flags of every line of a C source slot; other slots are left alone.
void computeCommentFlags(EditSlot& s);
// Recomputes them from line `from` on: the `count` lines from there changed (or are new); the
// walk goes on past them until a line's flags come out as they were. Only in a C source slot.
void updateCommentFlags(EditSlot& s, int from, int count);
