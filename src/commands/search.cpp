// The search and replace commands around the matching engine: the search prompt, next and
// previous match, the word pick-up, the highlight toggle, the replace prompts with the range
// menu and the replace engine, the repeat of the last replacement, the search-option menu and
// the bracket jump.
#include "commands/search.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "commands/handlers.h"
#include "config/option_keys.h"
#include "config/options.h"
#include "config/settings.h"
#include "console/apply_options.h"
#include "console/text_rules.h"
#include "console/vscreen.h"
#include "display/messages.h"
#include "display/panes.h"
#include "display/render.h"
#include "input/lineinput.h"
#include "input/menu.h"
#include "input/prompts.h"
#include "platform/regex.h"
#include "search/match.h"
#include "text/block.h"
#include "text/comments.h"
#include "text/cursor.h"
#include "text/editing.h"
#include "text/lines.h"
#include "text/metrics.h"
#include "unicode/utf8.h"

// ---- Progress --------------------------------------------------------------------------------

using ProgressClock = std::chrono::steady_clock;

// Starts the clock of a search or replace that may take long.
static void progressStart() {
    search.progress.last = ProgressClock::now();
    search.progress.ticks = 0;
    search.progress.shown = false;
}

// Whether the running search or replace should show how far it got: once it has run for the
// interval, then once per interval, so quick commands show nothing extra.
static bool progressClockDue() {
    ProgressClock::time_point now = ProgressClock::now();
    if (now - search.progress.last < std::chrono::milliseconds(search.progressIntervalMs))
        return false;
    search.progress.last = now;
    return true;
}

// The same for a caller that asks at every small step: the clock is read every 64 calls.
static bool progressDue() {
    if (search.progressIntervalMs > 0 && ++search.progress.ticks < 64) return false;
    search.progress.ticks = 0;
    return progressClockDue();
}

// Puts a progress text on the message line and sends it to the terminal at once: the command
// reads no key (which would flush) until it is done.
static void progressShow(const std::string& text) {
    search.progress.shown = true;
    showMessage(text);
    flushScreen();
}

// The search engine calls this every thousand lines or so, seldom enough to read the clock.
static void showSearchProgress(int line) {
    if (progressClockDue()) progressShow(formatMsg(MsgSearchingLine, line));
}

// ---- Helpers ---------------------------------------------------------------------------------

// Asks for a string of the search kind (history, option menu). True when accepted.
static bool askSearchKind(MsgId title, std::string& input) {
    input.clear();
    return lineInput(msg(title), input, promptWidth(), LineLimit, InputSearch, -1,
                     showSearchOptionMenu) == 1;
}

// Asks for the search string. Accepted and not empty: it becomes search.text, the jump-back
// line is recorded and matches are highlighted. Otherwise the search string is emptied.
static bool promptSearch() {
    EditSlot& s = cur();
    std::string input;
    if (askSearchKind(MsgSearchPrompt, input) && !input.empty()) {
        editor.jumpMarks[0] = s.cursor.line;
        s.view.searchMark = true;
        copyUtf8Bounded(search.text, input.c_str(), LineLimit);
        return true;
    }
    search.text[0] = 0;
    s.view.searchMark = false;
    return false;
}

// Puts the cursor on a match: its line (keeping the cursor's row when it can) and its start.
static void moveToMatch(int line, int start) {
    gotoLineKeepRow(cur(), line);
    placeCursor(cur().cursor.lineBuf, Bytes(start));
    rememberColumn(cur());
    trackBlock(cur());
}

// Finds the next (direction > 0) or previous match from the cursor and moves onto it.
static void searchStep(int direction) {
    if (!validSlot(editor.curSlot)) return;
    if (!search.text[0] && !promptSearch()) return;
    storeCurrentLine();
    showMessage(msg(MsgSearching));
    progressStart();
    EditSlot& s = cur();
    const char* text = s.cursor.lineBuf.text;
    int line =
        direction > 0
            ? searchForward(nextCharStart(text, Bytes(int(strlen(text))), Bytes(s.cursor.lineBuf.bytePos)).n, s.cursor.line,
                            showSearchProgress)
            : searchBackward(s.cursor.lineBuf.bytePos - 1, s.cursor.line, showSearchProgress);
    if (line < 0) {
        showMessage(msg(MsgNotFound));
        return;
    }
    clearMessage();
    moveToMatch(line, search.match.start);
}

