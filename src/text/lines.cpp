// The line store: the eight edit slots, each slot's doubly linked list of Lines with the arena
// its nodes and texts come from, and the load/store protocol of the current line.
//
// A Line node and its text are carved side by side out of large chunks (LineArena), so loading
// a file costs one allocation per 16 MiB instead of two per line, and a line costs its text,
// its NUL and a 7-byte header. An inline text has room for its length only: a text that later
// outgrows it moves into a heap block of its own (heapText), whose room is kept with the block.
// Links between nodes are two-byte distances; the few that reach further keep their target in a
// side table (lineTables.farLinks). Deleted nodes wait on the slot's free list, text attached, for
// the next inserted line; freeLines gives the whole arena back at once.
#include "text/lines.h"

#include <cstdlib>
#include <cstring>
#include <iterator>
#include <new>

#include "platform/fatal.h"
#include "platform/memory.h"
#include "text/comments.h"
#include "text/metrics.h"
#include "unicode/utf8.h"

EditorState editor;

// ---- The arena -------------------------------------------------------------------------------

// Bytes of a slot's first chunk, enough for a few thousand lines, and of every later one. A
// small file stays small; a big one gets chunks backed by huge pages, whose first touch costs
// a fraction of touching the same memory page by page.
static constexpr size_t FirstChunkBytes = size_t(256) << 10;
static constexpr size_t ChunkBytes = size_t(16) << 20;

// Header at the start of every chunk; the chunks of an arena form a list through it.
struct ChunkHeader {
    ChunkHeader* older;  // chunk taken before this one; null for the first
    size_t bytes;        // size of the chunk, header included
};

struct LineArena {
    ChunkHeader* chunks = nullptr;  // newest chunk; the list runs to the oldest
    char* bump = nullptr;           // next free byte of the newest chunk
    char* end = nullptr;            // end of the newest chunk
    Line* freeNodes = nullptr;      // deleted nodes, linked through next, texts still attached
    long heapTexts = 0;             // nodes (live or free) whose text is a heap block of its own
};

LineTables lineTables;

Line* farLinkTarget(const LineLink* link) {
    auto it = lineTables.farLinks.find(link);
    return it == lineTables.farLinks.end() ? nullptr : it->second;
}

void setFarLink(LineLink* link, Line* target) {
    lineTables.farLinks[link] = target;
}

void dropFarLink(const LineLink* link) {
    lineTables.farLinks.erase(link);
}

char* heapTextOf(const Line* line) {
    auto it = lineTables.heapBlocks.find(line);
    return it == lineTables.heapBlocks.end() ? nullptr : it->second.block;
}

uint32_t lineCapacity(const Line* line) {
    if (!line->heapText) return line->length;
    auto it = lineTables.heapBlocks.find(line);
    return it == lineTables.heapBlocks.end() ? 0 : it->second.room;
}

// n bytes (far below a chunk) from the arena, taking a new chunk when the newest one is full;
// the tail of the full chunk is left unused. Nodes need no alignment.
static char* arenaTake(LineArena& a, size_t n) {
    if (!a.bump || size_t(a.end - a.bump) < n) {
        size_t bytes = a.chunks ? ChunkBytes : FirstChunkBytes;
        auto* chunk = static_cast<ChunkHeader*>(plat::chunkAlloc(bytes));
        if (!chunk) fatalStop("malloc");
        chunk->older = a.chunks;
        chunk->bytes = bytes;
        a.chunks = chunk;
        a.bump = reinterpret_cast<char*>(chunk + 1);
        a.end = reinterpret_cast<char*>(chunk) + bytes;
    }
    char* p = a.bump;
    a.bump += n;
    return p;
}

static LineArena& arenaOf(EditSlot& s) {
    if (!s.arena) {
        s.arena = static_cast<LineArena*>(xmalloc(sizeof(LineArena)));
        new (s.arena) LineArena();
    }
    return *s.arena;
}

static void freeHeapText(Line* line) {
    auto it = lineTables.heapBlocks.find(line);
    if (it == lineTables.heapBlocks.end()) return;
    free(it->second.block);
    lineTables.heapBlocks.erase(it);
}

