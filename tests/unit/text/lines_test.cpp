// Tests of the line store: lookups and where they start walking, bulk insertion from a line
// source with the splitting of overlong texts, text replacement, range deletion, the current
// line's load/store protocol, and a long random run checked against a plain vector.
#include "text/lines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "text/comments.h"
#include "text_lines.h"

namespace {

// Appends the texts with their endings; without endings every line reports EndNone, as a
// source that does not know them leaves it.
Line* append(const std::vector<std::string>& texts, std::vector<uint8_t> endings = {}) {
    if (endings.empty()) endings.assign(texts.size(), EndNone);
    return appendTextLines(texts, endings);
}

std::vector<std::string> numbered(int count, const char* prefix = "line ") {
    std::vector<std::string> v;
    for (int i = 1; i <= count; i++) v.push_back(prefix + std::to_string(i));
    return v;
}

// Every line's text, head to tail, after checking the links, counts and byteTotal.
std::vector<std::string> contents() {
    EditSlot& s = cur();
    std::vector<std::string> v;
    int64_t bytes = 0;
    Line* prev = &s.head;
    for (Line* l = s.head.next; l; prev = l, l = l->next) {
        EXPECT_EQ(l->prev, prev);
        EXPECT_EQ(strlen(l->text), l->length);
        EXPECT_LE(l->length, lineCapacity(l));
        bytes += l->length;
        v.emplace_back(l->text);
    }
    EXPECT_EQ(s.tail, prev);
    EXPECT_EQ(s.head.prev, nullptr);
    EXPECT_EQ(int(v.size()), s.lineCount);
    EXPECT_EQ(bytes, s.byteTotal);
    return v;
}

// Points the current line at n the way the cursor code does: look up first, then move.
void moveTo(int n) {
    Line* l = lineAt(n);
    cur().cursor.line = n;
    cur().cursor.node = l;
}

class LinesTest : public ::testing::Test {
protected:
    void SetUp() override {
        editor.reset();
        editor.curSlot = 0;
    }
    void TearDown() override {
        editor.reset(); // frees every slot's lines
    }
};

TEST_F(LinesTest, InitSlotsGivesEmptyFreeSlots) {
    append({"a", "b"});
    editor.curSlot = 3;
    editor.prevSlot = 2;
    editor.reset();
    EXPECT_EQ(editor.curSlot, 8);
    EXPECT_EQ(editor.prevSlot, -1);
    for (const EditSlot& s : editor.slots) {
        EXPECT_EQ(s.file.name[0], 0);
        EXPECT_EQ(s.tail, &s.head);
        EXPECT_EQ(s.lineCount, 0);
        EXPECT_EQ(s.head.next, nullptr);
        EXPECT_EQ(s.arena, nullptr);
    }
}

TEST_F(LinesTest, LineAtTakesTheNearestStartPoint) {
    append(numbered(100));
    moveTo(50);
    struct Row {
        int n;
        int lineNo;  // 0: head
        long steps;
    } rows[] = {
        {0, 0, 0},       {-7, 0, 0},      {105, 100, 0},  {100, 100, 0},
        {52, 52, 2},     {48, 48, 2},     {50, 50, 0},    {3, 3, 3},
        {98, 98, 2},     {1, 1, 1},
        {25, 25, 25},    // tie n = d: from head
        {75, 75, 25},    // tie lineCount - n = d: from the tail
        {26, 26, 24},    // one nearer the current line than head
        {74, 74, 24},
    };
    for (const Row& r : rows) {
        long before = cur().lineAtSteps;
        Line* l = lineAt(r.n);
        EXPECT_EQ(cur().lineAtSteps - before, r.steps) << "n=" << r.n;
        if (r.lineNo == 0) {
            EXPECT_EQ(l, &cur().head) << "n=" << r.n;
        } else {
            EXPECT_STREQ(l->text, ("line " + std::to_string(r.lineNo)).c_str()) << "n=" << r.n;
        }
    }
}

TEST_F(LinesTest, LineAtWithoutCacheWalksFromHeadAndRefillsIt) {
    append(numbered(100));
    cur().cursor.line = 50;
    cur().cursor.node = nullptr;
    long before = cur().lineAtSteps;
    EXPECT_STREQ(lineAt(52)->text, "line 52");
    EXPECT_EQ(cur().lineAtSteps - before, 52);
    // The walk passed line 50 and cached it.
    ASSERT_NE(cur().cursor.node, nullptr);
    EXPECT_STREQ(cur().cursor.node->text, "line 50");
    before = cur().lineAtSteps;
    EXPECT_STREQ(lineAt(51)->text, "line 51");
    EXPECT_EQ(cur().lineAtSteps - before, 1);
    // A walk that stops short of line curLine leaves the cache empty.
    cur().cursor.node = nullptr;
    EXPECT_STREQ(lineAt(20)->text, "line 20");
    EXPECT_EQ(cur().cursor.node, nullptr);
    // With the last line current, the walk back from the tail starts on it.
    cur().cursor.line = 100;
    EXPECT_STREQ(lineAt(97)->text, "line 97");
    ASSERT_NE(cur().cursor.node, nullptr);
    EXPECT_STREQ(cur().cursor.node->text, "line 100");
}

TEST_F(LinesTest, LineAtOnEmptyListGivesHead) {
    for (int n : {-1, 0, 1, 5}) EXPECT_EQ(lineAt(n), &cur().head) << n;
}

TEST_F(LinesTest, AppendIntoEmptyListSetsTailAndCurNode) {
    Line* first = append({"one", "two", "three"}, {EndLF, EndCRLF, EndEOF});
    EditSlot& s = cur();
    EXPECT_EQ(contents(), (std::vector<std::string>{"one", "two", "three"}));
    EXPECT_EQ(first, s.head.next);
    EXPECT_EQ(first->prev, &s.head);
    EXPECT_EQ(s.cursor.node, first);
    EXPECT_EQ(s.cursor.line, 1);
    EXPECT_STREQ(s.tail->text, "three");
    EXPECT_EQ(s.tail->next, nullptr);
    EXPECT_EQ(first->ending, EndLF);
    EXPECT_EQ(first->next->ending, EndCRLF);
    EXPECT_EQ(s.tail->ending, EndEOF);
    EXPECT_EQ(s.byteTotal, 11);
}

TEST_F(LinesTest, AppendInsertsBeforeCurrentLine) {
    append(numbered(5));
    moveTo(3);
    Line* first = append({"x", "y"});
    EXPECT_EQ(contents(), (std::vector<std::string>{"line 1", "line 2", "x", "y", "line 3",
                                                    "line 4", "line 5"}));
    EXPECT_EQ(cur().cursor.line, 3);
    EXPECT_EQ(cur().cursor.node, first);
    EXPECT_STREQ(first->text, "x");
    // Behind the last line: the tail moves.
    moveTo(7);
    cur().cursor.line = 8;
    cur().cursor.node = nullptr;
    append({"end"});
    EXPECT_STREQ(cur().tail->text, "end");
    EXPECT_EQ(cur().cursor.node, cur().tail);
    EXPECT_EQ(cur().lineCount, 8);
}

TEST_F(LinesTest, SourceProtocol) {
    // A null initial state inserts nothing.
    EXPECT_EQ(appendLines(textLineSource, nullptr), nullptr);
    EXPECT_EQ(cur().lineCount, 0);
    // A source whose first call ends it still delivers that line.
    Line* l = appendLines(emptyLineSource, reinterpret_cast<void*>(1));
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(contents(), std::vector<std::string>{""});
    EXPECT_EQ(l->ending, EndNone);
    EXPECT_EQ(cur().cursor.node, l);
}

TEST_F(LinesTest, SourcePiecesWithinTheLimitStayAsDelivered) {
    std::vector<std::string> texts{std::string(2048, 'a'), std::string(2048, 'b'),
                                   std::string(904, 'c')};
    append({"tail"});
    append(texts, {EndContinued, EndContinued, EndLF});
    std::vector<std::string> got = contents();
    ASSERT_EQ(got.size(), 4u);
    for (int i = 0; i < 3; i++) EXPECT_EQ(got[i], texts[i]);
    EXPECT_EQ(got[3], "tail");
    EXPECT_EQ(lineAt(1)->ending, EndContinued);
    EXPECT_EQ(lineAt(3)->ending, EndLF);
}

TEST_F(LinesTest, OverlongSourceTextIsSplitAtClusterBoundaries) {
    const std::string a = "\xE3\x81\x82";  // 3 bytes, one cluster
    auto repeat = [](const std::string& s, int n) {
        std::string r;
        for (int i = 0; i < n; i++) r += s;
        return r;
    };
    struct Row {
        const char* name;
        std::string text;
        std::vector<size_t> pieces;
    } rows[] = {
        {"5000 ascii", std::string(5000, 'x'), {2048, 2048, 904}},
        {"exactly 2048", std::string(2045, 'x') + a, {2048}},
        {"char across 2048", std::string(2046, 'x') + a, {2046, 3}},
        {"char across 2048 by one", std::string(2047, 'x') + a + "yz", {2047, 5}},
        {"4096 ascii", std::string(4096, 'x'), {2048, 2048}},
        {"japanese 8190", repeat(a, 2730), {2046, 2046, 2046, 2046, 6}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        editor.reset();
        editor.curSlot = 0;
        append({r.text, "next"}, {EndCRLF, EndEOF});
        std::vector<std::string> got = contents();
        ASSERT_EQ(got.size(), r.pieces.size() + 1);
        std::string joined;
        for (size_t i = 0; i < r.pieces.size(); i++) {
            EXPECT_EQ(got[i].size(), r.pieces[i]) << i;
            uint8_t want = i + 1 < r.pieces.size() ? EndContinued : EndCRLF;
            EXPECT_EQ(lineAt(int(i) + 1)->ending, want) << i;
            joined += got[i];
        }
        EXPECT_EQ(joined, r.text);
        EXPECT_EQ(got.back(), "next");
        EXPECT_EQ(cur().tail->ending, EndEOF);
    }
}

TEST_F(LinesTest, SplitKeepsAVoicedSoundMarkWithItsBase) {
    cur().cursor.lineBuf.rules.nfd = true;
    // KA plus the combining voiced sound mark U+3099 ends at byte 2051: the pair moves on whole.
    std::string ka = "\xE3\x81\x8B\xE3\x82\x99";
    append({std::string(2045, 'x') + ka});
    std::vector<std::string> got = contents();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0], std::string(2045, 'x'));
    EXPECT_EQ(got[1], ka);
}

