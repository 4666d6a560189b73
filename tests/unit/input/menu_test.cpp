// The list widget and pop-up menus: cursor placement and scrolling, hot keys, the frame
// borders of each frame style, the pane's size, the rows it draws, and ShowMenu driven by
// scripted keys through the real key maps.
#include "console/state.h"
#include "input/menu.h"

#include <gtest/gtest.h>

#include "input_fixture.h"

namespace {

MenuList listOf(int count, int paneHeight) {
    MenuList list;
    initList(list);
    for (int i = 0; i < count; i++) list.items.push_back({"item " + std::to_string(i), 0, 0, 0});
    list.pane.height = paneHeight;
    return list;
}

}  // namespace

TEST(MenuList, PlaceCursorScrollsAsLittleAsNeeded) {
    // 30 items in a 10-row pane: 8 visible rows, the last one is row 7.
    const struct {
        int top, cursor, target;
        int wantTop, wantCursor;
    } cases[] = {
        {0, 0, 8, 1, 7},     // one page on from the first item: cursor on the last visible row
        {0, 0, 5, 0, 5},
        {0, 3, 3, 0, 3},
        {10, 2, 5, 5, 0},    // above the visible rows: it becomes the first visible one
        {10, 2, 11, 10, 1},
        {10, 2, 17, 10, 7},  // the last visible row exactly
        {10, 2, 18, 11, 7},  // one below: scrolls by one
        {0, 0, -5, 0, 0},    // clamped to the first item
        {0, 0, 99, 22, 7},   // clamped to the last item
    };
    for (const auto& c : cases) {
        MenuList list = listOf(30, 10);
        list.top = c.top;
        list.cursor = c.cursor;
        placeListCursor(list, c.target);
        EXPECT_EQ(list.top, c.wantTop) << c.top << "+" << c.cursor << " -> " << c.target;
        EXPECT_EQ(list.cursor, c.wantCursor) << c.top << "+" << c.cursor << " -> " << c.target;
    }
}

TEST(MenuList, FirstLetterSearchStartsAfterTheCursorAndWraps) {
    MenuList list = listOf(0, 10);
    for (const char* t : {"Apple", "banana", "Avocado", "cherry", "あいう"}) list.items.push_back({t, 0, 0, 0});
    const struct {
        int from;
        int ch;
        bool found;
        int want;
    } cases[] = {
        {0, 'a', true, 2},  // the next one, not the cursor item itself
        {2, 'A', true, 0},  // wraps to the start
        {0, 'B', true, 1},  // case is ignored both ways
        {3, 'c', true, 3},  // the cursor item itself comes last
        {0, 'x', false, 0},
        {0, 0xE3, false, 0},  // a byte of a multi-byte character picks nothing
    };
    for (const auto& c : cases) {
        list.top = 0;
        list.cursor = c.from;
        EXPECT_EQ(firstLetterSearch(list, c.ch), c.found) << c.from << " " << c.ch;
        EXPECT_EQ(list.top + list.cursor, c.want) << c.from << " " << c.ch;
    }
}

TEST(MenuFrame, BorderLines) {
    const struct {
        int frameChar, ambiguous, width;
        const char* text;
        bool top;
        const char* want;
    } cases[] = {
        {1, 0, 20, "ttt", true, "+- ttt ------------+"},
        {1, 0, 20, "", false, "+------------------+"},
        {1, 0, 10, "abcdefghij", true, "+- abcd -+"},  // the title is cut to width - 6 columns
        {0, 0, 10, "ab", true, "   ab     "},
        {2, 0, 12, "ab", true, "╔═ ab ═════╗"},
        {3, 0, 12, "ab", false, "╚═ ab ═════╝"},
        // Double-width frames: corners and lines count two columns; an odd title gets a
        // second blank after it.
        {2, 1, 20, "abc", true, "╔═ abc  ════╗"},
        {2, 1, 20, "ab", true, "╔═ ab ═════╗"},
        {2, 1, 12, "abcdefgh", true, "╔═ abc  ╗"},  // cut so that the border keeps its width
    };
    for (const auto& c : cases) {
        settings = Settings{};
        settings.FrameChar = c.frameChar;
        settings.Ambiguous = c.ambiguous;
        EXPECT_EQ(frameBorder(c.width, c.text, c.top), c.want) << c.frameChar << " " << c.width << " " << c.text;
    }
    settings = Settings{};
}

class MenuTest : public ScriptedInput {};