// ---- Search commands -------------------------------------------------------------------------

void op_search_in() {
    if (validSlot(editor.curSlot)) promptSearch();
}

void op_search_next() {
    searchStep(1);
}
void op_search_prev() {
    searchStep(-1);
}
void searchPage(int direction) {
    searchStep(direction);
}

void op_search_paging() {
    if (validSlot(editor.curSlot)) cur().view.searchMark = !cur().view.searchMark;
}

void op_search_getword() {
    if (!validSlot(editor.curSlot)) return;
    EditSlot& s = cur();
    const char* text = s.cursor.lineBuf.text;
    int at = s.cursor.lineBuf.bytePos;
    int len = int(strlen(text));
    // The word grows while the cursor stays where the last pick-up left it.
    if (search.pickedAtMove != editor.cursorMoves) search.pickedWord[0] = 0;
    search.pickedAtMove = editor.cursorMoves;
    int start = at + int(strlen(search.pickedWord));
    if (start > len) start = len;
    int end = nextWordStart(text, Bytes(start), 0).n;
    if (end <= at) return;
    std::string word(text + at, size_t(end - at));
    copyUtf8Bounded(search.pickedWord, word.c_str(), LineLimit);
    showMessage(search.pickedWord);
    s.view.searchMark = true;
    memcpy(search.text, search.pickedWord, strlen(search.pickedWord) + 1);
}

// ---- Search-option menu ----------------------------------------------------------------------

struct SearchOptionItem {
    MsgId label;     // the item's label (its first byte is the hot key)
    const char* key; // the option's rc key
};

static const SearchOptionItem searchOptionItems[] = {
    {MsgOptWordSearch, "searchword"},
    {MsgOptIgnoreCase, "nocase"},
    {MsgOptRegex, "searchreg"},
};

// One item of the menu: label and state. Ignoring case reads "同一視" (the same) or "区別"
// (told apart) in Japanese.
static std::string searchOptionText(int i) {
    bool on = optionIsOn(lookupOption(searchOptionItems[i].key));
    const char* state = on ? "ON" : "OFF";
    if (i == 1 && settings.Japanese) state = on ? "同一視" : "区別";
    char buf[128];
    snprintf(buf, sizeof buf, "%s%-9s", msg(searchOptionItems[i].label), state);
    return buf;
}

void showSearchOptionMenu(int column, int row) {
    int n = regexAvailable == 1 ? 3 : 2;
    std::vector<std::string> items;
    for (int i = 0; i < n; i++)
        items.push_back(searchOptionText(i));
    // Double-width frame corners sit on even columns; the menu then starts on the box's own.
    bool even = (settings.FrameChar == 2 || settings.FrameChar == 3) && settings.Ambiguous &&
                column % 2 == 0;
    int choice = ShowMenu(msg(MsgSearchOption), even ? column : column + 1, row, items);
    if (choice >= 0) SetOption(searchOptionItems[choice].key, nullptr);
    redrawSlots();
}

// ---- The replace engine ----------------------------------------------------------------------

// Where a replace run acts. Matches are searched from (startLine, startByte); the run ends at
// the first match beyond the limit.
struct ReplaceRange {
    int startLine = 1;       // first line searched
    int startByte = 0;       // offset on startLine where the search begins
    int limitLine = INT_MAX; // last line whose matches may be replaced
    bool byteLimit = false;  // limitByte applies on limitLine
    int limitByte = 0;       // on limitLine: the offset matches must not pass (may go below 0
                             // when replacements shorten the text in front of it)
    bool limitByEnd = false; // the match's end must not pass limitByte (else its start)
    bool empty = false;      // nothing to replace at all
};

