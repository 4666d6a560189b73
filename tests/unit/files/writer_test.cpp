// Writing and saving: the exact bytes of a slot in each encoding and line-end mode, round trips
// of files read through the line reader, the questions around a save, and saves that fail or
// meet links: the old file must survive a failure and no temporary file may stay behind.
#include "console/state.h"
#include "files/writer.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "commands/file_save.h"
#include "config/settings.h"
#include "console/keyinput.h"
#include "console/output.h"
#include "console/vscreen.h"
#include "display/messages.h"
#include "files/encoding.h"
#include "files/reader.h"
#include "frame/commands.h"
#include "frame/editor_state.h"
#include "platform/platform.h"
#include "platform/safewrite.h"
#include "text/lines.h"

namespace fs = std::filesystem;

namespace {

// ---- Keys, output and files ------------------------------------------------------------------

std::deque<char32_t> keyQueue; // answers the questions will read, in order
// Everything the editor sends to the terminal through captureOutput; tests search it for '\a' to
// tell whether the bell rang, so cases that check the bell clear it first.
std::string sentBytes;         // everything sent to the terminal

// TearDown requires this to be zero: any question the test did not queue an answer for is counted
// here.
int unexpectedKeyReads = 0; // keys read after the queue ran out: questions not planned

// Delivers the queued answers; once they are used up, counts the read and answers Escape, so
// that a question nobody expected fails the test instead of waiting for ever.
int feedKeys(plat::ConsoleEvent* out, int max) {
    // Each call delivers at most one event; with no room for one, nothing is delivered.
    if (max < 1) return 0;
    // Zeroes the whole event so only ch carries a value and nothing from an earlier event leaks
    // into it.
    out[0] = plat::ConsoleEvent{};
    if (keyQueue.empty()) {
        unexpectedKeyReads++;
        // Escape ends the unplanned question at once, and the count above makes TearDown fail,
        // instead of the test waiting for a key that never comes.
        out[0].ch = 27;
        return 1;
    }
    out[0].ch = keyQueue.front();
    keyQueue.pop_front();
    return 1;
}
// Reports pending input only while queued answers remain.
bool keysPending() {
    return !keyQueue.empty();
}
void captureOutput(const char* bytes, size_t n) {
    // Appends exactly n bytes, so NULs in the output are kept.
    sentBytes.append(bytes, n);
}

// A path as the editor carries it: a narrow string with "/" between its components.
std::string pathName(const fs::path& p) {
    // generic_string puts "/" between components on every host, so names compare equal to the ones
    // in expected messages.
    return p.generic_string();
}

std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    // Reads every byte, NULs and line ends included; a file that cannot be opened reads as an
    // empty string.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeFile(const fs::path& p, const std::string& bytes) {
    // trunc replaces earlier content, so a case can reset a file to its old bytes before each
    // save.
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::vector<std::string> listDir(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    // Sorted, so comparisons with expected name lists do not depend on the order the directory
    // lists its entries.
    std::sort(names.begin(), names.end());
    return names;
}

std::string hex(const std::string& bytes) {
    std::string out;
    // Two hex digits, a space and the terminating NUL.
    char buf[4];
    for (unsigned char c : bytes) {
        // A byte 0x0A becomes "0A ", so failure output shows NULs and high bytes readably.
        snprintf(buf, sizeof buf, "%02X ", c);
        out += buf;
    }
    return out;
}

// ---- Slots -----------------------------------------------------------------------------------

struct TextLine {
    std::string text;
    // One of the End values passed to insertLineAfter: the end the line was read with, EndNone for
    // a line made by editing, EndContinued for a piece of a split line.
    uint8_t ending;
};

class WriterTest : public ::testing::Test {
  protected:
    fs::path dir;

    void SetUp() override {
        // Fresh editor state and an 80 by 25 screen before any setting, key source or output sink
        // is put in place.
        resetEditorState();
        console.screenCols = 80;
        console.screenRows = 25;
        allocScreen();
        // Japanese off keeps messages in English, and AskSave off keeps the save from asking its
        // own question, so only the questions a test queues answers for are asked.
        settings.Japanese = 0;
        settings.AskSave = 0;
        // cur() needs a current slot, so every test works in slot 0.
        editor.curSlot = 0;
        keyQueue.clear();
        unexpectedKeyReads = 0;
        sentBytes.clear();
        resetKeyInput();
        // From here on every key the editor reads comes from keyQueue and every byte it writes
        // goes into sentBytes.
        setConsoleEventSource(feedKeys, keysPending);
        setOutputSink(captureOutput);
        // A random number in the name keeps runs apart; create_directory returns false for a name
        // that already exists, and the assertion then stops the test.
        dir = fs::temp_directory_path() / ("zib-writer-" + std::to_string(std::random_device{}()));
        ASSERT_TRUE(fs::create_directory(dir));
    }

