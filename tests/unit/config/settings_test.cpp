// Option defaults and ApplyOptions: numeric repairs written back into the store, cursor shapes,
// booleans (and the regex-only ones forced off), width mode, colour mode switching, colours,
// masks, the cursor-shape escape, and the option commands op_opt_set and op_opt_linenum.
#include <gtest/gtest.h>

#include <cstring>

#include <cstdlib>
#include <string>
#include <vector>

#include "config/option_keys.h"
#include "config/options.h"
#include "config/settings.h"
#include "console/apply_options.h"
#include "console/console.h"
#include "console/output.h"
#include "console/state.h"
#include "console/text_rules.h"
#include "frame/commands.h"
#include "input/keymap.h"
#include "platform/regex.h"
#include "text/lines.h"
#include "text/metrics.h"

namespace {

// Holds every byte the console writes, so tests can check escapes such as the cursor shape.
std::string sent;
void capture(const char* bytes, size_t n) { sent.append(bytes, n); }

std::string option(const char* name) {
    const char* v = lookupOption(name);
    return v ? v : "<none>";
}

// A fresh store with the defaults, outside screen mode, output captured.
class SettingsTest : public ::testing::Test {
protected:
    // LC_ALL is cleared so it cannot override LC_MESSAGES, which makes the Japanese default come
    // out on. regexAvailable=0 makes the regex options read as off. console.reset leaves the
    // console outside screen mode.
    void SetUp() override {
        createOptionStore();
        // The messages default follows the locale: Japanese here.
        unsetenv("LC_ALL");
        setenv("LC_MESSAGES", "ja_JP.UTF-8", 1);
        writeOptionDefaults();
        regexAvailable = 0;
        console.reset();
        settings = Settings();
        sent.clear();
        setOutputSink(capture);
    }
    void TearDown() override {
        setOutputSink(nullptr);
        console.reset();
        // Resets the bound arguments to a static empty list, so nothing still points at a finished
        // test's local arrays (OptSetOverWriteTogglesAndSendsTheCursorShape sets them).
        static char* none[1] = {nullptr};
        keys.boundArgs = none;
    }
};

}  // namespace

TEST_F(SettingsTest, DefaultsInOrder) {
    const char* firstNames[] = {"CrMark", "AutoIndent", "Japanese", "TabStop", "NoCase",
                                "AnsiColor", "NewFile", "Ambiguous", "AskSave", "AfterClose",
                                "ExtLength", "CTabStop", "CExt", "TabCode", "Locale"};
    // The defaults are written in a fixed order: these 15 names first, 45 entries in all, and
    // col_ccomment last. Overwrite is not among them.
    ASSERT_GE(options.store.count, 15);
    for (int i = 0; i < 15; i++)
        EXPECT_STREQ(options.store.entries[i].name, firstNames[i]);
    EXPECT_STREQ(options.store.entries[options.store.count - 1].name, "col_ccomment");
    EXPECT_EQ(options.store.count, 45);
    EXPECT_EQ(option("FileHistoryCount"), "30");
    EXPECT_EQ(option("ZenSpaceChar"), "\xE3\x83\xAD");
    EXPECT_EQ(option("col_menuc"), "");
    EXPECT_EQ(option("Overwrite"), "<none>");
}