// The range of a replace scope: the whole text unless the scope narrows it.
static ReplaceRange replaceRange(ReplaceScope scope) {
    EditSlot& s = cur();
    ReplaceRange r;
    if (scope == ReplaceScope::Forward) {
        r.startLine = s.cursor.line;
        r.startByte = s.cursor.lineBuf.bytePos;
    } else if (scope == ReplaceScope::Backward) {
        r.limitLine = s.cursor.line;
        r.byteLimit = true;
        r.limitByte = s.cursor.lineBuf.bytePos;
    } else if (scope == ReplaceScope::Block && s.block.state != BlockState::None) {
        BlockEnds ends = blockEnds(s);
        int firstLine = ends.first.line;
        int firstByte = ends.first.byte;
        int lastLine = ends.last.line;
        int lastByte = ends.last.byte;
        r.startLine = firstLine < 1 ? 1 : firstLine;
        if (s.block.state == BlockState::Lines) {
            // Whole lines, the end line itself excluded.
            r.limitLine = lastLine - 1;
            r.empty = lastLine <= firstLine;
        } else {
            r.startByte = firstByte;
            r.limitLine = lastLine;
            r.byteLimit = true;
            r.limitByte = lastByte;
            r.limitByEnd = true;
        }
    }
    return r;
}

static bool beyondRange(const ReplaceRange& r, int line, const MatchRange& m) {
    if (line > r.limitLine) return true;
    if (line < r.limitLine || !r.byteLimit) return false;
    return (r.limitByEnd ? m.end : m.start) > r.limitByte;
}

// Shows the match at the cursor in the search colour over the drawn text, for the question.
static void showMatchAtCursor(const MatchRange& m) {
    redrawSlots();
    drawAllPanes();
    EditSlot& s = cur();
    const char* text = s.cursor.lineBuf.text;
    int len = int(strlen(text));
    int from = s.cursor.lineBuf.bytePos, to = m.end < len ? m.end : len;
    if (from > to) return;
    // Drawn as the renderer draws it: tabs expanded, control characters as "^A".
    std::string shown;
    std::vector<uint16_t> attrs;
    std::vector<int> srcToShown;
    expandLine(text, currentWidthRules().tabStop, shown, attrs, srcToShown);
    if (to >= int(srcToShown.size())) return;
    std::string part =
        shown.substr(size_t(srcToShown[from]), size_t(srcToShown[to] - srcToShown[from]));
    int textLeft = slotPaneLeft() + settings.gutterWidth();
    int room = slotPaneWidth() - settings.gutterWidth() - s.cursor.lineBuf.screenCol;
    if (room <= 0) return;
    char cut[LineLimit + 8];
    fitText(cut, part.c_str(), Bytes(LineLimit), Columns(room), 0, currentWidthRules());
    int x = textLeft + s.cursor.lineBuf.screenCol, y = slotPaneTop() + s.view.cursorRow - 1;
    setWritePos(x, y);
    setAttribute(uint16_t(settings.col_search));
    putText(cut);
    setAttribute(0);
    setWritePos(x, y);
}

// Replaces bytes [start, end) of the line buffer's text by repl. The caller has checked that
// the result fits the line limit.
static void spliceLine(LineBuffer& b, int start, int end, const char* repl) {
    int len = int(strlen(b.text));
    int n = int(strlen(repl));
    memmove(b.text + start + n, b.text + end, size_t(len - end + 1));
    memcpy(b.text + start, repl, size_t(n));
}

// Replaces every match in the range without asking, line by line: each Line is searched once
// from start to end and rewritten once, so the work grows with the size of the text rather
// than with matches times line length. The matches taken, the order of the search and what
// is skipped are those of the match-by-match run: after a replacement the search goes on in
// the rest of the old text, with the rewritten text in front of it (which decides '^' and the
// whole-word test). The cursor stays where it is; the progress shows on the message line.
// The rows a replace run took away (pieces of long lines it left empty), by the number each had
// when it went, so that the cursor can be put back on its text.
using RemovedRows = std::vector<int>;

