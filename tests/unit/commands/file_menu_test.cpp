// The file menu's entries: the same letters in both languages, the commands behind them, and
// the new-file entry present only with Newfile on.
#include "commands/file_menu.h"

#include <gtest/gtest.h>

namespace {

struct Expected {
    char letter;            // the entry's first character
    const char* english;    // the English text
    CommandHandler handler; // the command it runs
};

const Expected allEntries[] = {
    {'O', "Open Files", op_file_open},
    {'C', "Close", op_file_close},
    {'S', "Save as", op_file_save},
    {'N', "New Files", op_file_open_new},
    {'R', "Read Files", op_file_open_readonly},
    {'L', "Load a File", op_file_copen},
    {'P', "Path Rename", op_file_rename},
    {'D', "Duplicate", op_file_duplicate},
    {'U', "Undo Edit", op_file_undo},
    {'I', "Insert File", op_file_insert},
    {'X', "X Close all", op_file_aclose},
    {'E', "Exec Shell", op_misc_exec},
    {'Q', "Quit", op_file_quit},
};

} // namespace

TEST(FileMenu, EntriesInOrderInBothLanguagesWithAndWithoutNewfile) {
    for (bool newfile : {true, false}) {
        std::vector<FileMenuEntry> en = fileMenuEntries(false, newfile);
        std::vector<FileMenuEntry> ja = fileMenuEntries(true, newfile);
        ASSERT_EQ(en.size(), newfile ? 13u : 12u);
        ASSERT_EQ(ja.size(), en.size());
        size_t i = 0;
        for (const Expected& e : allEntries) {
            if (e.letter == 'N' && !newfile) continue;
            SCOPED_TRACE(e.english);
            EXPECT_EQ(en[i].text, e.english);
            EXPECT_EQ(en[i].text[0], e.letter);
            EXPECT_EQ(ja[i].text[0], e.letter); // the letter picks the same entry in Japanese
            EXPECT_EQ(en[i].handler, e.handler);
            EXPECT_EQ(ja[i].handler, e.handler);
            i++;
        }
    }
    EXPECT_EQ(fileMenuEntries(true, true)[3].text, "N 新規ファイルオープン");
    EXPECT_EQ(fileMenuEntries(true, false)[11].text, "Q エディタを終了");
}