// Gives every chunk and heap text of the slot back, with the side-table entries of links that
// lived in its chunks; the slot's list must be dropped with it.
static void arenaRelease(EditSlot& s) {
    LineArena* a = s.arena;
    if (!a) return;
    if (a->heapTexts > 0) {
        for (Line* l = s.head.next; l; l = l->next)
            if (l->heapText) freeHeapText(l);
        for (Line* l = a->freeNodes; l; l = l->next)
            if (l->heapText) freeHeapText(l);
    }
    if (!lineTables.farLinks.empty()) {
        for (auto it = lineTables.farLinks.begin(); it != lineTables.farLinks.end();) {
            auto at = reinterpret_cast<uintptr_t>(it->first);
            bool inside = false;
            for (ChunkHeader* c = a->chunks; c && !inside; c = c->older) {
                auto from = reinterpret_cast<uintptr_t>(c);
                inside = at >= from && at < from + c->bytes;
            }
            it = inside ? lineTables.farLinks.erase(it) : std::next(it);
        }
    }
    for (ChunkHeader* c = a->chunks; c;) {
        ChunkHeader* older = c->older;
        plat::chunkFree(c);
        c = older;
    }
    free(a);
    s.arena = nullptr;
}

// Makes room for n text bytes plus the NUL in line. The old text is kept until the new block is
// filled, so a caller may copy from it. Returns the old text block when it must be freed after
// the copy (a heap block that was replaced), else null.
static char* reserveText(EditSlot& s, Line* line, uint32_t n) {
    if (n <= lineCapacity(line)) return nullptr;
    LineArena& a = arenaOf(s);
    // Round heap blocks up a little: a line that grew once tends to grow again.
    size_t cap = (size_t(n) + 16) & ~size_t(15);
    if (cap - 1 > LineStoreMax) cap = LineStoreMax + 1;
    char* block = static_cast<char*>(malloc(cap));
    if (!block) fatalStop(line->heapText ? "realloc" : "malloc");
    char* old = line->heapText ? heapTextOf(line) : nullptr;
    if (!line->heapText) a.heapTexts++;
    lineTables.heapBlocks[line] = HeapText{block, static_cast<uint16_t>(cap - 1)};
    line->heapText = 1;
    return old;
}

// Keeps a text inside what a Line can hold, cutting only at a character boundary. Lines are
// kept far shorter by every caller; this only stops a wrong length from wrapping the fields.
static uint32_t clampLength(const char* text, uint32_t n) {
    if (n <= LineStoreMax) return n;
    return uint32_t(charStartAt(text, Bytes(int(LineStoreMax))).n);
}

// A fresh node holding text[0..n) with the given ending, not yet linked. Reuses a deleted node
// whose text block is big enough before carving new memory.
static Line* newLine(EditSlot& s, const char* text, uint32_t n, uint8_t ending) {
    LineArena& a = arenaOf(s);
    Line* line;
    if (a.freeNodes && lineCapacity(a.freeNodes) >= n) {
        line = a.freeNodes;
        a.freeNodes = line->next;
    } else {
        // The header and its text side by side, exactly as long as the text needs.
        line = new (arenaTake(a, LineHeaderBytes + n + 1)) Line();
        line->heapText = 0;
    }
    char* t = line->text;
    memcpy(t, text, n);
    t[n] = 0;
    line->length = static_cast<uint16_t>(n);
    line->prev = nullptr;
    line->next = nullptr;
    line->commentFlags = 0;
    line->ending = ending;
    line->flags = 0;
    s.textVersion++;
    return line;
}

// Links line after `after` and counts it.
static void linkAfter(EditSlot& s, Line* after, Line* line) {
    line->prev = after;
    line->next = after->next;
    if (after->next) after->next->prev = line;
    else s.tail = line;
    after->next = line;
    s.lineCount++;
    s.byteTotal += line->length;
}

// ---- Slots -----------------------------------------------------------------------------------

static void dropLines(EditSlot& s) {
    arenaRelease(s);
    s.textVersion++;
    s.head.prev = nullptr;
    s.head.next = nullptr;
    s.head.heapText = 1;  // a heap text that is not there: head's text reads as null
    s.tail = &s.head;
    s.lineCount = 0;
    s.byteTotal = 0;
    s.cursor.node = nullptr;
}

void EditorState::reset() {
    for (EditSlot& s : slots) {
        arenaRelease(s);
        s = EditSlot{};
        s.head.heapText = 1;
        s.tail = &s.head;
    }
    curSlot = AskingForFileSlot;
    prevSlot = NoSlot;
    for (int& mark : jumpMarks)
        mark = 0;
    afterCloseAction = AfterCloseAction::AskForFile;
    lastClosedDir.clear();
    cursorMoves = 0;
}

// ---- List operations -------------------------------------------------------------------------