static void replaceEveryMatch(const ReplaceRange& range, ReplaceCounts& counts,
                              RemovedRows& removed) {
    EditSlot& s = cur();
    const int replLen = int(strlen(search.replaceText));
    const int savedLine = s.cursor.line;
    Line* const savedNode = s.cursor.node;
    int lineNo = range.startLine < 1 ? 1 : range.startLine;
    int startByte = range.startLine < 1 ? 0 : range.startByte < 0 ? 0 : range.startByte;
    std::string out;
    std::vector<int> emptied; // pieces of long lines the replacements left empty
    bool visited = false, stop = false, firstLine = true;
    for (Line* l = lineAt(lineNo); !stop && l && l != &s.head && lineNo <= s.lineCount;
         l = l->next, lineNo++, firstLine = false) {
        if (lineNo > range.limitLine) break;
        const char* text = l->text;
        const int len = int(l->length);
        int from = firstLine ? startByte : 0;
        // A search that starts at or past the end of a line goes on with the next one; this
        // holds for the first line and after every match, but not for a line entered from the
        // previous one (an empty line there is searched too).
        bool endEndsLine = firstLine;
        int copied = 0;      // text[0, copied) is in out, rewritten
        int newLength = len; // the line's length with the replacements made so far
        bool changed = false;
        out.clear();
        for (;;) {
            if (progressDue()) progressShow(formatMsg(MsgReplacing, counts.replaced));
            if (endEndsLine && from >= len) break;
            endEndsLine = true;
            out.append(text + copied, size_t(from - copied));
            copied = from;
            MatchRange m{-1, -1};
            int before = out.empty() ? -1 : static_cast<unsigned char>(out.back());
            if (!nextMatchInLine(text, len, from, before, m)) break;
            if (beyondRange(range, lineNo, m)) {
                stop = true;
                break;
            }
            visited = true;
            if (newLength - (m.end - m.start) + replLen > s.file.lineLimit) {
                // The line would outgrow its limit: the match stays as it is.
                counts.skipped++;
                from = m.end > m.start ? m.end : nextCharStart(text, Bytes(len), Bytes(m.start)).n;
                continue;
            }
            out.append(text + copied, size_t(m.start - copied));
            out.append(search.replaceText, size_t(replLen));
            copied = m.end;
            newLength += replLen - (m.end - m.start);
            changed = true;
            counts.replaced++;
            // An empty match would be found again right behind its replacement: the search
            // goes on after the character that follows it.
            from = m.end > m.start ? m.end : nextCharStart(text, Bytes(len), Bytes(m.start)).n;
        }
        if (!changed) continue;
        if (copied < len) out.append(text + copied, size_t(len - copied));
        if (int(out.size()) == len && memcmp(out.data(), text, size_t(len)) == 0) continue;
        setLineTextN(l, out.data(), uint32_t(out.size()));
        s.file.modified = true;
        if (out.empty() && isPiece(s, l)) emptied.push_back(lineNo);
        if (s.file.isCSource) {
            // The comment colouring walks from the changed line; it is found from curNode.
            s.cursor.line = lineNo;
            s.cursor.node = l;
            updateCommentFlags(s, lineNo, 1);
        }
    }
    s.cursor.line = savedLine;
    s.cursor.node = savedNode;
    // A piece of a long line left empty goes with its row: an empty row there would be a
    // blank line, a line end the user never typed. The cursor stays on its text. The rows go
    // from the last up, the piece before taking over the line end of a last piece; a row that
    // is by then a line of its own (every piece of its line was emptied) stays as that line's
    // empty row, keeping its line end.
    for (auto it = emptied.rbegin(); it != emptied.rend() && s.lineCount > 1; ++it) {
        int n = *it;
        if (!isPiece(s, lineAt(n))) continue;
        removed.push_back(n);
        // The line numbers move: the current line is found again from its number.
        bool own = n == s.cursor.line;
        s.cursor.node = nullptr;
        deleteLines(s, n, n);
        if (n < s.cursor.line) {
            s.cursor.line--;
            if (s.view.cursorRow > 1) s.view.cursorRow--;
        }
        if (s.cursor.line > s.lineCount) s.cursor.line = s.lineCount;
        s.cursor.node = lineAt(s.cursor.line);
        // The cursor's own row went: it stands at the start of the text that followed.
        if (own) {
            loadCurrentLine(s);
            placeCursor(s.cursor.lineBuf, Bytes(0));
        }
    }
    // The cursor went over the matches: what moving the cursor forgets is forgotten.
    if (visited) search.pickedWord[0] = 0;
}