TEST_F(MenuTest, PaneSizeAndPlace) {
    MenuList list;
    initList(list);
    list.pane.y = 20;
    const std::vector<std::string> texts = {"short", "a longer one"};
    fillList(list, 2, [](int i, MenuItem& item, void* d) {
        item.text = (*static_cast<const std::vector<std::string>*>(d))[i];
    }, const_cast<std::vector<std::string>*>(&texts));
    EXPECT_EQ(list.pane.width, 12 + 4);
    EXPECT_EQ(list.pane.height, 4);
    EXPECT_EQ(list.pane.y, 20);  // 20 + 4 = 24 still fits
    list.pane.y = 22;
    fillList(list, 2, [](int i, MenuItem& item, void* d) {
        item.text = (*static_cast<const std::vector<std::string>*>(d))[i];
    }, const_cast<std::vector<std::string>*>(&texts));
    EXPECT_EQ(list.pane.y, 20);  // moved up to end on the last row
    EXPECT_EQ(paneCount(), 1);   // registered once, however often it is filled

    // Double-width frames: w + 6 rounded up to even.
    settings.FrameChar = 2;
    settings.Ambiguous = 1;
    fillList(list, 1, [](int, MenuItem& item, void*) { item.text = "abcde"; }, nullptr);
    EXPECT_EQ(list.pane.width, 12);

    // More items than the screen shows: cut to the screen height minus 2.
    settings = Settings{};
    fillList(list, 100, [](int, MenuItem& item, void*) { item.text = "x"; }, nullptr);
    EXPECT_EQ(list.pane.height, 22);
    clearList(list);
    removePane(&list.pane);
}

TEST_F(MenuTest, RowsShowBordersMarkAndPaddedText) {
    settings.FrameChar = 1;
    MenuList list;
    initList(list);
    fillList(list, 2, [](int i, MenuItem& item, void*) {
        item.text = i == 0 ? "first" : "second item";
        item.mark = i == 1;
    }, nullptr);
    list.title = "T";
    SpanList spans;
    const Pane& p = list.pane;
    ASSERT_EQ(p.width, 15);
    p.produceRow(p.userData, 0, p.width, p.height, spans);
    EXPECT_EQ(spans[0].text, "+- T ---------+");
    spans.clear();
    p.produceRow(p.userData, 2, p.width, p.height, spans);
    ASSERT_EQ(spans.size(), 4u);
    EXPECT_EQ(spans[0].text, "|");
    EXPECT_EQ(spans[1].text, "*");
    EXPECT_EQ(spans[2].text, "second item ");  // padded to W - 3 columns
    EXPECT_EQ(spans[3].text, "|");
    EXPECT_EQ(spans[1].attr, uint16_t(settings.col_menun));  // not the cursor item
    spans.clear();
    p.produceRow(p.userData, 1, p.width, p.height, spans);
    EXPECT_EQ(spans[2].attr, uint16_t(settings.col_menuc));
    list.inactive = 1;
    spans.clear();
    p.produceRow(p.userData, 1, p.width, p.height, spans);
    EXPECT_EQ(spans[2].attr, uint16_t(settings.col_menun));
    clearList(list);
    removePane(&list.pane);
}

TEST_F(MenuTest, ShowMenuAnswers) {
    const std::vector<std::string> texts = {"Open", "Close", "Copy", "Quit"};
    struct Case {
        const char* name;
        void (*keys)();
        int initial;
        int want;
    };
    const Case cases[] = {
        {"hot key", [] { key('c'); }, 0, 1},
        {"hot key after the cursor", [] { key('C'); }, 1, 2},
        {"cursor down", [] { vkey(plat::VkDown); vkey(plat::VkDown); enter(); }, 0, 2},
        {"up at the top stays", [] { vkey(plat::VkUp); enter(); }, 0, 0},
        {"preselected", [] { enter(); }, 3, 3},
        {"last and first", [] { ctrl('q'); key('c'); enter(); }, 0, 3},
        {"escape", [] { key('x'); escape(); }, 0, -1},
    };
    for (const Case& c : cases) {
        c.keys();
        EXPECT_EQ(ShowMenu("Files", -1, -1, texts, c.initial), c.want) << c.name;
        clearMessage();  // the echo of a prefix key stays until the next command
        EXPECT_EQ(paneCount(), 0) << c.name;
    }
}

TEST_F(MenuTest, ItemsBeginningWithAWideCharacterArePickedWithTheCursorOnly) {
    type("あ");
    enter();
    EXPECT_EQ(ShowMenu("", -1, -1, {"あいう", "b"}, 1), 1);
    vkey(plat::VkUp);
    enter();
    EXPECT_EQ(ShowMenu("", -1, -1, {"あいう", "b"}, 1), 0);
}

TEST_F(MenuTest, PagesOnAndBackInALongMenu) {
    console.screenRows = 12; // a 10-row pane: 8 items per page
    allocScreen();
    std::vector<std::string> texts;
    for (int i = 0; i < 30; i++) texts.push_back("item " + std::to_string(i));
    ctrl('c');  // one page on
    enter();
    EXPECT_EQ(ShowMenu("", -1, -1, texts), 8);
    ctrl('c');
    ctrl('c');
    ctrl('r');  // and one back
    enter();
    EXPECT_EQ(ShowMenu("", -1, -1, texts), 8);
}

TEST_F(MenuTest, EmptyMenuGivesNoItem) {
    enter();
    EXPECT_EQ(ShowMenu("", -1, -1, {}), -1);
}