Line* lineAt(EditSlot& s, int n) {
    long d = labs(long(n) - s.cursor.line);
    Line* p = nullptr;
    long steps = 0;
    // An empty cache is filled on the way when a walk from either end passes line curLine.
    Line* seen = nullptr;
    if (n > d && s.lineCount - long(n) <= d) {
        // Backward from the last line; a number beyond the end stays there.
        if (s.tail) {
            p = s.tail;
            long i = s.lineCount;
            for (; i > n && p->prev; i--, steps++) {
                if (i == s.cursor.line) seen = p;
                p = p->prev;
            }
            if (i == s.cursor.line) seen = p;
        }
    } else if (n > d) {
        // From the cached current line, d steps either way.
        if (s.cursor.node) {
            p = s.cursor.node;
            if (n > s.cursor.line)
                for (; steps < d && p->next; steps++) p = p->next;
            else
                for (; steps < d && p->prev; steps++) p = p->prev;
        }
    }
    if (!p) {
        // Forward from head (line 0), also when the chosen start point is missing.
        p = &s.head;
        long i = 0;
        for (; i < n && p->next; i++, steps++) {
            if (i == s.cursor.line) seen = p;
            p = p->next;
        }
        if (i == s.cursor.line) seen = p;
    }
    s.lineAtSteps += steps;
    if (!s.cursor.node && seen && s.cursor.line >= 1 && s.cursor.line <= s.lineCount) s.cursor.node = seen;
    return p;
}

void setLineTextN(EditSlot& s, Line* line, const char* text, uint32_t n) {
    n = clampLength(text, n);
    char* old = reserveText(s, line, n);
    // memmove: the text may be a piece of the line's own.
    memmove(line->text, text, n);
    line->text[n] = 0;
    free(old);
    s.textVersion++;
    s.byteTotal += int64_t(n) - line->length;
    line->length = static_cast<uint16_t>(n);
}

void setLineText(Line* line, const char* text) { setLineTextN(line, text, strlen(text)); }

// Length of the first Line-sized piece of text[0..len): the most whole clusters that fit into
// `limit` bytes. A single cluster longer than that (a base with a run of marks) is cut at a
// character boundary instead, so the split always moves forward and never loses a byte.
uint32_t linePieceLength(const char* text, uint32_t len, int limit, const WidthRules& rules) {
    if (len <= uint32_t(limit)) return len;
    uint32_t pos = 0;
    while (pos < len) {
        int cl = clusterLength(text + pos, rules).n;
        if (cl <= 0 || pos + cl > uint32_t(limit)) break;
        pos += cl;
    }
    if (pos == 0) {
        pos = charStartAt(text, Bytes(limit)).n;
        if (pos == 0) pos = limit;
    }
    return pos;
}

Line* appendLines(EditSlot& s, LineSource source, void* state) {
    if (!state) return nullptr;
    Line* start = lineAt(s, s.cursor.line - 1);
    long startNo = s.cursor.line - 1L;
    if (startNo < 0) startNo = 0;
    if (startNo > s.lineCount) startNo = s.lineCount;
    // Inserted lines are lines of their own: a piece they land behind stops continuing.
    endPhysicalLine(s, start);
    Line* anchor = start;
    char buf[LineSourceBufferSize];
    while (state) {
        buf[0] = 0;
        uint8_t ending = EndNone;
        state = source(buf, state, &ending);
        buf[LineSourceBufferSize - 1] = 0;
        const char* p = buf;
        uint32_t len = strlen(buf);
        // Too long for one Line: the pieces before the last say that the line goes on.
        while (len > uint32_t(s.file.lineLimit)) {
            uint32_t n = linePieceLength(p, len, s.file.lineLimit, s.cursor.lineBuf.rules);
            Line* line = newLine(s, p, n, EndContinued);
            linkAfter(s, anchor, line);
            anchor = line;
            p += n;
            len -= n;
        }
        Line* line = newLine(s, p, len, ending);
        linkAfter(s, anchor, line);
        anchor = line;
    }
    Line* first = start->next;
    // The first inserted line carries number curLine unless curLine pointed past the list.
    s.cursor.node = startNo + 1 == s.cursor.line ? first : nullptr;
    return first;
}

void* emptyLineSource(char* buf, void*, uint8_t*) {
    buf[0] = 0;
    return nullptr;
}

// Where a line inserted after `after` lands relative to the current line, found by a short walk:
// 1 before it, 0 behind it, -1 too far away to tell cheaply.
static int insertsBeforeCurrent(const Line* after, const Line* curNode) {
    const int reach = 64;
    const Line* p = curNode;
    for (int i = 0; i < reach && p; i++, p = p->next)
        if (p == after) return 0;
    p = curNode->prev;
    for (int i = 0; i < reach && p; i++, p = p->prev)
        if (p == after) return 1;
    return -1;
}

int physicalStart(EditSlot& s, int n) {
    const Line* line = lineAt(s, n);
    while (n > 1 && line->prev->ending == EndContinued) {
        line = line->prev;
        n--;
    }
    return n;
}

