// The option store and the rc reader: bounded copies, the store's lookup and growth, how lines
// split into words (quotes, escapes, comments, references, directives, limits) and what each
// kind of line does (options, includes, key bindings, terminal sequences, mask entries).
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "config/option_keys.h"
#include "config/options.h"
#include "console/sequences.h"
#include "console/state.h"
#include "frame/commands.h"
#include "input/keymap.h"

namespace fs = std::filesystem;

namespace {

using Words = std::vector<std::string>;

// Runs the splitter once from position 0 and returns only the first line it finds, so each table
// row must hold a single line.
RcLine split(const std::string& text) {
    RcLine line;
    size_t pos = 0;
    splitRcLine(text.data(), text.size(), pos, line);
    return line;
}

// Sends in-memory text through the same reader and editor handlers that files use, so a test needs
// no file unless it checks includes.
void readText(const std::string& text) { ReadRcText(text.data(), text.size(), editorRcHandlers()); }

std::string option(const char* name) {
    const char* v = lookupOption(name);
    return v ? v : "<none>";
}

// A fresh store with the defaults, empty maps and tables, and a private configuration
// directory in which tests write the files they include.
class RcTest : public ::testing::Test {
protected:
    // The per-test configuration directory. Relative include names and ReadRcFile names are looked
    // up here.
    fs::path dir;
    // The store is reset before the defaults are written, so every test starts with only the
    // defaults. ExpandsReferences relies on TabStop being 8 and on CrMark being "on".
    void SetUp() override {
        options.reset();
        writeOptionDefaults();
        keys.reset();
        clearSequences();
        // The test name plus a random number keeps directories from different tests and different
        // runs apart. remove_all clears anything left over under the same name before it is
        // created again.
        dir = fs::temp_directory_path() /
              ("zib_rc_" +
               std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
               std::to_string(std::random_device{}()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        // Points the reader at this directory, so "!i inc.rc" and ReadRcFile("zibrc") resolve
        // inside it.
        options.ConfigDir = dir.string();
    }
    // Clears the key maps and the sequence table again, so bindings made by rc text cannot leak
    // into tests of other suites.
    void TearDown() override {
        keys.reset();
        clearSequences();
        fs::remove_all(dir);
    }
    // Binary mode writes the content byte for byte, so a "\r\n" in a test stays exactly as
    // written.
    void writeFile(const std::string& name, const std::string& content) {
        std::ofstream(dir / name, std::ios::binary) << content;
    }
};

}  // namespace

// ---- Bounded copy and the store --------------------------------------------------------------

TEST(CopyUtf8Bounded, NeverSplitsACharacter) {
    // n is the byte budget of the copy. The copy ends before any character that would cross it, so
    // the result never holds part of a character.
    struct Row { const char* src; size_t n; const char* want; };
    const Row rows[] = {
        {"abc", 3, "abc"},
        {"abc", 10, "abc"},
        {"abc", 0, ""},
        {"\xE3\x81\x82\xE3\x81\x84", 5, "\xE3\x81\x82"},   // two 3-byte characters, room for 5
        {"\xE3\x81\x82\xE3\x81\x84", 2, ""},
        {"a\xF0\x9F\x98\x80z", 4, "a"},                    // a 4-byte character does not fit
        {"a\xF0\x9F\x98\x80z", 5, "a\xF0\x9F\x98\x80"},
        {"\x80\x80\x80", 2, "\x80\x80"},                    // stray continuation bytes count 1
    };
    for (const Row& r : rows) {
        char dst[16];
        // For the row with two 3-byte characters and n=5, the first character fits (3 bytes) but
        // the second would need 6, so the copy stops at 3. The return value is the number of bytes
        // written, without the terminator.
        size_t got = copyUtf8Bounded(dst, r.src, r.n);
        EXPECT_STREQ(dst, r.want) << r.src << " n=" << r.n;
        EXPECT_EQ(got, strlen(r.want));
    }
}

TEST_F(RcTest, StoreLooksUpWithoutCaseAndKeepsOrder) {
    storeOption("MyKey", "one");
    EXPECT_EQ(option("mykey"), "one");
    // Lookup ignores case, so "MYKEY" finds the entry made for "MyKey" and replaces its value in
    // place instead of adding an entry.
    storeOption("MYKEY", "two");  // overwrites, keeps the first spelling
    EXPECT_EQ(option("MyKey"), "two");
    // The last entry still carries the spelling from the first store, which shows that the second
    // store added nothing after it.
    int before = options.store.count;
    EXPECT_STREQ(options.store.entries[before - 1].name, "MyKey");
    EXPECT_EQ(option("nokey"), "<none>");
}

// Names are cut to 32 bytes, so this 40-byte name is stored as 32. The lookup cuts the name it is
// given in the same way, which is why both the second store and option() find that entry.
TEST_F(RcTest, StoreCutsNameAndValueAndGrows) {
    std::string longName(40, 'n');
    storeOption(longName.c_str(), "v");
    EXPECT_EQ(strlen(options.store.entries[options.store.count - 1].name), 32u);
    int count = options.store.count;
    storeOption(longName.c_str(), "w");  // the same cut name, not a second entry
    EXPECT_EQ(options.store.count, count);
    EXPECT_EQ(option(longName.c_str()), "w");

    // 255 is a multiple of 3, so the 255-byte value limit falls exactly on a character boundary
    // here.
    std::string kana;
    for (int i = 0; i < 100; i++) kana += "\xE3\x81\x82";  // 300 bytes
    storeOption("Long", kana.c_str());
    EXPECT_EQ(option("Long"), kana.substr(0, 255));  // 85 whole characters

    // Two hundred more entries force the store to grow. The checks show three things: capacity
    // grows in steps of 64 and stays at least the count, entries stored before the growth (k0 and
    // the default CrMark) survive it, and lookup still ignores case ("K199").
    for (int i = 0; i < 200; i++) storeOption(("k" + std::to_string(i)).c_str(), std::to_string(i).c_str());
    EXPECT_GE(options.store.capacity, options.store.count);
    EXPECT_EQ(options.store.capacity % 64, 0);
    EXPECT_EQ(option("k0"), "0");
    EXPECT_EQ(option("K199"), "199");
    EXPECT_EQ(findOptionValue(options.store, "CrMark"), std::string("on"));
}

// ---- Splitting lines -------------------------------------------------------------------------

TEST_F(RcTest, SplitsWordsQuotesEscapesAndComments) {
    struct Row { std::string text; Words left; Words right; bool sep; };
    // The rows show the splitting rules. Blanks split words. The first ':' or '=' splits the left
    // side from the right. Single and double quotes group text. '#' outside quotes starts a
    // comment. '!' escapes the next character. '!(' begins a literal stretch. A backslash escapes
    // only inside double quotes. sep records whether a separator was seen.
    const Row rows[] = {
        {"TabStop:4", {"TabStop"}, {"4"}, true},
        {"TabStop=4", {"TabStop"}, {"4"}, true},
        {"TabStop 4", {"TabStop", "4"}, {}, false},
        {"  a \t b  : \t c  d ", {"a", "b"}, {"c", "d"}, true},
        {"HideExt=.obj .bak", {"HideExt"}, {".obj", ".bak"}, true},
        {"HideExt='.obj .bak'", {"HideExt"}, {".obj .bak"}, true},
        {"x=\" x", {"x"}, {"x"}, true},                      // a word never begins with a blank
        {"x='a\"b\"c'", {"x"}, {"abc"}, true},
        {"x=a:b=c", {"x"}, {"a:b=c"}, true},                 // separators are ordinary on the right
        {"x=b#c d", {"x"}, {"b"}, true},
        {"#x=1", {}, {}, false},
        {"x=\"b#c\" 'd#e'", {"x"}, {"b#c", "d#e"}, true},
        {"x=!#b !  c", {"x"}, {"#b", "c"}, true},            // an escape before a blank between words
        {"a!:b=c", {"a:b"}, {"c"}, true},
        {"a! b", {"a b"}, {}, false},
        {"x=b!!c", {"x"}, {"b!c"}, true},
        {"x=!\"q", {"x"}, {"\"q"}, true},
        {"x=!(a b#c:d=e$f)", {"x"}, {"a b#c:d=e$f"}, true},
        {"x=!(a\"b c\"d)", {"x"}, {"ab cd)"}, true},          // a quote ends the stretch
        {"x=!(a'b c'd e)", {"x"}, {"ab cd", "e)"}, true},
        {"x=\"a\\\"b\\\\c\\$d\"", {"x"}, {"a\"b\\c$d"}, true},
        {"x=\"a'b\"", {"x"}, {"a'b"}, true},
        {"x='a\\b$c'", {"x"}, {"a\\b$c"}, true},
        {"x=\"ab\\", {"x"}, {"ab"}, true},                   // backslash at the end ends the line
        {"x=\"\" y", {"x"}, {"y"}, true},                    // an empty quoted text is no word
        {"x=a\"\"b", {"x"}, {"ab"}, true},
        {"\"a b\"=c", {"a b"}, {"c"}, true},
        {"'a=b'", {"a=b"}, {}, false},
    };
    // None of these lines start with "!" and a letter, so each must give directive 0.
    for (const Row& r : rows) {
        RcLine line = split(r.text);
        EXPECT_EQ(line.left, r.left) << r.text;
        EXPECT_EQ(line.right, r.right) << r.text;
        EXPECT_EQ(line.hasSeparator, r.sep) << r.text;
        EXPECT_EQ(line.directive, 0) << r.text;
    }
}

TEST_F(RcTest, SplitsDirectives) {
    struct Row { std::string text; char directive; Words left; Words right; };
    // A '!' followed by a letter, at the start of the line after any blanks, is a directive. The
    // letter is lower-cased ('R' gives 'r') and the rest of the line splits as usual. After a
    // digit or '(' the '!' is still the escape.
    const Row rows[] = {
        {"!r key:eff", 'r', {"key"}, {"eff"}},
        {"  \t!Rk: sys", 'r', {"k"}, {"sys"}},
        {"!i other.rc", 'i', {"other.rc"}, {}},
        {"!x", 'x', {}, {}},
        {"x !r", 0, {"x", "r"}, {}},      // not at the start: the escape
        {"!1 a", 0, {"1", "a"}, {}},
        {"!(r)", 0, {"r"}, {}},
    };
    for (const Row& r : rows) {
        RcLine line = split(r.text);
        EXPECT_EQ(line.directive, r.directive) << r.text;
        EXPECT_EQ(line.left, r.left) << r.text;
        EXPECT_EQ(line.right, r.right) << r.text;
    }
}

TEST_F(RcTest, ExpandsReferences) {
    // Sp holds a blank, and Hash holds '#' and quotes. Together they show that text put in by a
    // reference is taken as it is, not split again.
    storeOption("Sp", "p q");
    storeOption("Hash", "#z 'q'");
    // The variable is set here and the other one is unset, so both the present and the absent case
    // of $* are fixed whatever the environment holds.
    setenv("ZIB_RC_TEST_ENV", "env val", 1);
    unsetenv("ZIB_RC_TEST_UNSET");
    struct Row { std::string text; Words right; };
    // The reference forms are: $name, $(name) and ${name}, which look up an option without regard
    // to case; $?, which gives one byte from a hex number (0x41 is 'A'; 0x141 keeps its low 8
    // bits, 0x41); $*, which reads the environment; and $$, which gives a literal '$'. An unknown
    // reference expands to nothing.
    const Row rows[] = {
        {"x=$TabStop x", {"8x"}},              // the space after a bare name goes with it
        {"x=$(TabStop)y ${tabstop}z", {"8y", "8z"}},
        {"x=$TabStop", {"8"}},
        {"x=$$TabStop", {"$TabStop"}},
        {"x=$?(41)", {"A"}},
        {"x=$?{1b}[A", {"\x1b[A"}},
        {"x=$?1b[A", {"\x1b"}},                // a bare name runs to the blank or line end
        {"x=$?(141)", {"A"}},                  // low 8 bits
        {"x=$*(ZIB_RC_TEST_ENV)", {"env val"}},
        {"x=a$*(ZIB_RC_TEST_UNSET)b", {"ab"}},
        {"x=$nosuch y", {"y"}},
        {"x=a$(Sp)b c", {"ap qb", "c"}},       // inserted text is not split
        {"x=$(Hash)", {"#z 'q'"}},             // nor searched for comments or quotes
        {"x=!$TabStop", {"8"}},                // the escape does not protect '$'
        {"x='$TabStop'", {"$TabStop"}},
        {"x=!($TabStop)", {"$TabStop"}},
        {"x=\"a $TabStop b\"", {"a 8b"}},
        {"x=\"\\$TabStop\"", {"$TabStop"}},
        {"x=$(TabStop", {"8"}},                // an unclosed bracket ends with the line
        {"x=$", {}},
    };
    for (const Row& r : rows) {
        RcLine line = split(r.text);
        EXPECT_EQ(line.right, r.right) << r.text;
    }
}

TEST_F(RcTest, LineEndsAndLimits) {
    // This is 11 bytes, then a NUL, then "d=4\n". A length is given so that the NUL stays in the
    // string. CR, LF and NUL each end a line.
    std::string text = std::string("a=1\rb=2\nc=3", 11) + std::string(1, '\0') + "d=4\n";
    size_t pos = 0;
    RcLine line;
    std::vector<std::string> names;
    // Each call reads one line, moves pos past it and returns true while there was a line. Empty
    // lines give no left word, so they are skipped.
    while (splitRcLine(text.data(), text.size(), pos, line))
        if (!line.left.empty()) names.push_back(line.left[0]);
    EXPECT_EQ(names, (Words{"a", "b", "c", "d"}));
    EXPECT_EQ(pos, text.size());

    // Twenty words are offered, but the right side keeps only the first 16, w0 to w15.
    std::string many = "x=";
    for (int i = 0; i < 20; i++) many += "w" + std::to_string(i) + " ";
    line = split(many);
    ASSERT_EQ(line.right.size(), 16u);
    EXPECT_EQ(line.right[15], "w15");

    // A 3000-byte word is cut to 2048 bytes. Reading then carries on past the cut, so the
    // following "y" is still a separate word.
    std::string big(3000, 'a');
    line = split("x=" + big + " y");
    ASSERT_EQ(line.right.size(), 2u);
    EXPECT_EQ(line.right[0].size(), 2048u);
    EXPECT_EQ(line.right[1], "y");
}

// ---- Carrying out lines ----------------------------------------------------------------------

TEST_F(RcTest, OptionLines) {
    // "CTabStop 2" has no separator, so it forms two left words and the option gets an empty
    // value. HideExt keeps only its first right word, while the quotes keep CExt whole. Ref reads
    // the value that an earlier line of the same text stored, found with a lower-case name.
    readText("TabStop:4\nCTabStop 2\nHideExt=.obj .bak\nCExt='.c .h'\nUnread=x\nRef=$(unread)y\n");
    EXPECT_EQ(option("TabStop"), "4");
    EXPECT_EQ(option("CTabStop"), "");  // two left words, no right side
    EXPECT_EQ(option("HideExt"), ".obj");
    EXPECT_EQ(option("CExt"), ".c .h");
    EXPECT_EQ(option("Ref"), "xy");
}

TEST_F(RcTest, IncludeOnTheLastLineWithoutLineEnd) {
    // The included file's only line has no line end, and neither has the "!i" line itself. Both
    // must still be carried out.
    writeFile("inc.rc", "Inc=yes");
    readText("A=1\n!i inc.rc");
    EXPECT_EQ(option("Inc"), "yes");
}

TEST_F(RcTest, IncludeByPathAndMissingFiles) {
    // The quoted absolute path is included. After it come a missing file, a directory and an
    // absent absolute path, which must leave the result of the first include in place.
    fs::create_directories(dir / "sub");
    std::ofstream(dir / "sub" / "x.rc") << "ByPath=1\n";
    // Quoted, so that a drive's ':' is not taken for the separator.
    readText("!i '" + (dir / "sub" / "x.rc").string() +
             "'\n!i missing.rc\n!i sub\n!i /nonexistent/x\n");
    EXPECT_EQ(option("ByPath"), "1");
}

TEST_F(RcTest, IncludedFileKeepsItsSectionToItself) {
    // The "!r m:mask" inside keys.rc does not carry over into the including text, so After=1 is
    // still an option line. When keys.rc is included from inside the mask section, the outer
    // section is back in force afterwards, so *.top becomes a mask entry after the included *.inc.
    writeFile("keys.rc", "!r m:mask\n*.inc\n");
    readText("!i keys.rc\nAfter=1\n!r m:mask\n!i keys.rc\n*.top\n");
    EXPECT_EQ(option("After"), "1");
    EXPECT_EQ(options.maskMenuEntries, (Words{"*.inc", "*.inc", "*.top"}));
}

TEST_F(RcTest, IncludeCyclesEnd) {
    // Each read appends one x after its nested include: the chain stops at the depth limit.
    writeFile("self.rc", "!i self.rc\nCount=$(Count)x\n");
    // Count starts empty so that the first $(Count) expands to "". With a depth limit D, the top
    // read plus D nested reads give D+1 x's.
    storeOption("Count", "");
    ReadRcFile("self.rc", editorRcHandlers());
    EXPECT_EQ(option("Count"), std::string(RcMaxIncludeDepth + 1, 'x'));

    // A file that includes itself three times would read 3^16 files; the total is bounded.
    writeFile("fan.rc", "!i fan.rc\n!i fan.rc\n!i fan.rc\nFan=$(Fan)y\n");
    // More than 16 reads shows the fan goes beyond a single chain. The upper bound counts the top
    // file plus the included files.
    storeOption("Fan", "");
    ReadRcFile("fan.rc", editorRcHandlers());
    size_t reads = option("Fan").size();
    EXPECT_GT(reads, 16u);
    EXPECT_LE(reads, static_cast<size_t>(RcMaxIncludedFiles + 1));
}

TEST_F(RcTest, ReadRcFileLooksInConfigDir) {
    // The name is relative, so it is found in ConfigDir. The "\r" ends the line, so the value is
    // exactly the byte 0x42, "B".
    writeFile("zibrc", "FromFile=$?(42)\r\n");
    ReadRcFile("zibrc", editorRcHandlers());
    EXPECT_EQ(option("FromFile"), "B");
}

TEST_F(RcTest, ConfigStartupBuildsDirectoryReadsRcAndSetsLocale) {
    // HOME is saved and pointed at the test directory, so configStartup builds ConfigDir as HOME
    // plus "/.zib" and finds the zibrc written below.
    const char* oldHome = getenv("HOME");
    std::string savedHome = oldHome ? oldHome : "";
    setenv("HOME", dir.string().c_str(), 1);
    setenv("SHELL", "/bin/zsh-test", 1);
    fs::create_directories(dir / ".zib");
    std::ofstream(dir / ".zib" / "zibrc") << "Locale=xx_NOWHERE.UTF-8\nStartup=1\n";
    configStartup(editorRcHandlers());
    EXPECT_EQ(options.ConfigDir, dir.string() + "/.zib");
    EXPECT_EQ(options.shellPath, "/bin/zsh-test");
    EXPECT_EQ(option("Startup"), "1");
    EXPECT_EQ(option("CrMark"), "on");  // defaults came first
    // The locale does not exist: character classes fall back to UTF-8.
    std::string ctype = setlocale(LC_CTYPE, nullptr);
    EXPECT_TRUE(ctype == "C.UTF-8" || ctype == "C.utf8") << ctype;
    // Puts LC_CTYPE back to "C" so later tests do not run with UTF-8 character classes.
    setlocale(LC_CTYPE, "C");

    // On the second run SHELL is unset and zibrc is gone. The shell falls back to /bin/sh, and the
    // missing rc file does not stop startup.
    unsetenv("SHELL");
    fs::remove(dir / ".zib" / "zibrc");
    configStartup(editorRcHandlers());
    EXPECT_EQ(options.shellPath, "/bin/sh");
    // HOME is restored only if it was set before. SHELL stays unset.
    if (oldHome) setenv("HOME", savedHome.c_str(), 1);
}

// ---- Key bindings, sequences, masks ----------------------------------------------------------

static KeyBinding* bound(int map, const char* keyName) {
    int32_t keys[2];
    // parseKeyName turns a name such as "^KW" into up to two key codes and returns how many it
    // found. A count of zero or less means the name could not be read, so there is no binding to
    // look up.
    if (parseKeyName(keyName, 2, keys) <= 0) return nullptr;
    int status = 0;
    return findBinding(map, keys[0], keys[1], &status);
}

static Words argsOf(const KeyBinding* b) {
    Words w;
    // The argument list ends at a null pointer.
    for (int i = 0; b->args[i]; i++) w.push_back(b->args[i]);
    return w;
}

TEST_F(RcTest, KeyBindingCommandNames) {
    // The text after "k:" picks the map and a prefix for command names. Empty gives the editor map
    // with names as given. "sys" gives MapSys, "eff" gives MapFiler, and "cursor_" puts "cursor_"
    // before each editor name ("down" becomes cursor_down). Both left keys of the first line are
    // bound, which gives 3 editor bindings: ^E, ^KW and ^D.
    readText("!r k:\n^E ^KW: cursor_up\n"
             "!r k:sys\n^E: Cursorup\n"
             "!r k:eff\n^E: CursorUp\n"
             "!r k:cursor_\n^D: down\n"
             "!r k:\n^X: op_cursor_down\n"     // names "op_op_cursor_down": nothing
             "[NOSUCHKEY]: cursor_up\n");
    KeyBinding* b = bound(MapEditor, "^E");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->command, Cmd::op_cursor_up);
    ASSERT_NE(bound(MapEditor, "^KW"), nullptr);
    EXPECT_EQ(bound(MapEditor, "^KW")->command, Cmd::op_cursor_up);
    ASSERT_NE(bound(MapSys, "^E"), nullptr);
    EXPECT_EQ(bound(MapSys, "^E")->command, SysCmd::op_SysCursorup);
    ASSERT_NE(bound(MapFiler, "^E"), nullptr);
    EXPECT_EQ(bound(MapFiler, "^E")->command, EffCmd::op_EffCursorUp);
    ASSERT_NE(bound(MapEditor, "^D"), nullptr);
    EXPECT_EQ(bound(MapEditor, "^D")->command, Cmd::op_cursor_down);
    EXPECT_EQ(bound(MapEditor, "^X"), nullptr);
    EXPECT_EQ(keys.maps[MapEditor].count, 3);
}

TEST_F(RcTest, KeyBindingUnknownCommandChangesNothing) {
    // The second line names no known command, so the first binding keeps both its command and its
    // argument.
    readText("!r k:\n^E: opt_set Number\n^E: no_such_command x\n");
    KeyBinding* b = bound(MapEditor, "^E");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->command, Cmd::op_opt_set);
    EXPECT_EQ(argsOf(b), (Words{"Number"}));
    EXPECT_EQ(keys.maps[MapEditor].count, 1);
}

