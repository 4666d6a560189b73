// Editing and saving through the running editor: the join limit (typing, line breaks, joins,
// word deletions with undo, case and width conversion and line undo are fixture cases in
// tests/e2e/cases); saving in each of the seven encodings to exact bytes, the questions
// before characters are lost, a save that fails part-way, and the history that brings the
// cursor back to where it left a file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zib.h"

using namespace e2e;

namespace {

std::string numberedLines(int n) {
    std::string text;
    for (int i = 1; i <= n; i++) text += "line " + std::to_string(i) + "\n";
    return text;
}

// The status line of a file: the position as the status line writes it ("1:1   ",
// "1:1501 ") and the slot with its encoding, line-end and modified marks ("1UL ", "1S+*").
std::string statusOf(const Sandbox& box, const std::string& name, const std::string& pos,
                     const std::string& slot) {
    return "Pi []" + std::string(6 - pos.find(':'), ' ') + pos + "|                    | " + slot +
           " " + box.path(name);
}

// The rows of "line N" from `from` on, down to the screen's last row (23 rows), the cursor at
// the start of line `at`.
std::vector<std::string> lineRows(int from, int at, int last = 1 << 30) {
    std::vector<std::string> rows;
    for (int i = from; i < from + 23; i++)
        rows.push_back(i > last + 1 ? "~"
                       : i == last + 1 ? std::string(i == at ? "^" : "") + "[EOF]"
                                       : std::string(i == at ? "^" : "") + "line " + std::to_string(i) + "!");
    return rows;
}

}  // namespace

// ---- Editing -------------------------------------------------------------------------------

TEST(Editing, JoinPastTheLineLimitIsRefused) {
    Sandbox box;
    const std::string a(1500, 'a'), b(1500, 'b');
    box.write("a.txt", a + "\n" + b + "\n");
    Term t = zib(box, {"-e", "a.txt"});
    auto status = [&](const std::string& pos) {
        return "Pi []     " + pos + "|                    | 1UL  " + box.path("a.txt");
    };
    // At the start of the lines, and at the end of the first with the pane scrolled sideways
    // (the end-of-file mark scrolled out of sight).
    const std::vector<std::string> start = page({status("1:1   "), "^" + std::string(79, 'a'), std::string(79, 'b'), "[EOF]"});
    const std::vector<std::string> atEnd = page({status("1:1501 "), std::string(76, 'a') + "^!", std::string(76, 'b') + "!", ""});
    const std::string overflow = waitingMessage("Line Buffer Over Flow");
    t.expectScreen(start);
    ctrlQ(t, 'D');
    t.expectScreen(atEnd);
    t.send(ctrlKey('G'));
    t.expectScreen(page({atEnd[0], std::string(76, 'a') + "!", std::string(76, 'b') + "!", ""}, overflow));
    EXPECT_EQ(t.bells(), 1);
    t.send("x");  // dismisses the refusal; the key is not typed
    t.send(ctrlKey('X'));
    ctrlQ(t, 'S');
    const std::vector<std::string> second = page({status("2:1   "), std::string(79, 'a'), "^" + std::string(79, 'b'), "[EOF]"});
    t.expectScreen(second);
    t.send(ctrlKey('H'));  // the join from the other side is refused too
    // The refusal comes before the screen shows the cursor's move to the line above.
    t.expectScreen(page({second[0], std::string(79, 'a'), std::string(79, 'b'), "[EOF]"}, overflow));
    EXPECT_EQ(t.bells(), 2);
    t.send("x");
    // The cursor went to the end of the line above before the join was refused. Neither
    // join left an undo entry: ^U brings nothing back, and the lines are as they were (the
    // file is not modified).
    t.send(ctrlKey('U'));
    t.expectScreen(atEnd);
    quit(t);
    EXPECT_EQ(box.read("a.txt"), a + "\n" + b + "\n");
}

// ---- Saving --------------------------------------------------------------------------------

