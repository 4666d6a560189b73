// The virtual screen: what the terminal should show (wanted cells), what it is believed to
// show (console cells), and the flush that sends only the difference as VT sequences.
// Nothing else in the editor writes to the terminal except the mode strings of console.h.
#pragma once

#include <cstdint>

// Attribute word bits.
enum : uint16_t {
    AttrColour = 0x00FF,
    AttrReverse = 0x100,
    AttrUnderline = 0x200,
    AttrBold = 0x400,
    AttrFillStart = 0x1000,  // first cell of an underlined blank fill
    AttrWhole = 0x2000,      // in a per-byte attribute array: take the entry whole
};

// A cell's character: the UTF-8 bytes packed big-endian; 32 is a blank; CellPlaceholder is the
// right half of a two-column character; CellStale marks a console cell that never matches.
constexpr int32_t CellPlaceholder = -1;
constexpr int32_t CellStale = 0;

struct VirtualScreen {
    int cols = 0, rows = 0;
    int32_t* wantChar = nullptr;
    uint16_t* wantAttr = nullptr;
    int32_t* conChar = nullptr;
    uint16_t* conAttr = nullptr;
    uint32_t* wantMark = nullptr;    // per cell: the packed mark or selector drawn on top of the
                                     // cell's character (U+FE0F, a sound mark); 0 none
    uint32_t* conMark = nullptr;     // the same for what the terminal is believed to show
    int32_t* lineShift = nullptr;    // per row: +n lines inserted here, -n deleted
    bool fullRepaint = false;
    int writeCol = 0, writeRow = 0;  // where putText writes next; where the cursor is shown
    int conCol = 0, conRow = 0;      // where the terminal's cursor was last sent
    bool cursorKnown = false;        // the terminal's cursor is at conCol, conRow: set by each
                                     // flush, cleared by allocScreen (entering screen mode
                                     // leaves the cursor anywhere)
    uint16_t curAttr = 0;            // attribute for writes
    uint16_t sentAttr = 0;           // attribute the terminal is in
    int cursorRequest = 1;           // 1 show at the write position; 2 park top-right
    // Repaint region used instead of line insert/delete while the screen is split.
    int regionMode = 0, regionTop = 0, regionLeft = 0, regionRows = 0, regionCols = 0;
    bool regionWhole = false;
    bool overSsh = false;            // running over SSH (recorded at start-up; the flush no
                                     // longer depends on it since marks share their base cell)
};

void allocScreen();            // fresh buffers for console.screenCols x console.screenRows
void clearScreen();            // wanted cells blank, full repaint at the next flush
void setWritePos(int col, int row);
void setAttribute(uint16_t attr);
// Writes NUL-terminated UTF-8 at the write position with an optional per-byte attribute array;
// returns 1 when the text held a combining sound mark or variation selector, else 0. Each
// cluster takes the columns clusterWidth gives it: an absorbed mark or selector shares the
// cell of its base, and a cluster that has a stand-in (clusterStandIn) is written as that.
int putText(const char* text, const uint16_t* attrs = nullptr);
int printText(const char* format, ...) __attribute__((format(printf, 1, 2)));
void clearToEnd(uint16_t attr);
void invalidateRect(int col, int row, int width, int height);
void flushScreen();
int parseColour(const char* text);
