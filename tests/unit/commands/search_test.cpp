// The search and replace commands driven on a slot built through the line store, with the
// prompts, menus and questions answered by scripted console keys: search entry, next and
// previous match, the page keys, the word pick-up, every replace range, the per-match
// question, the line limit, empty matches, the search-option menu and the bracket jump.
#include "commands/search.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "../text/text_lines.h"
#include "config/option_keys.h"
#include "config/options.h"
#include "config/settings.h"
#include "console/keyinput.h"
#include "console/output.h"
#include "console/sequences.h"
#include "console/state.h"
#include "console/vscreen.h"
#include "display/messages.h"
#include "frame/commands.h"
#include "frame/editor_state.h"
#include "input/keymap.h"
#include "input/lineinput.h"
#include "platform/platform.h"
#include "search/match.h"
#include "text/cursor.h"
#include "text/lines.h"

using plat::ConsoleEvent;

namespace {

// ---- Scripted console ------------------------------------------------------------------------

std::deque<ConsoleEvent> script;
int readsPastEnd = 0;
// Called before each key is handed out, while the editor waits for it (the screen is drawn).
std::function<void()> beforeKey;

int scriptRead(ConsoleEvent* out, int) {
    if (beforeKey) beforeKey();
    if (script.empty()) {
        // Escape unwinds every prompt, menu and question; a test that gets here is wrong.
        ADD_FAILURE() << "the command read more keys than the test gave";
        if (++readsPastEnd > 20) abort();
        out[0] = ConsoleEvent{};
        out[0].ch = 27;
        return 1;
    }
    out[0] = script.front();
    script.pop_front();
    return 1;
}

// Nothing is ever reported pending, so each key is fetched only when the editor waits for it.
bool scriptPending() {
    return false;
}

// Queues typed text, one key per byte ("\r" Return, "\x1b" Escape).
void type(const std::string& text) {
    for (unsigned char c : text) {
        ConsoleEvent e;
        e.ch = c;
        script.push_back(e);
    }
}

void pressF12() {
    ConsoleEvent e;
    e.virtualKey = plat::VkF12;
    script.push_back(e);
}

void discard(const char*, size_t) {}

// ---- The slot --------------------------------------------------------------------------------

// The screen row as text, the right halves of wide characters left out.
std::string screenRow(int row) {
    std::string out;
    for (int c = 0; c < console.vs.cols; c++) {
        int32_t cell = console.vs.wantChar[size_t(row) * console.vs.cols + c];
        if (cell == CellPlaceholder) continue;
        uint32_t v = uint32_t(cell);
        char bytes[5] = {};
        int n = 0;
        for (int shift = 24; shift >= 0; shift -= 8)
            if ((v >> shift) & 0xFF || shift == 0) bytes[n++] = char((v >> shift) & 0xFF);
        out.append(bytes, size_t(n));
    }
    return out;
}

std::string wholeScreen() {
    std::string out;
    for (int r = 0; r < console.vs.rows; r++)
        out += screenRow(r) + "\n";
    return out;
}

class SearchCommands : public ::testing::Test {
  protected:
    void SetUp() override {
        setOutputSink(discard);
        savedRegex = regexAvailable;
        regexAvailable = 0;
        createOptionStore();
        writeOptionDefaults();
        resetEditorState();
        console.screenCols = 80;
        console.screenRows = 24;
        allocScreen();
        settings.Japanese = 0;
        settings.NoCase = 0;
        settings.SearchReg = 0;
        settings.SearchWord = 0;
        installKeyMaps();
        script.clear();
        readsPastEnd = 0;
        beforeKey = nullptr;
        resetKeyInput();
        setConsoleEventSource(scriptRead, scriptPending);
        editor.curSlot = 0;
    }
    void TearDown() override {
        EXPECT_TRUE(script.empty()) << "keys left unread: " << script.size();
        beforeKey = nullptr;
        setConsoleEventSource(nullptr, nullptr);
        resetKeyInput();
        freeLines();
        resetEditorState();
        regexAvailable = savedRegex;
        setOutputSink(nullptr);
    }