TEST_F(SettingsTest, MessageLanguageFollowsTheLocale) {
    // LC_ALL, LC_MESSAGES, LANG: the first one set and not empty decides; null = unset.
    const struct {
        const char* all;
        const char* messages;
        const char* lang;
        bool japanese;
    } rows[] = {
        {nullptr, nullptr, "ja_JP.UTF-8", true},
        {nullptr, nullptr, "ja", true},
        {nullptr, nullptr, "C.UTF-8", false},
        {nullptr, nullptr, "en_US.UTF-8", false},
        {nullptr, nullptr, "jp_JP", false},
        {nullptr, nullptr, nullptr, false},
        {nullptr, "ja_JP.eucJP", "C", true},
        {nullptr, "C", "ja_JP.UTF-8", false},
        {nullptr, "", "ja_JP.UTF-8", true},
        {"C.UTF-8", "ja_JP.UTF-8", "ja_JP.UTF-8", false},
        {"ja_JP.UTF-8", "C", "C", true},
        {"", "", "ja_JP.UTF-8", true},
    };
    const char* oldLang = getenv("LANG");
    std::string savedLang = oldLang ? oldLang : "";
    // A null value unsets the variable, so "unset" and "set but empty" can both be tested. The
    // rows show that an empty value passes the choice on to the next variable.
    auto put = [](const char* name, const char* value) {
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    };
    for (const auto& r : rows) {
        put("LC_ALL", r.all);
        put("LC_MESSAGES", r.messages);
        put("LANG", r.lang);
        EXPECT_EQ(localeWantsJapanese(), r.japanese)
            << (r.all ? r.all : "-") << " " << (r.messages ? r.messages : "-") << " "
            << (r.lang ? r.lang : "-");
        // The defaults step stores the choice, so ApplyOptions needs nothing new.
        createOptionStore();
        writeOptionDefaults();
        ApplyOptions();
        EXPECT_EQ(settings.Japanese, r.japanese ? 1 : 0);
    }
    // Puts back the environment that SetUp made, and LANG as it was before the test.
    unsetenv("LC_ALL");
    setenv("LC_MESSAGES", "ja_JP.UTF-8", 1);
    put("LANG", oldLang ? savedLang.c_str() : nullptr);
}

TEST_F(SettingsTest, DefaultsApplied) {
    // Defaults as applied. An empty col_menuc gives 0. Outside screen mode only the flag bits
    // change and no escape is sent.
    ApplyOptions();
    const Settings& s = settings;
    EXPECT_EQ(s.TabCode, '>');
    EXPECT_EQ(s.TabStop, 8);
    EXPECT_EQ(s.CTabStop, 4);
    EXPECT_EQ(s.ExtLength, 4);
    EXPECT_EQ(s.CursorInsert, 1);
    EXPECT_EQ(s.CursorOverwrite, 3);
    EXPECT_EQ(s.FileHistoryCount, 30);
    EXPECT_EQ(s.DirHistoryCount, 10);
    EXPECT_EQ(s.Japanese, 1);
    EXPECT_EQ(s.Newfile, 1);  // stored as "NewFile", read as "Newfile"
    EXPECT_EQ(s.TabMark, 0);
    EXPECT_EQ(s.AfterClose, 0);
    EXPECT_EQ(s.FrameChar, 2);
    EXPECT_EQ(s.Ambiguous, 0);
    EXPECT_EQ(s.widthMode, 0);
    EXPECT_EQ(s.col_search, 0x10B);
    EXPECT_EQ(s.col_sysmsg, 0x40B);
    EXPECT_EQ(s.col_readonly, 0x10E);
    EXPECT_EQ(s.col_eff_dirc, 0x109);
    EXPECT_EQ(s.col_menuc, 0);
    EXPECT_EQ(s.col_ccomment, 10);
    EXPECT_EQ(s.HideExt.patterns, (std::vector<std::string>{"*.obj", "*.bak", "*.exe", "*.dll"}));
    EXPECT_EQ(s.CExt.patterns, (std::vector<std::string>{"*.h", "*.c", "*.cpp"}));
    EXPECT_EQ(console.termFlags, TermColour); // not in screen mode: only the bits
    EXPECT_EQ(sent, "");              // and no cursor shape sent
}

