// The line store and the edit slots: every open file's text as a doubly linked list of Lines,
// the eight EditSlots that hold them, and the LineBuffer on which the current line is edited.
// Every list operation takes the slot it works on; the forms without one work on curSlot.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>

#include "unicode/width.h"

// ---- Lines -----------------------------------------------------------------------------------

// How a line ended in the file it was read from, so that saving an unchanged line writes back
// exactly the bytes that were read.
enum LineEnding : uint8_t {
    EndNone = 0,       // made by editing: takes the slot's lineEnd when written
    EndLF = 1,
    EndCRLF = 2,
    EndCR = 3,
    EndContinued = 4,  // the physical line goes on in the next Line (it was too long for one)
    EndEOF = 5,        // the file ended here without a line end
};

// Longest text a Line holds after loading, joining or pasting; typing may reach limit + 3.
// A slot carries its own limit (SlotFile::lineLimit), which is this one in the editor; tests
// set a small one so that short texts cross the boundary of continued lines.
constexpr int LineLimit = 2048;

struct Line;

// A link between Lines, two bytes inside the node: the distance from the link itself to the
// Line it names. Lines loaded one after another sit side by side in the arena, so almost every
// link is near; a link too far for 16 bits (across chunks, to a slot's head, to a line made by
// a later edit) holds FarLink and keeps its target in a side table keyed by the link's address.
// Reads and writes look like a plain Line*; copying a link (with a copied slot) stores its
// target anew, since the value depends on where the link lives.
class LineLink {
public:
    LineLink() = default;
    LineLink(const LineLink& other) { *this = other.get(); }
    LineLink& operator=(const LineLink& other) { return *this = other.get(); }
    inline LineLink& operator=(Line* target);
    inline Line* get() const;
    operator Line*() const { return get(); }
    Line* operator->() const { return get(); }

private:
    unsigned char rel[2] = {0, 0};  // signed distance in bytes, little end first; 0 = null
};

// The text of a Line: this byte is the first byte of the text, which follows the node's header
// in the arena; a text grown out of its place lives in a heap block found through a side table.
// Converts to the char* of the NUL-terminated text. A copy (of a slot's head) is meaningless.
class LineText {
public:
    LineText() = default;
    LineText(const LineText&) = default;
    LineText& operator=(const LineText&) = default;
    inline char* get() const;
    operator char*() const { return get(); }
    template <class T> bool operator==(const T& other) const { return get() == other; }

private:
    char first = 0;  // first text byte (the NUL of an empty inline text)
};

// Some bits of the byte a Line keeps its ending, lossy mark and comment state in, read and
// written like a small unsigned field. The three share one byte through a union.
template <int Shift, int Bits>
class LineBits {
public:
    operator uint8_t() const { return static_cast<uint8_t>((byte >> Shift) & Mask); }
    LineBits& operator=(unsigned v) {
        byte = static_cast<unsigned char>((byte & ~(Mask << Shift)) | ((v & Mask) << Shift));
        return *this;
    }
    LineBits& operator=(const LineBits& other) { return *this = unsigned(uint8_t(other)); }
    LineBits& operator|=(unsigned v) { return *this = unsigned(uint8_t(*this)) | v; }
    LineBits& operator&=(unsigned v) { return *this = unsigned(uint8_t(*this)) & v; }

private:
    static constexpr unsigned Mask = (1u << Bits) - 1;  // the field's bits, unshifted
    unsigned char byte;  // the shared byte
};

