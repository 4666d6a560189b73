// Typing, line breaks, joins, deletions and case toggling on a slot built through the line
// store, including the refusals at the line limit and the line ends of split and joined lines.
#include "console/state.h"
#include "text/editing.h"

#include "edit_fixture.h"
#include "display/panes.h"
#include "frame/commands.h"

namespace {

using EditingTest = EditFixture;

// ---- Typing ----------------------------------------------------------------------------------

TEST_F(EditingTest, TypingInsertsAndOverwriteReplacesWholeClusters) {
    struct Case {
        const char* text;
        int pos;
        int overwrite;
        int nfd;
        const char* typed;
        const char* result;
        int cursor;
    } cases[] = {
        {"ac", 1, 0, 1, "b", "abc", 2},
        {"ac", 1, 0, 1, "\xE3\x81\x82", "a\xE3\x81\x82" "c", 4},                 // あ read as three bytes
        {"abc", 3, 1, 1, "d", "abcd", 4},                                           // overwrite at the end appends
        {"\xE3\x81\x82\xE3\x81\x84", 0, 1, 1, "x", "x\xE3\x81\x84", 1},          // over a wide character
        {"\xE3\x81\x8B\xE3\x82\x99z", 0, 1, 1, "x", "xz", 1},                    // か+U+3099 goes whole
        {"\xE3\x81\x8B\xE3\x82\x99z", 0, 1, 0, "x", "x\xE3\x82\x99z", 1},        // NFD off: two clusters
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.result);
        SetUp();
        settings.Overwrite = c.overwrite;
        settings.NFD = c.nfd;
        open(std::vector<std::string>{c.text}, 1, c.pos);
        type(c.typed);
        EXPECT_EQ(bufText(), c.result);
        EXPECT_EQ(bytePos(), c.cursor);
        EXPECT_EQ(cur().view.wantCol, Columns(cur().cursor.lineBuf.screenCol));
    }
}

TEST_F(EditingTest, KeyThatIsNoCharacterInsertsNothing) {
    open(std::vector<std::string>{"ab"}, 1, 1);
    typeText(KeyPress::fromCode(0xFF52)); // a cursor key
    typeText(KeyPress{});
    EXPECT_EQ(bufText(), "ab");
    EXPECT_EQ(bells, 0);
}

TEST_F(EditingTest, ClosingBraceInCSourceTakesBackOneTab) {
    struct Case {
        const char* text;
        int cSource;
        const char* result;
    } cases[] = {
        {"\t\t", 1, "\t}"},
        {"/* x\t\t", 1, "/* x\t\t}"},   // inside a comment nothing is taken back
        {"/* x */\t", 1, "/* x */}"},   // a closed comment does not count
        {"// x\t", 1, "// x\t}"},
        {"\t\t", 0, "\t\t}"},           // not a C source
        {"  ", 1, "  }"},               // spaces are left alone
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        SetUp();
        open(std::vector<std::string>{c.text}, 1, int(strlen(c.text)), c.cSource);
        typeText(KeyPress::character('}'));
        EXPECT_EQ(bufText(), c.result);
        EXPECT_EQ(bytePos(), int(strlen(c.result)));
    }
    // On a later piece of a long line, a comment opened on an earlier piece counts.
    SetUp();
    open(std::vector<FixtureLine>{{"x; /* c", EndContinued}, {"\t\t", EndLF}}, 2, 2, 1);
    typeText(KeyPress::character('}'));
    EXPECT_EQ(bufText(), "\t\t}");
}

TEST_F(EditingTest, TypingIntoAFullLineIsRefusedWithTheBell) {
    std::string full(LineLimit, 'a');
    open(std::vector<std::string>{full}, 1, 10);
    typeText(KeyPress::character('x'));
    EXPECT_EQ(bufText(), full);
    EXPECT_EQ(bells, 1);
    EXPECT_EQ(currentMessage(), "Line Buffer Over Flow");

    // Overwrite on a full line replaces a character without ever losing one.
    settings.Overwrite = 1;
    type("\xE3\x81\x82");
    EXPECT_EQ(bufText(), std::string(10, 'a') + "\xE3\x81\x82" + std::string(LineLimit - 11, 'a'));

    // One byte below the limit a multi-byte character still goes in.
    SetUp();
    open(std::vector<std::string>{std::string(LineLimit - 1, 'a')}, 1, 0);
    type("\xE3\x81\x82");
    EXPECT_EQ(int(strlen(cur().cursor.lineBuf.text)), LineLimit + 2);
    EXPECT_EQ(bells, 0);
}

