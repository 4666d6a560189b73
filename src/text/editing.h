// Editing at the cursor: typed characters (insert and overwrite, the C closing-brace rule),
// control-character input, line breaks with auto-indent, joins, the deletion commands, case
// toggling, full-width/half-width conversion, and the undo stack of deleted text. Everything
// works on the current slot's lineBuf; only line breaks and joins change the line list.
//
// No edit loses text at the line limit: a change that would make a line longer than LineLimit
// bytes is refused with the bell and "Line Buffer Over Flow" (typing may still take a line to
// LineLimit + 3 bytes with its last character, as the line buffer allows).
#pragma once

#include <cstdint>
#include <string>

#include "text/lines.h"

// ---- Typing ----------------------------------------------------------------------------------

// Inserts (or, with Overwrite, replaces the cluster at the cursor with) the character whose
// first byte the key reading delivered; the continuation bytes of a multi-byte character are
// read here. In a C source a '}' typed after a TAB removes that TAB first.
void typeByte(int byte);

// Where the editing commands read further keys: the continuation bytes of a typed character,
// the byte of control-character input and the key that dismisses a refusal. readKeyCode
// unless a test installs a script.
extern int (*editKeyReader)();

// ---- Internal operations (also used by search and replace) -----------------------------------

// Breaks the current line at the cursor. The text after the cursor goes to a new line after
// the current one, behind the indentation copied from the current line (indent or cSource
// set) and one more TAB when a C source line opens a '{'. With moveCursor the cursor goes to
// the new line behind its indentation; otherwise it stays at the end of the shortened line.
// Refused (false) when the indentation would take the new line past LineLimit. The first
// half ends with firstEnding (EndNone: the slot's line end; undo passes the ending a join
// removed), the second half keeps the ending the line had.
bool splitLine(int moveCursor, int indent, int cSource, uint8_t firstEnding = EndNone);
// Joins the next line onto the current one; false when there is no next line or the joined
// line would be longer than LineLimit (refused with the bell and the message).
bool joinNext();
// Deletes n clusters at the cursor, or with countBytes clusters until at least n bytes are
// gone (whole clusters: a mark or selector never stays behind without its base).
void deleteChars(int n, int countBytes);
// Inserts s at the cursor; the cursor ends behind it, or with keepCursor where it began.
// Refused (false, nothing inserted) when the line would be longer than LineLimit.
bool insertText(const char* s, int keepCursor);
// Bytes that can still be added to the current line before it reaches LineLimit.
int lineRoom();
// The refusal: bell, "Line Buffer Over Flow" and one key to dismiss it.
void refuseLineOverflow();

// ---- Undo stack ------------------------------------------------------------------------------

// Tags of an undo entry: the text stood before the cursor (after undo the cursor is behind
// it) or at and after the cursor (after undo the cursor is in front of it). A text of one
// line feed stands for a removed line break.
constexpr char UndoBefore = '1';
constexpr char UndoAfter = '2';
// Entries kept; a push beyond this discards the oldest.
constexpr int UndoCapacity = 1024;

struct UndoEntry {
    char tag;          // UndoBefore or UndoAfter
    std::string text;  // the deleted bytes, whole clusters; "\n" a removed line break
    uint8_t ending;    // for a removed line break: the LineEnding the line before it had
};

void pushUndo(char tag, const std::string& text, uint8_t ending = EndNone);
// Number of entries on the stack, and the entry `depth` places below the top (0 = top).
int undoDepth();
const UndoEntry* undoEntry(int depth);
// Empties the stack (tests).
void clearUndo();

// ---- Full-width / half-width conversion ------------------------------------------------------

// One conversion step at p: writes the converted character(s) to out, returns the number of
// bytes of p consumed, or 0 when the character at p ends the conversion. halfToFull chooses
// the direction.
int zenhanStep(const char* p, bool halfToFull, std::string& out);
// The direction the character at p starts: 1 half to full, -1 full to half, 0 none.
int zenhanDirection(const char* p);