// Some bits of two bytes of a Line (length, capacity, heap mark), read and written like a small
// unsigned field. Kept as bytes so that a node needs no alignment.
template <int Shift, int Bits>
class LineWord {
public:
    operator uint16_t() const { return static_cast<uint16_t>((load() >> Shift) & Mask); }
    LineWord& operator=(unsigned v) {
        unsigned w = (load() & ~(Mask << Shift)) | ((v & Mask) << Shift);
        bytes[0] = static_cast<unsigned char>(w & 0xFF);
        bytes[1] = static_cast<unsigned char>((w >> 8) & 0xFF);
        return *this;
    }
    LineWord& operator=(const LineWord& other) { return *this = unsigned(uint16_t(other)); }

private:
    static constexpr unsigned Mask = (1u << Bits) - 1;  // the field's bits, unshifted
    unsigned load() const { return unsigned(bytes[0]) | (unsigned(bytes[1]) << 8); }
    unsigned char bytes[2];  // the field's two bytes, low first
};

// One text line: a 7-byte header and its text right behind it; every field is kept in bytes, so
// nodes need no alignment and follow each other without a gap. Nodes and texts come from a
// per-slot arena, so a file of a million lines costs one allocation per 16 MiB rather than two
// per line, and eight bytes a line beside its text. An inline text has room for exactly its
// length (what a shorter text leaves behind is not used again); a text that has to grow moves
// to a heap block, whose room the line store keeps beside the block.
struct Line {
    LineLink prev;  // previous line; line 1's prev is the slot's head; head.prev is null
    LineLink next;  // next line; null for the last line
    union {
        LineWord<0, 15> length;    // bytes in text (at most LineStoreMax); on a deleted node
                                   // waiting for reuse, the bytes its inline text can hold
        LineWord<15, 1> heapText;  // 1 when text was grown out of the arena into its own heap
                                   // block
    };
    union {
        LineBits<0, 3> ending;        // LineEnding
        LineBits<3, 1> flags;         // LineLossy: the file's bytes of this line cannot be
                                      // written back unchanged (undecodable bytes, duplicate
                                      // codes, lone surrogates)
        LineBits<4, 4> commentFlags;  // C-comment state for colouring: 1 "/*" opens, 2 starts
                                      // inside a comment, 4 "*/" closes, 8 "//" occurs
    };
    LineText text;  // UTF-8 bytes, NUL-terminated, no line end

    Line() = default;
    Line(const Line& other) { *this = other; }
    Line& operator=(const Line& other) {
        prev = other.prev;
        next = other.next;
        // The unions' bytes as a whole: length and heap mark; ending, lossy mark and comment
        // state.
        std::memcpy(static_cast<void*>(&length), static_cast<const void*>(&other.length), 2);
        std::memcpy(static_cast<void*>(&ending), static_cast<const void*>(&other.ending), 1);
        text = other.text;
        return *this;
    }
};
static_assert(sizeof(Line) == 8 && alignof(Line) == 1,
              "a Line node must stay small: it is paid once per line");

// Bytes of a node in front of its inline text.
constexpr size_t LineHeaderBytes = sizeof(Line) - 1;

// Longest text a Line can hold at all; lines stay far below it (LineLimit + 3).
constexpr uint32_t LineStoreMax = 0x7FFF;

// The link value that sends a reader to the side table.
constexpr int16_t FarLink = -32768;
// Target of a far link and heap block of a grown text, kept by the line store.
Line* farLinkTarget(const LineLink* link);
void setFarLink(LineLink* link, Line* target);
void dropFarLink(const LineLink* link);
char* heapTextOf(const Line* line);
// Bytes line's text can hold without moving, not counting the NUL.
uint32_t lineCapacity(const Line* line);

inline Line* LineLink::get() const {
    int16_t r = static_cast<int16_t>(rel[0] | (rel[1] << 8));
    if (r == 0) return nullptr;
    if (r == FarLink) return farLinkTarget(this);
    return reinterpret_cast<Line*>(const_cast<unsigned char*>(rel) + r);
}

inline LineLink& LineLink::operator=(Line* target) {
    if (rel[0] == 0x00 && rel[1] == 0x80) dropFarLink(this);
    intptr_t d = target ? reinterpret_cast<intptr_t>(target) - reinterpret_cast<intptr_t>(rel) : 0;
    if (target && (d == 0 || d <= FarLink || d > 32767)) {
        setFarLink(this, target);
        d = FarLink;
    }
    rel[0] = static_cast<unsigned char>(d & 0xFF);
    rel[1] = static_cast<unsigned char>((d >> 8) & 0xFF);
    return *this;
}

