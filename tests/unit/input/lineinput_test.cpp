// The line input: names made absolute, completion candidates from a directory, and the input
// box driven by scripted keys through the real key maps — completion with Tab, the typed
// prefix, history recall, literal input, the length limit and what Escape leaves behind.
#include "console/state.h"
#include "input/lineinput.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>

#include "config/masks.h"
#include "config/settings.h"
#include "display/render.h"
#include "input_fixture.h"
#include "../text/text_lines.h"

namespace fs = std::filesystem;

namespace {

class TempDir {
public:
    TempDir() {
        path = fs::temp_directory_path() / ("zib-lineinput-" + std::to_string(std::random_device{}()));
        fs::create_directories(path);
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    void file(const std::string& name) { std::ofstream(path / name) << "x\n"; }
    std::string str() const { return path.string(); }
    fs::path path;
};

std::vector<std::string> sorted(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
}

}  // namespace

TEST(BuildCompletions, FilesStartingWithThePrefixInEitherCase) {
    TempDir dir;
    for (const char* n : {"readme.txt", "Report.md", "other.c", "RE"}) dir.file(n);
    fs::create_directory(dir.path / "results");  // a directory is never a candidate
    EXPECT_EQ(sorted(buildCompletions(dir.str(), "re")), (std::vector<std::string>{"RE", "Report.md", "readme.txt"}));
    EXPECT_EQ(sorted(buildCompletions(dir.str(), "REP")), (std::vector<std::string>{"Report.md"}));
    EXPECT_EQ(sorted(buildCompletions(dir.str(), "")),
              (std::vector<std::string>{"RE", "Report.md", "other.c", "readme.txt"}));
    EXPECT_TRUE(buildCompletions(dir.str(), "x").empty());
    EXPECT_TRUE(buildCompletions(dir.str() + "/missing", "").empty());
}

TEST(BuildCompletions, MaskFilterDropsEntries) {
    TempDir dir;
    dir.file("keep.txt");
    dir.file("drop.bak");
    Settings saved = settings;
    buildMaskList(settings.HideExt, ".bak");
    EXPECT_EQ(buildCompletions(dir.str(), ""), (std::vector<std::string>{"keep.txt"}));
    settings = saved;
}

// ---- The box ---------------------------------------------------------------------------------

class LineInputTest : public ScriptedInput {
protected:
    TempDir dir;

