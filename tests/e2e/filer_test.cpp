// The filer started in the editor's working directory. The sandbox is made inside a private
// parent directory here, so that every date the listing shows (".." is that parent) can be
// fixed and the whole screen compared.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <optional>

#include "zib.h"

using namespace e2e;

namespace {

// A private $TMPDIR for the sandboxes made while it lives.
class PrivateTmp {
  public:
    PrivateTmp() {
        char name[] = "/tmp/zfXXXXXX";
        if (mkdtemp(name)) dir = name;
        const char* old = getenv("TMPDIR");
        if (old) saved = old;
        setenv("TMPDIR", dir.c_str(), 1);
    }
    ~PrivateTmp() {
        if (saved)
            setenv("TMPDIR", saved->c_str(), 1);
        else
            unsetenv("TMPDIR");
        rmdir(dir.c_str()); // the sandbox removed itself first
    }
    std::string dir;

  private:
    std::optional<std::string> saved;
};

// 2020-01-02 03:04:05 UTC, shown as "20/01/02 03:04".
void fixTime(const std::string& path) {
    timespec times[2] = {{1577934245, 0}, {1577934245, 0}};
    utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

// A window border of `width` columns with a title, as the frame style "frame" draws it.
std::string border(const std::string& left, const std::string& title, const std::string& right,
                   int width) {
    std::string out = left + "═ " + title + " ";
    int used = 2 + 1 + int(title.size()) + 1;
    for (; used < width - 1; used++)
        out += "═";
    return out + right;
}

} // namespace

TEST(Filer, StartsInTheWorkingDirectoryListsInOrderAndOpensTheEntryChosen) {
    PrivateTmp tmp;
    Sandbox box;
    box.makeDir(".zib");
    box.makeDir("sub");
    box.write("b.txt", "bee\n");
    box.write("A.c", "int a;\n");
    box.write(".profile", "p\n");
    box.write("x.bak", "hidden by default\n");
    for (const char* n : {".zib", "sub", "b.txt", "A.c", ".profile", "x.bak", ""})
        fixTime(box.path(n));
    fixTime(tmp.dir);

    Term t = zib(box, {"-e"}, 100, 10, {"TZ=UTC"});
    std::string root = box.root() + "/";
    const std::string side = "║";
    t.expectScreen({
        " File  Drive  Mask  Path  Sort  Window  All                                               "
        "         ^",
        border("╔", root, "╗", 49),
        side + " ..                     <DIR>   20/01/02 03:04 " + side,
        side + " .zib                   <DIR>   20/01/02 03:04 " + side,
        side + " sub                    <DIR>   20/01/02 03:04 " + side,
        side + " .profile                     2 20/01/02 03:04 " + side,
        side + " A                .c          7 20/01/02 03:04 " + side,
        side + " b                .txt        4 20/01/02 03:04 " + side,
        border("╚", root + "..", "╝", 49),
        "",
    });
    // Three down and Return: the file under the cursor is opened.
    t.send("\x18\x18\x18");
    t.expectText("═ " + root + ".profile ═");
    t.send("\r");
    t.expectRow(1, startsWith("^p!"));
    quit(t);
}

TEST(Filer, LeavingTheFilerAndThePromptAtStartEndsTheEditor) {
    Sandbox box;
    Term t = zib(box, {"-e"});
    t.expectText("═ " + box.root() + "/ ═");
    t.send("\x1b");
    t.expectText("Open File " + box.root());
    t.send("\x1b");
    EXPECT_EQ(t.waitExit(), 0);
    EXPECT_TRUE(t.consoleRestored());
    EXPECT_TRUE(t.ptySettingsRestored());
}

// A name holding an Escape sequence is drawn visibly and clears nothing; terminals too small
// for a list keep their frames without a crash, and growing again lists everything.
TEST(Filer, TinyTerminalsAndControlBytesInNames) {
    PrivateTmp tmp;
    Sandbox box;
    box.makeDir(".zib");
    box.write("a\x1b[2Jb.txt", "x\n");
    for (const char* n : {".zib", "a\x1b[2Jb.txt", ""})
        fixTime(box.path(n));
    fixTime(tmp.dir);
    Term t = zib(box, {"-e"}, 8, 4, {"TZ=UTC"});
    t.expectScreen({" File  ^", "╔═", "╚═", ""});
    t.resize(3, 3);
    t.expectScreen({" F^", "╔", ""});
    t.resize(1, 2);
    t.expectScreen({"^", ""});
    t.resize(60, 8);
    // The window is too narrow for the time column; the title and footer are cut to fit.
    std::string cut = box.root().substr(0, 23);
    t.expectScreen({
        " File  Drive  Mask  Path  Sort  Window  All                ^",
        "╔═ " + cut + " ═╗",
        "║ ..                  <DIR> ║",
        "║ .zib                <DIR> ║",
        "║ a\\^[[2Jb       .txt      2 ║",
        "╚═ " + cut + " ═╝",
        "",
        "",
    });
    // Two windows on a terminal four columns wide: each keeps one column.
    t.send("w");
    t.expectText("╗╔═");
    t.resize(4, 3);
    t.expectScreen({" Fi^", "╔╔", ""});
    terminate(t);
}

// A long copy (a big file read slowly) while a modified file is open: Escape stops it between
// chunks, and a hang-up or SIGHUP stops it and lets the editor keep the unsaved text in a
// recovery file before it ends, in far less than the time the ending waits. Either way no
// temporary file and no part of the copy is left.
TEST(Filer, ALongCopyStopsOnEscapeAndOnAHangUpLeavingNothingHalfDone) {
    for (const char* how : {"Escape", "hang-up", "SIGHUP"}) {
        SCOPED_TRACE(how);
        Sandbox box;
        box.write("f.txt", "abc\n");
        box.write("big/big.bin", std::string(size_t(30) << 20, 'b')); // 30 chunks, 15 s
        box.makeDir("out");
        Term t = zib(box, {"-e", "f.txt"}, 80, 24, {"ZIB_FAULTS=read@big.bin:1+:DELAY500"});
        t.expectRow(1, startsWith("^abc"));
        t.type("x");
        t.expectRow(1, startsWith("x^abc"));
        t.send("\x1bO");
        t.expectText("Open File");
        t.type("big/\n");
        t.expectText("═ " + box.path("big") + "/ ═");
        t.send("\x18"); // down to big.bin
        t.expectText("═ " + box.path("big/big.bin") + " ═");
        t.send("fc");
        t.expectText("Copy to");
        t.type("../out\n");
        // The copy is under way once its temporary file is there.
        EXPECT_TRUE(t.waitFor([&] { return !dirNames(box, "out").empty(); }, "the copy started"));
        auto start = std::chrono::steady_clock::now();
        if (std::string(how) == "Escape") {
            t.send("\x1b");
            t.expectText("Stopped: 0 file(s) copied.");
            EXPECT_TRUE(dirNames(box, "out").empty());
            terminate(t);
        } else {
            if (std::string(how) == "SIGHUP")
                t.kill(SIGHUP);
            else
                t.hangUp();
            EXPECT_EQ(t.waitExit(), -SIGHUP);
            std::vector<std::string> kept = dirNames(box, ".zib/recovery");
            ASSERT_EQ(kept.size(), 2u); // the text and its description
            const std::string& text = kept[0].ends_with(".txt") ? kept[0] : kept[1];
            EXPECT_EQ(box.read(".zib/recovery/" + text), "xabc\n");
        }
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
        EXPECT_TRUE(dirNames(box, "out").empty());
        EXPECT_EQ(box.read("f.txt"), "abc\n");
    }
}