TEST_F(SettingsTest, NumbersBelowOneAreRepaired) {
    // Values below 1, text with no number, and empty values give 8, and the store is rewritten to
    // "8". "12abc" reads as 12, but the store keeps the text as typed because nothing was
    // repaired.
    struct Row { const char* text; int want; const char* stored; };
    const Row rows[] = {
        {"0", 8, "8"}, {"-3", 8, "8"}, {"word", 8, "8"}, {"", 8, "8"},
        {"12abc", 12, "12abc"}, {"3", 3, "3"},
    };
    for (const Row& r : rows) {
        storeOption("TabStop", r.text);
        ApplyOptions();
        EXPECT_EQ(settings.TabStop, r.want) << r.text;
        EXPECT_EQ(option("TabStop"), r.stored) << r.text;
    }
    storeOption("CTabStop", "0");
    storeOption("ExtLength", "x");
    ApplyOptions();
    EXPECT_EQ(settings.CTabStop, 4);
    EXPECT_EQ(option("ExtLength"), "4");
}

// Tab widths and the extension column are held to 1..64 however large the number; the store
// then holds what is in force.
TEST_F(SettingsTest, NumbersAboveTheirRangeAreHeld) {
    struct Row { const char* key; const char* text; int want; const char* stored; };
    const Row rows[] = {
        {"TabStop", "64", 64, "64"},
        {"TabStop", "65", 64, "64"},
        {"TabStop", "100000", 64, "64"},
        {"TabStop", "99999999999999999999999999", 64, "64"},
        {"CTabStop", "2147483648", 64, "64"},
        {"CTabStop", "1", 1, "1"},
        {"ExtLength", "4096", 64, "64"},
    };
    for (const Row& r : rows) {
        storeOption(r.key, r.text);
        ApplyOptions();
        // Picks the field by the key's first letter: 'T' for TabStop, 'C' for CTabStop, and
        // anything else for ExtLength.
        int got = r.key[0] == 'T'   ? settings.TabStop
                  : r.key[0] == 'C' ? settings.CTabStop
                                    : settings.ExtLength;
        EXPECT_EQ(got, r.want) << r.key << "=" << r.text;
        EXPECT_EQ(option(r.key), r.stored) << r.key << "=" << r.text;
    }
}

// RecoveryDelay: seconds, 4 when unset or not a number, 0 (off) and above held to an hour.
TEST_F(SettingsTest, RecoveryDelayIsHeldToItsRange) {
    ApplyOptions();
    EXPECT_EQ(settings.RecoveryDelay, 4);
    // "-5" gives 0, not the fallback of 4, because a number was read and then held to the bottom
    // of the range.
    const std::pair<const char*, int> rows[] = {
        {"0", 0}, {"1", 1}, {"30", 30}, {"-5", 0}, {"999999", 3600}, {"soon", 4},
    };
    for (const auto& [text, want] : rows) {
        storeOption("RecoveryDelay", text);
        ApplyOptions();
        EXPECT_EQ(settings.RecoveryDelay, want) << text;
    }
}

TEST(ReadBoundedNumber, HoldsAnyNumberToItsRange) {
    struct Row { const char* text; int lo, hi, fallback, want; };
    // Leading blanks and a '+' are accepted and trailing text is ignored. Numbers outside lo..hi
    // are held to the nearer end, even when they overflow an int. Text with no digits, or a null
    // pointer, gives the fallback. "0" gives lo (1), not the fallback.
    const Row rows[] = {
        {"5", 1, 10, 1, 5},
        {" +7x", 1, 10, 1, 7},
        {"0", 1, 10, 3, 1},
        {"-50", 1, 10, 3, 1},
        {"11", 1, 10, 3, 10},
        {"999999999999999999999999", 0, 2147483647, 0, 2147483647},
        {"-999999999999999999999999", -5, 5, 0, -5},
        {"", 1, 10, 3, 3},
        {"abc", 1, 10, 3, 3},
        {"-", 1, 10, 3, 3},
        {nullptr, 1, 10, 4, 4},
    };
    for (const Row& r : rows)
        EXPECT_EQ(readBoundedNumber(r.text, r.lo, r.hi, r.fallback), r.want)
            << (r.text ? r.text : "null");
}