inline char* LineText::get() const {
    const Line* line = reinterpret_cast<const Line*>(&first - LineHeaderBytes);
    if (line->heapText) return heapTextOf(line);
    return const_cast<char*>(&first);
}

enum : uint8_t { LineLossy = 1 };

// A NUL byte of a file is kept in a Line as the two bytes C0 80, which valid UTF-8 never holds;
// a raw C0 byte of a file (invalid UTF-8 kept as it was) is kept as C0 C0, so the two cannot
// collide. Readers produce these forms, writers turn them back, the renderer shows "^@".
constexpr char NulMark[] = "\xC0\x80";
constexpr char RawC0Mark[] = "\xC0\xC0";

// ---- The line buffer -------------------------------------------------------------------------

constexpr int LineBufferSize = 2052;

// The fixed edit buffer of one line; also the buffer of the line-input field.
struct LineBuffer {
    char text[LineBufferSize];  // NUL-terminated UTF-8 being edited
    int limit = LineLimit;      // insertion is refused once the text holds this many bytes
    int width = 79;             // display columns of the area that shows the text
    int origin = 0;             // screen column where the area begins (line input only)
    int screenCol = 0;          // cursor column relative to the area's left edge
    int scroll = 0;             // display column at the left edge; a multiple of 8
    int bytePos = 0;            // cursor byte offset, at a cluster boundary
    WidthRules rules = {8, 0, false, true};  // how the text is measured: tab stop, ambiguous
                                // width, NFD; the layers above keep them to the settings and the
                                // slot's tab stop (these are the settings' defaults)
};

// ---- Edit slots ------------------------------------------------------------------------------

constexpr int SlotCount = 8;
constexpr int FileNameSize = 2056;

// What a running replace works through; None while no replace runs.
enum class ReplaceScope : uint8_t {
    None,
    All,       // the whole text (also a block scope without a block)
    Backward,  // from the start up to matches starting at the cursor
    Forward,   // from the cursor to the end
    Block,     // the marked block
};

// Whether a block is being marked, and how: Chars while the moving end stays on the line it
// was last moved on (the block runs from byte to byte), Lines once a move changed line (the
// block is whole lines).
enum class BlockState : uint8_t { None, Chars, Lines };

struct LineArena;           // where a slot's nodes and texts are allocated (text/lines.cpp)
struct KeywordRef;          // the keyword sets attached to a file (config)

// The file a slot holds: where it came from and how it is written back.
struct SlotFile {
    char name[FileNameSize];      // full UTF-8 path with "/" separators; empty = free slot
    int64_t time = -1;            // status-change time at load or save; -1 none (new file)
    bool modified = false;        // text, encoding or line-end mode changed since load/save
    bool readOnly = false;
    bool isCSource = false;       // extension in CExt
    int encoding = 3;             // FileEncoding used when writing
    int loadedEncoding = 3;       // FileEncoding the file had when loaded
    int lineEnd = 0;              // LineEndMode used when writing
    bool lineEndChanged = false;  // the user changed lineEnd: every line takes it
    int tabStop = 8;
    int lineLimit = LineLimit;    // longest Line the store makes here; at most LineLimit
    KeywordRef* keywordSets = nullptr;  // the keyword sets that colour the file
};

// How the pane showing a slot shows it: its size, where the cursor sits in it, what was drawn
// last, the column vertical moves aim for, and the search highlight.
struct SlotView {
    int paneRows = 23;            // rows of the pane showing the slot (the display sets both
                                  // this and the line buffer's width)
    int cursorRow = 1;            // row of the cursor inside the pane, 1-based
    Columns wantCol;              // remembered screen column for vertical moves
    Columns wantScroll;           // remembered horizontal scroll for vertical moves
    int drawnRow = 0;             // cursorRow when the pane was last drawn
    int drawnTopBefore = 0;       // cursor line - cursorRow when last drawn
    int drawnScroll = 0;          // the line buffer's scroll when last drawn
    bool searchMark = false;      // highlight search matches; page keys search
    ReplaceScope replaceScope = ReplaceScope::None;  // what the running replace works through
};

