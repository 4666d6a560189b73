// Recovery files written while editing: when they are written (not before the delay, after
// it, at the latest 30 s into continuous typing, not again without a change, never with the
// delay 0), that they hold exactly what a save would write (the current line's unstored edit
// included, also where it empties a piece of a long line), that gathering started over when
// the line list changed under it, that a save or a close removes them, and that a failed
// write leaves no file to offer and waits before it tries again.
#include "files/autosave.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "config/settings.h"
#include "files/encoding.h"
#include "files/loader.h"
#include "files/recovery.h"
#include "files/slots.h"
#include "files/writer.h"
#include "files_fixture.h"
#include "platform/platform.h"
#include "text/editing.h"
#include "text/lines.h"

namespace fs = std::filesystem;

namespace {

bool never() { return false; }
bool always() { return true; }

class Autosave : public FilesInput {
  protected:
    Autosave() : FilesInput("autosave") {}
    std::string path; // the file being edited
    int64_t t0 = 1000000;

    void SetUp() override {
        FilesInput::SetUp();
        settings.RecoveryDelay = 4;
    }
    void TearDown() override {
        autosaveReset();
        FilesInput::TearDown();
    }

    // Opens a file holding `text` in the current slot.
    void open(const std::string& text, const char* name = "f.txt") {
        std::ofstream(dir / name, std::ios::binary) << text;
        path = (dir / name).generic_string();
        ASSERT_EQ(openFile(path.c_str()), OpenOk);
    }
    // Types text on the current line (the line buffer only, as typing does).
    static void typeText(const char* text) {
        for (const char* p = text; *p; p++) typeCharacter(cur(), std::string_view(p, 1), false);
    }
    // One turn of the main loop at time t: look, and do what is due.
    static int turn(int64_t t) {
        int wait = autosaveWaitMs(t);
        autosaveRun(t, never);
        autosaveFinish();
        return wait;
    }
    std::string recovered() {
        RecoveryInfo info;
        std::string textPath;
        if (!findRecovery(path, info, textPath)) return "(none)";
        std::ifstream in(textPath, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    bool anyRecovery() {
        fs::path d = dir / "recovery";
        return fs::exists(d) && !fs::is_empty(d);
    }
    // What a save of the current slot would write, its line stored first.
    static std::string savedBytes() {
        storeCurrentLine();
        std::string out;
        slotFileBytes(cur(), out);
        return out;
    }
};

} // namespace

TEST_F(Autosave, WrittenAfterTheDelayAndNotAgainWithoutAChange) {
    open("abc\ndef\n");
    EXPECT_EQ(autosaveWaitMs(t0), -1); // nothing modified
    typeText("x");
    EXPECT_EQ(autosaveWaitMs(t0), 4000);
    EXPECT_EQ(turn(t0 + 3999), 1);
    EXPECT_FALSE(anyRecovery());
    turn(t0 + 4000);
    EXPECT_EQ(recovered(), "xabc\ndef\n");
    EXPECT_EQ(cur().file.modified, 0) << "the edit was stored (a line undo would lose its text)";

    // The same text is not written again, however long it waits.
    removeRecovery(path);
    EXPECT_EQ(turn(t0 + 60000), -1);
    EXPECT_FALSE(anyRecovery());

    // The next change starts the delay again.
    typeText("y");
    EXPECT_EQ(turn(t0 + 61000), 4000);
    EXPECT_FALSE(anyRecovery());
    turn(t0 + 65000);
    EXPECT_EQ(recovered(), "xyabc\ndef\n");
}

TEST_F(Autosave, ContinuousTypingIsWrittenAfterThirtySeconds) {
    open("abc\n");
    int64_t t = t0;
    for (; t < t0 + RecoveryLongestMs; t += 1000) {
        typeText("x");
        turn(t);
        ASSERT_FALSE(anyRecovery()) << "written " << t - t0 << " ms into the typing";
    }
    typeText("x");
    EXPECT_EQ(turn(t), 0);
    EXPECT_EQ(recovered(), std::string(31, 'x') + "abc\n");
}

TEST_F(Autosave, DelayZeroWritesNothing) {
    settings.RecoveryDelay = 0;
    open("abc\n");
    typeText("x");
    EXPECT_EQ(turn(t0), -1);
    EXPECT_EQ(turn(t0 + 100000), -1);
    EXPECT_FALSE(anyRecovery());
}

// The bytes are a save's, with the current line's buffer in place of its stored text: in the
// file's encoding and line ends, and where an emptied buffer ends a piece of a long line.
TEST_F(Autosave, HoldsExactlyWhatASaveWouldWrite) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, uint8_t>> lines;
        int encoding, lineEnd;
        int curLine;
        std::string buffer;
    };
    const std::vector<Case> cases = {
        {"typed on a Shift_JIS CRLF line", {{"日本語", EndCRLF}, {"abc", EndCRLF}},
         EncShiftJis, LineEndCrLf, 2, "あabc"},
        {"a middle piece emptied",
         {{"aaa", EndContinued}, {"bbb", EndContinued}, {"ccc", EndLF}, {"d", EndEOF}},
         EncUtf8, LineEndLf, 2, ""},
        {"the last piece emptied", {{"aaa", EndContinued}, {"bbb", EndLF}, {"d", EndEOF}},
         EncUtf8, LineEndCrLf, 2, ""},
        {"the first piece changed", {{"aaa", EndContinued}, {"bbb", EndCR}, {"", EndEOF}},
         EncUtf8, LineEndLf, 1, "x"},
        {"the only line emptied in UTF-16LE", {{"abc", EndEOF}}, EncUtf16Le, LineEndLf, 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        open("", "c.txt");
        EditSlot& s = cur();
        freeLines();
        Line* after = &s.head;
        for (auto& [text, ending] : c.lines)
            after = insertLineAfter(after, text.data(), uint32_t(text.size()), ending);
        s.file.encoding = s.file.loadedEncoding = c.encoding;
        s.file.lineEnd = c.lineEnd;
        s.cursor.line = c.curLine;
        s.cursor.node = nullptr;
        s.file.modified = true;
        snprintf(s.cursor.lineBuf.text, sizeof s.cursor.lineBuf.text, "%s", c.buffer.c_str());
        turn(t0);
        turn(t0 + 4000);
        std::string got = recovered();
        EXPECT_EQ(got, savedBytes());
        cur().file.modified = false;
        ASSERT_EQ(closeSlot(editor.curSlot), 1);
        autosaveReset();
    }
}

// Gathering stops as soon as a key waits; a change of the line list makes it start over, while
// typing on the current line is taken when the slices are done.
TEST_F(Autosave, GatheringBetweenKeysStartsOverWhenTheTextChanges) {
    std::string text;
    for (int i = 0; i < 200000; i++) text += "line " + std::to_string(i) + "\n";
    open(text);
    typeText("x");
    autosaveWaitMs(t0);
    ASSERT_EQ(autosaveWaitMs(t0 + 4000), 0);
    autosaveRun(t0 + 4000, always);
    EXPECT_EQ(autosaveWaitMs(t0 + 4000), 0) << "work is left";
    EXPECT_FALSE(anyRecovery());

    // The list changes behind the slices: the last line goes.
    deleteLines(cur(), cur().lineCount, cur().lineCount);
    cur().file.modified = true;
    autosaveRun(t0 + 4001, always);
    typeText("y"); // the current line: no new start
    for (int i = 0; i < 100000 && autosaveWaitMs(t0 + 4002) == 0; i++)
        autosaveRun(t0 + 4002, always);
    autosaveRun(t0 + 34002, never);
    autosaveFinish();
    std::string expected = savedBytes();
    EXPECT_EQ(expected.compare(0, 9, "xyline 0\n"), 0);
    EXPECT_EQ(recovered(), expected);
}

TEST_F(Autosave, SaveAndCloseRemoveTheRecoveryFiles) {
    for (const char* end : {"save", "close"}) {
        SCOPED_TRACE(end);
        open("abc\n");
        typeText("x");
        turn(t0);
        turn(t0 + 4000);
        ASSERT_EQ(recovered(), "xabc\n");
        if (std::string(end) == "save") {
            storeCurrentLine();
            EXPECT_EQ(saveFile(path.c_str(), SaveWhen::Always), 1);
        } else {
            key('n'); // do not save
            EXPECT_EQ(closeSlot(editor.curSlot), 1);
        }
        EXPECT_FALSE(anyRecovery());
        if (validSlot(editor.curSlot)) {
            ASSERT_EQ(closeSlot(editor.curSlot), 1);
        }
    }
}

// The loader asks nothing about a recovery file: it reports the one it found with nothing read
// yet, and the answer given on the next call decides: left for later it stays, recovered its
// text comes in modified and it goes.
TEST_F(Autosave, TheLoaderReportsARecoveryFileAndTakesTheAnswer) {
    open("abc\n");
    typeText("x");
    turn(t0);
    turn(t0 + 4000);
    ASSERT_EQ(recovered(), "xabc\n");
    // The slot goes as a hang-up leaves it: the recovery file stays.
    int slot = editor.curSlot;
    autosaveReset();
    releaseSlot(slot);
    freeSlotLines(slot);

    ASSERT_EQ(takeSlot(path.c_str(), LockCheck::Skip), SlotTake::Taken);
    const struct {
        RecoveryOffer answer;
        LoadStatus status;
        bool recovered;
        const char* firstLine;
    } steps[] = {
        {RecoveryOffer::Offer, LoadStatus::AskRecovery, false, nullptr},
        {RecoveryOffer::Leave, LoadStatus::Loaded, false, "abc"},
        {RecoveryOffer::Recover, LoadStatus::Loaded, true, "xabc"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(int(step.answer));
        resetSlot();
        LoadResult r = loadFile(path.c_str(), DetectEncoding, 1, NewFileQuestion::Ask, step.answer);
        EXPECT_EQ(r.status, step.status);
        EXPECT_EQ(r.recovered, step.recovered);
        EXPECT_EQ(cur().file.modified, step.recovered ? 1 : 0);
        if (step.firstLine) {
            EXPECT_EQ(std::string(cur().cursor.lineBuf.text), step.firstLine);
        } else {
            EXPECT_EQ(cur().lineCount, 0);  // nothing read before the answer
            EXPECT_EQ(r.recovery.path, path);
            EXPECT_FALSE(r.fileChanged);
        }
        EXPECT_EQ(recovered(), step.recovered ? "(none)" : "xabc\n");
    }
    EXPECT_EQ(currentMessage(), "");
    cur().file.modified = 0;
}

// A write that fails leaves nothing to offer (never a part of the text) and is tried again
// only after a while.
TEST_F(Autosave, FailedWriteLeavesNoFileAndIsRetriedLater) {
    open("abc\n");
    typeText("x");
    turn(t0);
    ASSERT_TRUE(plat::setFaultPlan("fsync:1:EIO"));
    turn(t0 + 4000);
    plat::setFaultPlan(nullptr);
    EXPECT_EQ(recovered(), "(none)");
    EXPECT_GT(turn(t0 + 5000), 20000);
    EXPECT_EQ(recovered(), "(none)");
    turn(t0 + 4000 + 30000);
    EXPECT_EQ(recovered(), "xabc\n");
}
