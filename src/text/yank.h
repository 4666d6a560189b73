// The yank buffer: a program-wide stack of texts cut or copied from blocks, shared by every
// slot, newest on top, at most YankCapacity entries.
//
// An entry's text is the block text: lines joined by a line feed, the pieces of a physical
// line longer than one Line joined without one. Beside the text it keeps, for each line feed,
// the line end the line had in its file, and for each line of text whether its bytes could
// not be written back unchanged, so that a cut pasted back into the same file saves to the
// bytes it was read from.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Entries the stack holds before the copy asks to empty it.
constexpr int YankCapacity = 1024;

// What kind of range an entry was taken from.
enum YankKind : int { YankChars = 1, YankLines = 2 };

struct YankEntry {
    std::string text;           // the block text, lines separated by '\n'
    int kind = YankChars;       // YankChars or YankLines
    std::vector<uint8_t> ends;  // LineEnding of the line each '\n' ended, in order
    std::vector<uint8_t> lossy; // per line of text ('\n' count + 1): LineLossy or 0
    std::string source;         // file name of the slot it was taken from
};

// The stack of entries: one record for the whole program.
struct YankState {
    std::vector<YankEntry> entries; // back is the newest

    void reset() { *this = YankState{}; }
};
extern YankState yank;

int yankCount();
// The newest entry; null when the stack is empty.
const YankEntry* yankTop();
void yankPush(YankEntry&& entry);
// Removes the newest entry (nothing when empty).
void yankPop();
// Frees every entry.
void yankClear();