TEST_F(RcTest, KeyBindingSecondWinsWithItsArguments) {
    // Binding a key again replaces its command and all its arguments, and adds no entry: two keys
    // give two bindings. The quotes keep 'Over Write' as one argument.
    readText("!r k:\n^V: opt_set a b c d\n^V: opt_set 'Over Write'\n^W: jump_mark\n^W: opt_set x\n");
    EXPECT_EQ(keys.maps[MapEditor].count, 2);
    KeyBinding* v = bound(MapEditor, "^V");
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->command, Cmd::op_opt_set);
    EXPECT_EQ(argsOf(v), (Words{"Over Write"}));
    KeyBinding* w = bound(MapEditor, "^W");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->command, Cmd::op_opt_set);
    EXPECT_EQ(argsOf(w), (Words{"x"}));

    readText("!r k:\n^Y: opt_set a b c d e\n");  // at most three arguments
    EXPECT_EQ(argsOf(bound(MapEditor, "^Y")), (Words{"a", "b", "c"}));
}

TEST_F(RcTest, SingleFilerBindingLeavesOtherMapsEmpty) {
    // A binding in the filer section fills only the filer map.
    readText("!r k:eff\n^E: CursorUp\n");
    EXPECT_EQ(keys.maps[MapFiler].count, 1);
    EXPECT_EQ(keys.maps[MapEditor].count, 0); // so the defaults still go there
    EXPECT_EQ(keys.maps[MapSys].count, 0);
}

