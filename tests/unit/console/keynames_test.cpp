// Key-name syntax and the key-name table.
#include "console/keynames.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>

#include "input/keymap.h"

namespace {

struct ParseRow {
    const char* text;
    int count;
    int32_t key1;
    int32_t key2;
};

TEST(ParseKeyName, Rows) {
    const ParseRow rows[] = {
        {"^KW", 2, 11, 'W'},
        {"^K^W", 2, 11, 23},
        {"^Kw", 2, 11, 'w'},  // folded only when bound or looked up
        {"[ESC]O", 2, 27, 'O'},
        {"\\[LEFT]", 1, 0x1FF51, -1},
        {"^[LEFT]", 1, 0x2FF51, -1},
        {"@[F01]", 1, 0x4FFBE, -1},
        {"[PGUP]", 1, 0xFF55, -1},
        {"[Page_Up]", 1, 0xFF55, -1},
        {"[page_up]", 1, 0xFF55, -1},
        {"[E]", 1, 27, -1},          // first entry beginning with E
        {"[F1]", 1, 0xFFBE, -1},
        {"[F10]", 1, 0xFFC7, -1},
        {"^@", 1, 0, -1},
        {"^_", 1, 31, -1},
        {"^\\", 1, 28, -1},
        {"^^", 1, 30, -1},
        {"\\", 1, '\\', -1},         // a prefix that ends the name is the character
        {"^", 1, '^', -1},
        {"@", 1, '@', -1},
        {"\\a", 1, 'a', -1},         // Shift and Alt leave plain characters alone
        {"@x", 1, 'x', -1},
        {"^K\\", 2, 11, '\\'},
        {"^[", 1, 27, -1},           // no bracketed name follows: Ctrl+[
        {"[", 1, '[', -1},
        {"[]", 2, '[', ']'},
        {"[TAB][SPACE]", 2, 9, 32},
        {"^[F02]^[F03]", 2, 0x2FFBF, 0x2FFC0},
        {"abc", 2, 'a', 'b'},        // at most two keys are read
        {"\xC3\xA9", 2, 0xC3, 0xA9}, // UTF-8 arrives one byte per key
        {"", 0, -1, -1},
        {"[NOPE]", 0, -1, -1},       // unknown name: the whole text is unusable
        {"^K[NOPE]", 0, -1, -1},
    };
    for (const ParseRow& r : rows) {
        int32_t keys[2] = {99, 99};
        EXPECT_EQ(parseKeyName(r.text, 2, keys), r.count) << r.text;
        EXPECT_EQ(keys[0], r.key1) << r.text;
        EXPECT_EQ(keys[1], r.key2) << r.text;
    }
}

TEST(ParseKeyName, ReadsOnlyTheKeysAskedFor) {
    int32_t keys[2];
    EXPECT_EQ(parseKeyName("^KW", 1, keys), 1);
    EXPECT_EQ(keys[0], 11);
    EXPECT_EQ(keys[1], -1);
    // A bad name past the keys read does not spoil them.
    EXPECT_EQ(parseKeyName("[UP][NOPE]", 1, keys), 1);
    EXPECT_EQ(keys[0], 0xFF52);
}

// Every bracketed name the default maps and the built-in sequences use.
TEST(KeyNameTable, NamesOfTheDefaults) {
    const struct {
        const char* name;
        int32_t value;
    } rows[] = {
        {"UP", 0xFF52},     {"DOWN", 0xFF54},  {"LEFT", 0xFF51},     {"RIGHT", 0xFF53},
        {"HOME", 0xFF50},   {"END", 0xFF57},   {"PGUP", 0xFF55},     {"PGDN", 0xFF56},
        {"INS", 0xFF63},    {"DEL", 0xFFFF},   {"BS", 0xFF08},       {"CR", 13},
        {"ESC", 27},        {"TAB", 9},        {"SPACE", 32},        {"F01", 0xFFBE},
        {"F02", 0xFFBF},    {"F03", 0xFFC0},   {"F04", 0xFFC1},      {"F05", 0xFFC2},
        {"F06", 0xFFC3},    {"F07", 0xFFC4},   {"F08", 0xFFC5},      {"F09", 0xFFC6},
        {"F10", 0xFFC7},    {"F11", 0xFFC8},   {"F12", 0xFFC9},      {"Page_Up", 0xFF55},
        {"Page_Down", 0xFF56}, {"RLDN", 0xFF55}, {"RLUP", 0xFF56},   {"CLR", 0xFF0B},
        {"WHUP", 0xFFF0},   {"Wheel_UP", 0xFFF0}, {"WHDN", 0xFFF1},  {"Whell_Down", 0xFFF1},
        {"Linefeed", 10},   {"Return", 13},    {"Escape", 27},       {"Tab", 9},
        {"BackSpace", 0xFF08}, {"Delete", 0xFFFF}, {"Insert", 0xFF63}, {"EuroSign", 0x20AC},
        {"KP_Enter", 0xFF8D},
    };
    for (const auto& r : rows) {
        int32_t v = -1;
        EXPECT_TRUE(lookupKeyName(r.name, v)) << r.name;
        EXPECT_EQ(v, r.value) << r.name;
    }
}

TEST(KeyNameTable, LookupIsCaseBlindPrefixInTableOrder) {
    int32_t v = -1;
    // Names differing only in case, and names that begin longer ones, give the first row.
    ASSERT_TRUE(lookupKeyName("Greek_alphaaccent", v));
    EXPECT_EQ(v, 0x7A1);  // Greek_ALPHAaccent comes first
    ASSERT_TRUE(lookupKeyName("greek_alpha", v));
    EXPECT_EQ(v, 0x7A1);
    ASSERT_TRUE(lookupKeyName("pg", v));
    EXPECT_EQ(v, 0xFF55);
    ASSERT_TRUE(lookupKeyName("e", v));
    EXPECT_EQ(v, 27);
    EXPECT_FALSE(lookupKeyName("", v));
    EXPECT_FALSE(lookupKeyName("NoSuchKey", v));
    // Groups left out: Latin-1 and 3270.
    EXPECT_FALSE(lookupKeyName("ssharp", v));
    EXPECT_FALSE(lookupKeyName("3270_Enter", v));
}

TEST(KeyNameTable, LayoutOfRowsAndAdditions) {
    ASSERT_EQ(keyNameCount(), keyNameTableRows);
    const char* top[] = {"Tab", "Linefeed", "Return", "CR", "Escape",
                         "ESC", "SPACE", "BackSpace", "BS"};
    for (int i = 0; i < 9; i++) EXPECT_STREQ(keyNameTable[i].name, top[i]);

    // Each addition sits directly after the name it abbreviates.
    const struct {
        const char* after;
        const char* next;
    } pairs[] = {
        {"Clear", "CLR"}, {"Delete", "DEL"}, {"Page_Up", "PGUP"}, {"PGUP", "RLDN"},
        {"Page_Down", "PGDN"}, {"PGDN", "RLUP"}, {"Insert", "INS"}, {"Num_Lock", "WHUP"},
        {"WHUP", "Wheel_UP"}, {"Wheel_UP", "WHDN"}, {"WHDN", "Whell_Down"}, {"F1", "F01"},
        {"F9", "F09"},
    };
    for (const auto& p : pairs) {
        int at = -1;
        for (int i = 0; i < keyNameTableRows; i++)
            if (strcmp(keyNameTable[i].name, p.after) == 0) at = i;
        ASSERT_GE(at, 0) << p.after;
        ASSERT_LT(at + 1, keyNameTableRows);
        EXPECT_STREQ(keyNameTable[at + 1].name, p.next) << p.after;
    }
    // The keysym rows the top rows replace are left out.
    for (int i = 0; i < keyNameTableRows; i++) {
        int32_t v = keyNameTable[i].value;
        EXPECT_TRUE(v != 0xFF09 && v != 0xFF0A && v != 0xFF0D && v != 0xFF1B)
            << keyNameTable[i].name;
    }
}

}  // namespace