    void TearDown() override {
        // An answer left in the queue means a planned question was never asked.
        EXPECT_TRUE(keyQueue.empty()) << "a question that should have been asked was not";
        EXPECT_EQ(unexpectedKeyReads, 0) << "a key was read where no question should be";
        freeLines();
        resetEditorState();
        setConsoleEventSource(nullptr, nullptr);
        setOutputSink(nullptr);
        std::error_code ec;
        // Owner permissions are added back first so remove_all can enter and empty the directory;
        // the error code keeps cleanup failures from failing the test.
        fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(dir, ec);
    }

    // Fills the current slot with lines as editing makes them.
    void makeSlot(const std::vector<TextLine>& lines, int encoding, int lineEnd,
                  const fs::path& name) {
        // Each new line is inserted after the one before it, so the lines keep the order of the
        // list.
        EditSlot& s = cur();
        Line* after = &s.head;
        for (const TextLine& l : lines)
            after = insertLineAfter(after, l.text.data(), uint32_t(l.text.size()), l.ending);
        // Setting loadedEncoding equal to encoding makes the slot look as if it were read in the
        // encoding it is saved in; a case that wants a changed encoding overwrites loadedEncoding
        // afterwards.
        s.file.encoding = s.file.loadedEncoding = encoding;
        s.file.lineEnd = lineEnd;
        // Marked modified so a save treats the slot as edited text.
        s.file.modified = true;
        snprintf(s.file.name, sizeof s.file.name, "%s", pathName(name).c_str());
        s.cursor.line = 1;
        loadCurrentLine();
    }

    // Loads a file into the current slot through the line reader, as opening it does.
    void loadSlot(const fs::path& file, int encoding, const fs::path& name) {
        EditSlot& s = cur();
        FILE* f = fopen(pathName(file).c_str(), "rb");
        ASSERT_NE(f, nullptr) << file;
        LineReader r;
        // The reader reports the encoding it actually opened with, and the slot records it as both
        // current and loaded.
        s.file.encoding = s.file.loadedEncoding = openLineReader(r, f, encoding);
        s.cursor.line = 1;
        Line* first = appendLines(readTextLine, &r);
        // Flags the lines the reader could not decode exactly; the lossy-line test relies on this
        // flag.
        markLossyLines(first, r);
        // The slot's line-end mode comes from what the reader saw in the file.
        s.file.lineEnd = readerLineEndMode(r);
        fclose(f);
        snprintf(s.file.name, sizeof s.file.name, "%s", pathName(name).c_str());
        plat::FileStat st;
        // The file's ctime when it can be stat'd, else -1, the unknown time for which the save
        // asks nothing about another process.
        s.file.time = plat::fsStat(pathName(name).c_str(), st) ? st.ctime : -1;
        // Freshly read text counts as unmodified.
        s.file.modified = false;
        s.cursor.line = 1;
        loadCurrentLine();
    }

