// The block: marking a range from an anchor to the cursor, taking it as characters or whole
// lines, copying it to the yank buffer and the clipboard, deleting it, and inserting yank
// entries at the cursor. Without a marked block the commands work on the cursor's line.
//
// No byte is ever dropped at the line limit: a line that a cut or a paste makes longer than
// LineLimit is stored as continued pieces, the way the reader stores a long physical line,
// and the block text joins such pieces without a line feed. Line blocks always cover whole
// physical lines.
#pragma once

#include <cstddef>
#include <string>

#include "text/yank.h"

struct EditSlot;

// A block range: (startLine, startByte) comes first. Characters run up to, not including,
// (endLine, endByte) with the line breaks in between; lines cover startLine up to, not
// including, endLine.
struct BlockRange {
    int kind = YankChars; // YankChars or YankLines
    int startLine = 1;
    int startByte = 0; // YankChars only
    int endLine = 1;
    int endByte = 0; // YankChars only
};

// A place in the text: a line number and a byte offset in that Line.
struct TextPlace {
    int line = 1;
    int byte = 0;
};
// The block's two ends in text order, the earlier (by line, then byte) first.
struct BlockEnds {
    TextPlace first, last;
};
// Orders the block's anchor and its other end.
BlockEnds orderBlockEnds(TextPlace anchor, TextPlace end);
// The slot's block marks as they stand (not clamped to the text), in text order.
BlockEnds blockEnds(const EditSlot& s);

// Takes the range of the marked block (ends clamped to the text), or of the cursor's line when
// none is marked, and ends the marking. False when the range holds no text.
bool takeBlockRange(EditSlot& s, BlockRange& range);
// The yank entry of a range of the slot.
YankEntry blockEntry(EditSlot& s, const BlockRange& range);
// Removes a range from the slot and puts the cursor where it began.
void deleteBlockRange(EditSlot& s, const BlockRange& range);
// Inserts an entry at the cursor: lines before the cursor's line, characters at the cursor;
// toEnd puts the cursor after the inserted text, else it stays.
void insertYankEntry(EditSlot& s, const YankEntry& entry, bool toEnd);
// Inserts text pasted at the terminal (UTF-8, lines separated by '\n') at the cursor, the new
// lines taking the slot's line end, and puts the cursor after it. Every byte goes in as it is:
// no indent is added and no byte acts as a key.
void insertPastedText(EditSlot& s, const std::string& text);
// Makes the block's anchor the cursor's place and moves the cursor to where the anchor was;
// the marking goes on. Nothing without a marked block.
void exchangeBlockEnds(EditSlot& s);