// A colour number past the colour byte keeps to the colour bits: it never turns on reverse,
// underline, bold or the renderer's own flags; the letters still do.
TEST_F(SettingsTest, ColourNumbersStayInTheColourBits) {
    // Color256 on makes numbers read whole. 300 & 0xFF is 44, and the letter R in "300R" adds the
    // bit 0x100.
    storeOption("Color256", "on");
    const struct { const char* text; int want; } rows[] = {
        {"300", 300 & 0xFF},
        {"255", 255},
        {"65535", 0xFF},
        {"99999999999999999999", 0xFF},  // the whole number modulo 256
        {"300R", (300 & 0xFF) | 0x100},
    };
    for (const auto& r : rows) {
        storeOption("col_block", r.text);
        ApplyOptions();
        EXPECT_EQ(settings.col_block, r.want) << r.text;
    }
    // For each of these values no bit above the colour byte may be set.
    for (const char* text : {"256", "4095", "99999999999", "1234567890123"}) {
        storeOption("col_block", text);
        ApplyOptions();
        EXPECT_EQ(settings.col_block & ~0xFF, 0) << text;
    }
}

TEST_F(SettingsTest, TextValuesMapToNumbers) {
    struct Row { const char* key; const char* text; int Settings::*field; int want; };
    // Text values are matched to numbers, and unknown words give 0 (as "beam" and "boxes" show).
    // CursorInsert takes the numbers 0 to 6 or a name, so "7" gives 0. TabCode takes the first
    // byte of its value, so "»" gives 0xC2. CrMark reads "TRUE" as on and "yes" as off. The option
    // stored as "EOF" sets EOFMark.
    const Row rows[] = {
        {"Ambiguous", "2x", &Settings::Ambiguous, 1},
        {"Ambiguous", "e", &Settings::Ambiguous, 2},
        {"Ambiguous", "Emoji2", &Settings::Ambiguous, 2},
        {"Ambiguous", "1", &Settings::Ambiguous, 0},
        {"FrameChar", "ascii", &Settings::FrameChar, 1},
        {"FrameChar", "tera", &Settings::FrameChar, 3},
        {"FrameChar", "teraterm", &Settings::FrameChar, 3},
        {"FrameChar", "boxes", &Settings::FrameChar, 0},
        {"AfterClose", "input", &Settings::AfterClose, 1},
        {"AfterClose", "filer", &Settings::AfterClose, 2},
        {"AfterClose", "quit", &Settings::AfterClose, 3},
        {"CursorInsert", "5", &Settings::CursorInsert, 5},
        {"CursorInsert", "7", &Settings::CursorInsert, 0},
        {"CursorInsert", "caret", &Settings::CursorInsert, 6},
        {"CursorInsert", "CARETBLINK", &Settings::CursorInsert, 5},
        {"CursorInsert", "Underline", &Settings::CursorInsert, 4},
        {"CursorInsert", "beam", &Settings::CursorInsert, 0},
        {"TabCode", "", &Settings::TabCode, 0},
        {"TabCode", "\xC2\xBB", &Settings::TabCode, 0xC2},
        {"DirHistoryCount", "0", &Settings::DirHistoryCount, 0},
        {"CrMark", "TRUE", &Settings::CrMark, 1},
        {"CrMark", "yes", &Settings::CrMark, 0},
        {"EOF", "off", &Settings::EOFMark, 0},
    };
    for (const Row& r : rows) {
        // Each row starts from fresh defaults, so a value from an earlier row cannot carry over.
        createOptionStore();
        writeOptionDefaults();
        storeOption(r.key, r.text);
        ApplyOptions();
        EXPECT_EQ(settings.*r.field, r.want) << r.key << "=" << r.text;
    }
}

