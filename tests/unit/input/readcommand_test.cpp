// Key reading driven by scripted console events through the real key maps: a key is a whole
// character wherever the editor waits for one (the second key of a prefix, a yes/no answer, a
// key that dismisses a message), a window-size change never ends such a wait, and a macro
// bound to any key is announced under that key's name.
#include "input/readcommand.h"

#include <gtest/gtest.h>

#include "frame/commands.h"
#include "input/prompts.h"
#include "input_fixture.h"

namespace {

class ReadCommandTest : public ScriptedInput {
  protected:
    static inline int resizes = 0; // size changes taken over
    void SetUp() override {
        ScriptedInput::SetUp();
        resizes = 0;
        onResize = [] { resizes++; };
    }
    void TearDown() override {
        onResize = nullptr;
        ScriptedInput::TearDown();
    }
    static void resize() {
        plat::ConsoleEvent e;
        e.kind = plat::ConsoleEvent::Resize;
        events.push_back(e);
    }
    static void wheelAway() {
        plat::ConsoleEvent e;
        e.kind = plat::ConsoleEvent::Wheel;
        e.wheel = 1;
        events.push_back(e);
    }
};

// After each prefix a typed Japanese character is no command, and none of its bytes is left
// over to be typed into the text: the next key is read as it was typed.
TEST_F(ReadCommandTest, AMultiByteSecondKeyIsNoCommandAndLeavesNoBytes) {
    for (char32_t prefix : {char32_t(17), char32_t(11), char32_t(27)}) { // ^Q, ^K, Escape
        key(prefix);
        type("あx");
        EXPECT_EQ(readCommand(MapEditor), CommandNone) << int(prefix);
        EXPECT_EQ(readCommand(MapEditor), CommandText | 'x') << int(prefix);
    }
}

TEST_F(ReadCommandTest, AResizeWhileAPrefixWaitsIsTakenAndTheWaitGoesOn) {
    ctrl('Q');
    resize();
    resize();
    type("d");
    EXPECT_EQ(readCommand(MapEditor), Cmd::op_cursor_sright);
    EXPECT_EQ(resizes, 2);
    EXPECT_EQ(currentMessage(), "^Q"); // the prefix echo is still shown
}

// A size change as the first key is taken over at once and reads as nothing.
TEST_F(ReadCommandTest, AResizeAsTheFirstKeyIsTakenAndReadsAsNothing) {
    resize();
    EXPECT_EQ(readCommand(MapSys), CommandNone);
    EXPECT_EQ(resizes, 1);
}

TEST_F(ReadCommandTest, QuestionsTakeWholeCharactersAndOutlastResizes) {
    const struct {
        const char* typed; // keys typed after a size change, in order
        int answer;
    } cases[] = {
        {"あy", 'y'},           {"\xef\xbd\x99", 'y'}, // full-width y
        {"\xef\xbd\x8e", 'n'},                         // full-width n
        {"\xef\xbc\xb9n", 'n'},                        // full-width Y is no answer
        {"x\x1b", 27},
    };
    for (const auto& c : cases) {
        resize();
        type(c.typed);
        EXPECT_EQ(askKey("Question ? (Y/N) "), c.answer) << c.typed;
    }
    EXPECT_EQ(resizes, 5);
}

TEST_F(ReadCommandTest, WaitingForAKeyTakesAWholeCharacter) {
    resize();
    type("あx");
    waitForKey();
    EXPECT_EQ(resizes, 1);
    EXPECT_EQ(readCommand(MapEditor), CommandText | 'x');
}

TEST_F(ReadCommandTest, TheBytesAfterACommandSkipResizes) {
    resize();
    type("a");
    EXPECT_EQ(readCommandByte(), 'a');
    EXPECT_EQ(resizes, 1);
}

// While recording, a typed character after a prefix binds nothing: key names give one byte
// per key, so such a binding would catch every character that starts with the same byte.
TEST_F(ReadCommandTest, AMultiByteSecondKeyBindsNoMacro) {
    op_misc_kmacro();
    type("a");
    EXPECT_EQ(readCommand(MapEditor), CommandText | 'a');
    ctrl('K');
    type("あ");
    EXPECT_EQ(readCommand(MapEditor), CommandNone);
    EXPECT_EQ(keys.macroState, MacroRecording);
    EXPECT_TRUE(keys.macros.empty());
}

// The message names the key as a binding would be written: the wheel and function keys by
// their key names, a punctuation key after a prefix as itself.
TEST_F(ReadCommandTest, TheBoundMacroIsAnnouncedUnderItsKeyName) {
    const struct {
        void (*press)();
        const char* message;
    } cases[] = {
        {[] { ctrl('O'); }, "KeyMacro set to ^O"},
        {[] { wheelAway(); }, "KeyMacro set to [WHUP]"},
        {[] {
             ctrl('K');
             type("/");
         },
         "KeyMacro set to ^K/"},
        {[] {
             ctrl('Q');
             ctrl('Z');
         },
         "KeyMacro set to ^QZ"},
        {[] {
             escape();
             type("*");
         },
         "KeyMacro set to [ESC]*"},
    };
    for (const auto& c : cases) {
        op_misc_kmacro();
        type("a");
        EXPECT_EQ(readCommand(MapEditor), CommandText | 'a');
        c.press();
        EXPECT_EQ(readCommand(MapEditor), CommandNone) << c.message;
        EXPECT_EQ(keys.macroState, MacroJustBound) << c.message;
        type("b");
        EXPECT_EQ(readCommand(MapEditor), CommandText | 'b');
        EXPECT_EQ(currentMessage(), c.message);
    }
}

} // namespace
