// Reloading: nothing happens to a slot that is not modified; after the question the file is
// read again, in the encoding chosen since loading, with the line-end change, the read-only
// toggle and the edits gone.
#include "commands/file_reload.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "../files/files_fixture.h"
#include "config/options.h"
#include "files/encoding.h"
#include "files/lockfile.h"
#include "files/slots.h"
#include "frame/commands.h"
#include "text/editing.h"

namespace fs = std::filesystem;

namespace {

class Reload : public FilesInput {
  protected:
    Reload() : FilesInput("reload") {}
    void open(const std::string& bytes) {
        std::ofstream(dir / "a.txt", std::ios::binary) << bytes;
        ASSERT_EQ(openFile((dir / "a.txt").string().c_str()), OpenOk);
    }
};

} // namespace

TEST_F(Reload, UnmodifiedSlotIsLeftAloneEvenWhenTheFileChanged) {
    open("one\n");
    std::ofstream(dir / "a.txt", std::ios::binary) << "changed\n";
    op_file_undo(); // asks nothing: no key is scripted
    EXPECT_STREQ(cur().cursor.lineBuf.text, "one");
}

TEST_F(Reload, ReadsTheChosenEncodingAndForgetsTheChanges) {
    open("abc\ncaf\xC3\xA9\n"); // UTF-8 ("café") that EUC reads too
    ASSERT_EQ(cur().file.encoding, EncUtf8);
    insertText(cur(), "typed", InsertCursor::After);
    cur().file.encoding = EncEuc;
    cur().file.lineEnd = 1;
    cur().file.lineEndChanged = true;
    cur().file.readOnly = true;
    key('n'); // declined: everything stays
    op_file_undo();
    EXPECT_STREQ(cur().cursor.lineBuf.text, "typedabc");
    EXPECT_EQ(cur().file.encoding, EncEuc);

    key('y');
    op_file_undo();
    const EditSlot& s = cur();
    EXPECT_STREQ(s.cursor.lineBuf.text, "abc");
    EXPECT_STREQ(s.head.next->next->text, "caf辿");
    EXPECT_EQ(s.file.encoding, EncEuc);
    EXPECT_EQ(s.file.loadedEncoding, EncEuc); // a later reload detects afresh
    EXPECT_EQ(s.file.lineEnd, 0);
    EXPECT_EQ(s.file.lineEndChanged, 0);
    EXPECT_EQ(s.file.readOnly, 0);
    EXPECT_EQ(s.file.modified, 0);
}