// The cursor's line and the buffer it is edited in.
struct SlotCursor {
    int line = 1;                 // number of the current line, 1-based
    Line* node = nullptr;         // the Line numbered line (may be null, never stale)
    LineBuffer lineBuf;           // edit buffer of the current line; its width is the text
                                  // columns of the pane showing the slot
};

// The marked block: its two ends as line and byte, and how far the marking has gone.
struct SlotBlock {
    int anchorLine = 0;           // where the marking began
    int endLine = 0;              // where the cursor moved to since
    int anchorByte = 0;
    int endByte = 0;
    BlockState state = BlockState::None;
};

struct EditSlot {
    SlotFile file;
    SlotView view;
    SlotCursor cursor;
    SlotBlock block;

    // The line list.
    Line head{};                  // sentinel: head.next is line 1; counts as line 0
    Line* tail = nullptr;         // last line; &head when the list is empty
    int lineCount = 0;
    int64_t byteTotal = 0;        // sum of the lines' lengths
    uint64_t textVersion = 0;     // counts changes of the line list (texts, endings, lines
                                  // added or removed); equal values mean the same list.
                                  // Edits of the line buffer alone do not count
    LineArena* arena = nullptr;
    long lineAtSteps = 0;         // nodes lineAt walked here (tests check where it started)
};

// The values of curSlot (and prevSlot) that name no slot.
constexpr int NoSlot = -1;             // no file and nothing asked for: the editor ends
constexpr int AskingForFileSlot = 8;   // no file open; the open prompt is asking for one

// What the editor does once the last file is closed.
enum class AfterCloseAction : uint8_t {
    AskForFile,  // the open prompt asks for one
    Filer,       // the filer opens
    Quit,        // the editor ends
};

// The open files: every slot, which one editing works on and the jump marks all slots share.
struct EditorState {
    EditSlot slots[SlotCount];          // the eight slots; a free one has an empty file name
    int curSlot = AskingForFileSlot;    // slot all editing works on, 0..7; AskingForFileSlot or
                                        // NoSlot without one
    int prevSlot = NoSlot;              // slot current before the last switch; NoSlot when none
    int jumpMarks[5] = {0, 0, 0, 0, 0}; // marks table; 0 is the jump-back mark that top,
                                        // bottom, go-to-line and search entry fill
    AfterCloseAction afterCloseAction = AfterCloseAction::AskForFile;  // what follows the
                                        // close of the last file
    std::string lastClosedDir;          // directory of the file closed most recently
    unsigned long cursorMoves = 0;      // cursor moves so far (trackBlock counts them): whoever
                                        // keeps something until the next move compares it
    // Frees every slot's lines and puts every slot into its start state: empty list, free,
    // curSlot AskingForFileSlot, prevSlot NoSlot, no marks, nothing left by a close.
    void reset();
};
extern EditorState editor;

// A text grown out of the arena: its block and the bytes the block holds before the NUL.
struct HeapText {
    char* block;   // malloc'd text, NUL-terminated
    uint16_t room; // bytes the block can hold, not counting the NUL
};

// What every arena shares: the targets of the links too far for their two bytes, by the link's
// address, and the heap blocks of grown texts, by node. Both stay small: loading makes far
// links only where a chunk ends. Releasing an arena takes its entries out.
struct LineTables {
    std::unordered_map<const LineLink*, Line*> farLinks;
    std::unordered_map<const Line*, HeapText> heapBlocks;

    // Forgets every entry; the arenas they belong to are released first.
    void reset() { *this = LineTables{}; }
};
extern LineTables lineTables;