TEST_F(EditingTest, ControlCharacterInput) {
    struct Case {
        std::vector<int> keys;
        const char* result;
    } cases[] = {
        {{'I'}, "a\tb"},
        {{'['}, "a\x1b" "b"},
        {{'i'}, "a\tb"},
        {{0}, "ab"},
        {{0x3042}, "a\xE3\x81\x82" "b"},
    };
    for (const Case& c : cases) {
        SetUp();
        open(std::vector<std::string>{"ab"}, 1, 1);
        keys.assign(c.keys.begin(), c.keys.end());
        op_char_input();
        EXPECT_EQ(bufText(), c.result);
        EXPECT_EQ(currentMessage(), "");
    }
}

// ---- Line breaks -----------------------------------------------------------------------------

TEST_F(EditingTest, LineBreakIndentation) {
    struct Case {
        const char* text;
        int pos;
        int autoIndent;
        int cSource;
        const char* first;
        const char* second;
        int cursor;
    } cases[] = {
        {"    foo", 7, 1, 0, "    foo", "    ", 4},
        {"    foo", 2, 1, 0, "  ", "  foo", 0},     // inside the indentation: none copied
        {"    foo", 4, 1, 0, "    ", "    foo", 4},
        {"    foo", 7, 0, 0, "    foo", "", 0},
        {"\tif (x) {", 9, 1, 1, "\tif (x) {", "\t\t", 2},
        {"if (x) {", 8, 0, 1, "if (x) {", "\t", 1},  // a C source indents without AutoIndent
        {"\tx; // {", 8, 1, 1, "\tx; // {", "\t", 1},
        {"\t\t", 2, 1, 0, "\t\t", "\t\t", 2},        // an all-blank line copies itself
        {"ab", 1, 1, 0, "a", "b", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " @" + std::to_string(c.pos));
        SetUp();
        settings.AutoIndent = c.autoIndent;
        open(std::vector<std::string>{c.text, "next"}, 1, c.pos, c.cSource);
        op_line_cr();
        EXPECT_EQ(texts(), (std::vector<std::string>{c.first, c.second, "next"}));
        EXPECT_EQ(curLine(), 2);
        EXPECT_EQ(bytePos(), c.cursor);
        EXPECT_EQ(cur().file.modified, 1);
        EXPECT_EQ(undoDepth(), 0);
    }
}

TEST_F(EditingTest, LineBreakNeverLosesTextAtTheLimit) {
    // The indentation comes out of the line itself, so a 2040-byte line with 16 blanks breaks
    // normally and every byte is kept.
    std::string line = std::string(16, ' ') + std::string(2024, 'x');
    open(std::vector<std::string>{line}, 1, 16);
    op_line_cr();
    EXPECT_EQ(texts(), (std::vector<std::string>{std::string(16, ' '), line}));
    EXPECT_EQ(bells, 0);

    // In a C source the '{' adds a TAB: a line at the limit would become one byte too long.
    SetUp();
    std::string c = std::string(16, '\t') + "if (x) {" + std::string(2024, 'y');
    ASSERT_EQ(int(c.size()), LineLimit);
    open(std::vector<std::string>{c, "next"}, 1, 16, 1);
    keys = {'k'};
    op_line_cr();
    EXPECT_EQ(texts(), (std::vector<std::string>{c, "next"}));
    EXPECT_EQ(curLine(), 1);
    EXPECT_EQ(bells, 1);
    EXPECT_EQ(currentMessage(), "Line Buffer Over Flow");
    EXPECT_TRUE(keys.empty());  // the refusal waited for one key
    EXPECT_EQ(cur().file.modified, 0);
}