// Every key is named in the key-name syntax, and the name reads back as the same key (a
// letter after a prefix as the control letter a binding stores).
TEST(KeyName, NamesReadBackAsTheSameKeys) {
    const struct {
        int32_t key, key2;
        const char* name;
    } rows[] = {
        {15, -1, "^O"},
        {0, -1, "^@"},
        {27, -1, "[ESC]"},
        {28, -1, "^\\"},
        {0xFFF0, -1, "[WHUP]"},
        {0xFFF1, -1, "[WHDN]"},
        {0xFFBE, -1, "[F1]"},
        {0xFFC9, -1, "[F12]"},
        {0x1FF52, -1, "\\[Up]"},
        {0x2FF55, -1, "^[Prior]"},
        {0x4FFBE, -1, "@[F1]"},
        {11, 'w', "^KW"},
        {11, 23, "^KW"},
        {17, '1', "^Q1"},
        {17, '/', "^Q/"},
        {17, '^', "^Q^"},
        {17, '[', "^Q["},
        {11, ' ', "^K[SPACE]"},
        {27, 27, "[ESC][ESC]"},
        {27, 0xFF52, "[ESC][Up]"},
        {11, 0x2FFBE, "^K^[F1]"},
    };
    for (const auto& r : rows) {
        std::string name = keySequenceName(r.key, r.key2);
        EXPECT_EQ(name, r.name);
        int32_t keys[2];
        int n = parseKeyName(name.c_str(), 2, keys);
        ASSERT_EQ(n, r.key2 < 0 ? 1 : 2) << name;
        EXPECT_EQ(keys[0], r.key) << name;
        if (r.key2 < 0) continue;
        auto fold = [](int32_t k) { return k < 128 && isalpha(k) ? k & 0x1F : k; };
        EXPECT_EQ(fold(keys[1]), fold(r.key2)) << name;
    }
    EXPECT_EQ(keyName(0xE3), "");  // one byte of a character has no name of its own
}