// Each file holds "日本語" and "abc"; the second line gets an "あ" in front. The expected bytes
// are the encodings' own, written out here rather than produced by the editor's converters.
TEST(Saving, EachEncodingWritesExactBytesAndAnUnchangedFileIdentically) {
    struct Case {
        const char* name;
        const char* status;  // slot, encoding and line-end letters on the status line
        std::string original;
        std::string edited;
    };
    const Case cases[] = {
        {"ShiftJIS CRLF", "1S+", hex("93 FA 96 7B 8C EA 0D 0A 61 62 63 0D 0A"),
         hex("93 FA 96 7B 8C EA 0D 0A 82 A0 61 62 63 0D 0A")},
        {"EUC LF", "1EL", hex("C6 FC CB DC B8 EC 0A 61 62 63 0A"),
         hex("C6 FC CB DC B8 EC 0A A4 A2 61 62 63 0A")},
        {"JIS LF", "1JL", hex("1B 24 42 46 7C 4B 5C 38 6C 1B 28 42 0A 61 62 63 0A"),
         hex("1B 24 42 46 7C 4B 5C 38 6C 1B 28 42 0A 1B 24 42 24 22 1B 28 42 61 62 63 0A")},
        {"UTF-8 CR", "1UC", hex("E6 97 A5 E6 9C AC E8 AA 9E 0D 61 62 63 0D"),
         hex("E6 97 A5 E6 9C AC E8 AA 9E 0D E3 81 82 61 62 63 0D")},
        {"UTF-8 BOM LF, no final line end", "1uL", hex("EF BB BF E6 97 A5 E6 9C AC E8 AA 9E 0A 61 62 63"),
         hex("EF BB BF E6 97 A5 E6 9C AC E8 AA 9E 0A E3 81 82 61 62 63")},
        {"UTF-16LE LF", "1LL", hex("FF FE E5 65 2C 67 9E 8A 0A 00 61 00 62 00 63 00 0A 00"),
         hex("FF FE E5 65 2C 67 9E 8A 0A 00 42 30 61 00 62 00 63 00 0A 00")},
        {"UTF-16BE CRLF", "1B+", hex("FE FF 65 E5 67 2C 8A 9E 00 0D 00 0A 00 61 00 62 00 63 00 0D 00 0A"),
         hex("FE FF 65 E5 67 2C 8A 9E 00 0D 00 0A 30 42 00 61 00 62 00 63 00 0D 00 0A")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sandbox box;
        box.write("f.txt", c.original);
        Term t = zib(box, {"-e", "f.txt"});
        // The last line of a file without a final line end carries the end-of-file mark.
        bool ended = std::string(c.name).find("no final line end") == std::string::npos;
        auto screen = [&](const char* pos, const std::string& first, const std::string& second,
                          const std::string& last) {
            return page({std::string("Pi []     ") + pos + "   |                    | " + c.status +
                             (pos[0] == '1' ? "  " : "* ") + box.path("f.txt"),
                         first, second + (ended ? "!" : "[EOF]"), ended ? "[EOF]" : "~"},
                        last);
        };
        t.expectScreen(screen("1:1", "^日本語!", "abc", "~"));
        save(t);
        EXPECT_EQ(box.read("f.txt"), c.original);
        t.send(ctrlKey('X'));
        t.type("あ");
        t.expectScreen(screen("2:3", "日本語!", "あ^abc", "~"));
        save(t);
        EXPECT_EQ(box.read("f.txt"), c.edited);
        quit(t);  // saved: nothing left to ask
    }
}

TEST(Saving, WithoutAskSaveTheFileIsWrittenAtOnce) {
    Sandbox box;
    box.write("a.txt", "abc\n");
    Term t = zib(box, {"-e", "-D", "AskSave=off", "a.txt"});
    t.expectScreen(page({statusOf(box, "a.txt", "1:1   ", "1UL "), "^abc!", "[EOF]"}));
    t.type("x");
    t.expectScreen(page({statusOf(box, "a.txt", "1:2   ", "1UL*"), "x^abc!", "[EOF]"}));
    t.send("\x1bS");
    t.expectScreen(page({statusOf(box, "a.txt", "1:2   ", "1UL "), "x^abc!", "[EOF]"},
                        "Save success " + box.path("a.txt")));
    EXPECT_EQ(box.read("a.txt"), "xabc\n");
    quit(t);
}

TEST(Saving, UndecodableBytesAreLostOnlyWithLeave) {
    Sandbox box;
    // 85 40 is no Shift_JIS character: it reads as "・" and cannot be written back as it was.
    const std::string original = hex("93 FA 85 40 96 7B 0D 0A 61 62 63 0D 0A");
    box.write("s.txt", original);
    Term t = zib(box, {"-e", "s.txt"});
    t.expectScreen(page({statusOf(box, "s.txt", "1:1   ", "1S+ "), "^日・本!", "abc!", "[EOF]"},
                        "1 line(s) cannot be written back unchanged"));
    t.send(ctrlKey('X'));
    t.type("x");
    t.send("\x1bS");
    t.expectText("Output");
    t.press(Key::Enter);
    t.expectText("1 line(s) cannot be written back unchanged. Save");
    t.send("n");
    t.expectScreen(page({statusOf(box, "s.txt", "2:2   ", "1S+*"), "日・本!", "x^abc!", "[EOF]"},
                        "1 line(s) cannot be written back unchanged. Save ? (Y/N)")); // kept until a key
    EXPECT_EQ(box.read("s.txt"), original);
    EXPECT_EQ(dirNames(box), (std::vector<std::string>{".zib", "s.txt"}));
    t.send("\x1bS");
    t.expectText("Output");
    t.press(Key::Enter);
    t.expectText("1 line(s) cannot be written back unchanged. Save");
    t.send("y");
    t.expectScreen(page({statusOf(box, "s.txt", "2:2   ", "1S+ "), "日・本!", "x^abc!", "[EOF]"},
                        "Save success " + box.path("s.txt")));
    EXPECT_EQ(box.read("s.txt"), hex("93 FA 81 45 96 7B 0D 0A 78 61 62 63 0D 0A"));
    quit(t);
}

TEST(Saving, ACharacterTheEncodingCannotHoldIsWrittenAsQuestionMarkOnlyWithLeave) {
    Sandbox box;
    const std::string original = hex("93 FA 0D 0A 61 62 63 0D 0A");  // 日, abc
    box.write("s.txt", original);
    Term t = zib(box, {"-e", "s.txt"});
    t.expectScreen(page({statusOf(box, "s.txt", "1:1   ", "1S+ "), "^日!", "abc!", "[EOF]"}));
    t.send(ctrlKey('X'));
    t.type("\xF0\x9F\x98\x80");  // an emoji: no Shift_JIS code
    const std::string emoji = "\xF0\x9F\x98\x80^abc!";
    t.expectScreen(page({statusOf(box, "s.txt", "2:3   ", "1S+*"), "日!", emoji, "[EOF]"}));
    for (char answer : {'n', 'y'}) {
        t.send("\x1bS");
        t.expectText("Output");
        t.press(Key::Enter);
        t.expectText("1 character(s) cannot be represented in this encoding. Save");
        t.send(std::string(1, answer));
        if (answer == 'n') {
            t.expectScreen(page({statusOf(box, "s.txt", "2:3   ", "1S+*"), "日!", emoji, "[EOF]"},
                                "1 character(s) cannot be represented in this encoding. Save ? (Y/N)"));
            EXPECT_EQ(box.read("s.txt"), original);
        }
    }
    // The screen keeps the character; the file has "?" in its place.
    t.expectScreen(page({statusOf(box, "s.txt", "2:3   ", "1S+ "), "日!", emoji, "[EOF]"},
                        "Save success " + box.path("s.txt")));
    EXPECT_EQ(box.read("s.txt"), hex("93 FA 0D 0A 3F 61 62 63 0D 0A"));
    EXPECT_EQ(dirNames(box), (std::vector<std::string>{".zib", "s.txt"}));
    quit(t);
}

// A save that cannot write the whole file (here the process may not write files larger than
// 1 KiB) keeps the old file, leaves no temporary file behind and keeps the text modified.
TEST(Saving, AFailedSaveKeepsTheFileAndTheChanges) {
    Sandbox box;
    const std::string original = numberedLines(300);  // about 2.8 KiB
    box.write("a.txt", original);
    Term t = Term::spawn("prlimit", {"--fsize=1024", ZIB_BINARY, "-e", "a.txt"}, box);
    std::vector<std::string> rows = lineRows(1, 1);
    rows.insert(rows.begin(), statusOf(box, "a.txt", "1:1   ", "1UL "));
    t.expectScreen(rows);
    t.type("X");
    t.send("\x1bS");
    t.expectText("Output");
    t.press(Key::Enter);
    rows[0] = statusOf(box, "a.txt", "1:2   ", "1UL*");
    rows[1] = "X^line 1!";
    // The failure over the output box, which still shows the name.
    std::string frame;
    for (int i = 0; i < 39; i++) frame += "═";
    std::vector<std::string> failed = rows;
    failed[1] = "Xline 1!";
    failed[2] = "l╔═ Output " + frame.substr(0, 30 * 3) + "╗";
    failed[3] = "l║" + box.path("a.txt") + std::string(39 - box.path("a.txt").size(), ' ') + "║";
    failed[4] = "l╚" + frame + "╝";
    failed[23] = waitingMessage("Impossible to Write File");
    t.expectScreen(failed);
    EXPECT_GE(t.bells(), 1);
    t.send("x");  // the failure waits for one key, which is not typed; the message stays
    rows[23] = "Impossible to Write File";
    t.expectScreen(rows);
    EXPECT_EQ(box.read("a.txt"), original);
    EXPECT_EQ(dirNames(box), (std::vector<std::string>{".zib", "a.txt"}));
    quitDiscarding(t);
    EXPECT_EQ(box.read("a.txt"), original);
}

// ---- History -------------------------------------------------------------------------------

TEST(History, ReopeningAFileShowsTheLineWhereTheCursorWas) {
    Sandbox box;
    box.write("a.txt", numberedLines(100));
    {
        Term t = zib(box, {"-e", "a.txt"});
        std::vector<std::string> rows = lineRows(1, 1);
        rows.insert(rows.begin(), statusOf(box, "a.txt", "1:1   ", "1UL "));
        t.expectScreen(rows);
        for (int i = 0; i < 39; i++) t.send(ctrlKey('X'));
        rows = lineRows(19, 40);
        rows.insert(rows.begin(), statusOf(box, "a.txt", "40:1   ", "1UL "));
        t.expectScreen(rows);
        quit(t);
    }
    EXPECT_EQ(box.read(".zib/zibfile"), box.path("a.txt") + ",40\n#dir\n" + box.root() + "\n");
    // 23 text rows: line 40 goes to row min(40, 23 / 2 + 1) = 12, the middle of the pane.
    Term t = zib(box, {"-e", "a.txt"});
    std::vector<std::string> rows = lineRows(29, 40);
    rows.insert(rows.begin(), statusOf(box, "a.txt", "40:1   ", "1UL "));
    t.expectScreen(rows);
    quit(t);
    // A short way down stays on its own row.
    box.write(".zib/zibfile", box.path("a.txt") + ",5\n");
    Term t2 = zib(box, {"-e", "a.txt"});
    rows = lineRows(1, 5);
    rows.insert(rows.begin(), statusOf(box, "a.txt", "5:1   ", "1UL "));
    t2.expectScreen(rows);
    quit(t2);
    // A file that became shorter than the remembered line opens on its last line.
    box.write(".zib/zibfile", box.path("a.txt") + ",40\n");
    box.write("a.txt", numberedLines(10));
    Term t3 = zib(box, {"-e", "a.txt"});
    rows = lineRows(1, 11, 10);
    rows.insert(rows.begin(), statusOf(box, "a.txt", "11:1   ", "1UL "));
    t3.expectScreen(rows);
    quit(t3);
}