TEST_F(LinesTest, SetLineTextKeepsCapacityAndByteTotal) {
    append({"hello world", "x"});
    Line* l = lineAt(1);
    char* block = l->text;
    setLineText(l, "hi");
    EXPECT_EQ(l->text, block);
    EXPECT_EQ(l->length, 2);
    EXPECT_EQ(l->heapText, 0);
    contents();

    std::string big(2048, 'q');
    setLineText(l, big.c_str());
    EXPECT_EQ(l->text, std::string(big));
    EXPECT_GE(lineCapacity(l), 2048u);
    EXPECT_EQ(l->heapText, 1);
    setLineTextN(l, "abcdef", 3);
    EXPECT_STREQ(l->text, "abc");
    EXPECT_GE(lineCapacity(l), 2048u);
    // A piece of the line's own text.
    setLineText(l->next, "0123456789");
    setLineText(l->next, l->next->text + 4);
    EXPECT_STREQ(l->next->text, "456789");
    // A piece of the line's own heap text.
    std::string bigger(3000, 'r');
    setLineText(l, bigger.c_str());
    setLineTextN(l, l->text + 1000, 2000);
    EXPECT_EQ(std::string(l->text), std::string(2000, 'r'));
    EXPECT_EQ(contents(), (std::vector<std::string>{std::string(2000, 'r'), "456789"}));
}