    // Makes slot 0 current with one empty line, as a file in the temporary directory.
    void openSlot(const std::string& name) {
        editor.curSlot = 0;
        snprintf(cur().file.name, FileNameSize, "%s/%s", dir.str().c_str(), name.c_str());
        appendLines(emptyLineSource, &cur());
        cur().cursor.node = nullptr;
        cur().cursor.line = cur().view.cursorRow = 1;
        loadCurrentLine();
    }
    // Runs one box and returns its result and text.
    std::pair<int, std::string> ask(int kind, const std::string& initial = "") {
        std::string buffer = initial;
        int r = lineInput("Title", buffer, 40, 2048, kind, -1);
        return {r, buffer};
    }
    std::string in(const std::string& name) { return dir.str() + "/" + name; }
};

TEST_F(LineInputTest, TabCyclesThroughTheCandidatesOfThePrefix) {
    for (const char* n : {"Read.txt", "remote.c", "zeta.txt"}) dir.file(n);
    openSlot("own.txt");
    std::vector<std::string> order = buildCompletions(dir.str(), "re");
    ASSERT_EQ(sorted(order), (std::vector<std::string>{"Read.txt", "remote.c"}));
    for (int tabs = 1; tabs <= 3; tabs++) {
        type("re");
        for (int i = 0; i < tabs; i++) key('\t');
        enter();
        auto [r, text] = ask(InputFileName);
        EXPECT_EQ(r, 1);
        // After the last candidate the first comes again.
        EXPECT_EQ(text, in(order[(tabs - 1) % 2])) << tabs << " Tabs";
    }
}

TEST_F(LineInputTest, TypingAfterTabStartsAgainFromThePrefix) {
    for (const char* n : {"Read.txt", "remote.c"}) dir.file(n);
    openSlot("own.txt");
    type("re\tx\n");
    EXPECT_EQ(ask(InputFileName).second, in("rex"));
    // Backspace after Tab shortens the typed prefix, not the shown candidate.
    type("re\t");
    key(8);
    enter();
    EXPECT_EQ(ask(InputFileName).second, in("r"));
    // Backspace removes a whole character from the prefix.
    type("aあ");
    key(8);
    enter();
    EXPECT_EQ(ask(InputFileName).second, in("a"));
}

TEST_F(LineInputTest, TabWithoutCandidatesAndOutsideFileNamesDoesNothing) {
    openSlot("own.txt");
    type("zz\t\n");
    EXPECT_EQ(ask(InputFileName).second, in("zz"));
    type("a\tb\n");
    EXPECT_EQ(ask(InputOutput).second, "ab");
}

TEST_F(LineInputTest, AcceptingAnEmptyFileNameGivesTheDirectory) {
    openSlot("own.txt");
    enter();
    auto [r, text] = ask(InputFileName);
    EXPECT_EQ(r, 1);
    EXPECT_EQ(text, dir.str() + "/");
}

TEST_F(LineInputTest, EscapeKeepsTheInitialText) {
    openSlot("own.txt");
    type("typed");
    escape();
    auto [r, text] = ask(InputFileName, "first.txt");
    EXPECT_EQ(r, -1);
    EXPECT_EQ(text, in("first.txt"));  // made absolute all the same
    type("typed");
    escape();
    EXPECT_EQ(ask(InputOutput, "keep"), std::make_pair(-1, std::string("keep")));
    EXPECT_TRUE(historyList(HistOutput).empty());
}

TEST_F(LineInputTest, UpSkipsTheCurrentFilesOwnName) {
    openSlot("own.txt");
    touchHistory(in("older.txt"), HistFiles);
    touchHistory(in("own.txt"), HistFiles);  // the most recent entry is the file itself
    vkey(plat::VkUp);
    enter();
    EXPECT_EQ(ask(InputFileName).second, in("older.txt"));
    // With nothing older the field keeps the last entry shown.
    vkey(plat::VkUp);
    vkey(plat::VkUp);
    enter();
    EXPECT_EQ(ask(InputFileName).second, in("older.txt"));
}

TEST_F(LineInputTest, HistoryRecallUpAndDown) {
    struct Case {
        std::vector<uint16_t> keys;
        const char* want;
    };
    const Case cases[] = {
        {{plat::VkDown}, "start"},                              // Down before Up does nothing
        {{plat::VkUp}, "three"},
        {{plat::VkUp, plat::VkUp, plat::VkDown}, "three"},
        {{plat::VkUp, plat::VkUp, plat::VkUp, plat::VkUp}, "one"},  // no older entry: unchanged
        {{plat::VkUp, plat::VkDown, plat::VkDown}, "three"},    // no newer entry: unchanged
    };
    for (const Case& c : cases) {
        clearHistory();  // each accepted answer joins the list
        for (const char* t : {"one", "two", "three"}) appendHistory(t, HistOutput);
        for (uint16_t k : c.keys) vkey(k);
        enter();
        EXPECT_EQ(ask(InputOutput, "start").second, c.want);
    }
    // The plain kind has no history: Up leaves the field alone.
    vkey(plat::VkUp);
    enter();
    EXPECT_EQ(ask(InputPlain, "start").second, "start");
}

TEST_F(LineInputTest, AcceptedAnswersJoinTheHistoryOfTheirKind) {
    for (int i = 0; i < 2; i++) {
        type("same\n");
        EXPECT_EQ(ask(InputOutput), std::make_pair(1, std::string("same")));
    }
    ASSERT_EQ(historyList(HistOutput).size(), 2u);  // equal answers both stay
    EXPECT_EQ(historyList(HistOutput)[1].text, "same");
    enter();
    ask(InputOutput);  // an empty answer is not kept
    type("12\n");
    ask(InputPlain);
    type("ls\n");
    ask(InputShell);
    EXPECT_EQ(historyList(HistOutput).size(), 2u);
    EXPECT_EQ(historyList(HistShell).size(), 1u);
    for (int l = 0; l < HistListCount; l++) {
        if (l != HistOutput && l != HistShell) {
            EXPECT_TRUE(historyList(l).empty()) << l;
        }
    }
}

TEST_F(LineInputTest, ShellCommandsStartWithTheCursorAtTheBeginning) {
    type("x\n");
    EXPECT_EQ(ask(InputShell, "cmd").second, "xcmd");
    type("x\n");
    EXPECT_EQ(ask(InputOutput, "cmd").second, "cmdx");
}

TEST_F(LineInputTest, CursorKeysStepOverWholeCharacters) {
    // End, left over b, left over あ, Backspace removes a.
    vkey(plat::VkLeft);
    vkey(plat::VkLeft);
    key(8);
    enter();
    EXPECT_EQ(ask(InputOutput, "aあb").second, "あb");
    vkey(plat::VkLeft);
    vkey(plat::VkLeft);
    ctrl('g');  // delete the character at the cursor
    enter();
    EXPECT_EQ(ask(InputOutput, "aあb").second, "ab");
}

TEST_F(LineInputTest, LiteralInputTakesControlsAndWholeCharacters) {
    ctrl('p');
    key('\t');
    ctrl('p');
    ctrl('a');
    ctrl('p');
    type("あ");
    ctrl('p');
    vkey(plat::VkUp);  // not a character: nothing is inserted
    type("z\n");
    EXPECT_EQ(ask(InputOutput).second, "\t\x01あz");
}

TEST_F(LineInputTest, FullFieldTakesNothingMore) {
    std::string full(2048, 'a');
    type("b");
    ctrl('p');
    key('\t');
    enter();
    EXPECT_EQ(ask(InputPlain, full).second, full);
    // One byte short, a three-byte character still fits.
    type("あい\n");
    EXPECT_EQ(ask(InputPlain, full.substr(1)).second, full.substr(1) + "あ");
}

TEST_F(LineInputTest, LongFileNamePrefixIsNeverCutInsideACharacter) {
    openSlot("own.txt");
    // 2047 bytes of prefix and then a three-byte character: the field keeps whole characters.
    type(std::string(2047, 'p') + "あ\n");
    auto [r, text] = ask(InputFileName);
    EXPECT_EQ(r, 1);
    EXPECT_EQ(text, in(std::string(2047, 'p')));
}

TEST_F(LineInputTest, BoxPanesAreGoneAfterwards) {
    int before = paneCount();
    type("x\n");
    ask(InputOutput);
    EXPECT_EQ(paneCount(), before);
    EXPECT_EQ(keys.activeInput, nullptr);
}

// ---- Drawing per key -------------------------------------------------------------------------

namespace {

// Forty lines of a file, numbered from 1.
std::vector<std::string> numberedLines() {
    std::vector<std::string> lines;
    for (int n = 1; n <= 40; n++)
        lines.push_back("text row " + std::to_string(n) + " of the file");
    return lines;
}

}  // namespace

// The box over a file's text: every key read can run a check of the screen first.
class LineInputDrawing : public LineInputTest {
protected:
    static inline std::function<void()> beforeRead;
    static int checkedRead(plat::ConsoleEvent* out, int max) {
        if (beforeRead) beforeRead();
        return scriptRead(out, max);
    }
    void SetUp() override {
        LineInputTest::SetUp();
        setConsoleEventSource(checkedRead, scriptPending);
        editor.curSlot = 0;
        appendTextLines(numberedLines());
        cur().cursor.node = nullptr;
        cur().cursor.line = cur().view.cursorRow = 1;
        loadCurrentLine();
    }
    void TearDown() override {
        beforeRead = nullptr;
        LineInputTest::TearDown();
    }
    static int32_t& cell(int row, int col) {
        return console.vs.wantChar[size_t(row) * console.vs.cols + col];
    }
};

// A typed key changes the box only: the text under it is not drawn again (a mark put on a text
// row stays) until something else touched the screen, here the ^P echo on the message line.
TEST_F(LineInputDrawing, TypingDrawsOnlyTheBox) {
    int reads = 0;
    std::vector<bool> markKept;
    beforeRead = [&] {
        if (++reads == 1)
            cell(12, 60) = 'Z';
        else
            markKept.push_back(cell(12, 60) == 'Z');
    };
    type("abc");
    ctrl('h');
    ctrl('p');
    key('x');
    enter();
    EXPECT_EQ(ask(InputSearch).second, "abx");
    // Reads 2-6 follow a, b, c, backspace and ^P; the one after the literal x follows the
    // echo's removal, which blanked a text row, so the text was drawn again.
    EXPECT_EQ(markKept, (std::vector<bool>{true, true, true, true, true, false}));
}

// Whatever the key, the screen that waits for the next one is the one a full redraw of text
// and panes gives.
TEST_F(LineInputDrawing, ScreenAfterEachKeyIsTheFullyDrawnOne) {
    int reads = 0;
    std::vector<int> differing;
    beforeRead = [&] {
        if (reads++ == 0) return;
        std::vector<int32_t> chars(console.vs.wantChar,
                                   console.vs.wantChar + size_t(console.vs.cols) * console.vs.rows);
        std::vector<uint16_t> attrs(
            console.vs.wantAttr, console.vs.wantAttr + size_t(console.vs.cols) * console.vs.rows);
        redrawSlots();
        drawAllPanes();
        bool same = std::equal(chars.begin(), chars.end(), console.vs.wantChar) &&
                    std::equal(attrs.begin(), attrs.end(), console.vs.wantAttr);
        if (!same) differing.push_back(reads);
    };
    type(std::string(50, 'w'));  // scrolls the field
    vkey(plat::VkLeft);
    ctrl('h');
    ctrl('g');
    type("あい");
    ctrl('p');
    ctrl('a');
    vkey(plat::VkUp);
    enter();
    ask(InputOutput);
    EXPECT_TRUE(differing.empty()) << "first differing read: " << differing.front();
    EXPECT_GT(reads, 50);
}
