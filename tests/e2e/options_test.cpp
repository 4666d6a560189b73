// The option menu's colours: which entry is drawn as the cursor entry. Everything else the
// option menu and the option commands show and write is tested by the fixture cases option_*.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "zib.h"

using namespace e2e;

namespace {

// The status line of the only file: cursor position, slot 1, encoding and line-end letters,
// the modified flag and the path (cut from the left to 45 bytes). parked: the cursor waits in
// the top right corner, as while a menu is open.
std::string statusRow(const Sandbox& box, const char* name, int line, int col,
                      const char* letters = "UL", bool modified = false, bool parked = false) {
    char pos[32];
    snprintf(pos, sizeof pos, "%6d:%-4d", line, col);
    std::string path = box.path(name);
    if (path.size() > 45) path = path.substr(path.size() - 45);
    std::string row = std::string("Pi []") + pos + "|" + std::string(20, ' ') + "| 1" + letters +
                      (modified ? "*" : " ") + " " + path;
    if (parked) row += std::string(79 - row.size(), ' ') + "^";
    return row;
}

// Display width of a label: every non-ASCII character of the labels is a wide one.
int labelWidth(const std::string& s) {
    int w = 0;
    for (unsigned char c : s)
        if (c < 0x80)
            w++;
        else if (c >= 0xC0)
            w += 2;
    return w;
}

const char* const japaneseLabels[17] = {
    "C CRの表示",
    "T TABの表示",
    "E EOFの表示",
    "L 行番号の表示",
    "Z 全角スペースの表示",
    "S システム情報の表示",
    "U アンダーライン",
    "A オートインデント",
    "B バックアップ",
    "V ペーストでカーソル移動",
    "J 日本語メッセージ",
    "K 漢字コード",
    "R CR/LF",
    "W 曖昧文字幅",
    "P タブストップ数",
    "I IME 制御",
    "H マウスホイール",
};
const char* const englishLabels[17] = {
    "CR Display",       "Tab Display",
    "EOF Display",      "Line Numbers",
    "Zen space",        "System info.",
    "Underline cursor", "Auto indent",
    "Backup File",      "V Paste to move cursor",
    "Japanese Message", "Kanji Code",
    "R CR/LF",          "W Ambiguous char width",
    "P Tab Stop",       "IME control",
    "H Mouse wheel",
};

// The values of a freshly started editor on a UTF-8 file with LF line ends.
std::vector<std::string> defaultValues() {
    return {"ON",  "OFF", "ON",    "OFF", "OFF", "OFF", "OFF", "ON", "OFF",
            "OFF", "ON",  "UTF-8", "LF",  "1",   "8",   "ON",  "ON"};
}

// The 19 rows of the option menu (38 columns wide) with these values.
std::vector<std::string> menuRows(bool japanese, const std::vector<std::string>& values) {
    std::vector<std::string> rows;
    std::string top = "╔═ zib Version 4.1.7 ";
    for (int i = 0; i < 16; i++)
        top += "═";
    rows.push_back(top + "╗");
    for (int i = 0; i < 17; i++) {
        std::string label = japanese ? japaneseLabels[i] : englishLabels[i];
        std::string value = values[i];
        rows.push_back("║ " + label + std::string(25 - labelWidth(label), ' ') + value +
                       std::string(9 - value.size(), ' ') + " ║");
    }
    std::string bottom = "╚";
    for (int i = 0; i < 36; i++)
        bottom += "═";
    rows.push_back(bottom + "╝");
    return rows;
}

// A whole screen of a short file: the status row, the given text rows, then "~" (with line
// numbers "    N:~") down to the last row, which shows a text row as well while no message is
// there.
std::vector<std::string> textScreen(const std::string& status, const std::vector<std::string>& text,
                                    bool numbered = false) {
    std::vector<std::string> rows{status};
    for (const std::string& r : text)
        rows.push_back(r);
    while (rows.size() < 24) {
        char n[16];
        snprintf(n, sizeof n, "%5d:", int(rows.size()));
        rows.push_back((numbered ? std::string(n) : std::string()) + "~");
    }
    return rows;
}

// The option menu over a screen: its 19 rows replace rows 2..20 (whose text is shorter than
// the menu is wide), and the status row is the one given. The key that opened the menu took
// the message line's row from the text; a menu opened again after a change is drawn over the
// text as it now is (reopened).
std::vector<std::string> withMenu(std::vector<std::string> screen, const std::string& status,
                                  bool japanese, const std::vector<std::string>& values,
                                  bool reopened = false) {
    screen[0] = status;
    if (!reopened) screen[23] = "";
    std::vector<std::string> menu = menuRows(japanese, values);
    for (int i = 0; i < 19; i++) {
        EXPECT_LE(screen[2 + i].size(), 38u) << "text beside the menu on row " << 2 + i;
        screen[2 + i] = menu[i];
    }
    return screen;
}

// The cursor entry of the menu is drawn in col_menuc (plain), the others in col_menun
// (reverse).
void expectMenuCursor(Term& t, int entry) {
    for (int i = 0; i < 17; i++)
        EXPECT_EQ(t.cell(3 + i, 2).reverse, i != entry) << "menu entry " << i;
}

} // namespace

// The entry under the cursor is drawn in col_menuc (plain by default), the others in
// col_menun (reverse): entry 0 when the menu opens, the kanji-code entry when it opens again
// after a step through the encodings. (What the menu shows and does is in the fixture cases
// option_*; screen files hold no attributes.)
TEST(Options, MenuCursorEntryIsHighlighted) {
    Sandbox box;
    box.write("a.txt", "\tone\ntwo\n");
    Term t = zib(box, {"a.txt"});
    t.expectScreen(textScreen(statusRow(box, "a.txt", 1, 1), {"^        one!", "two!", "[EOF]"}));
    t.press(Key::F12);
    std::vector<std::string> values = defaultValues();
    t.expectScreen(withMenu(textScreen(statusRow(box, "a.txt", 1, 1), {"        one!"}),
                            statusRow(box, "a.txt", 1, 1, "UL", false, true), true, values));
    expectMenuCursor(t, 0);
    t.type("k");
    values[11] = "UTF-8 BOM";
    t.expectScreen(withMenu(textScreen("", {"        one!"}),
                            statusRow(box, "a.txt", 1, 1, "uL", true, true), true, values, true));
    expectMenuCursor(t, 11);
    t.press(Key::Escape);
    terminate(t);
}