// The cursor state a replace run puts back when it ends.
struct SavedCursor {
    int line;                                   // curLine
    int row;                                    // cursorRow
    int bytePos;                                // lineBuf.bytePos
    int screenCol;                              // lineBuf.screenCol
    int scroll;                                 // lineBuf.scroll
    int blockEndLine, blockEndByte;             // the block's moving end, which moves with
    BlockState blockState;                      // the cursor from match to match
};

static SavedCursor saveCursor(const EditSlot& s) {
    return SavedCursor{s.cursor.line,           s.view.cursorRow,      s.cursor.lineBuf.bytePos,
                       s.cursor.lineBuf.screenCol, s.cursor.lineBuf.scroll, s.block.endLine,
                       s.block.endByte,      s.block.state};
}

static void restoreCursor(EditSlot& s, const SavedCursor& saved) {
    Line* node = lineAt(saved.line);
    s.cursor.line = saved.line;
    s.cursor.node = node;
    s.view.cursorRow = saved.row;
    loadLineIntoPane();
    s.cursor.lineBuf.scroll = saved.scroll;
    s.cursor.lineBuf.screenCol = saved.screenCol;
    s.cursor.lineBuf.bytePos = saved.bytePos;
    placeCursor(s.cursor.lineBuf, Bytes(saved.bytePos));
    rememberColumn(cur());
    s.block.endLine = saved.blockEndLine;
    s.block.endByte = saved.blockEndByte;
    s.block.state = saved.blockState;
}

// Goes from the match found on `line` to the next within the range, replacing each (all) or
// each the user accepts; a match whose line would outgrow the limit is skipped and counted.
static void replaceMatchByMatch(EditSlot& s, ReplaceRange& range, int line, bool all,
                                ReplaceCounts& counts, RemovedRows& removed) {
    int replLen = int(strlen(search.replaceText));
    while (line >= 0) {
        MatchRange m = search.match;
        if (beyondRange(range, line, m)) break;
        clearMessage();
        moveToMatch(line, m.start);
        int answer = 1;
        if (!all) {
            showMatchAtCursor(m);
            answer = askYesNoCancel(msg(MsgReplaceQ));
            if (answer < 0) break;
        }
        loadLineIntoPane();
        LineBuffer& b = s.cursor.lineBuf;
        int len = int(strlen(b.text));
        int next;
        if (answer == 0) {
            next = nextCharStart(b.text, Bytes(len), Bytes(m.start)).n;
        } else if (len - (m.end - m.start) + replLen > s.file.lineLimit) {
            // The line would outgrow its limit: the match stays as it is.
            counts.skipped++;
            next = m.end > m.start ? m.end : nextCharStart(b.text, Bytes(len), Bytes(m.start)).n;
        } else {
            spliceLine(b, m.start, m.end, search.replaceText);
            // An emptied piece of a long line goes with its row, as after a deletion. The
            // search goes on at the same line number, which is then the text that followed
            // the row, and the range's last line moves up with it.
            int rows = s.lineCount;
            finishDeletion(s, false);
            storeCurrentLine();
            if (s.lineCount < rows) {
                removed.push_back(line);
                if (range.limitLine > line) range.limitLine--;
            }
            counts.replaced++;
            next = m.start + replLen;
            // An empty match would be found again right behind its replacement: the search
            // goes on after the character that follows it.
            if (m.end == m.start) next = nextCharStart(b.text, Bytes(int(strlen(b.text))), Bytes(next)).n;
            // The limit stands for a place in the text: it moves with the text in front of
            // it; a replaced match that covered it leaves nothing after it in the range.
            if (line == range.limitLine && range.byteLimit)
                range.limitByte = m.end <= range.limitByte
                                      ? range.limitByte + replLen - (m.end - m.start)
                                      : m.start - 1;
        }
        showMessage(msg(MsgSearching));
        progressStart();
        line = searchForward(next, line, showSearchProgress);
    }
}

