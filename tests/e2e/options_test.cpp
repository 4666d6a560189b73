// The option menu and the option commands: the menu's entries and values in both languages,
// the entries that change the current file's encoding and line ends (and what a save then
// writes), and the tab-width toggle with the cursor where the text now puts it.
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

// Every entry in Japanese with its value; a toggle closes the menu and shows at once; the
// language entry makes the next opening English.
TEST(Options, MenuShowsEveryOptionInBothLanguages) {
    Sandbox box;
    box.write("a.txt", "\tone\ntwo\n");
    Term t = zib(box, {"a.txt"});
    std::string status = statusRow(box, "a.txt", 1, 1);
    std::string parked = statusRow(box, "a.txt", 1, 1, "UL", false, true);
    t.expectScreen(textScreen(status, {"^        one!", "two!", "[EOF]"}));
    t.press(Key::F12);
    std::vector<std::string> values = defaultValues();
    t.expectScreen(withMenu(textScreen(status, {"        one!"}, false), parked, true, values));
    expectMenuCursor(t, 0);

    // "L": line numbers, on the screen as soon as the menu is gone.
    t.type("l");
    std::vector<std::string> numbered =
        textScreen(status, {"    1:^        one!", "    2:two!", "    3:[EOF]"}, true);
    t.expectScreen(numbered);

    // "J" switches the messages; the next opening is English and shows both changes.
    std::vector<std::string> behind = textScreen(status, {"    1:        one!"}, true);
    t.press(Key::F12);
    values[3] = "ON";
    t.expectScreen(withMenu(behind, parked, true, values));
    t.type("J");
    t.expectScreen(numbered);
    t.press(Key::F1, Shift);
    values[10] = "OFF";
    t.expectScreen(withMenu(behind, parked, false, values));
    expectMenuCursor(t, 0);
    t.press(Key::Escape);
    t.expectScreen(numbered);
    terminate(t);
}

// Started in English, the hot keys are the same letters: "v" and "b" pick the entries whose
// English labels begin with them.
TEST(Options, EnglishHotKeys) {
    Sandbox box;
    box.write("a.txt", "\tone\ntwo\n");
    Term t = zib(box, {"-e", "a.txt"});
    std::string status = statusRow(box, "a.txt", 1, 1);
    std::string parked = statusRow(box, "a.txt", 1, 1, "UL", false, true);
    t.expectRow(1, startsWith("^        one!"));
    t.press(Key::F12);
    std::vector<std::string> values = defaultValues();
    values[10] = "OFF";
    t.expectScreen(withMenu(textScreen(status, {"        one!"}), parked, false, values));
    t.type("v");
    t.expectScreen(textScreen(status, {"^        one!", "two!", "[EOF]"}));
    t.press(Key::F12);
    t.type("b");
    t.expectScreen(textScreen(status, {"^        one!", "two!", "[EOF]"}));
    t.press(Key::F12);
    values[8] = "ON";
    values[9] = "ON";
    t.expectScreen(withMenu(textScreen(status, {"        one!"}), parked, false, values));
    t.press(Key::Escape);
    terminate(t);
}

// "K" seven times walks through the seven encodings back to the file's own; the menu opens
// again on the entry each time, and the file stays marked modified. Saving writes the bytes
// the file had.
TEST(Options, KanjiCodeSevenTimesReturnsToTheFilesEncoding) {
    Sandbox box;
    box.write("a.txt", "\tone\ntwo\n");
    Term t = zib(box, {"a.txt"});
    t.expectRow(1, startsWith("^        one!"));
    t.press(Key::F12);
    t.type("k");
    std::vector<std::string> values = defaultValues();
    values[11] = "UTF-8 BOM";
    std::vector<std::string> behind = textScreen("", {"        one!"});
    t.expectScreen(
        withMenu(behind, statusRow(box, "a.txt", 1, 1, "uL", true, true), true, values, true));
    expectMenuCursor(t, 11);
    const char* const names[] = {"UTF-16LE", "UTF-16BE", "EUC", "JIS", "ShiftJIS", "UTF-8"};
    for (const char* name : names) {
        t.type("K");
        t.expectRow(14, "║ K 漢字コード             " + std::string(name) +
                            std::string(9 - std::string(name).size(), ' ') + " ║");
    }
    values[11] = "UTF-8";
    t.expectScreen(
        withMenu(behind, statusRow(box, "a.txt", 1, 1, "UL", true, true), true, values, true));
    expectMenuCursor(t, 11);
    t.press(Key::Escape);
    t.expectScreen(
        textScreen(statusRow(box, "a.txt", 1, 1, "UL", true), {"^        one!", "two!", "[EOF]"}));
    t.send("\x1bS");
    t.expectText("出力ファイル");
    t.type("\n");
    t.expectText("保存しました。");
    EXPECT_EQ(box.read("a.txt"), "\tone\ntwo\n");
    terminate(t);
}