TEST_F(EditingTest, NewLineAboveTheCursor) {
    open(std::vector<std::string>{"one", "two", "three"}, 2, 2);
    int row = cur().view.cursorRow;
    op_line_new();
    EXPECT_EQ(texts(), (std::vector<std::string>{"one", "", "two", "three"}));
    EXPECT_EQ(curLine(), 2);
    EXPECT_EQ(bytePos(), 0);
    EXPECT_EQ(cur().lineCount, 4);
    EXPECT_EQ(cur().file.modified, 1);
    EXPECT_EQ(endings()[1], EndNone);
    EXPECT_EQ(console.vs.lineShift[row + slotPaneTop() - 1], 1);
    EXPECT_EQ(undoDepth(), 0);
    op_cursor_down();
    EXPECT_EQ(bufText(), "two");
}

// ---- Joins -----------------------------------------------------------------------------------

TEST_F(EditingTest, BackspaceAtLineStartJoinsAndUndoSplitsAgain) {
    open(std::vector<std::string>{"l1", "l2", "l3", "l4", "l5", "l6"}, 1, 0);
    op_del_bs();
    EXPECT_EQ(texts(), (std::vector<std::string>{"l1", "l2", "l3", "l4", "l5", "l6"}));
    EXPECT_EQ(undoDepth(), 0);

    SetUp();
    open(std::vector<std::string>{"l1", "l2", "l3", "l4", "l5", "l6"}, 5, 0);
    op_del_bs();
    EXPECT_EQ(texts(), (std::vector<std::string>{"l1", "l2", "l3", "l4l5", "l6"}));
    EXPECT_EQ(curLine(), 4);
    EXPECT_EQ(bytePos(), 2);
    EXPECT_EQ(console.vs.lineShift[cur().view.cursorRow + slotPaneTop() - 1], -1);
    ASSERT_EQ(undoDepth(), 1);
    EXPECT_EQ(undoEntry(0)->tag, UndoBefore);
    EXPECT_EQ(undoEntry(0)->text, "\n");

    op_char_undo();
    EXPECT_EQ(texts(), (std::vector<std::string>{"l1", "l2", "l3", "l4", "l5", "l6"}));
    EXPECT_EQ(curLine(), 5);
    EXPECT_EQ(bytePos(), 0);
    EXPECT_EQ(undoDepth(), 0);
}

TEST_F(EditingTest, DeleteAtLineEndJoinsAndUndoKeepsTheCursor) {
    open(std::vector<std::string>{"ab", "cd"}, 1, 2);
    op_del_char();
    EXPECT_EQ(texts(), (std::vector<std::string>{"abcd"}));
    EXPECT_EQ(bytePos(), 2);
    op_cursor_sright();
    op_del_char();  // at the end of the last line nothing happens
    EXPECT_EQ(texts(), (std::vector<std::string>{"abcd"}));
    EXPECT_EQ(undoDepth(), 1);
    placeCursor(cur().cursor.lineBuf, Bytes(2));
    op_char_undo();
    EXPECT_EQ(texts(), (std::vector<std::string>{"ab", "cd"}));
    EXPECT_EQ(curLine(), 1);
    EXPECT_EQ(bytePos(), 2);
}

TEST_F(EditingTest, JoinOverTheLimitIsRefusedAndChangesNothing) {
    std::string a(1500, 'a'), b(1500, 'b');
    for (int viaBackspace = 0; viaBackspace < 2; viaBackspace++) {
        SCOPED_TRACE(viaBackspace);
        SetUp();
        open(std::vector<std::string>{a, b}, viaBackspace ? 2 : 1, viaBackspace ? 0 : 1500);
        keys = {'k'};
        if (viaBackspace) op_del_bs();
        else op_del_char();
        EXPECT_EQ(texts(), (std::vector<std::string>{a, b}));
        EXPECT_EQ(undoDepth(), 0);
        EXPECT_EQ(bells, 1);
        EXPECT_EQ(currentMessage(), "Line Buffer Over Flow");
        EXPECT_TRUE(keys.empty());
        EXPECT_EQ(cur().file.modified, 0);
    }
    // At exactly the limit the join goes through.
    SetUp();
    open(std::vector<std::string>{std::string(1024, 'a'), std::string(1024, 'b')}, 1, 1024);
    op_del_char();
    EXPECT_EQ(cur().lineCount, 1);
    EXPECT_EQ(bells, 0);

    // An empty line joins onto a line that typing took past the limit.
    SetUp();
    open(std::vector<std::string>{std::string(LineLimit - 1, 'a'), ""}, 1, LineLimit - 1);
    type("\xE3\x81\x82");
    op_del_char();
    EXPECT_EQ(cur().lineCount, 1);
    EXPECT_EQ(bufText(), std::string(LineLimit - 1, 'a') + "\xE3\x81\x82");
    EXPECT_EQ(bells, 0);
}