TEST_F(SettingsTest, WidthMode) {
    // FrameChar "tera" adds 0x100 and Ambiguous "e" adds 2, giving 0x102. With "frame" only the 2
    // remains.
    storeOption("FrameChar", "tera");
    storeOption("Ambiguous", "e");
    ApplyOptions();
    EXPECT_EQ(settings.widthMode, 0x102);
    storeOption("FrameChar", "frame");
    ApplyOptions();
    EXPECT_EQ(settings.widthMode, 2);
}

TEST_F(SettingsTest, RegexOptionsReadOffWithoutTheLibrary) {
    // Without the library, SearchReg and MaskReg read as 0, but the stored text stays "on".
    // HideExt is split into four extension patterns.
    storeOption("SearchReg", "on");
    storeOption("MaskReg", "on");
    ApplyOptions();
    EXPECT_EQ(settings.SearchReg, 0);
    EXPECT_EQ(settings.MaskReg, 0);
    EXPECT_EQ(option("SearchReg"), "on");
    EXPECT_EQ(settings.HideExt.patterns.size(), 4u);  // split into extensions

    // With the library present MaskReg is on, so HideExt is kept as a single pattern string.
    regexAvailable = 1;
    ApplyOptions();
    EXPECT_EQ(settings.SearchReg, 1);
    EXPECT_EQ(settings.HideExt.patterns, (std::vector<std::string>{".obj .bak .exe .dll"}));
}

TEST_F(SettingsTest, ColourModeFollowsAnsiColorAndColor256) {
    console.termFlags = TermKeypad | TermScreen | TermEnterExit | TermColour;
    // SetOption stores the value and applies it at once. In screen mode only the colour bits
    // change, and TermScreen stays set.
    SetOption("Color256", "on");
    EXPECT_EQ(console.termFlags & (TermColour | TermColour256), TermColour | TermColour256);
    EXPECT_EQ(console.termFlags & TermScreen, TermScreen);
    SetOption("col_search", "196");
    EXPECT_EQ(settings.col_search, 196);  // colour numbers read whole in 256-colour mode
    SetOption("Color256", "off");
    EXPECT_EQ(console.termFlags & (TermColour | TermColour256), TermColour);
    // "196" outside 256-colour mode gives 9|17|14, which is 31.
    EXPECT_EQ(settings.col_search, 9 | 17 | 14);  // each digit d ORed in as d + 8
    SetOption("AnsiColor", "off");
    EXPECT_EQ(console.termFlags & (TermColour | TermColour256), 0);
    EXPECT_EQ(console.termFlags & TermScreen, TermScreen);

    // With no flags set, switching on Color256 sets both colour bits and nothing else.
    console.termFlags = 0; // outside screen mode only the bits change
    SetOption("Color256", "on");
    EXPECT_EQ(console.termFlags, TermColour | TermColour256);
}

TEST_F(SettingsTest, ZenSpaceCharNeedsOneThreeByteCharacter) {
    // Only a value of exactly one 3-byte character is taken. A two-byte or empty value leaves the
    // glyph from the previous ApplyOptions in place.
    storeOption("ZenSpaceChar", "\xE2\x96\xA1");  // U+25A1
    ApplyOptions();
    EXPECT_EQ(std::string(settings.ZenSpaceChar), "\xE2\x96\xA1");
    storeOption("ZenSpaceChar", "\xC3\xA9");      // two bytes: the glyph stays
    ApplyOptions();
    EXPECT_EQ(std::string(settings.ZenSpaceChar), "\xE2\x96\xA1");
    storeOption("ZenSpaceChar", "");
    ApplyOptions();
    EXPECT_EQ(std::string(settings.ZenSpaceChar), "\xE2\x96\xA1");
}

TEST_F(SettingsTest, CommentColourOffWhenEmpty) {
    // An empty col_ccomment gives -1, while an empty col_menuc gives 0.
    storeOption("col_ccomment", "");
    ApplyOptions();
    EXPECT_EQ(settings.col_ccomment, -1);
}