    void load(const std::vector<std::string>& lines) {
        appendTextLines(lines);
        at(1, 0);
    }
    // Puts the cursor on a line and byte the way the cursor code does, on row min(line, 5).
    void at(int line, int byte) {
        EditSlot& s = cur();
        Line* l = lineAt(line);
        s.cursor.line = line;
        s.cursor.node = l;
        s.view.cursorRow = line < 5 ? line : 5;
        loadCurrentLine();
        placeCursor(s.cursor.lineBuf, Bytes(byte));
        rememberColumn(cur());
    }
    std::vector<std::string> lines() {
        storeCurrentLine();
        std::vector<std::string> v;
        for (Line* l = cur().head.next; l; l = l->next)
            v.emplace_back(l->text);
        return v;
    }
    // The file as the rows make it: each Line's text, and "|" where a physical line ends.
    std::string fileRows() {
        std::string file;
        for (Line* l = cur().head.next; l; l = l->next)
            file += std::string(l->text, l->length) + (l->ending == EndContinued ? "" : "|");
        return file;
    }
    void expectCursor(int line, int byte, const char* what) {
        EXPECT_EQ(cur().cursor.line, line) << what;
        EXPECT_EQ(cur().cursor.lineBuf.bytePos, byte) << what;
        EXPECT_EQ(lineAt(cur().cursor.line), cur().cursor.node) << what;
    }
    // Runs op_search_repl answering the two prompts, the range menu (its hot key) and "Replace
    // all" (y or n); further answers follow in `more`.
    void replace(const std::string& from, const std::string& to, char range, char all,
                 const std::string& more = "") {
        type(from + "\r" + to + "\r");
        type(std::string(1, range) + std::string(1, all) + more);
        op_search_repl();
    }
    void set(char* buf, const char* text) { snprintf(buf, SearchTextSize, "%s", text); }