int physicalEnd(EditSlot& s, int n) {
    const Line* line = lineAt(s, n);
    while (goesOnInNext(line)) {
        line = line->next;
        n++;
    }
    return n;
}

void endPhysicalLine(EditSlot& s, Line* line) {
    if (line && line != &s.head && line->ending == EndContinued) {
        line->ending = EndNone;
        s.textVersion++;
    }
}

void settleEmptyLine(EditSlot& s, Line* line) {
    if (!line || line == &s.head || line->length != 0) return;
    endPhysicalLine(s, line);
    endPhysicalLine(s, line->prev);
}

Line* insertLineAfter(EditSlot& s, Line* after, const char* text, uint32_t n, uint8_t ending) {
    int before = s.cursor.node ? insertsBeforeCurrent(after, s.cursor.node) : 0;
    Line* line = newLine(s, text, clampLength(text, n), ending);
    linkAfter(s, after, line);
    settleEmptyLine(s, line);
    // curNode is the line numbered curLine: a line inserted before it shifts that number onto
    // its predecessor. Far from the cursor the position is unknown without a long walk, so the
    // cache is dropped; lineAt fills it again.
    if (before == 1) s.cursor.node = s.cursor.node->prev;
    else if (before < 0) s.cursor.node = nullptr;
    return line;
}

void deleteLines(EditSlot& s, int first, int last) {
    if (s.lineCount == 0) return;
    s.textVersion++;
    if (first < 1) first = 1;
    if (first > s.lineCount) {
        // Nothing at that number: the last line loses its text but stays.
        Line* line = s.tail;
        s.byteTotal -= line->length;
        line->length = 0;
        line->text[0] = 0;
        settleEmptyLine(s, line);
        return;
    }
    // A range running past the end stops at the last line.
    if (last > s.lineCount) last = s.lineCount;
    if (last < first) return;
    long n = long(last) - first + 1;

    Line* newCur = s.cursor.node;
    if (first <= s.cursor.line && newCur) {
        for (long i = 0; i < n && newCur; i++) newCur = newCur->next;
    }
    LineArena& a = arenaOf(s);
    Line* line = lineAt(s, first);
    // A piece in front of the range continued into it. When the range holds the end of that
    // physical line, the piece now ends it, with the ending the removed end had; when the
    // whole range lies inside the physical line, the piece goes on into what follows it.
    Line* before = line->prev;
    if (before != &s.head && before->ending == EndContinued) {
        Line* p = line;
        for (long i = 0; i < n && p; i++, p = p->next) {
            if (p->ending != EndContinued) {
                before->ending = p->ending;
                break;
            }
        }
    }
    for (long i = 0; i < n && line; i++) {
        Line* next = line->next;
        line->prev->next = next;
        if (next) next->prev = line->prev;
        else s.tail = line->prev;
        s.byteTotal -= line->length;
        s.lineCount--;
        // A waiting node keeps its length: an inline text has room for that much.
        line->prev = nullptr;
        line->next = a.freeNodes;
        a.freeNodes = line;
        line = next;
    }
    // What follows the range may be an empty line the piece in front now runs into.
    if (before != &s.head) settleEmptyLine(s, before->next);
    s.cursor.node = newCur;
}

void freeLines(EditSlot& s) { dropLines(s); }

// ---- The current line ------------------------------------------------------------------------

void loadCurrentLine(EditSlot& s) {
    Line* line = lineAt(s, s.cursor.line);
    size_t n = 0;
    if (line != &s.head) {
        n = line->length;
        if (n > LineBufferSize - 1) n = LineBufferSize - 1;
        memcpy(s.cursor.lineBuf.text, line->text, n);
    }
    s.cursor.lineBuf.text[n] = 0;
}

void storeCurrentLine(EditSlot& s) {
    Line* line = lineAt(s, s.cursor.line);
    if (line == &s.head) return;
    size_t n = strnlen(s.cursor.lineBuf.text, LineBufferSize - 1);
    if (n == line->length && memcmp(line->text, s.cursor.lineBuf.text, n) == 0) return;
    setLineTextN(s, line, s.cursor.lineBuf.text, n);
    settleEmptyLine(s, line);
    s.file.modified = true;
    updateCommentFlags(s, s.cursor.line, 1);
}

bool slotShowsModified(EditSlot& s) {
    if (s.file.modified) return true;
    Line* line = lineAt(s, s.cursor.line);
    if (line == &s.head) return false;
    size_t n = strnlen(s.cursor.lineBuf.text, LineBufferSize - 1);
    return n != line->length || memcmp(line->text, s.cursor.lineBuf.text, n) != 0;
}