// After another line-end mode is chosen, the save writes it on every line, also on lines that
// were read with another ending.
TEST(Options, LineEndModeIsWrittenOnEveryLine) {
    const struct {
        const char* text;    // the file as written before
        int presses;         // "R" in the menu
        const char* letters; // the status line's encoding and line-end letters afterwards
        const char* value;   // the entry's value afterwards
        const char* saved;   // the file after the save
    } cases[] = {
        {"a\nb\nc\n", 1, "U+", "CRLF", "a\r\nb\r\nc\r\n"},
        {"a\nb\nc\n", 2, "UC", "CR", "a\rb\rc\r"},
        // Mostly LF, read as LF; choosing LF again after a round makes every line LF.
        {"a\r\nb\nc\r\nd\n\n", 3, "UL", "LF", "a\nb\nc\nd\n\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Sandbox box;
        box.write("a.txt", c.text);
        Term t = zib(box, {"-e", "a.txt"});
        t.expectRow(1, startsWith("^a!"));
        t.press(Key::F12);
        for (int i = 0; i < c.presses; i++)
            t.type("r");
        t.expectRow(15, std::string("║ R CR/LF                  ") + c.value +
                            std::string(9 - std::string(c.value).size(), ' ') + " ║");
        t.press(Key::Escape);
        t.expectRow(0, statusRow(box, "a.txt", 1, 1, c.letters, true));
        t.send("\x1bS");
        t.expectText("Output");
        t.type("\n");
        t.expectText("Save success");
        EXPECT_EQ(box.read("a.txt"), c.saved);
        terminate(t);
    }
}

// The kanji-code and line-end commands, bound to keys in the rc file, act as the entries do.
TEST(Options, KanjiAndLineEndCommands) {
    Sandbox box;
    box.makeDir(".zib");
    box.write(".zib/zibrc", "!r key\n"
                            "^N : opt_kanji\n"
                            "^P : opt_retmode\n"
                            "[ESC]S : file_save\n");
    box.write("a.txt", "a\nb\n");
    Term t = zib(box, {"-e", "a.txt"});
    t.expectRow(1, startsWith("^a!"));
    t.send(ctrlKey('N'));
    t.send(ctrlKey('P'));
    t.expectScreen(textScreen(statusRow(box, "a.txt", 1, 1, "u+", true), {"^a!", "b!", "[EOF]"}));
    t.send("\x1bS");
    t.expectText("Output");
    t.type("\n");
    t.expectText("Save success");
    EXPECT_EQ(box.read("a.txt"), "\xEF\xBB\xBF"
                                 "a\r\nb\r\n");
    terminate(t);
}

// ^KI flips the tab width between 8 and 4: the tabs are drawn at the new width at once and
// the cursor stands where the text now puts it, also after a move down.
TEST(Options, TabToggleRedrawsTabsWithTheCursorColumnRight) {
    Sandbox box;
    box.write("a.txt", "\tx\n\ty\n");
    Term t = zib(box, {"-e", "a.txt"});
    t.expectRow(1, startsWith("^        x!"));
    t.send(ctrlKey('D')); // behind the tab
    t.expectRow(1, startsWith("        ^x!"));
    t.send(ctrlKey('K'));
    t.send("i");
    t.expectScreen(textScreen(statusRow(box, "a.txt", 1, 5), {"    ^x!", "    y!", "[EOF]"}));
    t.send(ctrlKey('X'));
    t.expectRow(2, "    ^y!");
    // Typing goes where the cursor is shown.
    t.type("z");
    t.expectRow(2, "    z^y!");
    // The menu shows the width and flips it back.
    t.press(Key::F12);
    t.expectRow(17, "║ P Tab Stop               4         ║");
    t.type("p");
    t.expectScreen(
        textScreen(statusRow(box, "a.txt", 2, 10), {"        x!", "        z^y!", "[EOF]"}));
    terminate(t);
}

// Line numbers take six columns from the text: a cursor near the right edge scrolls the view
// at once instead of being drawn beyond the text area (the view moves by 8 columns, so the
// end-of-file mark on the next row leaves it too).
TEST(Options, LineNumbersKeepTheCursorInView) {
    Sandbox box;
    box.write("a.txt", std::string(100, 'a') + "\n");
    Term t = zib(box, {"-e", "a.txt"});
    t.expectRow(1, startsWith("^aaa"));
    t.send(std::string(76, '\x04'));
    t.waitCursor(1, 76);
    t.press(Key::F12);
    t.type("L");
    t.expectScreen(
        textScreen(statusRow(box, "a.txt", 1, 77),
                   {"    1:" + std::string(68, 'a') + "^" + std::string(5, 'a'), "    2:"}, true));
    terminate(t);
}