TEST_F(EditingTest, LineEndsOfSplitAndJoinedLines) {
    // The last line of a file without a final line end.
    open(std::vector<FixtureLine>{{"first", EndCRLF}, {"abc", EndEOF}}, 2, 1);
    op_line_cr();
    EXPECT_EQ(texts(), (std::vector<std::string>{"first", "a", "bc"}));
    EXPECT_EQ(endings(), (std::vector<int>{EndCRLF, EndNone, EndEOF}));

    // The joined line ends as the second line did.
    op_del_bs();
    EXPECT_EQ(texts(), (std::vector<std::string>{"first", "abc"}));
    EXPECT_EQ(endings(), (std::vector<int>{EndCRLF, EndEOF}));
    op_cursor_up();
    op_cursor_sright();
    op_del_char();
    EXPECT_EQ(texts(), (std::vector<std::string>{"firstabc"}));
    EXPECT_EQ(endings(), (std::vector<int>{EndEOF}));

    // A piece of an over-long physical line still continues into the next piece.
    SetUp();
    open(std::vector<FixtureLine>{{"abcd", EndContinued}, {"ef", EndLF}}, 1, 2);
    op_line_cr();
    EXPECT_EQ(endings(), (std::vector<int>{EndNone, EndContinued, EndLF}));
}

// ---- Pieces of long lines --------------------------------------------------------------------

// The physical lines a save writes: continued pieces run into the next line. Also checks the
// rule that keeps the rows and the file alike: an empty line is never continued and never
// continues a piece.
static std::vector<std::string> physicalLines() {
    std::vector<std::string> out;
    std::string pending;
    for (Line* l = cur().head.next; l; l = l->next) {
        if (l->length == 0) {
            EXPECT_NE(l->ending, EndContinued) << "an empty line is continued";
            if (l->prev != &cur().head) {
                EXPECT_NE(l->prev->ending, EndContinued) << "a piece runs into an empty line";
            }
        }
        pending.append(l->text, l->length);
        if (l->ending != EndContinued || !l->next) {
            out.push_back(pending);
            pending.clear();
        }
    }
    return out;
}

