// The edits at the cursor: a typed character (insert and overwrite, the C closing-brace rule),
// line breaks with auto-indent, joins, deletion and insertion, full-width/half-width
// conversion, and the undo stack of deleted text. Everything works on the lineBuf of the slot
// it is given; only line breaks and joins change the line list.
//
// No edit loses text at the line limit: a change that would make a line longer than the
// slot's lineLimit is not made and the edit says so (the command that asked refuses it to
// the user); typing may still take a line to the limit + 3 bytes with its last character, as
// the line buffer allows.
#pragma once

#include <cstdint>
#include <deque>
#include <string>

#include "text/lines.h"

// What an edit that may meet the line limit did.
enum EditOutcome { EditDone, EditNone, EditTooLong };

// ---- Typing ----------------------------------------------------------------------------------

// Inserts (or, with overwrite, replaces the cluster at the cursor with) one character, given
// as its UTF-8 bytes. In a C source a '}' typed after a TAB removes that TAB first. False, with
// nothing changed, when the line buffer is full.
bool typeCharacter(EditSlot& s, std::string_view ch, bool overwrite);

// ---- Internal operations (also used by search and replace) -----------------------------------

// Puts the cursor on a cluster boundary within the text (an earlier line undo may have left it
// beyond the end) and remembers the column.
void normaliseCursor(EditSlot& s);
// The end of the cluster that covers byte `to`, walking clusters (under rules) from the
// boundary `from`: a range ending inside a cluster grows to take the whole cluster.
Bytes clusterEndFrom(const char* text, Bytes from, Bytes to, const WidthRules& rules);

// Where the cursor goes when splitLine breaks a line.
enum class SplitCursor {
    Stays,     // at the end of the shortened line
    ToNewLine, // to the new line, behind its indentation
};
// The indentation splitLine puts in front of the new line.
enum class SplitIndent {
    None,         // none: the new line starts with the moved text
    Copy,         // the blanks the broken physical line starts with
    CopyAndBrace, // those, and one more TAB when the line (a C source's) opens a '{'
};

// Breaks the slot's current line at the cursor. The text after the cursor goes to a new line after
// the current one, behind the indentation `indent` asks for; `cursor` says where the cursor goes.
// Refused (false, nothing changed) when the indentation would take the new line past the
// limit. The first half ends with firstEnding (EndNone: the slot's line end; undo passes the
// ending a join removed), the second half keeps the ending the line had. With inside > 0 the
// break goes that many bytes past the cursor when that is a character boundary within the
// cursor's cluster (undo of a join that rounded the cursor back).
bool splitLine(EditSlot& s, SplitCursor cursor, SplitIndent indent,
               uint8_t firstEnding = EndNone, int inside = 0);
// Joins the next line onto the current one: EditNone without a next line, EditTooLong (nothing
// changed) when the joined line would be longer than the limit.
EditOutcome joinNext(EditSlot& s);
// What deleteChars counts to n.
enum class DeleteCount {
    Clusters, // n clusters
    Bytes,    // clusters until at least n bytes are gone
};
// Deletes n clusters at the cursor, or with DeleteCount::Bytes clusters until at least n bytes
// are gone (whole clusters: a mark or selector never stays behind without its base).
void deleteChars(EditSlot& s, int n, DeleteCount count);
// Ends a deletion at the cursor. A mark the deletion brought next to another base joins that
// base's cluster, so the cursor goes to the cluster's start; with undoPushed the top undo
// entry (the deletion's) records how far short of the deleted text that leaves the cursor,
// so that undo puts the text back in its place. A row of a long line that the
// deletion emptied goes away, so that no blank row (a blank line in the file) appears inside
// the line; the cursor keeps its place in the text, at the start of the next piece or at the
// end of the piece before when it was the last.
void finishDeletion(EditSlot& s, bool undoPushed = true);
// Where the cursor goes when insertText puts text in.
enum class InsertCursor {
    After, // behind the inserted text
    Stays, // where it was, in front of the text
};
// Inserts text at the cursor, which goes where `cursor` says.
// Refused (false, nothing inserted) when the line would be longer than the limit.
// With inside > 0 the text goes that many bytes past the cursor when that is a character
// boundary within the cursor's cluster (undo of a deletion that rounded the cursor back).
bool insertText(EditSlot& s, const char* text, InsertCursor cursor, int inside = 0);
// Bytes that can still be added to the slot's current line before it reaches the limit.
int lineRoom(const EditSlot& s);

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
    int inside = 0;    // bytes past the cursor where the text goes back: a deletion that
                       // brought a mark behind a new base leaves the cursor at the start of
                       // that cluster, short of where the text was
};

// The stack: one record for the whole program.
struct UndoState {
    std::deque<UndoEntry> entries; // back is the top

    void reset() { *this = UndoState{}; }
};
extern UndoState undo;

void pushUndo(char tag, const std::string& text, uint8_t ending = EndNone);
// Sets the top entry's `inside` (nothing when the stack is empty).
void setUndoInside(int bytes);
// Number of entries on the stack, and the entry `depth` places below the top (0 = top).
int undoDepth();
const UndoEntry* undoEntry(int depth);
// Removes the top entry (nothing when empty).
void popUndo();
// Empties the stack (tests).
void clearUndo();

// ---- Full-width / half-width conversion ------------------------------------------------------

// One conversion step at p: writes the converted character(s) to out, returns the number of
// bytes of p consumed, or 0 when the character at p ends the conversion. halfToFull chooses
// the direction.
int zenhanStep(const char* p, bool halfToFull, std::string& out);
// The direction the character at p starts: 1 half to full, -1 full to half, 0 none.
int zenhanDirection(const char* p);
// Converts the run of characters at the cursor in the direction its first one starts and puts
// the cursor behind it; false when it stopped at the line limit rather than lose text.
bool convertZenhan(EditSlot& s);
