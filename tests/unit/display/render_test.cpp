// Text rendering helpers: line expansion, and the comment flags kept current incrementally.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "config/settings.h"
#include "display/render.h"
#include "text/lines.h"

TEST(Render, ExpandLineShowsControlsTabsAndMarks) {
    settings.TabMark = 0;
    settings.ZenSpace = 1;
    struct Row {
        const char* text;
        const char* shown;
    } rows[] = {
        {"a\tb", "a       b"},
        {"\x01x", "^Ax"},
        {"\x7f", "^?"},
        {"a\xC0\x80z", "a^@z"},           // a NUL byte of the file
        {"\xC2\x9B", "?"},                // a C1 control is never passed on
        {"\xE3\x80\x80", "\xE3\x83\xAD"}, // the full-width space mark
        {"日本\tx", "日本    x"},
    };
    for (const Row& r : rows) {
        std::string shown;
        std::vector<uint16_t> attrs;
        std::vector<int> map;
        expandLine(r.text, 8, shown, attrs, map);
        EXPECT_EQ(shown, r.shown) << r.text;
        EXPECT_EQ(attrs.size(), shown.size());
        EXPECT_EQ(map.back(), int(shown.size()));
    }
    settings.ZenSpace = 0;
}

static std::vector<std::string> lineSource;
static size_t sourcePos;

static void* fromVector(char* buf, void* state, uint8_t* ending) {
    snprintf(buf, LineSourceBufferSize, "%s", lineSource[sourcePos].c_str());
    *ending = EndLF;
    return ++sourcePos < lineSource.size() ? state : nullptr;
}

// After every single-line edit the incremental update gives the flags a walk over the whole
// file would give.
TEST(Render, IncrementalCommentFlagsMatchTheWholeWalk) {
    initSlots();
    curSlot = 0;
    snprintf(cur().fileName, FileNameSize, "/x/a.c");
    cur().isCSource = 1;
    settings.col_ccomment = 2;
    const char* pieces[] = {"int x;", "/* open", "close */", "// line /* not", "a /* b */ c", "*/", "/*", ""};
    std::mt19937 rng(7);
    lineSource.clear();
    for (int i = 0; i < 300; i++) lineSource.push_back(pieces[rng() % 8]);
    sourcePos = 0;
    appendLines(fromVector, &lineSource);
    computeCommentFlags();
    for (int step = 0; step < 500; step++) {
        int n = 1 + int(rng() % cur().lineCount);
        setLineText(lineAt(n), pieces[rng() % 8]);
        updateCommentFlags(n, 1);
        std::vector<uint8_t> incremental;
        for (Line* l = cur().head.next; l; l = l->next) incremental.push_back(l->commentFlags);
        computeCommentFlags();
        std::vector<uint8_t> whole;
        for (Line* l = cur().head.next; l; l = l->next) whole.push_back(l->commentFlags);
        ASSERT_EQ(incremental, whole) << "step " << step << " line " << n;
    }
    freeLines();
    cur().fileName[0] = 0;
}
