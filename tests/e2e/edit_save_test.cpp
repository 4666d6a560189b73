// Editing and saving through the running editor: typing in insert and overwrite mode, line
// breaks with their indentation, joins and their limit, deletions with undo, case and
// width conversion, line undo; saving in each of the seven encodings to exact bytes, the
// questions before characters are lost, a save that fails part-way, and the history that
// brings the cursor back to where it left a file.
#include <gtest/gtest.h>

#include <dirent.h>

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

void ctrlQ(Term& t, char letter) {
    t.send(ctrlKey('Q'));
    t.send(std::string(1, letter));
}

void ctrlK(Term& t, char letter) {
    t.send(ctrlKey('K'));
    t.send(std::string(1, letter));
}

// The names in the sandbox's top directory, "." and ".." left out.
std::vector<std::string> dirNames(const Sandbox& box) {
    std::vector<std::string> names;
    DIR* d = opendir(box.root().c_str());
    if (!d) return names;
    while (dirent* e = readdir(d)) {
        std::string n = e->d_name;
        if (n != "." && n != "..") names.push_back(n);
    }
    closedir(d);
    std::sort(names.begin(), names.end());
    return names;
}

// Ends the editor whose text was changed: the save question answered no, the quit question
// yes; checks that the terminal was given back.
void quitDiscarding(Term& t) {
    t.send("\x1bQ");
    t.expectText("Save modified files");
    t.send("n");
    t.expectText("Quit from editor");
    t.send("y");
    EXPECT_EQ(t.waitExit(), 0);
    EXPECT_TRUE(t.consoleRestored());
    EXPECT_TRUE(t.ptySettingsRestored());
}

}  // namespace

// ---- Editing -------------------------------------------------------------------------------

TEST(Editing, TypingInsertsAndOverwriteReplacesWholeCharacters) {
    Sandbox box;
    box.write("a.txt", "abc\n");
    Term t = zib(box, {"-e", "a.txt"});
    t.expectRow(1, startsWith("^abc!"));
    t.type("X日");
    t.expectRow(1, startsWith("X日^abc!"));
    t.expectRow(0, startsWith("Pi"));
    t.send(ctrlKey('V'));  // overwrite
    t.expectRow(0, startsWith("Po"));
    t.type("YZ");
    t.expectRow(1, startsWith("X日YZ^c!"));
    t.type("語W");  // over 'c', then at the end of the line it appends
    t.expectRow(1, startsWith("X日YZ語W^!"));
    t.send(ctrlKey('S'));
    t.send(ctrlKey('S'));
    t.type("a");   // over a wide character: the whole character goes
    t.expectRow(1, startsWith("X日YZa^W!"));
    t.send(ctrlKey('V'));  // back to insert
    t.expectRow(0, startsWith("Pi"));
    t.type("b");
    t.expectRow(1, startsWith("X日YZab^W!"));
    quitDiscarding(t);
    EXPECT_EQ(box.read("a.txt"), "abc\n");  // quit without saving: the file is untouched
}

TEST(Editing, EnterCopiesTheIndentation) {
    Sandbox box;
    box.write("a.txt", "    foo\n  bar\n");
    Term t = zib(box, {"-e", "a.txt"});
    t.expectRow(1, startsWith("^    foo!"));
    ctrlQ(t, 'D');
    t.press(Key::Enter);
    t.expectRows(1, {"    foo!", "    ^!", "  bar!"});
    t.type("x");
    t.expectRow(2, startsWith("    x^!"));
    // A cursor inside the leading blanks breaks without copying them.
    t.send(ctrlKey('X'));
    ctrlQ(t, 'S');
    t.send(ctrlKey('D'));
    t.press(Key::Enter);
    t.expectRows(2, {"    x!", " !", "^ bar!"});
    quitDiscarding(t);
}

TEST(Editing, CSourceBraceRules) {
    Sandbox box;
    box.write("x.c", "if (x) {\n/* c\t\n");
    Term t = zib(box, {"-e", "-D", "AutoIndent=off", "-D", "TabMark=on", "x.c"});
    t.expectRow(1, startsWith("^if (x) {!"));
    ctrlQ(t, 'D');
    t.press(Key::Enter);  // one more TAB after an opening brace, even without AutoIndent
    t.expectRow(2, startsWith(">   ^!"));
    t.type("\t");
    t.expectRow(2, startsWith(">   >   ^!"));
    t.type("}");  // a closing brace takes one level back
    t.expectRow(2, startsWith(">   }^!"));
    // In a line that holds a comment opener the TAB stays.
    t.send(ctrlKey('X'));
    ctrlQ(t, 'D');
    t.type("}");
    t.expectRow(3, startsWith("/* c>   }^!"));
    quitDiscarding(t);
}