// "[ from -> to ] n replaced", with the count of skipped matches when there were any.
static void showReplaceSummary(const ReplaceCounts& counts) {
    char from[40], to[40];
    copyUtf8Bounded(from, search.text, 30);
    copyUtf8Bounded(to, search.replaceText, 30);
    char summary[160];
    snprintf(summary, sizeof summary, "[ %s -> %s ] %d %s", from, to, counts.replaced,
             msg(MsgReplaced));
    std::string text = summary;
    if (counts.skipped) text += formatMsg(MsgReplaceSkipped, counts.skipped);
    showMessage(text);
}

// Runs a replacement of search.text by search.replaceText over the range of the slot's
// replaceScope, asking first whether to replace all at once or match by match; then puts the cursor
// back and shows the summary.
static void runReplace() {
    EditSlot& s = cur();
    storeCurrentLine();
    SavedCursor saved = saveCursor(s);
    ReplaceRange range = replaceRange(s.view.replaceScope);
    redrawSlots();
    int all = askYesNoCancel(msg(MsgReplaceAllQ));
    if (all < 0) {
        s.view.replaceScope = ReplaceScope::None;
        return;
    }

    ReplaceCounts counts;
    RemovedRows removed;
    int line = -1;
    showMessage(msg(MsgSearching));
    progressStart();
    if (all) {
        if (!range.empty) replaceEveryMatch(range, counts, removed);
    } else if (!range.empty) {
        line = searchForward(range.startByte, range.startLine, showSearchProgress);
    }
    replaceMatchByMatch(s, range, line, all != 0, counts, removed);
    for (int n : removed) {
        // A row in front of the cursor's moves it up; its own row leaves it at the start of
        // the text that followed.
        if (n < saved.line) {
            saved.line--;
            if (saved.row > 1) saved.row--;
        } else if (n == saved.line) {
            saved.bytePos = saved.screenCol = saved.scroll = 0;
        }
    }
    if (saved.line > s.lineCount) saved.line = s.lineCount;
    restoreCursor(s, saved);
    showReplaceSummary(counts);
    search.lastReplaceCounts = counts;
    s.view.replaceScope = ReplaceScope::None;
}

// ---- Replace commands ------------------------------------------------------------------------

void op_search_repl() {
    if (!validSlot(editor.curSlot)) return;
    redrawSlots();
    search.text[0] = 0;
    std::string input;
    if (!askSearchKind(MsgSearchPrompt, input)) return;
    copyUtf8Bounded(search.text, input.c_str(), LineLimit);
    if (!search.text[0]) return;
    search.replaceText[0] = 0;
    if (!askSearchKind(MsgReplacePrompt, input)) return;
    copyUtf8Bounded(search.replaceText, input.c_str(), LineLimit);
    clearMessage();
    storeCurrentLine();

    EditSlot& s = cur();
    int column = slotPaneLeft() + settings.gutterWidth() + s.cursor.lineBuf.screenCol;
    int row = slotPaneTop() - 1 + s.view.cursorRow + 3;
    static const ReplaceScope scopes[] = {ReplaceScope::All, ReplaceScope::Forward,
                                          ReplaceScope::Backward, ReplaceScope::Block};
    int choice = ShowMenu(
        "", column, row,
        {msg(MsgReplAll), msg(MsgReplForward), msg(MsgReplBackward), msg(MsgReplInsideBlock)});
    if (choice < 0) return;
    s.view.replaceScope = scopes[choice];
    runReplace();
}

void op_search_repl_redo() {
    if (!validSlot(editor.curSlot) || !search.text[0] || !search.replaceText[0]) return;
    cur().view.replaceScope = ReplaceScope::All;
    runReplace();
}

// ---- Bracket jump ----------------------------------------------------------------------------

