// Tests of the LineBuffer primitives: display column, cursor placement with its scroll steps,
// and insert, delete and backspace at the line limit and around multi-byte clusters.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "text/lines.h"

namespace {

const char* const A = "\xE3\x81\x82";  // a 3-byte, 2-column character

LineBuffer bufferWith(const std::string& text, int bytePos = 0) {
    LineBuffer b;
    memcpy(b.text, text.c_str(), text.size() + 1);
    b.bytePos = bytePos;
    return b;
}

TEST(LineBuffer, BufferColumnSumsClusterWidths) {
    std::string t = std::string("ab") + A + "c" + A;
    struct Row {
        int bytePos, col;
    } rows[] = {{0, 0}, {1, 1}, {2, 2}, {5, 4}, {6, 5}, {9, 7}};
    for (const Row& r : rows) {
        LineBuffer b = bufferWith(t, r.bytePos);
        EXPECT_EQ(bufferColumn(b).n, r.col) << r.bytePos;
    }
}

TEST(LineBuffer, PlaceCursorScrollsInStepsOfEight) {
    LineBuffer b = bufferWith(std::string(200, 'x'));
    b.width = 80;
    struct Step {
        int target, bytePos, scroll, screenCol;
    } steps[] = {
        {79, 79, 8, 71},     // the last column is never used: scroll one step
        {8, 8, 0, 8},        // back at the left edge of the view: scroll back
        {78, 78, 0, 78},     // second-to-last column still fits
        {79, 79, 8, 71},
        {150, 150, 72, 78},  // a far jump keeps the cursor near the right edge
        {100, 100, 72, 28},
        {72, 72, 64, 8},     // exactly on the left edge
        {0, 0, 0, 0},
        {-5, 0, 0, 0},
        {500, 200, 128, 72}, // past the end: the end
    };
    for (const Step& s : steps) {
        placeCursor(b, Bytes(s.target));
        EXPECT_EQ(b.bytePos, s.bytePos) << s.target;
        EXPECT_EQ(b.scroll, s.scroll) << s.target;
        EXPECT_EQ(b.screenCol, s.screenCol) << s.target;
        EXPECT_EQ(bufferColumn(b).n, b.scroll + b.screenCol) << s.target;
    }
}

TEST(LineBuffer, PlaceCursorRoundsDownToTheClusterStart) {
    std::string t = std::string("a") + A + "b";
    for (int n : {1, 2, 3}) {
        LineBuffer b = bufferWith(t);
        placeCursor(b, Bytes(n));
        EXPECT_EQ(b.bytePos, 1) << n;
        EXPECT_EQ(b.screenCol, 1) << n;
    }
    LineBuffer b = bufferWith(t);
    placeCursor(b, Bytes(4));
    EXPECT_EQ(b.bytePos, 4);
    EXPECT_EQ(b.screenCol, 3);
}

TEST(LineBuffer, PlaceCursorInANarrowAreaNeverLeavesItNegative) {
    LineBuffer b = bufferWith(std::string(40, 'x'));
    b.width = 3;
    for (int n = 0; n <= 40; n++) {
        placeCursor(b, Bytes(n));
        EXPECT_GE(b.screenCol, 0) << n;
        EXPECT_EQ(b.scroll % 8, 0) << n;
        EXPECT_EQ(b.scroll + b.screenCol, n) << n;
    }
}

TEST(LineBuffer, InsertStopsAtTheLimitButTakesOneWideCharacter) {
    LineBuffer b = bufferWith(std::string(2047, 'x'), 2047);
    bufferEdit(b, "\xF0\x9F\x98\x80", EditInsert);  // U+1F600, 4 bytes
    EXPECT_EQ(strlen(b.text), 2051u);
    EXPECT_EQ(std::string(b.text + 2047), "\xF0\x9F\x98\x80");
    EXPECT_EQ(b.bytePos, 2051);
    bufferEdit(b, "y", EditInsert);
    EXPECT_EQ(strlen(b.text), 2051u);

    LineBuffer full = bufferWith(std::string(2048, 'x'), 100);
    bufferEdit(full, "y", EditInsert);
    bufferEdit(full, "\xE3\x81\x82", EditInsert);
    EXPECT_EQ(std::string(full.text), std::string(2048, 'x'));
    EXPECT_EQ(full.bytePos, 100);
}

TEST(LineBuffer, InsertShiftsTheRestAndMovesBehindTheCharacter) {
    struct Row {
        const char* before;
        int bytePos;
        std::string_view ch;
        std::string after;
        int bytePosAfter;
    } rows[] = {
        {"ac", 1, "b", "abc", 2},
        {"", 0, A, A, 3},
        {"xy", 2, "\xC3\xA9", "xy\xC3\xA9", 4},
        {"xy", 9, "z", "xyz", 3},  // a cursor past the end is pulled back first
        {"xy", 1, std::string_view("A\0", 2), "xy", 1}, // a zero byte is refused
    };
    for (const Row& r : rows) {
        LineBuffer b = bufferWith(r.before, r.bytePos);
        bufferEdit(b, r.ch, EditInsert);
        EXPECT_EQ(std::string(b.text), r.after) << r.before << " " << r.ch;
        EXPECT_EQ(b.bytePos, r.bytePosAfter) << r.before << " " << r.ch;
    }
}

TEST(LineBuffer, DeleteAndBackspaceRemoveWholeClusters) {
    std::string t = std::string("a") + A + "b";
    struct Row {
        int mode, bytePos;
        std::string after;
        int bytePosAfter;
    } rows[] = {
        {EditDelete, 0, std::string(A) + "b", 0},
        {EditDelete, 1, "ab", 1},
        {EditDelete, 5, t, 5},          // at the end: nothing
        {EditBackspace, 0, t, 0},       // at the start: nothing
        {EditBackspace, 4, "ab", 1},
        {EditBackspace, 5, std::string("a") + A, 4},
        {EditBackspace, 1, std::string(A) + "b", 0},
    };
    for (const Row& r : rows) {
        LineBuffer b = bufferWith(t, r.bytePos);
        bufferEdit(b, {}, r.mode);
        EXPECT_EQ(std::string(b.text), r.after) << r.mode << " at " << r.bytePos;
        EXPECT_EQ(b.bytePos, r.bytePosAfter) << r.mode << " at " << r.bytePos;
    }
}

TEST(LineBuffer, BackspaceTakesAVoicedSoundMarkWithItsBase) {
    // KA followed by the combining voiced sound mark U+3099: one cluster.
    LineBuffer b = bufferWith("x\xE3\x81\x8B\xE3\x82\x99", 7);
    b.rules.nfd = true;
    bufferEdit(b, {}, EditBackspace);
    EXPECT_STREQ(b.text, "x");
    EXPECT_EQ(b.bytePos, 1);
}

}  // namespace