    Line* findLine(const std::string& text) {
        // Compares the first length bytes of each line and returns the first match, or null when
        // no line matches.
        for (Line* l = cur().head.next; l; l = l->next)
            if (std::string(l->text, l->length) == text) return l;
        return nullptr;
    }
};

// ---- Exact bytes -----------------------------------------------------------------------------

struct BytesCase {
    const char* what;
    std::vector<TextLine> lines;
    int encoding;
    int lineEnd;
    // Nonzero marks the line-end mode as changed by the user.
    int lineEndChanged;
    // Overrides the slot's loadedEncoding when zero or more, making the save see a changed
    // encoding.
    int loadedEncoding; // -1: the same as encoding
    std::string expected;
};

TEST_F(WriterTest, WritesTheExactBytesOfEachEncodingAndLineEnd) {
    using namespace std::string_literals;
    // The mixed case traces as: "a" keeps its read CR, the edited "new" takes the slot's CRLF, "c"
    // keeps CR, and the empty last line adds nothing, giving "a\rnew\r\nc\r".
    const std::vector<BytesCase> cases = {
        {"one empty line as UTF-8", {{"", EndEOF}}, EncUtf8, LineEndLf, 0, -1, ""},
        {"one empty line as UTF-8 BOM",
         {{"", EndEOF}},
         EncUtf8Bom,
         LineEndLf,
         0,
         -1,
         "\xEF\xBB\xBF"},
        {"edited lines, CRLF, UTF-16LE",
         {{"a", EndNone}, {"b", EndNone}},
         EncUtf16Le,
         LineEndCrLf,
         0,
         -1,
         "\xFF\xFE"
         "a\0\r\0\n\0b\0"s},
        {"edited lines, CR, UTF-16BE",
         {{"a", EndNone}, {"b", EndNone}},
         EncUtf16Be,
         LineEndCr,
         0,
         -1,
         "\xFE\xFF"
         "\0a\0\r\0b"s},
        {"last line empty ends the file with a line end",
         {{"a", EndNone}, {"", EndNone}},
         EncUtf8,
         LineEndLf,
         0,
         -1,
         "a\n"},
        {"each line keeps the end it was read with",
         {{"a", EndCRLF}, {"b", EndCR}, {"c", EndLF}, {"d", EndEOF}},
         EncUtf8,
         LineEndLf,
         0,
         -1,
         "a\r\nb\rc\nd"},
        {"an edited line between read ones takes the slot's end",
         {{"a", EndCR}, {"new", EndNone}, {"c", EndCR}, {"", EndEOF}},
         EncUtf8,
         LineEndCrLf,
         0,
         -1,
         "a\rnew\r\nc\r"},
        {"a changed line-end mode makes every end the new one",
         {{"a", EndCRLF}, {"b", EndCR}, {"c", EndLF}, {"d", EndEOF}},
         EncUtf8,
         LineEndCrLf,
         1,
         -1,
         "a\r\nb\r\nc\r\nd"},
        {"a changed encoding makes every end the slot's",
         {{"a", EndCR}, {"b", EndLF}, {"", EndEOF}},
         EncUtf16Le,
         LineEndLf,
         0,
         EncUtf8,
         "\xFF\xFE"
         "a\0\n\0b\0\n\0"s},
        {"continued pieces make one physical line",
         {{"ab", EndContinued}, {"c", EndLF}, {"", EndEOF}},
         EncUtf8,
         LineEndCrLf,
         0,
         -1,
         "abc\n"},
        {"NUL and raw C0 marks turn back into bytes",
         {{"x\xC0\x80y\xC0\xC0", EndEOF}},
         EncUtf8,
         LineEndLf,
         0,
         -1,
         "x\0y\xC0"s},
        {"NUL mark in UTF-16LE",
         {{"x\xC0\x80y", EndLF}, {"", EndEOF}},
         EncUtf16Le,
         LineEndLf,
         0,
         -1,
         "\xFF\xFE"
         "x\0\0\0y\0\n\0"s},
        {"Shift_JIS text and CRLF",
         {{"あ", EndNone}, {"", EndNone}},
         EncShiftJis,
         LineEndCrLf,
         0,
         -1,
         "\x82\xA0\r\n"},
    };
    int n = 0;
    for (const BytesCase& c : cases) {
        SCOPED_TRACE(c.what);
        freeLines();
        // Each case writes its own file, so bytes left by an earlier case cannot make a later one
        // pass.
        fs::path target = dir / ("case" + std::to_string(n++));
        makeSlot(c.lines, c.encoding, c.lineEnd, target);
        cur().file.lineEndChanged = c.lineEndChanged;
        if (c.loadedEncoding >= 0) cur().file.loadedEncoding = c.loadedEncoding;
        std::string inMemory;
        // The bytes built in memory must equal what the save then writes to disk.
        slotFileBytes(cur(), inMemory);
        // Compared as hex, so a failure shows each byte, NULs included.
        EXPECT_EQ(hex(inMemory), hex(c.expected));
        ASSERT_EQ(saveFile(pathName(target).c_str(), SaveWhen::Always), 1);
        EXPECT_EQ(hex(readFile(target)), hex(c.expected));
        // A successful save under the slot's own name clears modified.
        EXPECT_EQ(cur().file.modified, 0);
    }
}

// ---- Round trips -----------------------------------------------------------------------------

struct FixtureEncoding {
    const char* ext;
    int encoding;
};

// gtest prints the parameter by its extension in failure output.
void PrintTo(const FixtureEncoding& e, std::ostream* os) {
    *os << e.ext;
}

class RoundTripTest : public WriterTest, public ::testing::WithParamInterface<FixtureEncoding> {};

TEST_P(RoundTripTest, UnchangedSaveGivesBackTheFileAndAnEditChangesOnlyItsLine) {
    const FixtureEncoding& p = GetParam();
    fs::path data = fs::path(ZIB_TEST_DATA) / "writer";
    for (const char* kind : {"mixed", "final"}) {
        SCOPED_TRACE(kind);
        freeLines();
        fs::path original = data / (std::string(kind) + "." + p.ext);
        fs::path target = dir / (std::string(kind) + "." + p.ext);
        // The save goes to a copy, so the fixture stays intact to compare with.
        fs::copy_file(original, target);
        loadSlot(target, p.encoding, target);
        // The long line must have been split, or the fixture would not test continued lines.
        ASSERT_GT(cur().lineCount, 9);
        ASSERT_EQ(saveFile(pathName(target).c_str(), SaveWhen::Always), 1);
        // Compared with == rather than EXPECT_EQ so a failure prints only the first 200 bytes, in
        // hex, instead of the whole file.
        EXPECT_TRUE(readFile(target) == readFile(original)) << hex(readFile(target).substr(0, 200));
    }

    freeLines();
    fs::path target = dir / (std::string("edited.") + p.ext);
    fs::copy_file(data / (std::string("mixed.") + p.ext), target);
    loadSlot(target, p.encoding, target);
    // Searched as decoded text, so the same line is found in every encoding.
    Line* line = findLine("日本語の行です");
    ASSERT_NE(line, nullptr);
    // Only this one line changes; the expected fixture differs from the original in this line
    // alone.
    setLineText(line, "日本語を直した行");
    cur().file.modified = true;
    ASSERT_EQ(saveFile(pathName(target).c_str(), SaveWhen::Always), 1);
    std::string expected = readFile(data / (std::string("mixed-edited.") + p.ext));
    std::string got = readFile(target);
    EXPECT_TRUE(got == expected) << hex(got.substr(0, 120)) << "\n" << hex(expected.substr(0, 120));
}

// The test names take the extension as their suffix, one instance per encoding.
INSTANTIATE_TEST_SUITE_P(SevenEncodings, RoundTripTest,
                         ::testing::Values(FixtureEncoding{"euc", EncEuc},
                                           FixtureEncoding{"jis", EncJis},
                                           FixtureEncoding{"sjis", EncShiftJis},
                                           FixtureEncoding{"utf8", EncUtf8},
                                           FixtureEncoding{"utf8bom", EncUtf8Bom},
                                           FixtureEncoding{"utf16le", EncUtf16Le},
                                           FixtureEncoding{"utf16be", EncUtf16Be}),
                         [](const auto& info) { return std::string(info.param.ext); });

TEST_F(WriterTest, ChangedLineEndModeRewritesEveryEndOfAReadFile) {
    fs::path target = dir / "mixed.txt";
    // The ends read are CRLF, LF, CR and LF; with the mode changed to CR every end is rewritten,
    // so the file becomes "a\rb\rc\rd\r", the final end kept as an end.
    writeFile(target, "a\r\nb\nc\rd\n");
    loadSlot(target, EncUtf8, target);
    cur().file.lineEnd = LineEndCr;
    cur().file.lineEndChanged = true;
    cur().file.modified = true;
    ASSERT_EQ(saveFile(pathName(target).c_str(), SaveWhen::Always), 1);
    EXPECT_EQ(readFile(target), "a\rb\rc\rd\r");
}

// ---- Questions -------------------------------------------------------------------------------

TEST_F(WriterTest, ClosePathAsksOnlyForAModifiedSlot) {
    fs::path target = dir / "f.txt";
    makeSlot({{"text", EndNone}}, EncUtf8, LineEndLf, target);

    cur().file.modified = false;
    // Unmodified: success without a question, nothing written and no bell.
    EXPECT_EQ(saveFile(pathName(target).c_str(), SaveWhen::AskIfModified), 1);
    EXPECT_FALSE(fs::exists(target));
    EXPECT_EQ(sentBytes.find('\a'), std::string::npos);

    struct Answer {
        char32_t key;
        int result;
        bool written;
    };
    // "n" declines and still succeeds without writing, Escape cancels with 0, "y" writes; every
    // answer follows a question that rang the bell.
    for (Answer a : {Answer{'n', 1, false}, Answer{27, 0, false}, Answer{'y', 1, true}}) {
        SCOPED_TRACE(int(a.key));
        cur().file.modified = true;
        sentBytes.clear();
        keyQueue = {a.key};
        EXPECT_EQ(saveFile(pathName(target).c_str(), SaveWhen::AskIfModified), a.result);
        EXPECT_EQ(fs::exists(target), a.written);
        EXPECT_EQ(cur().file.modified, a.written ? 0 : 1);
        EXPECT_NE(sentBytes.find('\a'), std::string::npos);
    }
    // A single edited line with no empty line after it is written with no line end.
    EXPECT_EQ(readFile(target), "text");
}

TEST_F(WriterTest, OtherProcessQuestionOnlyForTheOwnNameWithAKnownTime) {
    fs::path own = dir / "own.txt";
    fs::path other = dir / "other.txt";
    writeFile(own, "old");
    writeFile(other, "old");
    makeSlot({{"new", EndNone}}, EncUtf8, LineEndLf, own);
    plat::FileStat st;
    ASSERT_TRUE(plat::fsStat(pathName(own).c_str(), st));
    EditSlot& s = cur();

    // A stored time that differs from the file's ctime makes the save ask whether to overwrite a
    // file changed by another process.
    s.file.time = st.ctime - 100; // the file changed since it was read
    keyQueue = {'n'};
    // Declined: 0, the file keeps its bytes and the slot stays modified.
    EXPECT_EQ(saveFile(pathName(own).c_str(), SaveWhen::Always), 0);
    EXPECT_EQ(readFile(own), "old");
    EXPECT_EQ(s.file.modified, 1);
    EXPECT_NE(currentMessage().find("rewritten by other process"), std::string::npos);

    EXPECT_EQ(saveFile(pathName(other).c_str(), SaveWhen::Always), 1); // another name: no question
    EXPECT_EQ(readFile(other), "new");

    s.file.time = -1; // unknown time: no question
    EXPECT_EQ(saveFile(pathName(own).c_str(), SaveWhen::Always), 1);
    EXPECT_EQ(readFile(own), "new");

    // The old bytes and the old time are put back, so the same question comes again, this time
    // answered yes.
    writeFile(own, "old");
    s.file.time = st.ctime - 100;
    keyQueue = {'y'};
    EXPECT_EQ(saveFile(pathName(own).c_str(), SaveWhen::Always), 1);
    EXPECT_EQ(readFile(own), "new");
}

TEST_F(WriterTest, LossyLinesAreWrittenOnlyWithLeave) {
    fs::path target = dir / "lossy.sjis";
    // 85 40 is no Shift_JIS character: it reads as U+30FB and cannot be written back.
    const std::string original = "a\x85\x40"
                                 "b\r\n\x82\xA0\r\n";
    writeFile(target, original);
    loadSlot(target, EncShiftJis, target);
    // The first line is flagged because its bytes could not be decoded exactly.
    ASSERT_TRUE(cur().head.next->flags & LineLossy);

    keyQueue = {'n'};
    EXPECT_EQ(saveFile(pathName(target).c_str(), SaveWhen::Always), 0);
    EXPECT_EQ(readFile(target), original);
    // The declined save left no temporary file beside the target.
    EXPECT_EQ(listDir(dir), std::vector<std::string>{"lossy.sjis"});
    EXPECT_EQ(currentMessage(), "1 line(s) cannot be written back unchanged. Save ? (Y/N) ");

    keyQueue = {'y'};
    // Set again so the check below shows the accepted save clears it.
    cur().file.modified = true;
    EXPECT_EQ(saveFile(pathName(target).c_str(), SaveWhen::Always), 1);
    EXPECT_EQ(readFile(target), "a\x81\x45"
                                "b\r\n\x82\xA0\r\n");
    EXPECT_EQ(cur().file.modified, 0);
    // The file now holds what the text says: the next save has nothing to ask.
    EXPECT_EQ(saveFile(pathName(target).c_str(), SaveWhen::Always), 1);
}

TEST_F(WriterTest, CharactersTheEncodingCannotHoldAreWrittenOnlyWithLeave) {
    fs::path target = dir / "emoji.sjis";
    writeFile(target, "before");
    // The empty last line makes the written file end with one LF; each of the two characters the
    // encoding cannot hold is counted and written as "?".
    makeSlot({{"x😀y😀", EndNone}, {"", EndNone}}, EncShiftJis, LineEndLf, target);

    keyQueue = {'n'};
    EXPECT_EQ(saveFile(pathName(target).c_str(), SaveWhen::Always), 0);
    EXPECT_EQ(readFile(target), "before");
    EXPECT_EQ(cur().file.modified, 1);
    EXPECT_EQ(currentMessage(),
              "2 character(s) cannot be represented in this encoding. Save ? (Y/N) ");

    keyQueue = {'y'};
    EXPECT_EQ(saveFile(pathName(target).c_str(), SaveWhen::Always), 1);
    EXPECT_EQ(readFile(target), "x?y?\n");
}

// ---- The save command ------------------------------------------------------------------------

// The writer itself asks nothing: each question a save needs is reported, in the order the
// save command asks them, before anything is written, and the answers given so far let it go
// on to the next one.
TEST_F(WriterTest, WriteSlotFileReportsEachQuestionBeforeWritingAnything) {
    fs::path target = dir / "all.sjis";
    writeFile(target, "old");
    makeSlot({{"x😀", EndNone}, {"", EndNone}}, EncShiftJis, LineEndLf, target);
    // Flagged by hand, since a made slot is not read through the reader.
    cur().head.next->flags |= LineLossy;
    plat::FileStat st;
    ASSERT_TRUE(plat::fsStat(pathName(target).c_str(), st));
    // A time 100 before the file's ctime stands for a file rewritten since it was read.
    cur().file.time = st.ctime - 100; // rewritten by another process since it was read

    const struct {
        SaveLeave leave;
        SaveStatus status;
        int count;
    } steps[] = {
        {{false, false, false}, SaveStatus::AskOverwrite, 0},
        {{true, false, false}, SaveStatus::AskLossyLines, 1},
        {{true, true, false}, SaveStatus::AskUnrepresentable, 1},
        {{true, true, true}, SaveStatus::Saved, 0},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(int(step.status));
        EXPECT_EQ(readFile(target), "old");
        SaveResult r = writeSlotFile(pathName(target).c_str(), step.leave);
        EXPECT_EQ(r.status, step.status);
        EXPECT_EQ(r.count, step.count);
        // Writing starts only once every question has been allowed, so the file holds "old" before
        // every step.
        EXPECT_EQ(r.writeStarted, step.status == SaveStatus::Saved);
    }
    EXPECT_EQ(readFile(target), "x?\n");
    EXPECT_EQ(cur().file.modified, 0);
    EXPECT_EQ(currentMessage(), "");
    // The writer itself sent nothing and set no message: asking is left to its caller.
    EXPECT_EQ(sentBytes, "");
}

TEST_F(WriterTest, SaveCommandRefusesAReadOnlySlotAndReportsSuccess) {
    fs::path target = dir / "cmd.txt";
    makeSlot({{"one", EndNone}, {"two", EndNone}}, EncUtf8, LineEndLf, target);

    cur().file.readOnly = true;
    op_file_save();
    EXPECT_FALSE(fs::exists(target));
    EXPECT_EQ(currentMessage(), pathName(target) + " is read only");

    cur().file.readOnly = false;
    // Unknown time: the save asks nothing about another process.
    cur().file.time = -1;
    op_file_save();
    EXPECT_EQ(readFile(target), "one\ntwo");
    EXPECT_EQ(cur().file.modified, 0);
    EXPECT_EQ(currentMessage(), "Save success " + pathName(target));
    plat::FileStat st;
    ASSERT_TRUE(plat::fsStat(pathName(target).c_str(), st));
    // After the save the slot holds the new file's ctime, so its own write does not look like
    // another process's at the next save.
    EXPECT_EQ(cur().file.time, st.ctime);
}

// ---- Backups, links and permissions ----------------------------------------------------------

TEST_F(WriterTest, BackupKeepsOnlyTheMostRecentPreviousVersion) {
    settings.Backup = 1;
    fs::path target = dir / "b.txt";
    writeFile(target, "v1");
    makeSlot({{"v2", EndNone}}, EncUtf8, LineEndLf, target);
    ASSERT_EQ(saveFile(pathName(target).c_str(), SaveWhen::Always), 1);
    // A second save, so the backup must hold v2 and no longer v1.
    setLineText(cur().head.next, "v3");
    cur().file.modified = true;
    ASSERT_EQ(saveFile(pathName(target).c_str(), SaveWhen::Always), 1);
    EXPECT_EQ(readFile(target), "v3");
    EXPECT_EQ(readFile(dir / "b.txt.bak"), "v2");
    EXPECT_EQ(listDir(dir), (std::vector<std::string>{"b.txt", "b.txt.bak"}));
    // One name for the target: the backup is not a second link to it.
    EXPECT_EQ(fs::hard_link_count(target), 1u);
}

TEST_F(WriterTest, SymbolicLinkIsWrittenThroughAndStaysALink) {
    if (!plat::hostIsPosix) GTEST_SKIP() << "no symbolic links without a privilege here";
    settings.Backup = 1;
    fs::create_directory(dir / "real");
    fs::path real = dir / "real" / "data.txt";
    fs::path link = dir / "link.txt";
    writeFile(real, "old");
    // A relative link target, checked below to be unchanged after the save.
    fs::create_symlink("real/data.txt", link);
    makeSlot({{"new", EndNone}}, EncUtf8, LineEndLf, link);

    ASSERT_EQ(saveFile(pathName(link).c_str(), SaveWhen::Always), 1);
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(fs::read_symlink(link), "real/data.txt");
    EXPECT_EQ(readFile(real), "new");
    // The backup sits beside the link, named after it, as a plain file holding the old bytes.
    EXPECT_FALSE(fs::is_symlink(dir / "link.txt.bak"));
    EXPECT_EQ(readFile(dir / "link.txt.bak"), "old");
    // Nothing, temporary or backup, is left beside the real file.
    EXPECT_EQ(listDir(dir / "real"), std::vector<std::string>{"data.txt"});
}

TEST_F(WriterTest, FileWithTwoHardLinksIsWrittenInPlace) {
    settings.Backup = 1;
    fs::path a = dir / "a.txt";
    fs::path b = dir / "b.txt";
    writeFile(a, "old content");
    fs::create_hard_link(a, b);
    makeSlot({{"new", EndNone}}, EncUtf8, LineEndLf, a);

    // Written in place, so the second name sees the new bytes too.
    ASSERT_EQ(saveFile(pathName(a).c_str(), SaveWhen::Always), 1);
    EXPECT_EQ(readFile(a), "new");
    EXPECT_EQ(readFile(b), "new");
    // This C library's stat counts one link for every file here.
    if (plat::hostIsPosix) {
        EXPECT_EQ(fs::hard_link_count(a), 2u);
    }
    // The backup is a copy: a second name of the file would have changed with it.
    EXPECT_EQ(readFile(dir / "a.txt.bak"), "old content");
    EXPECT_EQ(listDir(dir), (std::vector<std::string>{"a.txt", "a.txt.bak", "b.txt"}));
}

TEST_F(WriterTest, SavedFileKeepsThePermissionsOfTheOldOneOrGetsTheUsualOnes) {
    if (!plat::hostIsPosix) GTEST_SKIP() << "no mode bits here beyond read-only";
    fs::path kept = dir / "kept.txt";
    writeFile(kept, "old");
    // Owner read and write plus group read, which the save must keep.
    fs::permissions(kept, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    makeSlot({{"new", EndNone}}, EncUtf8, LineEndLf, kept);
    ASSERT_EQ(saveFile(pathName(kept).c_str(), SaveWhen::Always), 1);
    EXPECT_EQ(fs::status(kept).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

    // A new file gets what any program's new file gets (0666 less the umask).
    fs::path fresh = dir / "fresh.txt";
    fs::path reference = dir / "reference.txt";
    // A file made by ordinary means gets the default mode; the new file must match it.
    writeFile(reference, "");
    ASSERT_EQ(saveFile(pathName(fresh).c_str(), SaveWhen::Always), 1);
    EXPECT_EQ(fs::status(fresh).permissions(), fs::status(reference).permissions());
}

// ---- Failures --------------------------------------------------------------------------------

TEST_F(WriterTest, DirectoryAsTargetFailsWithTheMessage) {
    fs::create_directory(dir / "sub");
    makeSlot({{"x", EndNone}}, EncUtf8, LineEndLf, dir / "sub");
    // The failure message waits for a key; any key acknowledges it.
    keyQueue = {' '}; // the key that acknowledges the failure
    EXPECT_EQ(saveFile(pathName(dir / "sub").c_str(), SaveWhen::Always), 0);
    EXPECT_EQ(currentMessage(), "Impossible to Write File");
    EXPECT_NE(sentBytes.find('\a'), std::string::npos);
    EXPECT_EQ(cur().file.modified, 1);
    // Nothing was created in the directory by the failed save.
    EXPECT_EQ(listDir(dir), std::vector<std::string>{"sub"});
}

// Runs in a forked child process whose files may not grow past 4 KiB: the save of 64 KiB fails
// part-way. Returns 0 when everything holds, else the number of the first check that failed.
int failingSaveChild(const fs::path& dir, const fs::path& target, const std::string& original) {
    // Each failed check returns its own number, so the child's exit code names it.
    if (!plat::limitFileSize(4096)) return 1;
    keyQueue = {' '};
    // The save fails part-way because the written size passes the 4096-byte limit.
    int result = saveFile(pathName(target).c_str(), SaveWhen::Always);
    if (result != 0) return 2;
    if (cur().file.modified != 1) return 3;
    if (readFile(target) != original) return 4;
    if (listDir(dir) != std::vector<std::string>{target.filename().string()}) return 5;
    if (currentMessage() != "Impossible to Write File") return 6;
    if (sentBytes.find('\a') == std::string::npos) return 7;
    if (!keyQueue.empty() || unexpectedKeyReads != 0) return 8;
    return 0;
}

TEST_F(WriterTest, WriteFailurePartWayKeepsTheOldFileAndLeavesNoTemporaryFile) {
    if (!plat::hostIsPosix) GTEST_SKIP() << "no limit on a process's file size here";
    fs::path target = dir / "big.txt";
    const std::string original = "the old content\n";
    writeFile(target, original);
    std::vector<TextLine> lines;
    // 1024 lines of 63 characters with 1023 LFs between them come to 65535 bytes, far past 4096.
    for (int i = 0; i < 1024; i++)
        lines.push_back({std::string(63, char('a' + i % 26)), EndNone});
    makeSlot(lines, EncUtf8, LineEndLf, target);
    // The limit applies only to the forked child; _Exit ends it without running destructors or the
    // fixture's teardown.
    EXPECT_EXIT(std::_Exit(failingSaveChild(dir, target, original)), ::testing::ExitedWithCode(0),
                "");
    // The parent sees the same old bytes after the child's failed save.
    EXPECT_EQ(readFile(target), original);
}

// Disk full, a failing disk and a refused rename, injected through the platform's fault
// switch: each save fails with the message and the bell, the slot stays modified, the old
// file keeps its bytes and no temporary file is left.
TEST_F(WriterTest, InjectedFailuresKeepTheOldFileAndTheSlotModified) {
    fs::path target = dir / "a.txt";
    const std::string original = "the old content\n";
    // Each plan makes one platform call at one point of the save fail with the named error.
    for (const char* plan : {"write@a.txt:1:ENOSPC", "write@a.txt:1:EDQUOT", "fsync@a.txt:1:EIO",
                             "rename@a.txt:1:EXDEV", "open@a.txt:1:ENOSPC", "close@a.txt:1:EIO"}) {
        SCOPED_TRACE(plan);
        writeFile(target, original);
        freeLines();
        // A fresh slot 0 for every plan, so state from the previous failure cannot carry over.
        editor.reset();
        editor.curSlot = 0;
        makeSlot({{"new text", EndNone}}, EncUtf8, LineEndLf, target);
        sentBytes.clear();
        ASSERT_TRUE(plat::setFaultPlan(plan));
        keyQueue = {' '};  // acknowledges the failure
        EXPECT_EQ(saveFile(pathName(target).c_str(), SaveWhen::Always), 0);
        // Exactly one fault was injected, so the failure came from the planned call.
        EXPECT_EQ(plat::faultsInjected(), 1);
        // Cleared before the checks, so the reads below are not faulted.
        plat::setFaultPlan(nullptr);
        EXPECT_EQ(currentMessage(), "Impossible to Write File");
        EXPECT_NE(sentBytes.find('\a'), std::string::npos);
        EXPECT_EQ(cur().file.modified, 1);
        EXPECT_EQ(readFile(target), original);
        EXPECT_EQ(listDir(dir), std::vector<std::string>{"a.txt"});
    }
}

TEST_F(WriterTest, SavingUnderAnotherNameLeavesTheSlotModified) {
    fs::path own = dir / "own.txt", other = dir / "copy.txt";
    writeFile(own, "old\n");
    makeSlot({{"new", EndNone}}, EncUtf8, LineEndLf, own);
    ASSERT_EQ(saveFile(pathName(other).c_str(), SaveWhen::Always), 1);
    EXPECT_EQ(readFile(other), "new");
    EXPECT_EQ(readFile(own), "old\n");
    // Saving under another name leaves the slot modified; only a save under its own name below
    // clears it.
    EXPECT_EQ(cur().file.modified, 1);
    ASSERT_EQ(saveFile(pathName(own).c_str(), SaveWhen::Always), 1);
    EXPECT_EQ(readFile(own), "new");
    EXPECT_EQ(cur().file.modified, 0);
}

TEST_F(WriterTest, APipeInTheFilesPlaceIsRefusedWithoutWaiting) {
    if (!plat::hostIsPosix) GTEST_SKIP() << "no named pipes in the file system here";
    fs::path target = dir / "fifo";
    ASSERT_EQ(mkfifo(pathName(target).c_str(), 0600), 0);
    makeSlot({{"x", EndNone}}, EncUtf8, LineEndLf, target);
    keyQueue = {' '};
    // Refused with the usual failure instead of blocking on a pipe with no reader, which would
    // hang the test.
    EXPECT_EQ(saveFile(pathName(target).c_str(), SaveWhen::Always), 0);
    EXPECT_EQ(currentMessage(), "Impossible to Write File");
    EXPECT_EQ(cur().file.modified, 1);
    // The pipe is still a pipe: it was not replaced by a regular file.
    EXPECT_TRUE(fs::is_fifo(target));
    EXPECT_EQ(listDir(dir), std::vector<std::string>{"fifo"});
}

} // namespace