// The cluster starts of a line's text as the cursor steps over them: from 0, one cluster at a
// time, up to the end (or to a byte no step gets past).
static void clusterStarts(const char* text, int len, std::vector<int>& starts) {
    starts.clear();
    int pos = 0;
    starts.push_back(0);
    while (pos < len) {
        int cl = clusterLength(text + pos, currentWidthRules()).n;
        if (cl <= 0 || pos + cl > len) break;
        pos += cl;
        starts.push_back(pos);
    }
}

// The bracket scan walks the text the way the cursor keys step through it, one character at a
// time across line ends, but over the Lines themselves; the cursor is put on the place found
// once, as the last steps would have put it (so the row follows the lines crossed as it would
// have, and the column memory and the block end follow too).
void op_match_bracket() {
    if (!validSlot(editor.curSlot)) return;
    storeCurrentLine();
    static const char opens[] = "(<[{", closes[] = ")>]}";
    EditSlot& s = cur();
    char c = s.cursor.lineBuf.text[s.cursor.lineBuf.bytePos];
    if (!c) return;
    const char* o = strchr(opens, c);
    const char* k = strchr(closes, c);
    if (!o && !k) return;
    char partner = o ? closes[o - opens] : opens[k - closes];
    bool forward = o != nullptr;

    progressStart();
    // A progress text shown on the way is not the command's outcome: it goes when it ends.
    struct ClearProgress {
        ~ClearProgress() {
            if (search.progress.shown) clearMessage();
        }
    } clearProgress;

    int line = s.cursor.line, pos = s.cursor.lineBuf.bytePos, depth = 0;
    Line* l = lineAt(line);
    std::vector<int> starts; // backward: the cluster starts of line `line`
    if (!forward) clusterStarts(l->text, int(l->length), starts);
    for (;;) {
        if (progressDue()) progressShow(formatMsg(MsgSearchingLine, line));
        // One step.
        if (forward) {
            if (l->text[pos]) {
                int cl = clusterLength(l->text + pos, currentWidthRules()).n;
                if (cl <= 0) break;
                pos += cl;
            } else if (line < s.lineCount) {
                l = l->next;
                line++;
                pos = 0;
            } else {
                break; // nowhere further to go
            }
            if (line >= s.lineCount && !l->text[pos]) break;
        } else {
            if (pos > 0) {
                // Onto the start of the character that holds the byte before the cursor.
                pos = *(std::upper_bound(starts.begin(), starts.end(), pos - 1) - 1);
            } else if (line >= 2) {
                l = l->prev;
                line--;
                clusterStarts(l->text, int(l->length), starts);
                pos = starts.back();
            } else {
                break;
            }
            if (line <= 1 && pos == 0) break;
        }
        char b = l->text[pos];
        if (b == c) {
            depth++;
        } else if (b == partner) {
            if (depth == 0) break;
            depth--;
        }
    }

    bool crossed = line != s.cursor.line;
    if (crossed) {
        // The last line crossed, entered at its start going forward, at its end going back
        // (the cursor left the line below from its start, which is the column remembered).
        if (!forward) s.view.wantCol = s.view.wantScroll = Columns(0);
        setPaneRow(s.view.cursorRow + (line - s.cursor.line));
        LineBuffer& b = cur().cursor.lineBuf;
        placeCursor(b, Bytes(forward ? 0 : int(strlen(b.text))));
        rememberColumn(cur());
        trackBlock(cur());
    }
    // The steps on the last line are taken as the cursor keys take them, so the horizontal
    // scroll and the block's end come out as they would.
    LineBuffer& b = cur().cursor.lineBuf;
    for (int steps = 1; b.bytePos != pos; steps++) {
        int was = b.bytePos;
        Bytes step = forward ? clusterLength(b.text + was, currentWidthRules()) : Bytes(-1);
        placeCursor(b, Bytes(was) + step);
        if (b.bytePos == was) break;
        if (steps == 1 && !crossed) trackBlock(cur());
    }
    rememberColumn(cur());
    trackBlock(cur());
}