    int savedRegex = 0;
};

// ---- Search ----------------------------------------------------------------------------------

TEST_F(SearchCommands, SearchEntrySetsTextHighlightAndJumpLine) {
    load({"one", "two", "three"});
    at(3, 2);
    type("tw\r");
    op_search_in();
    EXPECT_STREQ(search.text, "tw");
    EXPECT_EQ(cur().view.searchMark, 1);
    EXPECT_EQ(editor.jumpMarks[0], 3);
    expectCursor(3, 2, "the entry does not move the cursor");

    editor.jumpMarks[0] = 0;
    for (const char* keys : {"x\x1b", "\r"}) { // cancelled, then accepted empty
        set(search.text, "tw");
        cur().view.searchMark = true;
        type(keys);
        op_search_in();
        EXPECT_STREQ(search.text, "");
        EXPECT_EQ(cur().view.searchMark, 0);
        EXPECT_EQ(editor.jumpMarks[0], 0);
    }
}

TEST_F(SearchCommands, NextAndPreviousStopAtTheLastMatch) {
    load({"foo x foo", "bar", "foo"});
    set(search.text, "foo");
    struct Step {
        bool forward;
        int line, byte;
        bool found;
    };
    const Step steps[] = {
        {true, 1, 6, true},  {true, 3, 0, true},  {true, 3, 0, false},
        {false, 1, 6, true}, {false, 1, 0, true}, {false, 1, 0, false},
    };
    for (const Step& st : steps) {
        if (st.forward)
            op_search_next();
        else
            op_search_prev();
        std::string what = std::string(st.forward ? "next to " : "prev to ") +
                           std::to_string(st.line) + ":" + std::to_string(st.byte);
        expectCursor(st.line, st.byte, what.c_str());
        EXPECT_EQ(currentMessage(), st.found ? "" : "Strings not Found") << what;
    }
}

TEST_F(SearchCommands, SearchingWithoutTextAsksFirst) {
    load({"foo", "bar"});
    type("\r"); // an empty answer ends the command
    op_search_next();
    expectCursor(1, 0, "empty answer");
    EXPECT_EQ(currentMessage(), "");

    type("bar\r");
    op_search_next();
    EXPECT_STREQ(search.text, "bar");
    expectCursor(2, 0, "asked and found");
}

TEST_F(SearchCommands, PageKeysFindMatchesWhileHighlighted) {
    load({"a", "b", "hit", "c", "hit", "d"});
    set(search.text, "hit");
    op_search_paging();
    ASSERT_EQ(cur().view.searchMark, 1);
    op_cursor_pdown();
    expectCursor(3, 0, "page down finds the next match");
    op_cursor_pdown();
    expectCursor(5, 0, "again");
    op_cursor_pup();
    expectCursor(3, 0, "page up finds the previous one");
    op_search_paging();
    EXPECT_EQ(cur().view.searchMark, 0);
}

TEST_F(SearchCommands, WordPickUpGrowsUntilTheCursorMoves) {
    load({"foo bar baz"});
    for (const char* want : {"foo", "foo ", "foo bar"}) {
        op_search_getword();
        EXPECT_STREQ(search.pickedWord, want);
        EXPECT_STREQ(search.text, want);
        EXPECT_EQ(currentMessage(), want);
    }
    EXPECT_EQ(cur().view.searchMark, 1);
    op_cursor_right();
    op_search_getword();  // the move forgot the word: it starts again at the cursor
    EXPECT_STREQ(search.pickedWord, "oo");
    EXPECT_STREQ(search.text, "oo");
}

// ---- Replace ---------------------------------------------------------------------------------

TEST_F(SearchCommands, ReplaceAllGrowingMatchesOnce) {
    load({"x", "aaa"});
    at(1, 1);
    replace("a", "aa", 'A', 'y');
    EXPECT_EQ(lines(), (std::vector<std::string>{"x", "aaaaaa"}));
    EXPECT_EQ(currentMessage(), "[ a -> aa ] 3 Replaced");
    expectCursor(1, 1, "the cursor is back");
    EXPECT_EQ(cur().view.replaceScope, ReplaceScope::None);
    EXPECT_EQ(cur().file.modified, 1);

    // The repeat works on the whole text without asking for the strings.
    type("y");
    op_search_repl_redo();
    EXPECT_EQ(lines(), (std::vector<std::string>{"x", "aaaaaaaaaaaa"}));
    EXPECT_EQ(search.lastReplaceCounts.replaced, 6);
}

TEST_F(SearchCommands, ReplaceForwardAndBackwardFromTheCursor) {
    struct Case {
        const char* name;
        char range;
        int line, byte;
        const char* from;
        const char* to;
        std::vector<std::string> text, want;
        int count;
    };
    std::vector<std::string> twelve(12, "ab ab");
    std::vector<std::string> backWant(9, "X X");
    backWant.insert(backWant.end(), {"X ab", "ab ab", "ab ab"});
    const Case cases[] = {
        {"forward from a match start",
         'F',
         1,
         3,
         "ab",
         "X",
         {"ab ab ab", "ab"},
         {"ab X X", "X"},
         3},
        {"forward from inside a match",
         'F',
         1,
         4,
         "ab",
         "X",
         {"ab ab ab", "ab"},
         {"ab ab X", "X"},
         2},
        {"backward from offset 0 of line 10", 'B', 10, 0, "ab", "X", twelve, backWant, 19},
        // Replacements before the cursor move its text; matches behind it stay untouched.
        {"backward on a line that grows",
         'B',
         1,
         4,
         "a",
         "long",
         {"a a a a"},
         {"long long long a"},
         3},
    };
    for (const Case& c : cases) {
        freeLines();
        load(c.text);
        at(c.line, c.byte);
        int row = cur().view.cursorRow;
        replace(c.from, c.to, c.range, 'y');
        EXPECT_EQ(lines(), c.want) << c.name;
        EXPECT_EQ(search.lastReplaceCounts.replaced, c.count) << c.name;
        expectCursor(c.line, c.byte, c.name);
        EXPECT_EQ(cur().view.cursorRow, row) << c.name;
    }
}

TEST_F(SearchCommands, QuestionPerMatch) {
    struct Case {
        const char* name;
        const char* from;
        const char* answers;
        const char* want;
        int count;
    };
    const Case cases[] = {
        // After n the search goes on one byte later, so the overlapping match at 1 is asked.
        {"n skips one byte on", "aa", "ny", "aXa", 1},
        {"y then n", "aa", "yn", "Xaa", 1},
        {"cancel keeps what was done", "a", "y\x1b", "Xaaa", 1},
        {"space answers no", "a", "  y ", "aaXa", 1},
    };
    settings.col_search = 0x1E;
    for (const Case& c : cases) {
        freeLines();
        load({"aaaa"});
        std::vector<uint16_t> shownAttrs;
        beforeKey = [&] {
            if (shownAttrs.empty() && currentMessage() == "Replace ? (Y/N) ")
                for (int col = 0; col < 4; col++)
                    shownAttrs.push_back(console.vs.wantAttr[1 * console.vs.cols + col]);
        };
        replace(c.from, "X", 'A', 'n', c.answers);
        beforeKey = nullptr;
        EXPECT_EQ(lines()[0], c.want) << c.name;
        EXPECT_EQ(currentMessage(),
                  "[ " + std::string(c.from) + " -> X ] " + std::to_string(c.count) + " Replaced")
            << c.name;
        expectCursor(1, 0, c.name);
        // The first match was shown in the search colour while the question waited.
        ASSERT_EQ(shownAttrs.size(), 4u) << c.name;
        int len = int(strlen(c.from));
        for (int col = 0; col < 4; col++)
            EXPECT_EQ((shownAttrs[col] & 0xFF) == 0x1E, col < len) << c.name << " column " << col;
    }
}

TEST_F(SearchCommands, CancelledPromptsMenuOrQuestionChangeNothing) {
    struct Case {
        const char* name;
        const char* keys;
    };
    const Case cases[] = {
        {"search prompt", "a\x1b"},
        {"replace prompt", "a\rb\x1b"},
        {"range menu", "a\rb\r\x1b"},
        {"replace all question", "a\rb\rA\x1b"},
    };
    load({"aaa"});
    for (const Case& c : cases) {
        type(c.keys);
        op_search_repl();
        EXPECT_EQ(lines()[0], "aaa") << c.name;
        EXPECT_EQ(currentMessage(), "") << c.name;
        EXPECT_EQ(cur().view.replaceScope, ReplaceScope::None) << c.name;
    }
}

TEST_F(SearchCommands, ReplaceInsideBlock) {
    struct Case {
        const char* name;
        int state, anchorLine, anchorByte, endLine, endByte;
        const char* to;
        std::vector<std::string> want;
    };
    const Case cases[] = {
        {"characters", 1, 1, 2, 3, 3, "X", {"a X X", "X X X", "X X a", "a a a"}},
        {"characters, anchor after the end",
         1,
         3,
         3,
         1,
         2,
         "X",
         {"a X X", "X X X", "X X a", "a a a"}},
        // The block's end moves with the longer text before it.
        {"growing on the end line", 1, 3, 0, 3, 3, "XX", {"a a a", "a a a", "XX XX a", "a a a"}},
        {"lines, the end line excluded", 2, 2, 3, 4, 1, "X", {"a a a", "X X X", "X X X", "a a a"}},
        {"no block: the whole text", 0, 0, 0, 0, 0, "X", {"X X X", "X X X", "X X X", "X X X"}},
    };
    for (const Case& c : cases) {
        freeLines();
        load({"a a a", "a a a", "a a a", "a a a"});
        at(2, 1);
        EditSlot& s = cur();
        s.block.state = BlockState(c.state);
        s.block.anchorLine = c.anchorLine;
        s.block.anchorByte = c.anchorByte;
        s.block.endLine = c.endLine;
        s.block.endByte = c.endByte;
        replace("a", c.to, 'I', 'y');
        EXPECT_EQ(lines(), c.want) << c.name;
        expectCursor(2, 1, c.name);
        EXPECT_EQ(s.block.state, BlockState(c.state)) << c.name;
        EXPECT_EQ(s.block.endLine, c.endLine) << c.name;
        EXPECT_EQ(s.block.endByte, c.endByte) << c.name;
    }
}

TEST_F(SearchCommands, ReplaceNeverGrowsALinePastTheLimit) {
    std::string fits = "b" + std::string(LineLimit - 2, '.'); // 2047 bytes: 2048 after
    std::string full = "b" + std::string(LineLimit - 1, '.'); // 2048 bytes: 2049 after
    load({fits, full, "b"});
    replace("b", "cc", 'A', 'y');
    std::vector<std::string> got = lines();
    EXPECT_EQ(got[0].size(), size_t(LineLimit));
    EXPECT_EQ(got[0].substr(0, 3), "cc.");
    EXPECT_EQ(got[1], full);
    EXPECT_EQ(got[2], "cc");
    EXPECT_EQ(search.lastReplaceCounts.replaced, 2);
    EXPECT_EQ(search.lastReplaceCounts.skipped, 1);
    EXPECT_EQ(currentMessage(), "[ b -> cc ] 2 Replaced / 1 not replaced: line too long");
}

TEST_F(SearchCommands, EmptyMatchesMakeProgress) {
    loadRegexLibrary();
    if (regexAvailable != 1) GTEST_SKIP() << "regular-expression library not loaded";
    settings.SearchReg = 1;
    struct Case {
        const char* pattern;
        const char* to;
        std::vector<std::string> text, want;
        int count;
    };
    const Case cases[] = {
        {"x*", "", {"abc", "xxd"}, {"abc", "d"}, 5},
        {"x*", "-", {"abc"}, {"-a-b-c"}, 3},
        {"^", "> ", {"ab", "cd"}, {"> ab", "> cd"}, 2},
        // The step past an empty match is one character, never into a UTF-8 sequence.
        {"x*", "-", {"あい"}, {"-あ-い"}, 2},
    };
    for (const Case& c : cases) {
        freeLines();
        load(c.text);
        replace(c.pattern, c.to, 'A', 'y');
        EXPECT_EQ(lines(), c.want) << c.pattern << " -> " << c.to;
        EXPECT_EQ(search.lastReplaceCounts.replaced, c.count) << c.pattern << " -> " << c.to;
    }
}

// Replacing all at once takes exactly the matches that answering y to every question takes:
// after each replacement the search goes on behind it, with the new text in front of it for
// '^' and the whole-word test.
TEST_F(SearchCommands, ReplaceAllTakesTheMatchesOfAnsweringYesToEach) {
    loadRegexLibrary();
    struct Case {
        const char* name;
        bool regex, word, nocase;
        std::vector<std::string> text;
        const char* from;
        const char* to;
        char range;
        int line, byte; // the cursor
    };
    std::string nearLimit = "b" + std::string(LineLimit - 3, '.') + "bb"; // 2048 bytes
    const Case cases[] = {
        {"growing", false, false, false, {"aaa", "", "banana", "a"}, "a", "aa", 'A', 1, 0},
        {"shrinking, back to back", false, false, false, {"banana ananas", "anan"}, "an", "", 'A', 1,
         0},
        {"forward from the middle", false, false, false, {"xx xx", "xx"}, "x", "yy", 'F', 1, 1},
        {"backward up to the cursor", false, false, false, {"xx", "xxx"}, "x", "", 'B', 2, 1},
        {"caseless", false, false, true, {"abAbaB", "AB"}, "AB", "c", 'A', 1, 0},
        // The replacement in front decides the whole-word test of the next match.
        {"whole word after a replacement", false, true, false, {"-a-a", "-ab -a"}, "-a", ".", 'A', 1,
         0},
        {"whole word, replacement a letter", false, true, false, {"-a-a"}, "-a", "b", 'A', 1, 0},
        {"lines near the limit", false, false, false, {nearLimit, "bb"}, "b", "cc", 'A', 1, 0},
        {"regex at the line start again", true, false, false, {"aaab", "ab"}, "^a", "", 'A', 1, 0},
        {"regex empty matches", true, false, false, {"abc", "", "xx", "axbx"}, "x*", "-", 'A', 1,
         0},
        {"regex line starts", true, false, false, {"ab", "", "cd"}, "^", "> ", 'A', 1, 0},
        {"regex whole words", true, true, false, {"foo1 foo foo_ foo"}, "fo+", "F", 'A', 1, 0},
    };
    for (const Case& c : cases) {
        if (c.regex && regexAvailable != 1) continue;
        settings.SearchReg = c.regex;
        settings.SearchWord = c.word;
        settings.NoCase = c.nocase;
        freeLines();
        load(c.text);
        at(c.line, c.byte);
        replace(c.from, c.to, c.range, 'y');
        std::vector<std::string> all = lines();
        ReplaceCounts allCounts = search.lastReplaceCounts;
        std::string allMessage = currentMessage();
        expectCursor(c.line, c.byte, c.name);

        freeLines();
        load(c.text);
        at(c.line, c.byte);
        replace(c.from, c.to, c.range, 'n',
                std::string(size_t(allCounts.replaced + allCounts.skipped), 'y'));
        EXPECT_EQ(all, lines()) << c.name;
        EXPECT_EQ(allCounts.replaced, search.lastReplaceCounts.replaced) << c.name;
        EXPECT_EQ(allCounts.skipped, search.lastReplaceCounts.skipped) << c.name;
        EXPECT_EQ(allMessage, currentMessage()) << c.name;
        expectCursor(c.line, c.byte, c.name);
    }
    // Spot checks of what the question run gives, so that both cannot go wrong together.
    settings.SearchReg = settings.SearchWord = settings.NoCase = 0;
    freeLines();
    load({"-a-a", "-ab -a"});
    settings.SearchWord = 1;
    replace("-a", ".", 'A', 'y');
    EXPECT_EQ(lines(), (std::vector<std::string>{"..", "-ab ."}));
    if (regexAvailable == 1) {
        settings.SearchWord = 0;
        settings.SearchReg = 1;
        freeLines();
        load({"aaab"});
        replace("^a", "", 'A', 'y');
        EXPECT_EQ(lines(), (std::vector<std::string>{"b"}));
    }
}

// A physical line longer than the line limit is stored as several Lines; replacing all goes
// through every piece, keeps their endings and never cuts one: a replacement that would take a
// piece past the limit is left out and counted.
TEST_F(SearchCommands, ReplaceAllOverTheStoredPiecesOfALongLine) {
    std::string longLine;
    for (int i = 0; i < (2 * LineLimit + 2000) / 2; i++) longLine += "ab";
    load({"x", longLine, "ab"});
    auto pieces = [&] {
        std::vector<std::pair<std::string, int>> v;
        storeCurrentLine();
        for (Line* l = cur().head.next; l; l = l->next) v.emplace_back(l->text, l->ending);
        return v;
    };
    auto before = pieces();
    ASSERT_EQ(before.size(), 5u);
    ASSERT_EQ(before[1].first.size(), size_t(LineLimit));
    ASSERT_EQ(before[2].first.size(), size_t(LineLimit));
    ASSERT_EQ(before[3].first.size(), 2000u);
    EXPECT_EQ(before[1].second, EndContinued);
    EXPECT_EQ(before[2].second, EndContinued);
    EXPECT_EQ(before[3].second, EndLF);

    std::string upper;
    for (char ch : longLine) upper += ch == 'a' ? 'A' : ch;
    replace("a", "A", 'A', 'y');
    auto same = pieces();
    EXPECT_EQ(same[1].first + same[2].first + same[3].first, upper);
    EXPECT_EQ(search.lastReplaceCounts.replaced, int(longLine.size() / 2) + 1);
    EXPECT_EQ(search.lastReplaceCounts.skipped, 0);

    // Growing: the full pieces take nothing, the last piece takes what fits up to the limit.
    replace("b", "bb", 'A', 'y');
    auto grown = pieces();
    std::string lastPiece;
    for (int i = 0; i < 1000; i++) lastPiece += i < LineLimit - 2000 ? "Abb" : "Ab";
    EXPECT_EQ(grown[0].first, "x");
    EXPECT_EQ(grown[1].first, same[1].first);
    EXPECT_EQ(grown[2].first, same[2].first);
    EXPECT_EQ(grown[3].first, lastPiece);
    EXPECT_EQ(grown[3].first.size(), size_t(LineLimit));
    EXPECT_EQ(grown[4].first, "Abb");
    for (size_t i = 0; i < grown.size(); i++) EXPECT_EQ(grown[i].second, before[i].second) << i;
    EXPECT_EQ(search.lastReplaceCounts.replaced, (LineLimit - 2000) + 1);
    EXPECT_EQ(search.lastReplaceCounts.skipped, 2 * (LineLimit / 2) + 1000 - (LineLimit - 2000));
    EXPECT_EQ(currentMessage(), "[ b -> bb ] 49 Replaced / 3000 not replaced: line too long");
}

// The message line as the terminal shows it after each flush during a command (the believed
// cells, which the flush has just brought up to date).
std::vector<std::string> shownMessages;
void captureMessageLine(const char*, size_t) {
    std::string row;
    for (int c = 0; c < console.vs.cols; c++) {
        int32_t cell = console.vs.conChar[size_t(console.vs.rows - 1) * console.vs.cols + c];
        row += cell > 0 && cell < 0x80 ? char(cell) : ' ';
    }
    row.erase(row.find_last_not_of(' ') + 1);
    if (shownMessages.empty() || shownMessages.back() != row) shownMessages.push_back(row);
}

bool shown(const std::string& prefix) {
    for (const std::string& m : shownMessages)
        if (m.compare(0, prefix.size(), prefix) == 0) return true;
    return false;
}

// A long replace or search shows how far it got on the message line and sends it to the
// terminal at once; the interval is set to 0 here so that every step shows.
TEST_F(SearchCommands, LongRunsShowTheirProgress) {
    std::vector<std::string> text(3000, "foo bar");
    load(text);
    search.progressIntervalMs = 0;
    shownMessages.clear();
    setOutputSink(captureMessageLine);
    replace("foo", "x", 'A', 'y');
    EXPECT_TRUE(shown("Replace all ? (Y/N)"));
    // Counts go up while the replacement runs.
    EXPECT_TRUE(shown("Replacing... 1000"));
    EXPECT_TRUE(shown("Replacing... 2999"));
    EXPECT_EQ(currentMessage(), "[ foo -> x ] 3000 Replaced");

    // A search through many lines without a match shows the line it has reached.
    shownMessages.clear();
    set(search.text, "nowhere");
    at(1, 0);
    op_search_next();
    EXPECT_TRUE(shown("Searching... line 1024"));
    EXPECT_TRUE(shown("Searching... line 2048"));
    EXPECT_EQ(currentMessage(), "Strings not Found");
    shownMessages.clear();
    at(3000, 0);
    op_search_prev();
    EXPECT_TRUE(shown("Searching... line 1976"));

    // With the usual interval a quick run shows no count.
    search.progressIntervalMs = 200;
    shownMessages.clear();
    replace("x", "foo", 'A', 'y');
    EXPECT_FALSE(shown("Replacing... "));
    EXPECT_EQ(currentMessage(), "[ x -> foo ] 3000 Replaced");
    setOutputSink(discard);
}

// ---- Search-option menu ----------------------------------------------------------------------

TEST_F(SearchCommands, OptionMenuItemsFollowTheLibrary) {
    load({"text"});
    std::string screen;
    beforeKey = [&] { screen = wholeScreen(); };
    type("\x1b");
    showSearchOptionMenu(10, 5);
    EXPECT_NE(screen.find("Search Option"), std::string::npos) << screen;
    EXPECT_NE(screen.find("Word Search    OFF"), std::string::npos) << screen;
    EXPECT_NE(screen.find("C Ignore case  ON"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("Regular expr."), std::string::npos) << screen;

    regexAvailable = 1; // the menu only asks whether the library is there
    settings.Japanese = 1;
    type("\x1b");
    showSearchOptionMenu(10, 5);
    EXPECT_NE(screen.find("W ワードサーチ OFF"), std::string::npos) << screen;
    EXPECT_NE(screen.find("C 英大/小文字  同一視"), std::string::npos) << screen;
    EXPECT_NE(screen.find("R 正規表現     OFF"), std::string::npos) << screen;
}

TEST_F(SearchCommands, OptionMenuTogglesFromTheSearchPrompt) {
    load({"text"});
    ASSERT_FALSE(optionIsOn(lookupOption("searchword")));
    pressF12();
    type("W"); // the hot key of "Word Search"
    type("foo\r");
    op_search_in();
    EXPECT_TRUE(optionIsOn(lookupOption("searchword")));
    EXPECT_EQ(settings.SearchWord, 1);
    EXPECT_STREQ(search.text, "foo");

    settings.Japanese = 0;
    bool caseBefore = optionIsOn(lookupOption("nocase"));
    type("C");
    showSearchOptionMenu(0, 3);
    EXPECT_NE(optionIsOn(lookupOption("nocase")), caseBefore);
}

// ---- Bracket jump ----------------------------------------------------------------------------

TEST_F(SearchCommands, MatchingBracket) {
    struct Case {
        const char* name;
        std::vector<std::string> text;
        int line, byte, wantLine, wantByte;
    };
    const Case cases[] = {
        {"outer open", {"f(a(b)c)"}, 1, 1, 1, 7},
        {"outer close", {"f(a(b)c)"}, 1, 7, 1, 1},
        {"inner open", {"f(a(b)c)"}, 1, 3, 1, 5},
        {"across lines", {"int f() {", "  if (x) { y; }", "}"}, 1, 8, 3, 0},
        {"backward across lines", {"<a", "b>"}, 2, 1, 1, 0},
        {"unmatched open ends at the end of the file", {"x(a", "bc"}, 1, 1, 2, 2},
        {"unmatched close ends at the start", {"ab", "c]"}, 2, 1, 1, 0},
        {"not a bracket", {"f(a)"}, 1, 0, 1, 0},
    };
    for (const Case& c : cases) {
        freeLines();
        load(c.text);
        at(c.line, c.byte);
        op_match_bracket();
        expectCursor(c.wantLine, c.wantByte, c.name);
    }
}

// The bracket jump ends where stepping with the cursor keys one character at a time ends, with
// the same row, horizontal scroll, column memory and block end, also over many lines, the
// pieces of a long line and multi-byte text.
TEST_F(SearchCommands, MatchingBracketEndsWhereTheCursorKeysWould) {
    // The walk with the cursor keys: one step, then the byte under the cursor.
    auto stepToPartner = [] {
        storeCurrentLine();
        char c = cur().cursor.lineBuf.text[cur().cursor.lineBuf.bytePos];
        const char* o = strchr("(<[{", c);
        bool forward = o != nullptr;
        char partner = forward ? ")>]}"[o - "(<[{"] : "(<[{"[strchr(")>]}", c) - ")>]}"];
        for (int depth = 0;;) {
            int wasLine = cur().cursor.line, wasByte = cur().cursor.lineBuf.bytePos;
            forward ? op_cursor_right() : op_cursor_left();
            const char* text = cur().cursor.lineBuf.text;
            int at = cur().cursor.lineBuf.bytePos;
            if (cur().cursor.line == wasLine && at == wasByte) return;
            if (forward && cur().cursor.line >= cur().lineCount && !text[at]) return;
            if (!forward && cur().cursor.line <= 1 && at == 0) return;
            if (text[at] == c) depth++;
            else if (text[at] == partner && depth-- == 0) return;
        }
    };
    std::string wide;
    for (int i = 0; i < 120; i++) wide += "あ(x) ";  // 840 bytes, 600 columns
    std::string pieces = "{" + std::string(3000, 'a') + "[" + std::string(2000, 'b') + "]}";
    std::vector<std::string> many(60, "  x = (y) + 1;");
    many[0] = "f() {";
    many[59] = "} z";
    struct Case {
        const char* name;
        std::vector<std::string> text;
        int line, byte;
        int blockState; // the block marked from the cursor's place before the jump (0 none)
    };
    const Case cases[] = {
        {"forward over many lines", many, 1, 4, 0},
        {"backward over many lines", many, 60, 0, 0},
        {"forward within a long wide line", {wide + "(" + wide + ")"}, 1, int(wide.size()), 0},
        {"backward within a long wide line", {"(" + wide + ")"}, 1, int(wide.size()) + 1, 0},
        {"across the pieces of a long line", {pieces}, 1, 0, 0},
        {"back across the pieces", {pieces, "x"}, 3, int(pieces.size() - 2 * LineLimit - 1), 0},
        {"unmatched to the end", {"(a", "bb", "cc"}, 1, 0, 0},
        {"unmatched to the start", {"a", "bb", "c)"}, 3, 1, 0},
        {"with a block, same line", {"x(abc)"}, 1, 1, 1},
        {"with a block, across lines", many, 1, 4, 1},
        {"with a block, backward", many, 60, 0, 2},
    };
    for (const Case& c : cases) {
        auto start = [&] {
            freeLines();
            load(c.text);
            at(c.line, c.byte);
            EditSlot& s = cur();
            s.block.state = BlockState(c.blockState);
            s.block.anchorLine = s.block.endLine = c.line;
            s.block.anchorByte = s.block.endByte = c.byte;
        };
        start();
        stepToPartner();
        EditSlot want = cur();
        start();
        op_match_bracket();
        EditSlot& got = cur();
        EXPECT_EQ(got.cursor.line, want.cursor.line) << c.name;
        EXPECT_EQ(got.cursor.lineBuf.bytePos, want.cursor.lineBuf.bytePos) << c.name;
        EXPECT_EQ(got.view.cursorRow, want.view.cursorRow) << c.name;
        EXPECT_EQ(got.cursor.lineBuf.scroll, want.cursor.lineBuf.scroll) << c.name;
        EXPECT_EQ(got.cursor.lineBuf.screenCol, want.cursor.lineBuf.screenCol) << c.name;
        EXPECT_EQ(got.view.wantCol, want.view.wantCol) << c.name;
        EXPECT_EQ(got.block.state, want.block.state) << c.name;
        EXPECT_EQ(got.block.endLine, want.block.endLine) << c.name;
        EXPECT_EQ(got.block.endByte, want.block.endByte) << c.name;
        EXPECT_EQ(lineAt(got.cursor.line), got.cursor.node) << c.name;
    }
}


// A replacement that empties a piece of a long line takes its row away, at once or match by
// match: an empty row there would be saved as a blank line the user never typed. The cursor
// stays on its text, a row higher, or on the emptied row goes to the start of the text that
// followed. An emptied line of its own stays an empty line.
TEST_F(SearchCommands, ReplaceThatEmptiesAPieceOfALongLineTakesItsRow) {
    for (int onPiece : {0, 1})
        for (char all : {'y', 'n'}) {
            SCOPED_TRACE(all == 'y' ? "all at once" : "match by match");
            SCOPED_TRACE(onPiece ? "cursor on the piece" : "cursor behind it");
            freeLines();
            load({std::string(LineLimit, 'x') + "def", "z", "def"});
            ASSERT_EQ(cur().lineCount, 4);
            if (onPiece)
                at(2, 1);
            else
                at(3, 1);
            replace("def", "", 'A', all, all == 'y' ? "" : "yy");
            storeCurrentLine();
            EXPECT_EQ(fileRows(), std::string(LineLimit, 'x') + "|z||");
            EXPECT_EQ(cur().lineCount, 3);
            expectCursor(2, onPiece ? 0 : 1, "on z");
            EXPECT_EQ(search.lastReplaceCounts.replaced, 2);
        }
}

// A slot whose lines are limited to fewer bytes than usual: a replacement that would take a row
// past that limit is left out and counted, at once or match by match, so that no row ever
// outgrows what the slot keeps in one Line.
TEST_F(SearchCommands, ReplaceKeepsRowsWithinTheSlotsOwnLimit) {
    for (char all : {'y', 'n'}) {
        SCOPED_TRACE(all == 'y' ? "all at once" : "match by match");
        freeLines();
        cur().file.lineLimit = cur().cursor.lineBuf.limit = 4;
        load({"ab", "abab"});
        replace("b", "XY", 'A', all, all == 'y' ? "" : "yyy");
        EXPECT_EQ(lines(), (std::vector<std::string>{"aXY", "abab"}));
        EXPECT_EQ(search.lastReplaceCounts.replaced, 1);
        EXPECT_EQ(search.lastReplaceCounts.skipped, 2);
    }
}

// A replacement that empties every piece of a long line leaves one empty line in its place: the
// line end the line had stays.
TEST_F(SearchCommands, ReplaceThatEmptiesAWholeLongLineKeepsItsLineEnd) {
    for (char all : {'y', 'n'}) {
        SCOPED_TRACE(all == 'y' ? "all at once" : "match by match");
        freeLines();
        cur().file.lineLimit = cur().cursor.lineBuf.limit = 4;
        load({"aaaaaa", "b"});
        ASSERT_EQ(cur().lineCount, 3);
        replace("a", "", 'A', all, all == 'y' ? "" : "yyyyyy");
        storeCurrentLine();
        EXPECT_EQ(fileRows(), "|b|");
        EXPECT_EQ(search.lastReplaceCounts.replaced, 6);
        expectCursor(1, 0, "on the emptied line");
    }
}

} // namespace
