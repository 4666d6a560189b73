// The binding store, argument vectors and the default key maps.
#include "console/state.h"
#include "input/keymap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/sequences.h"
#include "frame/commands.h"

namespace {

// Each test starts and ends with every key map and the sequence table emptied, because keys and
// the sequence table are shared state that would otherwise carry bindings from one test into the
// next.
class KeyMapTest : public ::testing::Test {
protected:
    void SetUp() override {
        // reset sets every map's count to zero and leaves boundArgs on an empty, null-terminated
        // list, as ClearingTheMapsResetsBoundArgs checks.
        keys.reset();
        // Emptied here so that the 96 sequences DefaultsOfAllThreeMaps expects after
        // installKeyMaps are counted from zero.
        clearSequences();
    }
    void TearDown() override {
        keys.reset();
        clearSequences();
    }

    // The binding a key name leads to in a map, or null.
    static KeyBinding* bindingFor(int map, const char* keyName) {
        // This local array hides the global keys. parseKeyName fills up to two key codes and
        // returns 0 for a name it cannot read; "^KW", for example, gives 11 and 23.
        int32_t keys[2];
        if (parseKeyName(keyName, 2, keys) == 0) return nullptr;
        return findBinding(map, keys[0], keys[1], nullptr);
    }

    // Collects the arguments up to the first null, at most BindingArgCount of them, and also
    // checks the slot past the last one, so every args array must end with a null terminator.
    static std::vector<std::string> argsOf(const KeyBinding* b) {
        std::vector<std::string> out;
        for (int i = 0; i < BindingArgCount && b->args[i]; i++) out.push_back(b->args[i]);
        EXPECT_EQ(b->args[BindingArgCount], nullptr);
        return out;
    }
};

// Even before any binding has run, boundArgs points at an empty list rather than being null.
TEST_F(KeyMapTest, BoundArgsIsNeverNull) {
    ASSERT_NE(keys.boundArgs, nullptr);
    EXPECT_EQ(keys.boundArgs[0], nullptr);
}

// The second letter of a pair is stored as its control code: W becomes 23. That is why "^KW",
// "^Kw" and "^K^W" all reach the one binding.
TEST_F(KeyMapTest, LetterSecondKeysNameOneBinding) {
    bindDefault(MapEditor, "^KW", "file_toggle");
    ASSERT_EQ(keys.maps[MapEditor].count, 1);
    EXPECT_EQ(keys.maps[MapEditor].bindings[0].key, 11);
    EXPECT_EQ(keys.maps[MapEditor].bindings[0].key2, 23);
    for (const char* name : {"^KW", "^Kw", "^K^W"}) {
        KeyBinding* b = bindingFor(MapEditor, name);
        ASSERT_NE(b, nullptr) << name;
        EXPECT_EQ(b->command, Cmd::op_file_toggle) << name;
    }
    // Binding the same pair under another spelling reuses it.
    bindDefault(MapEditor, "^K^W", "file_quit");
    // The pair is already bound, so the second bindDefault adds nothing and keeps the first
    // command.
    EXPECT_EQ(keys.maps[MapEditor].count, 1);
    EXPECT_EQ(bindingFor(MapEditor, "^Kw")->command, Cmd::op_file_toggle);
}

// After Escape, the second key matches as an upper-case letter, a lower-case letter or the control
// code (O, o, 15).
TEST_F(KeyMapTest, EscapePairMatchesLetterInAnyForm) {
    bindDefault(MapEditor, "[ESC]O", "file_open");
    for (int32_t second : {int32_t('O'), int32_t('o'), int32_t(15)}) {
        KeyBinding* b = findBinding(MapEditor, 27, second, nullptr);
        ASSERT_NE(b, nullptr) << second;
        EXPECT_EQ(b->command, Cmd::op_file_open);
    }
    // Non-letters are not folded: '[' (91) and '_' (95) stay themselves.
    bindKey(MapEditor, 0, Cmd::op_file_quit, 27, '[');
    // The new binding is appended at index 1, and its second key 91 is stored as given.
    EXPECT_EQ(keys.maps[MapEditor].bindings[1].key2, '[');
    // Escape followed by Escape matches neither the ESC O binding nor the ESC [ binding.
    EXPECT_EQ(findBinding(MapEditor, 27, 27, nullptr), nullptr);
}

// status is set to 1 when a whole binding is found, to -1 when the first key only starts a pair,
// and to 0 otherwise. It starts at 7 to show that every call writes it.
TEST_F(KeyMapTest, FindBindingReportsPrefixes) {
    bindDefault(MapEditor, "^E", "cursor_up");
    bindDefault(MapEditor, "^KW", "file_toggle");
    int status = 7;
    KeyBinding* b = findBinding(MapEditor, 5, -1, &status);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(b->command, Cmd::op_cursor_up);

    EXPECT_EQ(findBinding(MapEditor, 11, -1, &status), nullptr);
    EXPECT_EQ(status, -1);  // ^K starts a pair
    // A wrong second key after a prefix still reports -1, not 0.
    EXPECT_EQ(findBinding(MapEditor, 11, 'X', &status), nullptr);
    EXPECT_EQ(status, -1);
    EXPECT_EQ(findBinding(MapEditor, 12, -1, &status), nullptr);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(findBinding(MapSys, 5, -1, &status), nullptr);  // maps are separate
    EXPECT_EQ(status, 0);
    // A map number outside the three maps finds nothing and reports 0.
    EXPECT_EQ(findBinding(3, 5, -1, &status), nullptr);
    EXPECT_EQ(status, 0);
}

// Fills the filer map to KeyMapCapacity. After that, bindKey returns null and bindDefault drops
// the binding without a word, and the count never goes past the capacity.
TEST_F(KeyMapTest, MapHoldsTwoHundredBindings) {
    for (int i = 0; i < KeyMapCapacity; i++)
        ASSERT_NE(bindKey(MapFiler, 0, 0, 0x100 + i, -1), nullptr) << i;
    EXPECT_EQ(bindKey(MapFiler, 0, 0, 0x1000, -1), nullptr);
    EXPECT_EQ(keys.maps[MapFiler].count, KeyMapCapacity);
    EXPECT_EQ(findBinding(MapFiler, 0x1000, -1, nullptr), nullptr);
    bindDefault(MapFiler, "q", "effEscape");
    EXPECT_EQ(keys.maps[MapFiler].count, KeyMapCapacity);
    // Map numbers below zero or past the last map are refused.
    EXPECT_EQ(bindKey(-1, 0, 0, 1, -1), nullptr);
    EXPECT_EQ(bindKey(3, 0, 0, 1, -1), nullptr);
}

// The command text is an op name, with or without an op_ prefix and in any case. The rest of the
// text becomes the arguments.
TEST_F(KeyMapTest, OpNameWithOrWithoutPrefixInAnyCase) {
    bindDefault(MapEditor, "^V", "opt_set OverWrite");
    bindDefault(MapEditor, "^O", "op_OPT_SET OverWrite");
    for (const char* name : {"^V", "^O"}) {
        KeyBinding* b = bindingFor(MapEditor, name);
        ASSERT_NE(b, nullptr) << name;
        EXPECT_EQ(b->command, Cmd::op_opt_set) << name;
        EXPECT_EQ(b->isMacro, 0);
        EXPECT_EQ(argsOf(b), std::vector<std::string>{"OverWrite"}) << name;
    }
    // System and filer op names are resolved in the same way, each against its own map's commands.
    bindDefault(MapSys, "[ESC]", "SYSESCAPE");
    bindDefault(MapFiler, "[ESC]", "op_effescape");
    ASSERT_NE(bindingFor(MapSys, "[ESC]"), nullptr);
    EXPECT_EQ(bindingFor(MapSys, "[ESC]")->command, SysCmd::op_SysEscape);
    ASSERT_NE(bindingFor(MapFiler, "[ESC]"), nullptr);
    EXPECT_EQ(bindingFor(MapFiler, "[ESC]")->command, EffCmd::op_EffEscape);
}

// An unknown command, an unreadable or empty key name, another map's op name or part of a name
// each leave the map empty.
TEST_F(KeyMapTest, NothingIsBoundFromUnknownNames) {
    bindDefault(MapEditor, "^E", "no_such_command");
    bindDefault(MapEditor, "[NOPE]", "cursor_up");
    bindDefault(MapEditor, "", "cursor_up");
    bindDefault(MapEditor, "^E", "effEscape");  // a filer name is not an editor command
    bindDefault(MapEditor, "^E", "cursor");     // op names are matched whole
    EXPECT_EQ(keys.maps[MapEditor].count, 0);
}

// When the same key or pair is bound twice, the first command and its arguments stay.
TEST_F(KeyMapTest, FirstBindingOfAPairWins) {
    bindDefault(MapEditor, "\\[UP]", "cursor_pup");
    bindDefault(MapEditor, "\\[UP]", "cursor_sup");
    bindDefault(MapEditor, "^K1", "jump_Mark 1");
    bindDefault(MapEditor, "^K1", "jump_before 2");
    ASSERT_EQ(keys.maps[MapEditor].count, 2);
    EXPECT_EQ(bindingFor(MapEditor, "\\[UP]")->command, Cmd::op_cursor_pup);
    KeyBinding* mark = bindingFor(MapEditor, "^K1");
    EXPECT_EQ(mark->command, Cmd::op_jump_mark);
    EXPECT_EQ(argsOf(mark), std::vector<std::string>{"1"});
}

// Arguments split on blanks and tabs and stop at three. Quotes group words and are dropped even
// inside a word, and an unclosed quote runs to the end of the text.
TEST_F(KeyMapTest, ArgumentParsing) {
    const struct {
        const char* text;
        std::vector<std::string> args;
    } rows[] = {
        {"OverWrite", {"OverWrite"}},
        {"  \t 1", {"1"}},
        {"a b c d", {"a", "b", "c"}},  // at most three
        {"\"two words\" x", {"two words", "x"}},
        {"a\"b c\"d  e", {"ab cd", "e"}},
        {"\"unclosed quote", {"unclosed quote"}},
        {"", {}},
        {"   ", {}},
    };
    KeyBinding* b = bindKey(MapEditor, 0, Cmd::op_opt_set, 1, -1);
    ASSERT_NE(b, nullptr);
    for (const auto& r : rows) {
        // Each call replaces the arguments left by the call before.
        setBindingArgs(b, r.text);
        EXPECT_EQ(argsOf(b), r.args) << r.text;
    }
    setBindingArgs(b, "x");
    // Null text clears the arguments.
    setBindingArgs(b, nullptr);
    EXPECT_EQ(b->args[0], nullptr);
}

// installKeyMaps fills all three empty maps and, before them, the terminal sequence table.
TEST_F(KeyMapTest, DefaultsOfAllThreeMaps) {
    installKeyMaps();
    // Every listed key, less the two repeated ones of the editor map.
    EXPECT_EQ(keys.maps[MapEditor].count, 117);
    EXPECT_EQ(keys.maps[MapSys].count, 33);
    EXPECT_EQ(keys.maps[MapFiler].count, 35);
    EXPECT_EQ(console.sequenceTable.count, 96); // the terminal sequences come first

    const struct {
        int map;
        const char* keys;
        int command;
        std::vector<std::string> args;
    } rows[] = {
        {MapEditor, "^KW", Cmd::op_file_toggle, {}},
        {MapEditor, "[F02]", Cmd::op_file_toggle, {}},
        {MapEditor, "[ESC]q", Cmd::op_file_quit, {}},
        {MapEditor, "[ESC]G", Cmd::op_misc_insert_output, {}},
        {MapEditor, "[UP]", Cmd::op_cursor_up, {}},
        {MapEditor, "\\[UP]", Cmd::op_cursor_pup, {}},
        {MapEditor, "\\[DOWN]", Cmd::op_cursor_pdown, {}},
        {MapEditor, "^QE", Cmd::op_cursor_sup, {}},
        {MapEditor, "^[PGDN]", Cmd::op_cursor_bottom, {}},
        {MapEditor, "^QJ", Cmd::op_jump_line, {}},
        {MapEditor, "^K3", Cmd::op_jump_mark, {"3"}},
        {MapEditor, "^Q4", Cmd::op_jump_before, {"4"}},
        {MapEditor, "^H", Cmd::op_del_bs, {}},
        {MapEditor, "[BS]", Cmd::op_del_bs, {}},
        {MapEditor, "^@", Cmd::op_search_paging, {}},
        {MapEditor, "^\\", Cmd::op_misc_kmacro, {}},
        {MapEditor, "[INS]", Cmd::op_opt_set, {"OverWrite"}},
        {MapEditor, "\\[F01]", Cmd::op_menu_opt, {}},
        {MapEditor, "[ESC]V", Cmd::op_misc_redraw, {}},
        {MapSys, "[ESC]", SysCmd::op_SysEscape, {}},
        {MapSys, "^W", SysCmd::op_SysRollup, {}},
        {MapSys, "\\[RIGHT]", SysCmd::op_SysCursorrightside, {}},
        {MapSys, "\\[F01]", SysCmd::op_SysOptionMenu, {}},
        {MapFiler, "[TAB]", EffCmd::op_EffWindowChange, {}},
        {MapFiler, "\\", EffCmd::op_EffChangeDir, {"/"}},
        {MapFiler, "~", EffCmd::op_EffChangeDir, {"~"}},
        {MapFiler, "[BS]", EffCmd::op_EffChangeDir, {".."}},
        {MapFiler, "p", EffCmd::op_EffChangeDir, {}},
        {MapFiler, "[SPACE]", EffCmd::op_EffMarkChange, {}},
        {MapFiler, "*", EffCmd::op_EffMaskClear, {}},
    };
    // Each row is looked up through its key name, then checked for both its command and its exact
    // arguments.
    for (const auto& r : rows) {
        KeyBinding* b = bindingFor(r.map, r.keys);
        ASSERT_NE(b, nullptr) << r.map << " " << r.keys;
        EXPECT_EQ(b->command, r.command) << r.map << " " << r.keys;
        EXPECT_EQ(argsOf(b), r.args) << r.map << " " << r.keys;
    }
    // ^Q and ^K are prefixes only.
    int status;
    // 17 is ^Q and 11 is ^K. Both only start pairs.
    EXPECT_EQ(findBinding(MapEditor, 17, -1, &status), nullptr);
    EXPECT_EQ(status, -1);
    EXPECT_EQ(findBinding(MapEditor, 11, -1, &status), nullptr);
    EXPECT_EQ(status, -1);
}

// installKeyMaps leaves alone any map that already holds bindings. The editor keeps its single
// key, while the two empty maps get their defaults.
TEST_F(KeyMapTest, MapWithBindingsGetsNoDefaults) {
    // As if the rc file had bound one editor key.
    ASSERT_NE(bindKey(MapEditor, 0, Cmd::op_file_quit, 'q', -1), nullptr);
    installKeyMaps();
    EXPECT_EQ(keys.maps[MapEditor].count, 1);
    EXPECT_EQ(bindingFor(MapEditor, "^E"), nullptr);
    EXPECT_EQ(keys.maps[MapSys].count, 33);
    EXPECT_EQ(keys.maps[MapFiler].count, 35);
}

TEST_F(KeyMapTest, ClearingTheMapsResetsBoundArgs) {
    installKeyMaps();
    // boundArgs is pointed into a binding's own storage. reset must move it back to an empty list
    // instead of leaving it inside a cleared map.
    keys.boundArgs = bindingFor(MapEditor, "^V")->args;
    keys.reset();
    ASSERT_NE(keys.boundArgs, nullptr);
    EXPECT_EQ(keys.boundArgs[0], nullptr);
    // Every map, not just the editor map, ends with zero bindings.
    for (const KeyMap& m : keys.maps)
        EXPECT_EQ(m.count, 0);
}

}  // namespace