TEST_F(SettingsTest, SetOptionToggles) {
    // With a null value SetOption flips a boolean and writes "true" or "false", ignoring the case
    // of the name. SetOption(nullptr, nullptr) stores nothing and only applies.
    SetOption("Backup", nullptr);
    EXPECT_EQ(option("Backup"), "true");
    EXPECT_EQ(settings.Backup, 1);
    SetOption("backup", nullptr);
    EXPECT_EQ(option("Backup"), "false");
    EXPECT_EQ(settings.Backup, 0);
    storeOption("Number", "On");
    SetOption(nullptr, nullptr);  // only applies
    EXPECT_EQ(settings.Number, 1);
    op_opt_linenum();
    EXPECT_EQ(option("Number"), "false");
    EXPECT_EQ(settings.Number, 0);
}

TEST_F(SettingsTest, OptSetOverWriteTogglesAndSendsTheCursorShape) {
    // op_opt_set reads its arguments from keys.boundArgs. One name flips that boolean. In screen
    // mode it then sends the cursor shape, 3 for overwrite and 1 for insert.
    console.termFlags = TermScreen | TermColour;
    char key[] = "OverWrite";
    char* args[] = {key, nullptr};
    keys.boundArgs = args;
    op_opt_set();
    EXPECT_EQ(option("Overwrite"), "true");
    EXPECT_EQ(settings.Overwrite, 1);
    EXPECT_EQ(sent, "\x1b[3 q");
    sent.clear();
    op_opt_set();
    EXPECT_EQ(option("overwrite"), "false");
    EXPECT_EQ(sent, "\x1b[1 q");

    char tab[] = "TabStop", six[] = "6";
    // A name followed by a value sets the option to that value.
    char* withValue[] = {tab, six, nullptr};
    keys.boundArgs = withValue;
    op_opt_set();
    EXPECT_EQ(settings.TabStop, 6);

    // With no arguments nothing is stored and nothing is sent.
    int count = options.store.count;
    char* none[] = {nullptr};
    keys.boundArgs = none;
    sent.clear();
    op_opt_set();
    EXPECT_EQ(options.store.count, count);
    EXPECT_EQ(sent, "");
}

TEST(WidthRules, TabStopComesFromTheCurrentSlot) {
    // A plain test with no fixture, so the globals it changes are saved here and restored at the
    // end.
    Settings saved = settings;
    int savedSlot = editor.curSlot;
    settings.TabStop = 4;
    editor.curSlot = -1;
    EXPECT_EQ(currentWidthRules().tabStop, 4);
    // A tab at column 5 with stop 4 reaches column 8, so its width is 3. With stop 8 it also
    // reaches 8, again width 3.
    EXPECT_EQ(clusterWidth("\t", Columns(5), currentWidthRules()).n, 3);
    editor.curSlot = 0; // a free slot does not count
    EXPECT_EQ(currentWidthRules().tabStop, 4);
    // A slot counts once its file has a name. From then on the tab stop comes from that file and
    // not from settings.
    std::strcpy(editor.slots[0].file.name, "/tmp/a.c");
    editor.slots[0].file.tabStop = 8;
    EXPECT_EQ(currentWidthRules().tabStop, 8);
    EXPECT_EQ(clusterWidth("\t", Columns(5), currentWidthRules()).n, 3);
    editor.curSlot = 8; // asking for a first file: no slot
    EXPECT_EQ(currentWidthRules().tabStop, 4);
    // A tab stop of 0 acts like 8 in this case: from column 3 the tab reaches 8, width 5, and the
    // same holds for widthRules(-2).
    settings.TabStop = 0;
    EXPECT_EQ(clusterWidth("\t", Columns(3), currentWidthRules()).n, 5); // never a division by zero
    EXPECT_EQ(clusterWidth("\t", Columns(3), widthRules(-2)).n, 5);
    settings = saved;
    editor.curSlot = savedSlot;
    editor.slots[0].file.name[0] = 0;
}
