// The option menu's entries and what choosing them does: the texts in both languages with
// their values, the cycles of the encoding, line-end and ambiguous-width entries, the tab-width
// toggle, the cursor column after a layout change, and the file entries without a file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "../commands/edit_fixture.h"
#include "commands/option_menu.h"
#include "config/option_keys.h"
#include "config/options.h"
#include "console/apply_options.h"
#include "console/console.h"
#include "console/state.h"
#include "frame/commands.h"
#include "platform/regex.h"

namespace {

class OptionMenu : public EditFixture {
  protected:
    void SetUp() override {
        EditFixture::SetUp();
        createOptionStore();
        // The messages default follows the locale: Japanese here.
        unsetenv("LC_ALL");
        setenv("LC_MESSAGES", "ja_JP.UTF-8", 1);
        writeOptionDefaults();
        regexAvailable = 0;
        ApplyOptions();
    }
    std::string option(const char* name) {
        const char* v = lookupOption(name);
        return v ? v : "<none>";
    }
};

TEST_F(OptionMenu, EntriesShowLabelsAndValuesInBothLanguages) {
    open({"text"});
    cur().file.encoding = 2;
    cur().file.lineEnd = 1;
    std::vector<std::string> japanese = optionMenuTexts();
    ASSERT_EQ(japanese.size(), size_t(OptionMenuEntries));
    // Labels are padded to 25 columns (a Japanese character takes two), values to 9.
    EXPECT_EQ(japanese[0], "C CRの表示               ON       ");
    EXPECT_EQ(japanese[1], "T TABの表示              OFF      ");
    EXPECT_EQ(japanese[9], "V ペーストでカーソル移動 OFF      ");
    EXPECT_EQ(japanese[11], "K 漢字コード             ShiftJIS ");
    EXPECT_EQ(japanese[12], "R CR/LF                  CRLF     ");
    EXPECT_EQ(japanese[13], "W 曖昧文字幅             1        ");
    EXPECT_EQ(japanese[14], "P タブストップ数         8        ");

    SetOption("Japanese", nullptr);
    std::vector<std::string> english = optionMenuTexts();
    const char* const expected[OptionMenuEntries] = {
        "CR Display               ON       ", "Tab Display              OFF      ",
        "EOF Display              ON       ", "Line Numbers             OFF      ",
        "Zen space                OFF      ", "System info.             OFF      ",
        "Underline cursor         OFF      ", "Auto indent              ON       ",
        "Backup File              OFF      ", "V Paste to move cursor   OFF      ",
        "Japanese Message         OFF      ", "Kanji Code               ShiftJIS ",
        "R CR/LF                  CRLF     ", "W Ambiguous char width   1        ",
        "P Tab Stop               8        ", "IME control              ON       ",
        "H Mouse wheel            ON       ",
    };
    for (int i = 0; i < OptionMenuEntries; i++)
        EXPECT_EQ(english[i], expected[i]) << i;
}

TEST_F(OptionMenu, TogglesGoThroughTheOptionStore) {
    open({"text"});
    // Each toggled entry flips the option of the table's name; the value shown follows.
    const struct {
        int entry;
        const char* key;
        int Settings::*field;
    } toggles[] = {
        {0, "CrMark", &Settings::CrMark},
        {1, "TabMark", &Settings::TabMark},
        {2, "EOF", &Settings::EOFMark},
        {3, "Number", &Settings::Number},
        {4, "ZenSpace", &Settings::ZenSpace},
        {5, "SystemInfo", &Settings::SystemInfo},
        {6, "Underline", &Settings::Underline},
        {7, "AutoIndent", &Settings::AutoIndent},
        {8, "Backup", &Settings::Backup},
        {9, "PasteMove", &Settings::PasteMove},
        {10, "Japanese", &Settings::Japanese},
        {15, "IMEControl", &Settings::IMEControl},
        {16, "MouseWheel", &Settings::MouseWheel},
    };
    for (auto& t : toggles) {
        int before = settings.*t.field;
        chooseOptionEntry(t.entry);
        EXPECT_EQ(settings.*t.field, !before) << t.key;
        EXPECT_EQ(option(t.key), before ? "false" : "true") << t.key;
        std::string text = optionMenuTexts()[t.entry];
        EXPECT_EQ(text.substr(text.size() - 9), before ? "OFF      " : "ON       ") << t.key;
    }
}

TEST_F(OptionMenu, EncodingAndLineEndCycleAndMarkTheFileModified) {
    open(std::vector<std::string>{"a", "b"});
    cur().file.encoding = cur().file.loadedEncoding = 3;
    for (int i = 0; i < 7; i++)
        chooseOptionEntry(11);
    EXPECT_EQ(cur().file.encoding, 3);
    EXPECT_EQ(cur().file.modified, 1);
    EXPECT_EQ(cur().file.lineEndChanged, 0); // lines keep the endings they were read with

    cur().file.modified = false;
    op_opt_kanji();
    EXPECT_EQ(cur().file.encoding, 4);
    EXPECT_EQ(cur().file.modified, 1);

    cur().file.lineEnd = 2;
    chooseOptionEntry(12);
    EXPECT_EQ(cur().file.lineEnd, 0);
    EXPECT_EQ(cur().file.lineEndChanged, 1); // every line is written with the new mode
    op_opt_retmode();
    EXPECT_EQ(cur().file.lineEnd, 1);
}

TEST_F(OptionMenu, FileEntriesDoNothingWithoutAFile) {
    editor.curSlot = AskingForFileSlot;
    chooseOptionEntry(11);
    chooseOptionEntry(12);
    op_opt_kanji();
    op_opt_retmode();
    std::vector<std::string> texts = optionMenuTexts();
    EXPECT_EQ(texts[11], "K 漢字コード                      ");
    EXPECT_EQ(texts[12], "R CR/LF                           ");
    for (const EditSlot& s : editor.slots)
        EXPECT_EQ(s.file.modified, 0);
}

TEST_F(OptionMenu, AmbiguousWidthCyclesThroughItsNames) {
    open({"text"});
    const char* names[] = {"2", "Emoji2", "1"};
    int values[] = {1, 2, 0};
    for (int i = 0; i < 3; i++) {
        chooseOptionEntry(13);
        EXPECT_EQ(option("Ambiguous"), names[i]);
        EXPECT_EQ(settings.Ambiguous, values[i]);
        std::string text = optionMenuTexts()[13];
        EXPECT_EQ(text.substr(text.size() - 9), (std::string(names[i]) + "         ").substr(0, 9));
    }
}

TEST_F(OptionMenu, TabToggleSetsEveryPlainFileAndLeavesCSources) {
    storeOption("TabStop", "6");
    ApplyOptions();
    open({"x"});
    editor.slots[1].file.isCSource = true;
    editor.slots[1].file.tabStop = 4;
    editor.slots[2].file.tabStop = 6;
    op_opt_tab();
    EXPECT_EQ(settings.TabStop, 8);
    EXPECT_EQ(option("TabStop"), "8");
    EXPECT_EQ(cur().file.tabStop, 8);
    EXPECT_EQ(editor.slots[2].file.tabStop, 8);
    EXPECT_EQ(editor.slots[1].file.tabStop, 4);
    chooseOptionEntry(14);
    EXPECT_EQ(settings.TabStop, 4);
    EXPECT_EQ(option("TabStop"), "4");
    EXPECT_EQ(cur().file.tabStop, 4);
    EXPECT_EQ(editor.slots[1].file.tabStop, 4);
}

// The cursor's screen column follows every change of how the line is laid out.
TEST_F(OptionMenu, CursorColumnIsRecomputedAfterLayoutChanges) {
    open({"\tx"}, 1, 1);
    ASSERT_EQ(cur().cursor.lineBuf.screenCol, 8);
    op_opt_tab();
    EXPECT_EQ(cur().cursor.lineBuf.screenCol, 4);
    EXPECT_EQ(cur().view.wantCol, Columns(4));

    // U+25CB is an ambiguous character: two columns once the option says so.
    editor.reset();
    open({"\xE2\x97\x8Bx"}, 1, 3);
    ASSERT_EQ(cur().cursor.lineBuf.screenCol, 1);
    chooseOptionEntry(13);
    EXPECT_EQ(cur().cursor.lineBuf.screenCol, 2);

    // Line numbers take six columns: a cursor near the right edge scrolls into view.
    editor.reset();
    open({std::string(100, 'a')}, 1, 76);
    ASSERT_EQ(cur().cursor.lineBuf.scroll, 0);
    ASSERT_EQ(cur().cursor.lineBuf.screenCol, 76);
    op_opt_linenum();
    EXPECT_EQ(cur().cursor.lineBuf.width, 73);
    EXPECT_EQ(cur().cursor.lineBuf.scroll, 8);
    EXPECT_EQ(cur().cursor.lineBuf.screenCol, 68);
    op_opt_linenum();
    EXPECT_EQ(cur().cursor.lineBuf.width, 79);
    EXPECT_EQ(cur().cursor.lineBuf.scroll, 8); // still in view: the view stays
    EXPECT_EQ(cur().cursor.lineBuf.screenCol, 68);
}

} // namespace