inline bool validSlot(int s) { return s >= 0 && s < SlotCount; }
// The tab stop of the current slot's text; `otherwise` while no file is current (no slot, or
// the open prompt asking for the first file).
inline int currentTabStop(int otherwise) {
    return validSlot(editor.curSlot) && editor.slots[editor.curSlot].file.name[0]
               ? editor.slots[editor.curSlot].file.tabStop
               : otherwise;
}
// The current slot. Callers make sure there is one: the test build stops here when curSlot is
// one of the values that name no slot.
inline EditSlot& cur() {
    assert(validSlot(editor.curSlot) && "cur() without a current slot");
    return editor.slots[editor.curSlot];
}

// Makes another slot current for as long as it lives and gives the previous one back on every
// way out of the scope. The only way code outside the slot operations works on another slot.
class SlotScope {
public:
  explicit SlotScope(int slot) : saved(editor.curSlot) { editor.curSlot = slot; }
  ~SlotScope() { editor.curSlot = saved; }
  SlotScope(const SlotScope&) = delete;
  SlotScope& operator=(const SlotScope&) = delete;

private:
    int saved;  // the slot that was current when the scope began
};

// ---- List operations -------------------------------------------------------------------------

// Line n; n <= 0 gives head, n > lineCount the last line. Walks from the nearest of head,
// tail and the cursor's node.
Line* lineAt(EditSlot& s, int n);
inline Line* lineAt(int n) {
    return lineAt(cur(), n);
}
// Replaces a line's text, growing its block when needed; keeps byteTotal.
void setLineTextN(EditSlot& s, Line* line, const char* text, uint32_t n);
inline void setLineTextN(Line* line, const char* text, uint32_t n) {
    setLineTextN(cur(), line, text, n);
}
void setLineText(Line* line, const char* text);

// A line source writes the next line's text (NUL-terminated, no line end) into buf, which
// holds LineSourceBufferSize bytes, and returns the next state, or null after its last line.
// The text it writes may be longer than LineLimit; appendLines splits it at cluster boundaries.
// *ending receives the line's LineEnding (sources that do not know leave EndNone).
constexpr int LineSourceBufferSize = 8208;
using LineSource = void* (*)(char* buf, void* state, uint8_t* ending);
// Inserts the lines of a source before the cursor's line; returns the first inserted line
// (null for a null state, which inserts nothing). The cursor's node becomes that line; its line
// number is unchanged.
// A continued piece in front of the insertion point ends there: the new lines are lines of
// their own.
Line* appendLines(EditSlot& s, LineSource source, void* state);
inline Line* appendLines(LineSource source, void* state) {
    return appendLines(cur(), source, state);
}
// A source that delivers one empty line.
void* emptyLineSource(char* buf, void* state, uint8_t* ending);
// Makes a new line after `after` (head for the start) with the given text and ending. The
// cursor's node stays the line its number names (or becomes null when the insertion is far
// from it).
// A non-empty line inserted behind a continued piece becomes that piece's continuation (this
// is how the pieces of a long line are added one after another); a caller inserting a line of
// its own there ends the piece first with endPhysicalLine. An empty line is always a line of
// its own (settleEmptyLine).
Line* insertLineAfter(EditSlot& s, Line* after, const char* text, uint32_t n, uint8_t ending);
inline Line* insertLineAfter(Line* after, const char* text, uint32_t n, uint8_t ending) {
    return insertLineAfter(cur(), after, text, n, ending);
}
// Removes lines first..last (1 <= first <= last <= lineCount). A continued piece in front of
// the range takes the ending of the first real line end inside the range, so it neither runs
// into the line after the range nor loses the end of its physical line.
void deleteLines(EditSlot& s, int first, int last);
inline void deleteLines(int first, int last) { deleteLines(cur(), first, last); }

