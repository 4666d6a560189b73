// Inserting a file before the current line: the line being edited is kept, exactly the file's
// lines arrive (converted from the file's encoding, taking the slot's line end), long lines
// come as continued pieces, and a file that cannot be read whole changes nothing.
#include "files/insert.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "files_fixture.h"
#include "config/options.h"
#include "files/encoding.h"
#include "files/lockfile.h"
#include "files/slots.h"
#include "platform/platform.h"
#include "text/cursor.h"
#include "text/editing.h"

namespace fs = std::filesystem;

namespace {

class Insert : public FilesInput {
  protected:
    Insert() : FilesInput("insert") {}
    std::string file(const std::string& name, const std::string& bytes) {
        std::ofstream(dir / name, std::ios::binary) << bytes;
        return (dir / name).string();
    }
    // Opens a file into slot 0 and puts the cursor on line n.
    void edit(const std::string& bytes, int n) {
        ASSERT_EQ(openFile(file("target.txt", bytes).c_str()), OpenOk);
        gotoLine(cur(), n);
    }
    // Closes the slot without the save question.
    static void discard() {
        cur().file.modified = false;
        ASSERT_EQ(closeSlot(editor.curSlot), 1);
    }
    // Every Line as text followed by its ending: "|" the slot's line end, "$" LF, "+" a
    // continued piece, "." the end of the file.
    static std::string lines() {
        std::string out;
        for (Line* l = cur().head.next; l; l = l->next) {
            out.append(l->text, l->length);
            out += "|$&%+."[l->ending];
        }
        return out;
    }
};

} // namespace

TEST_F(Insert, KeepsTheEditedLineAndAddsExactlyTheFilesLines) {
    const struct {
        const char* what;
        std::string bytes; // the inserted file
        std::string want;  // the lines afterwards
    } cases[] = {
        {"Shift_JIS with a final line end", "\x93\xfa\x96\x7b\x8c\xea\n\x93\xf1\n",
         "first$日本語|二|typedlast."},
        {"no final line end", "one\r\ntwo", "first$one|two|typedlast."},
        {"an empty line inside", "one\n\ntwo\n", "first$one||two|typedlast."},
        {"an empty file", "", "first$typedlast."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        edit("first\nlast", 2);
        insertText(cur(), "typed", InsertCursor::After); // typed on the cursor's line, not stored yet
        EXPECT_TRUE(insertFileTelling(file("b.txt", c.bytes).c_str()));
        EXPECT_EQ(lines(), c.want);
        EXPECT_EQ(cur().file.encoding, EncUtf8); // the slot keeps its own encoding
        EXPECT_EQ(cur().file.modified, 1);
        EXPECT_EQ(cur().cursor.line, 2); // on the first inserted line
        discard();
    }
}

TEST_F(Insert, LongLinesArriveAsContinuedPieces) {
    std::string x(5000, 'x');
    edit("first\nlast", 2);
    ASSERT_TRUE(insertFileTelling(file("long.txt", x + "\nend\n").c_str()));
    EXPECT_EQ(lines(), "first$" + x.substr(0, 2048) + "+" + x.substr(0, 2048) + "+" +
                           x.substr(0, 904) + "|end|last.");
    discard();

    // Inserted inside a long physical line, the lines are lines of their own: the piece in
    // front of them ends there.
    std::string y(3000, 'y');
    edit("a\n" + y, 3);
    ASSERT_TRUE(insertFileTelling(file("two.txt", "mid\n").c_str()));
    EXPECT_EQ(lines(), "a$" + y.substr(0, 2048) + "|mid|" + y.substr(0, 952) + ".");
}

TEST_F(Insert, AFileThatCannotBeReadWholeChangesNothing) {
    struct Case {
        const char* what;
        const char* faults; // fault plan while inserting
        bool exists;        // whether b.txt is there
    } cases[] = {
        {"missing", nullptr, false},
        {"open refused", "open@b.txt:1:EACCES", true},
        {"read fails", "read@b.txt:1:EIO", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A failed read is injected into the C library's stream, which only POSIX hooks.
        if (!plat::hostIsPosix && std::string(c.what) == "read fails") continue;
        edit("first\nlast", 2);
        insertText(cur(), "typed", InsertCursor::After);
        std::string name = (dir / "b.txt").string();
        if (c.exists)
            file("b.txt", "other\n");
        else
            fs::remove(dir / "b.txt");
        plat::setFaultPlan(c.faults);
        key(' '); // the key that dismisses the message
        EXPECT_FALSE(insertFileTelling(name.c_str()));
        plat::setFaultPlan(nullptr);
        EXPECT_EQ(cur().file.modified, 0);
        EXPECT_STREQ(cur().cursor.lineBuf.text, "typedlast"); // the edit is still being made
        EXPECT_EQ(lines(), "first$last.");
        cur().cursor.lineBuf.text[0] = 0;
        loadCurrentLine();
        discard();
    }
}

TEST_F(Insert, LossyLinesAreMarkedAsLoadingMarksThem) {
    edit("first\nlast", 2);
    ASSERT_TRUE(insertFileTelling(file("b.txt", "\x82\xA0\na\x85\x40z\n").c_str()));
    EXPECT_EQ(lines(), "first$あ|a・z|last.");
    std::vector<int> flags;
    for (Line* l = cur().head.next; l; l = l->next)
        flags.push_back(l->flags & LineLossy);
    EXPECT_EQ(flags, (std::vector<int>{0, 0, LineLossy, 0})); // only the undecodable pair's line
    discard();
}