TEST_F(RcTest, SequenceAndMaskSections) {
    // In "!r d:" lines the left word is a key name and the right side gives the bytes. "[DOWN]"
    // has no right side and adds nothing. Mask entries are taken only in the section named mask,
    // with case ignored ("M:MASK" counts), and right-side words on a mask line are dropped. The
    // entries under "m:other" are dropped.
    readText("!r d:\n[UP]: $?(1b)[A\n[DOWN]\n"
             "!r m:mask\n*.c *.h : ignored\n"
             "!r m:other\n*.x\n"
             "!r M:MASK\n*.txt\n");
    ASSERT_EQ(console.sequenceTable.count, 1);
    EXPECT_STREQ(console.sequenceTable.entries[0].bytes, "\x1b[A");
    EXPECT_EQ(console.sequenceTable.entries[0].code, 0xFF52);
    EXPECT_EQ(options.maskMenuEntries, (Words{"*.c", "*.h", "*.txt"}));
}

TEST_F(RcTest, OtherDirectivesDoNothing) {
    // The line of the unknown directive "!q" does nothing, so X is never stored.
    readText("!q X=1\n!r\nY=2\n");
    EXPECT_EQ(option("X"), "<none>");
    EXPECT_EQ(option("Y"), "2");  // "!r" alone selects the options section
}
