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

// What readCommand returned, as a text to compare: "none", "run N", "text C" (the character's
// bytes), "resize", "paste", "idle".
std::string shown(const Command& c) {
    switch (c.kind) {
    case Command::None: return "none";
    case Command::Run: return "run " + std::to_string(c.index);
    case Command::Text: return "text " + std::string(c.key.text());
    case Command::Paste: return "paste";
    case Command::Idle: return "idle";
    case Command::Resize: return "resize";
    }
    return "?";
}

std::string run(int index) { return "run " + std::to_string(index); }

class ReadCommandTest : public ScriptedInput {
  protected:
    static inline int resizes = 0; // size changes taken over
    void SetUp() override {
        ScriptedInput::SetUp();
        resizes = 0;
        relayoutAboveInput = [] { resizes++; };
    }
    void TearDown() override {
        relayoutAboveInput = nullptr;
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
        EXPECT_EQ(shown(readCommand(MapEditor)), "none") << int(prefix);
        EXPECT_EQ(shown(readCommand(MapEditor)), "text x") << int(prefix);
    }
}

TEST_F(ReadCommandTest, AResizeWhileAPrefixWaitsIsTakenAndTheWaitGoesOn) {
    ctrl('Q');
    resize();
    resize();
    type("d");
    EXPECT_EQ(shown(readCommand(MapEditor)), run(Cmd::op_cursor_sright));
    EXPECT_EQ(resizes, 2);
    EXPECT_EQ(currentMessage(), "^Q"); // the prefix echo is still shown
}

// A size change as the first key goes back to the reader's loop, which takes it over; a
// recording does not keep it.
TEST_F(ReadCommandTest, AResizeAsTheFirstKeyGoesBackToTheReadersLoop) {
    op_misc_kmacro();
    resize();
    EXPECT_EQ(shown(readCommand(MapSys)), "resize");
    EXPECT_EQ(resizes, 0);
    EXPECT_EQ(keys.macroState, MacroRecording);
    EXPECT_TRUE(keys.macroBuffer.empty());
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
    EXPECT_EQ(shown(readCommand(MapEditor)), "text x");
}

// The key a command reads after its own skips size changes, comes whole, and a recording keeps
// it for the replay.
TEST_F(ReadCommandTest, TheKeyAfterACommandIsWholeAndRecorded) {
    op_misc_kmacro();
    resize();
    type("あ");
    KeyPress key = readCommandKey();
    EXPECT_EQ(key.ch, U'あ');
    EXPECT_EQ(key.text(), "あ");
    EXPECT_EQ(resizes, 1);
    ASSERT_EQ(keys.macroBuffer.size(), 1u);
    EXPECT_EQ(keys.macroBuffer[0].key.text(), "あ");
}

// While recording, a typed character after a prefix binds nothing: key names give one byte
// per key, so such a binding would catch every character that starts with the same byte.
TEST_F(ReadCommandTest, AMultiByteSecondKeyBindsNoMacro) {
    op_misc_kmacro();
    type("a");
    EXPECT_EQ(shown(readCommand(MapEditor)), "text a");
    ctrl('K');
    type("あ");
    EXPECT_EQ(shown(readCommand(MapEditor)), "none");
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
        EXPECT_EQ(shown(readCommand(MapEditor)), "text a");
        c.press();
        EXPECT_EQ(shown(readCommand(MapEditor)), "none") << c.message;
        EXPECT_EQ(keys.macroState, MacroJustBound) << c.message;
        type("b");
        EXPECT_EQ(shown(readCommand(MapEditor)), "text b");
        EXPECT_EQ(currentMessage(), c.message);
    }
}

} // namespace

// A macro keeps whole characters: what was typed while recording, and the key a command read
// after its own, come back whole and in order when the macro is replayed.
TEST_F(ReadCommandTest, AMacroReplaysWholeCharacters) {
    op_misc_kmacro();
    type("あ");
    EXPECT_EQ(shown(readCommand(MapEditor)), "text あ");
    type("漢");
    EXPECT_EQ(readCommandKey().text(), "漢");
    ctrl('O');
    EXPECT_EQ(shown(readCommand(MapEditor)), "none");
    ASSERT_EQ(keys.macroState, MacroJustBound);
    ctrl('O');
    EXPECT_EQ(shown(readCommand(MapEditor)), "none"); // the replay starts
    EXPECT_EQ(shown(readCommand(MapEditor)), "text あ");
    EXPECT_EQ(readCommandKey().text(), "漢");
    EXPECT_EQ(keys.macroState, MacroIdle);
}
