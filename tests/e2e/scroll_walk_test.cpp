// Moving and scrolling through a file: after every step the screen shows the file's lines in
// order, and the cursor's row holds the line the status line names.
#include <gtest/gtest.h>

#include <random>
#include <regex>

#include "zib.h"

using namespace e2e;

// Lines alternate ASCII, Japanese and tabbed text; each starts with its own number.
static std::string lineText(int n) {
    switch (n % 3) {
    case 0: return std::to_string(n) + " ascii line";
    case 1: return std::to_string(n) + " 日本語の行";
    default: return std::to_string(n) + "\ttabbed";
    }
}

static std::string shown(int n) {
    std::string s = lineText(n);
    size_t tab = s.find('\t');
    if (tab != std::string::npos) s.replace(tab, 1, std::string(8 - tab % 8, ' '));
    return s + "!";
}

TEST(ScrollWalk, ScreenAlwaysShowsTheFileInOrder) {
    const int count = 400;
    std::string text;
    for (int i = 1; i <= count; i++) text += lineText(i) + "\n";
    Sandbox box;
    box.write("a.txt", text);
    Term t = zib(box, {"a.txt"}, 60, 20);
    // The status line is cut in the middle of the name, before the last column.
    std::vector<std::string> first = {
        ("Pi []     1:1   |                    | 1UL  " + box.path("a.txt")).substr(0, 59)};
    for (int n = 1; n <= 19; n++) first.push_back(n == 1 ? "^" + shown(n) : shown(n));
    t.expectScreen(first);
    t.setQuietPeriod(Millis(0));

    // After each key the status line's line number and the cursor row place the file's lines;
    // every row below the status line is compared, the last one too. Keys: up, down, page up/down, roll up/down, top, bottom, top and bottom of the pane.
    const std::vector<std::string> keys = {"\x05", "\x18", "\x12", "\x03", "\x17", "\x1a",
                                           "\x11r", "\x11" "c", "\x11" "e", "\x11x", "\x18\x18\x18"};
    std::mt19937 rng(12345);
    std::regex status(R"(^Pi \[\]\s+(\d+):)");
    for (int step = 0; step < 60; step++) {
        t.send(keys[rng() % keys.size()]);
        ASSERT_TRUE(t.settle(Millis(60)));
        std::smatch m;
        std::string top = t.rowText(0);
        ASSERT_TRUE(std::regex_search(top, m, status)) << top;
        int line = std::stoi(m[1]);
        int row = t.cursor().row;
        int first = line - row + 1;
        ASSERT_GE(first, 1) << t.dump();
        for (int r = 1; r < t.rows(); r++) {
            int n = first + r - 1;
            std::string want = n <= count ? shown(n) : n == count + 1 ? "[EOF]" : "~";
            ASSERT_EQ(t.rowText(r), want) << "step " << step << " row " << r << "\n" << t.dump();
        }
    }
    quit(t);
}