TEST_F(LinesTest, InsertLineAfterLinksAndKeepsCurNode) {
    append(numbered(3));
    moveTo(2);
    Line* l = insertLineAfter(lineAt(2), "after two", 9, EndNone);
    EXPECT_EQ(cur().cursor.node, lineAt(2));
    EXPECT_STREQ(lineAt(3)->text, "after two");
    EXPECT_EQ(l->ending, EndNone);
    // Right before the current line: the new line takes its number.
    insertLineAfter(lineAt(1), "before two", 10, EndLF);
    EXPECT_STREQ(cur().cursor.node->text, "before two");
    // At the end.
    insertLineAfter(cur().tail, "last", 4, EndEOF);
    EXPECT_STREQ(cur().tail->text, "last");
    EXPECT_EQ(contents(), (std::vector<std::string>{"line 1", "before two", "line 2",
                                                    "after two", "line 3", "last"}));
    // Some lines before the current line.
    moveTo(5);
    insertLineAfter(&cur().head, "new first", 9, EndNone);
    ASSERT_NE(cur().cursor.node, nullptr);
    EXPECT_STREQ(cur().cursor.node->text, "after two");
    // Too far from the current line to tell cheaply: the cache is dropped, not left stale.
    for (int i = 0; i < 100; i++) insertLineAfter(cur().tail, "x", 1, EndNone);
    moveTo(7);
    insertLineAfter(cur().tail, "far", 3, EndNone);
    EXPECT_EQ(cur().cursor.node, nullptr);
    EXPECT_STREQ(lineAt(7)->text, "last");
    ASSERT_NE(cur().cursor.node, nullptr);
    insertLineAfter(&cur().head, "near", 4, EndNone);
    EXPECT_STREQ(cur().cursor.node->text, "line 3");
}