// Short stand-ins for the pieces of a long line: "abc" goes on in "def"; "xyz" is a line of
// its own. Only the endings matter to these commands, not the lengths.
TEST_F(EditingTest, EditsOnPiecesKeepRowsAndFileAlike) {
    using Lines = std::vector<std::string>;
    struct Case {
        const char* what;
        int line, pos;
        void (*command)();
        Lines rows;     // every Line's text afterwards
        Lines file;     // the physical lines a save writes
        bool undo;      // op_char_undo brings the three lines and their endings back
    };
    const Case cases[] = {
        {"new line above the second piece", 2, 0, op_line_new,
         {"abc", "", "def", "xyz"}, {"abc", "", "def", "xyz"}, false},
        {"new line above the first piece", 1, 0, op_line_new,
         {"", "abc", "def", "xyz"}, {"", "abcdef", "xyz"}, false},
        // A break at a piece boundary ends the first piece: one line end, no blank row.
        {"break at the start of the second piece", 2, 0, op_line_cr,
         {"abc", "def", "xyz"}, {"abc", "def", "xyz"}, false},
        {"break at the end of the first piece", 1, 3, op_line_cr,
         {"abc", "def", "xyz"}, {"abc", "def", "xyz"}, false},
        {"break inside the first piece", 1, 1, op_line_cr,
         {"a", "bc", "def", "xyz"}, {"a", "bcdef", "xyz"}, false},
        {"break inside the second piece", 2, 1, op_line_cr,
         {"abc", "d", "ef", "xyz"}, {"abcd", "ef", "xyz"}, false},
        {"delete the piece boundary", 1, 3, op_del_char,
         {"abcdef", "xyz"}, {"abcdef", "xyz"}, true},
        {"backspace over the piece boundary", 2, 0, op_del_bs,
         {"abcdef", "xyz"}, {"abcdef", "xyz"}, true},
        {"delete the line end of the last piece", 2, 3, op_del_char,
         {"abc", "defxyz"}, {"abcdefxyz"}, true},
        // An emptied piece goes with its row rather than add a line end to the file.
        {"empty the second piece", 2, 0, op_del_sright,
         {"abc", "xyz"}, {"abc", "xyz"}, false},
        {"empty the first piece", 1, 0, op_del_sright,
         {"def", "xyz"}, {"def", "xyz"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        open(std::vector<FixtureLine>{{"abc", EndContinued}, {"def", EndLF}, {"xyz", EndLF}},
             c.line, c.pos);
        c.command();
        EXPECT_EQ(texts(), c.rows);
        EXPECT_EQ(physicalLines(), c.file);
        EXPECT_EQ(cur().lineCount, int(c.rows.size()));
        if (c.undo) {
            op_char_undo();
            EXPECT_EQ(texts(), (Lines{"abc", "def", "xyz"}));
            EXPECT_EQ(physicalLines(), (Lines{"abcdef", "xyz"}));
        }
    }
}

// Backspace over the last character of a long line's last row takes the row away, so the file
// gains no line end; undo puts the character back behind the full piece as a new piece.
TEST_F(EditingTest, EmptyingARowOfALongLineRemovesItAndUndoBringsItBack) {
    editor.slots[0].file.lineLimit = 8;
    editor.slots[0].cursor.lineBuf.limit = 8;
    open(std::vector<FixtureLine>{{"abcdefgh", EndContinued}, {"i", EndCRLF}, {"z", EndLF}}, 2,
         1);
    op_del_bs();
    EXPECT_EQ(texts(), (std::vector<std::string>{"abcdefgh", "z"}));
    EXPECT_EQ(endings(), (std::vector<int>{EndCRLF, EndLF}));
    EXPECT_EQ(curLine(), 1);
    EXPECT_EQ(bytePos(), 8);
    op_char_undo();
    EXPECT_EQ(bells, 0);
    EXPECT_EQ(texts(), (std::vector<std::string>{"abcdefgh", "i", "z"}));
    EXPECT_EQ(endings(), (std::vector<int>{EndContinued, EndCRLF, EndLF}));
}

// A voiced mark that a deletion or a join brings behind another base joins its cluster; the
// cursor goes to the cluster's start rather than stay between base and mark. Undo still puts
// the text (or the line break) back between the two, where it was.
TEST_F(EditingTest, AMarkJoiningANewBaseTakesTheCursorToTheClusterStart) {
    settings.NFD = 1;
    const std::string kan = "\xE6\xBC\xA2", mark = "\xE3\x82\x99";
    open(std::vector<std::string>{kan + "B" + mark + "z"}, 1, 4);
    op_del_bs();
    EXPECT_EQ(bufText(), kan + mark + "z");
    EXPECT_EQ(bytePos(), 0);
    EXPECT_EQ(cur().view.wantCol, Columns(0));
    op_char_undo();
    EXPECT_EQ(bufText(), kan + "B" + mark + "z");
    EXPECT_EQ(bytePos(), 4);

    SetUp();
    open(std::vector<std::string>{kan + "B" + mark + "z"}, 1, 3);
    op_del_char();
    EXPECT_EQ(bufText(), kan + mark + "z");
    op_char_undo();
    EXPECT_EQ(bufText(), kan + "B" + mark + "z");
    EXPECT_EQ(bytePos(), 3);

    SetUp();
    open(std::vector<std::string>{kan, mark + "z"}, 2, 0);
    op_del_bs();
    EXPECT_EQ(bufText(), kan + mark + "z");
    EXPECT_EQ(bytePos(), 0);
    op_char_undo();
    EXPECT_EQ(texts(), (std::vector<std::string>{kan, mark + "z"}));
    EXPECT_EQ(curLine(), 2);
    EXPECT_EQ(bytePos(), 0);

    // An entry that no longer meets its cluster (the text changed since) goes in at the cursor.
    SetUp();
    open(std::vector<std::string>{kan + "B" + mark + "z"}, 1, 4);
    op_del_bs();
    cur().cursor.lineBuf.text[0] = 'a';
    memmove(cur().cursor.lineBuf.text + 1, cur().cursor.lineBuf.text + 3, strlen(cur().cursor.lineBuf.text + 3) + 1);
    placeCursor(cur().cursor.lineBuf, Bytes(0));
    op_char_undo();
    EXPECT_EQ(bufText(), "B"
                         "a" +
                             mark + "z");
}

// Auto-indent on a later piece of a long line copies the indentation of the physical line,
// which its first piece starts with, not the blanks that happen to start the piece.
TEST_F(EditingTest, AutoIndentOnALaterPieceTakesTheLinesIndentation) {
    settings.AutoIndent = 1;
    open(std::vector<FixtureLine>{{"  ab", EndContinued}, {"cd", EndLF}}, 2, 1);
    op_line_cr();
    EXPECT_EQ(texts(), (std::vector<std::string>{"  ab", "c", "  d"}));
    EXPECT_EQ(bytePos(), 2);

    SetUp();
    settings.AutoIndent = 1;
    open(std::vector<FixtureLine>{{"ab", EndContinued}, {"  cd", EndLF}}, 2, 3);
    op_line_cr();
    EXPECT_EQ(texts(), (std::vector<std::string>{"ab", "  c", "d"}));
}

// In a C source the opening brace that indents the next line may stand on an earlier piece of
// the long line, or a comment opened there may hide one on the cursor's piece.
TEST_F(EditingTest, CSourceBreakOnALaterPieceReadsTheWholeLineForItsBrace) {
    struct Case {
        const char* first;
        const char* second;
        const char* broken; // the new row
    } cases[] = {
        {"if (x) {", "abc", "\t"},
        {"x; /* c", "d {", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first);
        SetUp();
        settings.AutoIndent = 1;
        open(std::vector<FixtureLine>{{c.first, EndContinued}, {c.second, EndLF}}, 2,
             int(strlen(c.second)), 1);
        op_line_cr();
        EXPECT_EQ(texts(), (std::vector<std::string>{c.first, c.second, c.broken}));
    }
}

TEST_F(EditingTest, UndoingAJoinBringsBackTheLineEndItRemoved) {
    open(std::vector<FixtureLine>{{"ab", EndCRLF}, {"cd", EndLF}, {"ef", EndEOF}}, 1, 2);
    op_del_char();
    EXPECT_EQ(endings(), (std::vector<int>{EndLF, EndEOF}));
    op_char_undo();
    EXPECT_EQ(texts(), (std::vector<std::string>{"ab", "cd", "ef"}));
    EXPECT_EQ(endings(), (std::vector<int>{EndCRLF, EndLF, EndEOF}));
}

// ---- Deletions -------------------------------------------------------------------------------

TEST_F(EditingTest, DeletionsAndTheirUndoEntries) {
    struct Case {
        void (*command)();
        const char* text;
        int pos;
        const char* result;
        int cursor;
        char tag;
        const char* saved;
    } cases[] = {
        {op_del_char, "abc", 1, "ac", 1, UndoAfter, "b"},
        {op_del_bs, "abc", 1, "bc", 0, UndoBefore, "a"},
        {op_del_bs, "a\xE3\x81\x82", 4, "a", 1, UndoBefore, "\xE3\x81\x82"},
        {op_del_tknext, "foo bar", 0, " bar", 0, UndoAfter, "foo"},
        {op_del_tknext, "foo bar", 3, "foobar", 3, UndoAfter, " "},
        {op_del_tkprev, "foo bar", 7, "foo", 3, UndoBefore, " bar"},
        {op_del_tkprev, "foo bar", 3, " bar", 0, UndoBefore, "foo"},
        {op_del_sright, "hello world", 5, "hello", 5, UndoAfter, " world"},
        {op_del_sleft, "hello world", 5, " world", 0, UndoBefore, "hello"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " -> " + c.result);
        SetUp();
        open(std::vector<std::string>{c.text}, 1, c.pos);
        c.command();
        EXPECT_EQ(bufText(), c.result);
        EXPECT_EQ(bytePos(), c.cursor);
        ASSERT_EQ(undoDepth(), 1);
        EXPECT_EQ(undoEntry(0)->tag, c.tag);
        EXPECT_EQ(undoEntry(0)->text, c.saved);
        // Undo gives the text back with the cursor behind it (tag 1) or in front of it (tag 2).
        op_char_undo();
        EXPECT_EQ(bufText(), c.text);
        EXPECT_EQ(bytePos(), c.tag == UndoBefore ? c.cursor + int(strlen(c.saved)) : c.cursor);
        EXPECT_EQ(undoDepth(), 0);
    }
}

TEST_F(EditingTest, DeletionsAtTheEdgesDoNothing) {
    open(std::vector<std::string>{"abc"}, 1, 3);
    op_del_sright();
    op_del_char();
    op_del_tknext();
    op_cursor_sleft();
    op_del_sleft();
    op_del_bs();
    op_del_tkprev();
    EXPECT_EQ(texts(), (std::vector<std::string>{"abc"}));
    EXPECT_EQ(undoDepth(), 0);
}

TEST_F(EditingTest, WordDeletionTakesWholeClusters) {
    // か+U+3099 with NFD on is one cluster, though the word walk stops between its characters.
    open(std::vector<std::string>{"\xE3\x81\x8B\xE3\x82\x99x"}, 1, 0);
    op_del_tknext();
    EXPECT_EQ(bufText(), "x");
    EXPECT_EQ(undoEntry(0)->text, "\xE3\x81\x8B\xE3\x82\x99");
    op_char_undo();
    EXPECT_EQ(bufText(), "\xE3\x81\x8B\xE3\x82\x99x");
}

TEST_F(EditingTest, DeleteCharsCountsClustersOrBytes) {
    open(std::vector<std::string>{"\xE3\x81\x82\xE3\x81\x84uvw"}, 1, 0);
    deleteChars(cur(), 2, DeleteCount::Clusters);
    EXPECT_EQ(bufText(), "uvw");
    SetUp();
    open(std::vector<std::string>{"\xE3\x81\x82\xE3\x81\x84uvw"}, 1, 0);
    deleteChars(cur(), 4, DeleteCount::Bytes); // あ is 3 bytes, い takes the count past 4
    EXPECT_EQ(bufText(), "uvw");
    deleteChars(cur(), 0, DeleteCount::Bytes);
    EXPECT_EQ(bufText(), "uvw");
}

TEST_F(EditingTest, InsertTextAndItsRefusal) {
    open(std::vector<std::string>{"ad"}, 1, 1);
    EXPECT_TRUE(insertText(cur(), "bc", InsertCursor::After));
    EXPECT_EQ(bufText(), "abcd");
    EXPECT_EQ(bytePos(), 3);
    EXPECT_TRUE(insertText(cur(), "XY", InsertCursor::Stays));
    EXPECT_EQ(bufText(), "abcXYd");
    EXPECT_EQ(bytePos(), 3);
    EXPECT_EQ(lineRoom(cur()), LineLimit - 6);

    SetUp();
    std::string nearly(LineLimit - 2, 'a');
    open(std::vector<std::string>{nearly}, 1, 0);
    EXPECT_FALSE(insertText(cur(), "xyz", InsertCursor::After));
    EXPECT_EQ(bufText(), nearly);  // nothing half inserted
    EXPECT_EQ(bells, 0);           // the refusal is the command's to show
}

// ---- Case ------------------------------------------------------------------------------------

TEST_F(EditingTest, UpperLowerTogglesTheLetterRun) {
    struct Case {
        const char* text;
        int pos;
        const char* result;
    } cases[] = {
        {"abcDef", 0, "ABCDEF"},
        {"abcDef", 3, "abcdef"},
        {"abc def", 0, "ABC def"},
        {"12ab", 0, "12ab"},
        {"x\xC3\xA9y", 0, "X\xC3\xA9y"},  // stops at a multi-byte letter, bytes untouched
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        SetUp();
        open(std::vector<std::string>{c.text}, 1, c.pos);
        op_char_upperlower();
        EXPECT_EQ(bufText(), c.result);
        EXPECT_EQ(bytePos(), c.pos);
        // Only the buffer changed: line undo brings the stored text back.
        op_line_undo();
        EXPECT_EQ(bufText(), c.text);
    }
}

}  // namespace
