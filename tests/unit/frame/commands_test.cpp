// The command tables: every name once, lookup with and without "op_", dispatch.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "frame/commands.h"
#include "text/lines.h"

TEST(Commands, MapsHoldTheirNamesOnce) {
    EXPECT_EQ(commandCount(0), 77);
    EXPECT_EQ(commandCount(1), 20);
    EXPECT_EQ(commandCount(2), 22);
    for (int map = 0; map < 3; map++) {
        std::set<std::string> seen;
        for (int i = 0; i < commandCount(map); i++) {
            std::string name = commandTable[map][i].name;
            EXPECT_EQ(name.compare(0, 3, "op_"), 0) << name;
            EXPECT_TRUE(seen.insert(name).second) << name;
            EXPECT_NE(commandTable[map][i].handler, nullptr) << name;
        }
    }
}

TEST(Commands, FindIgnoresCaseAndThePrefix) {
    struct Row {
        int map;
        const char* name;
        int code;
    } rows[] = {
        {0, "op_cursor_up", Cmd::op_cursor_up},
        {0, "cursor_up", 0},
        {0, "OP_FILE_SAVE", 65},
        {0, "File_Save", 65},
        {0, "misc_insert_output", 41},
        {0, "op_file_open_readonly", 76},
        {1, "sysCursorup", SysCmd::op_SysCursorup},
        {1, "op_SysOptionMenu", 19},
        {2, "effChangeDir", EffCmd::op_EffChangeDir},
        {2, "op_EffRedraw", 21},
        {0, "sysCursorup", -1},   // a line-input command is not an editor command
        {0, "cursor", -1},        // names are compared whole
        {0, "op_", -1},
        {3, "cursor_up", -1},
    };
    for (const Row& r : rows) EXPECT_EQ(findCommand(r.map, r.name), r.code) << r.map << " " << r.name;
}

// With no file open (the open prompt asking for one, or the editor ending) a typed character, a
// paste or an editing command does nothing: no slot is touched and the no-slot value stays.
TEST(Commands, NothingRunsWithoutACurrentSlot) {
    editor.reset();
    for (int value : {AskingForFileSlot, NoSlot}) {
        editor.curSlot = value;
        for (const Command& command :
             {Command::text(KeyPress::character('a')), Command::run(Cmd::op_cursor_up),
              Command::run(Cmd::op_file_close), Command{}, Command::of(Command::Paste)})
            runCommand(command);
        EXPECT_EQ(editor.curSlot, value);
        for (const EditSlot& s : editor.slots) {
            EXPECT_STREQ(s.cursor.lineBuf.text, "");
            EXPECT_EQ(s.file.modified, 0);
        }
    }
    editor.reset();
}