TEST_F(LinesTest, DeleteLinesMovesCurNodeWithItsNumber) {
    struct Row {
        const char* name;
        int curLine, first, last;
        const char* curText;  // text of curNode afterwards; null for none
        std::vector<std::string> left;
    } rows[] = {
        {"before current", 5, 2, 3, "line 7", {"line 1", "line 4", "line 5", "line 6", "line 7", "line 8"}},
        {"around current", 3, 2, 4, "line 6", {"line 1", "line 5", "line 6", "line 7", "line 8"}},
        {"after current", 2, 4, 8, "line 2", {"line 1", "line 2", "line 3"}},
        {"tail with current", 7, 6, 8, nullptr, {"line 1", "line 2", "line 3", "line 4", "line 5"}},
        {"first line", 1, 1, 1, "line 2", {"line 2", "line 3", "line 4", "line 5", "line 6", "line 7", "line 8"}},
        {"range past the end", 1, 7, 20, "line 1", {"line 1", "line 2", "line 3", "line 4", "line 5", "line 6"}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        editor.reset();
        editor.curSlot = 0;
        append(numbered(8));
        moveTo(r.curLine);
        deleteLines(r.first, r.last);
        EXPECT_EQ(contents(), r.left);
        EXPECT_EQ(cur().cursor.line, r.curLine);
        if (r.curText) {
            ASSERT_NE(cur().cursor.node, nullptr);
            EXPECT_STREQ(cur().cursor.node->text, r.curText);
        } else {
            EXPECT_EQ(cur().cursor.node, nullptr);
        }
    }
}

TEST_F(LinesTest, DeleteBeyondTheEndEmptiesTheLastLine) {
    append({"a", "bb", "ccc"}, {EndLF, EndLF, EndEOF});
    moveTo(2);
    Line* node = cur().cursor.node;
    deleteLines(4, 4);
    EXPECT_EQ(contents(), (std::vector<std::string>{"a", "bb", ""}));
    EXPECT_EQ(cur().cursor.node, node);
    EXPECT_EQ(cur().tail->ending, EndEOF);
    // An empty list is left alone.
    freeLines();
    deleteLines(1, 1);
    EXPECT_EQ(cur().lineCount, 0);
    EXPECT_EQ(cur().head.text, nullptr);
}

// Endings after removing lines around the pieces of long lines: a piece in front of the range
// ends its physical line when the range held that line's end, and runs on otherwise.
TEST_F(LinesTest, DeleteLinesKeepsThePiecesInFrontEndingRight) {
    const uint8_t C = EndContinued;
    struct Case {
        const char* what;
        std::vector<uint8_t> endings;  // of the lines "l1".."l5"
        int first, last;
        std::vector<int> want;         // endings of what is left
    };
    const Case cases[] = {
        {"the last piece", {C, EndCRLF, EndLF, EndLF, EndEOF}, 2, 2,
         {EndCRLF, EndLF, EndLF, EndEOF}},
        {"a middle piece", {C, C, EndLF, EndLF, EndEOF}, 2, 2, {C, EndLF, EndLF, EndEOF}},
        {"the end of one long line and the start of the next", {C, EndLF, C, EndLF, EndEOF}, 2, 3,
         {EndLF, EndLF, EndEOF}},
        {"to the end of the file", {EndLF, EndLF, C, C, EndEOF}, 4, 5, {EndLF, EndLF, EndEOF}},
        {"a whole long line", {EndLF, C, EndLF, EndLF, EndEOF}, 2, 3, {EndLF, EndLF, EndEOF}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        editor.reset();
        editor.curSlot = 0;
        append({"l1", "l2", "l3", "l4", "l5"}, c.endings);
        deleteLines(c.first, c.last);
        std::vector<int> got;
        for (Line* l = cur().head.next; l; l = l->next) got.push_back(l->ending);
        EXPECT_EQ(got, c.want);
    }
}

TEST_F(LinesTest, LinesInsertedBehindAPieceAreLinesOfTheirOwn) {
    append({"abc", "def", "xyz"}, {EndContinued, EndLF, EndLF});
    // An empty line, wherever it is linked, never runs into or out of a piece.
    Line* empty = insertLineAfter(lineAt(1), "", 0, EndContinued);
    EXPECT_EQ(lineAt(1)->ending, EndNone);
    EXPECT_EQ(empty->ending, EndNone);
    deleteLines(2, 2);

    // Lines from a source inserted before the second piece end the first one.
    lineAt(1)->ending = EndContinued;
    cur().cursor.line = 2;
    cur().cursor.node = lineAt(2);
    append({"new"}, {EndLF});
    std::vector<int> got;
    for (Line* l = cur().head.next; l; l = l->next) got.push_back(l->ending);
    EXPECT_EQ(contents(), (std::vector<std::string>{"abc", "new", "def", "xyz"}));
    EXPECT_EQ(got, (std::vector<int>{EndNone, EndLF, EndLF, EndLF}));

    // A line stored empty on the second row of a long line makes that row a blank line.
    lineAt(2)->ending = EndLF;
    deleteLines(2, 2);
    lineAt(1)->ending = EndContinued;
    cur().cursor.line = 2;
    cur().cursor.node = lineAt(2);
    loadCurrentLine();
    cur().cursor.lineBuf.text[0] = 0;
    storeCurrentLine();
    EXPECT_EQ(lineAt(1)->ending, EndNone);
    EXPECT_EQ(lineAt(2)->ending, EndLF);
}

TEST_F(LinesTest, DeletedNodesAreReused) {
    append(numbered(10));
    Line* gone = lineAt(4);
    deleteLines(4, 4);
    insertLineAfter(lineAt(1), "re", 2, EndNone);
    EXPECT_EQ(lineAt(2), gone);
    EXPECT_STREQ(gone->text, "re");
    // A reused node whose block is too small gets a new one.
    deleteLines(2, 2);
    std::string longer(500, 'L');
    insertLineAfter(lineAt(1), longer.c_str(), 500, EndNone);
    EXPECT_EQ(lineAt(2)->text, longer);
    contents();
}

TEST_F(LinesTest, FreeLinesEmptiesTheSlot) {
    append(numbered(1000));
    setLineText(lineAt(10), std::string(3000, 'h').c_str());  // a heap text
    deleteLines(10, 10);                                        // now on the free list
    setLineText(lineAt(20), std::string(3000, 'h').c_str());
    freeLines();
    EditSlot& s = cur();
    EXPECT_EQ(s.lineCount, 0);
    EXPECT_EQ(s.tail, &s.head);
    EXPECT_EQ(s.head.next, nullptr);
    EXPECT_EQ(s.byteTotal, 0);
    EXPECT_EQ(s.arena, nullptr);
    append({"again"});
    EXPECT_EQ(contents(), std::vector<std::string>{"again"});
}

TEST_F(LinesTest, SlotsAreSeparate) {
    append({"zero"});
    editor.curSlot = 7;
    append({"seven", "more"});
    EXPECT_EQ(contents(), (std::vector<std::string>{"seven", "more"}));
    editor.curSlot = 0;
    EXPECT_EQ(contents(), std::vector<std::string>{"zero"});
}

TEST_F(LinesTest, LoadCurrentLineCopiesTextAndKeepsTheWidth) {
    append({"first", "second"});
    moveTo(2);
    cur().cursor.lineBuf.width = 42;
    loadCurrentLine();
    EXPECT_STREQ(cur().cursor.lineBuf.text, "second");
    EXPECT_EQ(cur().cursor.lineBuf.width, 42);
}

TEST_F(LinesTest, StoreCurrentLineWritesOnlyChanges) {
    append({"one", "two", "three"});
    moveTo(2);
    loadCurrentLine();
    storeCurrentLine();
    EXPECT_EQ(cur().file.modified, 0);

    strcpy(cur().cursor.lineBuf.text, "two /* changed");
    storeCurrentLine();
    EXPECT_EQ(cur().file.modified, 1);
    EXPECT_STREQ(lineAt(2)->text, "two /* changed");
    EXPECT_EQ(lineAt(2)->commentFlags, 0);  // not a C source: no comment flags
    contents();

    // In a C source the stored line's comment opens, and the line after it is inside.
    cur().file.modified = false;
    cur().file.isCSource = true;
    strcpy(cur().cursor.lineBuf.text, "tw /*");  // a prefix differs too
    storeCurrentLine();
    EXPECT_EQ(cur().file.modified, 1);
    EXPECT_STREQ(lineAt(2)->text, "tw /*");
    EXPECT_EQ(lineAt(2)->commentFlags, 1);
    EXPECT_EQ(lineAt(3)->commentFlags, 2);
}

TEST_F(LinesTest, LargeFileRandomEditsMatchAModel) {
    // The model: line texts as indexes into a pool, so that inserting into the middle of
    // 200,000 entries stays cheap.
    std::vector<std::string> pool;
    std::vector<int> model;
    auto text = [&](int lineNo) -> const std::string& { return pool[model[lineNo - 1]]; };
    auto expected = [&] {
        std::vector<std::string> v;
        for (int id : model) v.push_back(pool[id]);
        return v;
    };
    const int count = 200000;
    std::mt19937 rng(12345);
    for (int i = 0; i < count; i++) {
        pool.push_back(std::string(rng() % 40, char('a' + i % 26)) + std::to_string(i));
        model.push_back(i);
    }
    append(pool);
    ASSERT_EQ(cur().lineCount, count);
    EXPECT_EQ(contents(), expected());

    auto pick = [&](int lo, int hi) { return lo + int(rng() % unsigned(hi - lo + 1)); };
    // Editing mostly happens around the cursor, sometimes near either end of the file, and
    // now and then anywhere (a walk over half the file is what makes this test slow).
    auto place = [&](int lo, int hi) {
        unsigned r = rng() % 64;
        if (r == 0) return pick(lo, hi);
        if (r < 5) return pick(lo, std::min(hi, lo + 60));
        if (r < 9) return pick(std::max(lo, hi - 60), hi);
        return std::clamp(cur().cursor.line + pick(-40, 40), lo, hi);
    };
    for (int op = 0; op < 6000; op++) {
        EditSlot& s = cur();
        int lc = s.lineCount;
        switch (rng() % 5) {
        case 0: {  // move the current line
            moveTo(place(1, lc));
            break;
        }
        case 1: {  // delete a short range
            int first = place(1, lc);
            int last = std::min(lc, first + pick(0, 20));
            int oldCur = s.cursor.line;
            bool cached = s.cursor.node != nullptr;
            deleteLines(first, last);
            model.erase(model.begin() + (first - 1), model.begin() + last);
            // A stale cache would show here: the node must hold line curLine's text.
            if (s.cursor.node) {
                ASSERT_LE(oldCur, int(model.size()));
                ASSERT_EQ(s.cursor.node->text, text(oldCur));
            } else {
                if (cached) {
                    ASSERT_GT(oldCur, int(model.size()));
                }
                moveTo(pick(1, int(model.size())));
            }
            break;
        }
        case 2: {  // insert after a line
            int after = place(0, lc);
            pool.push_back(std::string(pick(0, 100), 'n'));
            const std::string& t = pool.back();
            insertLineAfter(lineAt(after), t.c_str(), uint32_t(t.size()), EndNone);
            model.insert(model.begin() + after, int(pool.size()) - 1);
            if (s.cursor.node) {
                ASSERT_EQ(s.cursor.node->text, text(s.cursor.line));
            }
            break;
        }
        case 3: {  // replace a text, sometimes beyond its block
            int n = place(1, lc);
            pool.push_back(std::string(pick(0, 300), 't'));
            setLineText(lineAt(n), pool.back().c_str());
            model[n - 1] = int(pool.size()) - 1;
            break;
        }
        default: {  // look up and compare the step count with the nearest start point
            int n = place(-2, lc + 2);
            bool cached = s.cursor.node != nullptr;
            long before = cur().lineAtSteps;
            Line* l = lineAt(n);
            long d = labs(long(n) - s.cursor.line);
            long expect = n <= d ? std::max(n, 0)
                          : lc - n <= d ? std::max(lc - n, 0)
                          : cached ? d : std::min(n, lc);
            ASSERT_EQ(cur().lineAtSteps - before, expect) << "n=" << n << " cur=" << s.cursor.line;
            if (n < 1) {
                ASSERT_EQ(l, &s.head);
            } else {
                ASSERT_EQ(l->text, text(std::min(n, lc)));
            }
        }
        }
        ASSERT_EQ(s.lineCount, int(model.size()));
        if (op % 2000 == 1999) {
            ASSERT_EQ(contents(), expected());
        }
    }
    EXPECT_EQ(contents(), expected());
}

}  // namespace