// ---- Pieces of long lines --------------------------------------------------------------------
// Every Line is a row on the screen; the pieces of a physical line longer than LineLimit are
// rows whose Line ends EndContinued. The list keeps one rule so that what is saved is what the
// rows show: an empty Line is never continued and never continues a piece (it would vanish
// from the file while its row stays on the screen). Every list change keeps that rule.

// Whether the Line before `line` runs on into it (line is a later piece of a long line), and
// whether `line` runs on into the next; a Line that does either is a piece of a long line.
inline bool continuesPiece(const EditSlot& s, const Line* line) {
    return line->prev != &s.head && line->prev->ending == EndContinued;
}
inline bool goesOnInNext(const Line* line) {
    return line->ending == EndContinued && line->next;
}
inline bool isPiece(const EditSlot& s, const Line* line) {
    return continuesPiece(s, line) || goesOnInNext(line);
}
// The first and the last Line of the physical line that holds Line n.
int physicalStart(EditSlot& s, int n);
int physicalEnd(EditSlot& s, int n);

// Makes a continued piece end its physical line there (EndNone: the slot's line end); any
// other line is left alone. head is ignored.
void endPhysicalLine(EditSlot& s, Line* line);
inline void endPhysicalLine(Line* line) { endPhysicalLine(cur(), line); }
// Applies the rule to an empty line: it ends its own physical line, and so does the piece
// before it. Non-empty lines are left alone.
void settleEmptyLine(EditSlot& s, Line* line);
inline void settleEmptyLine(Line* line) { settleEmptyLine(cur(), line); }
// Frees every line of the slot; the list becomes empty.
void freeLines(EditSlot& s);
inline void freeLines() { freeLines(cur()); }

// ---- The current line ------------------------------------------------------------------------

// Copies the cursor's line into the line buffer (whose width the display keeps to the pane's).
void loadCurrentLine(EditSlot& s);
// Writes the line buffer back to the cursor's line when it differs (sets modified, refreshes
// comment flags).
// A line stored empty settles its ending (settleEmptyLine).
void storeCurrentLine(EditSlot& s);
// The same on the current slot; nothing without one.
inline void loadCurrentLine() {
    if (validSlot(editor.curSlot)) loadCurrentLine(cur());
}
inline void storeCurrentLine() {
    if (validSlot(editor.curSlot)) storeCurrentLine(cur());
}
// True when the current slot counts as modified for the user: its modified flag, or a line
// buffer whose text differs from the stored text of the cursor's line (an edit not yet written
// back). A slot already marked modified is not compared at all, and texts of different
// lengths need no byte comparison, so typing on a long line costs a length count.
bool slotShowsModified(EditSlot& s);
inline bool slotShowsModified() {
    return validSlot(editor.curSlot) && slotShowsModified(cur());
}

// ---- LineBuffer primitives -------------------------------------------------------------------

// The display column of the cursor in the buffer's text (scroll not taken off).
Columns bufferColumn(const LineBuffer& buf);
// Puts the cursor on the start of the cluster that byte `at` falls into (the end of the text
// at most) and scrolls the buffer in steps of 8 columns so that the cursor shows.
void placeCursor(LineBuffer& buf, Bytes at);
enum BufferEditMode { EditInsert = 0, EditDelete = 1, EditBackspace = 2 };
// Inserts the character ch (its UTF-8 bytes, 1..4) at the cursor and steps behind the cluster
// it starts, or deletes the cluster at the cursor (EditDelete) or before it (EditBackspace;
// ch is then empty). An insertion into a buffer of `limit` bytes or more changes nothing.
void bufferEdit(LineBuffer& buf, std::string_view ch, int mode);

// ---- Long texts ------------------------------------------------------------------------------

// Length of the first Line-sized piece of text[0..len): len itself when it fits `limit` bytes
// (a slot's file.lineLimit), otherwise the most whole clusters that fit, as appendLines splits a
// long physical line.
uint32_t linePieceLength(const char* text, uint32_t len, int limit, const WidthRules& rules);