TEST(Editing, JoinsAtLineEdgesAndUndoSplitsAgain) {
    Sandbox box;
    box.write("a.txt", "one\ntwo\nthree\nfour\nfive\n");
    Term t = zib(box, {"-e", "a.txt"});
    t.expectRow(1, startsWith("^one!"));
    t.send(ctrlKey('H'));  // at the start of line 1: nothing
    t.expectRow(1, startsWith("^one!"));
    for (int i = 0; i < 4; i++) t.send(ctrlKey('X'));
    t.expectRow(5, startsWith("^five!"));
    t.send(ctrlKey('H'));  // joins lines 4 and 5
    t.expectRows(4, {"four^five!", "[EOF]"});
    t.send(ctrlKey('U'));  // and undo splits them with the cursor where it was
    t.expectRows(4, {"four!", "^five!", "[EOF]"});
    // ^G at the end of a line joins the next one.
    t.send(ctrlKey('E'));
    t.send(ctrlKey('E'));
    ctrlQ(t, 'D');
    t.expectRow(3, startsWith("three^!"));
    t.send(ctrlKey('G'));
    t.expectRows(3, {"three^four!", "five!"});
    t.send(ctrlKey('U'));
    t.expectRows(3, {"three^!", "four!", "five!"});
    quitDiscarding(t);
}

TEST(Editing, JoinPastTheLineLimitIsRefused) {
    Sandbox box;
    const std::string a(1500, 'a'), b(1500, 'b');
    box.write("a.txt", a + "\n" + b + "\n");
    Term t = zib(box, {"-e", "a.txt"});
    t.expectRow(1, startsWith("^aaaa"));
    ctrlQ(t, 'D');
    t.expectRow(0, contains(" 1:1501 "));
    t.send(ctrlKey('G'));
    t.expectRow(23, startsWith("Line Buffer Over Flow"));
    EXPECT_EQ(t.bells(), 1);
    t.send("x");  // dismisses the refusal; the key is not typed
    t.send(ctrlKey('X'));
    ctrlQ(t, 'S');
    t.expectRow(2, startsWith("^bbbb"));
    EXPECT_EQ(t.rowText(23).find("Line Buffer"), std::string::npos);
    t.send(ctrlKey('H'));  // the join from the other side is refused too
    t.expectRow(23, startsWith("Line Buffer Over Flow"));
    EXPECT_EQ(t.bells(), 2);
    t.send("x");
    // The cursor went to the end of the line above before the join was refused. Neither
    // join left an undo entry: ^U brings nothing back, and the lines are as they were.
    t.send(ctrlKey('U'));
    t.expectRow(1, exactly(std::string(76, 'a') + "^!"));
    t.expectRow(2, exactly(std::string(76, 'b') + "!"));
    t.expectRow(0, contains(" 1:1501 "));
    t.expectRow(0, contains(" 1UL  "));  // not modified
    quit(t);
    EXPECT_EQ(box.read("a.txt"), a + "\n" + b + "\n");
}

TEST(Editing, WordDeletionUndoCaseWidthAndLineUndo) {
    Sandbox box;
    box.write("a.txt", "foo bar\nabcDef\nｶﾞｷ abc def\nkeep\n");
    Term t = zib(box, {"-e", "a.txt"});
    t.expectRow(1, startsWith("^foo bar!"));
    ctrlQ(t, 'D');
    ctrlQ(t, 'H');
    t.expectRow(1, startsWith("foo^!"));  // " bar" goes
    ctrlQ(t, 'H');
    t.expectRow(1, startsWith("^!"));
    t.send(ctrlKey('U'));
    t.expectRow(1, startsWith("foo^!"));
    t.send(ctrlKey('U'));  // the word comes back with the cursor behind it
    t.expectRow(1, startsWith("foo bar^!"));

    t.send(ctrlKey('X'));
    ctrlQ(t, 'S');
    ctrlQ(t, 'U');  // lower case at the cursor: the run goes upper
    t.expectRow(2, startsWith("^ABCDEF!"));
    for (int i = 0; i < 3; i++) t.send(ctrlKey('D'));
    ctrlQ(t, 'U');  // upper case at the cursor: the run goes lower
    t.expectRow(2, startsWith("ABC^def!"));
    ctrlQ(t, 'S');
    ctrlQ(t, 'U');
    t.expectRow(2, startsWith("^abcdef!"));

    t.send(ctrlKey('X'));
    ctrlK(t, 'Z');  // half-width kana with a voiced mark become one full-width kana
    t.expectRow(3, startsWith("ガキ^ abc def!"));
    ctrlQ(t, 'S');
    ctrlK(t, 'Z');
    t.expectRow(3, startsWith("ｶﾞｷ^ abc def!"));
    t.send(ctrlKey('F'));
    ctrlK(t, 'Z');  // ASCII goes full-width up to the space
    t.expectRow(3, startsWith("ｶﾞｷ ａｂｃ^ def!"));

    t.send(ctrlKey('X'));
    ctrlQ(t, 'S');
    t.type("xy");
    t.send(ctrlKey('G'));
    t.expectRow(4, startsWith("xy^eep!"));
    ctrlQ(t, 'L');  // the line as it was when the cursor came to it
    t.expectRow(4, startsWith("ke^ep!"));
    t.send(ctrlKey('E'));
    t.expectRow(3, contains("ａｂｃ"));
    quitDiscarding(t);
}
