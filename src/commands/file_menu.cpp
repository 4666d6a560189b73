// The file menu (op_menu_file): builds the entries for the current language and the Newfile
// option, shows them and runs the chosen command exactly as its key would.
#include "commands/file_menu.h"

#include "config/settings.h"
#include "display/messages.h"
#include "display/panes.h"
#include "display/render.h"
#include "input/menu.h"
#include "text/lines.h"

namespace {
// A row of the menu table: both texts, the command, and whether it is the new-file entry.
struct MenuRow {
    const char* japanese;   // the Japanese entry text
    const char* english;    // the English entry text
    CommandHandler handler; // the command the entry runs
    bool newFileOnly;       // present only while Newfile is on
};

const MenuRow menuRows[] = {
    {"O ファイルのオープン", "Open Files", op_file_open, false},
    {"C ファイルのクローズ", "Close", op_file_close, false},
    {"S ファイルのセーブ", "Save as", op_file_save, false},
    {"N 新規ファイルオープン", "New Files", op_file_open_new, true},
    {"R Read onlyオープン", "Read Files", op_file_open_readonly, false},
    {"L クローズ・オープン", "Load a File", op_file_copen, false},
    {"P ファイル名の変更", "Path Rename", op_file_rename, false},
    {"D ファイルの二重化", "Duplicate", op_file_duplicate, false},
    {"U 編集のやり直し", "Undo Edit", op_file_undo, false},
    {"I カーソル位置へ挿入", "Insert File", op_file_insert, false},
    {"X 全ファイルのクローズ", "X Close all", op_file_aclose, false},
    {"E 子プロセス", "Exec Shell", op_misc_exec, false},
    {"Q エディタを終了", "Quit", op_file_quit, false},
};
} // namespace

std::vector<FileMenuEntry> fileMenuEntries(bool japanese, bool newfile) {
    std::vector<FileMenuEntry> entries;
    for (const MenuRow& row : menuRows) {
        if (row.newFileOnly && !newfile) continue;
        entries.push_back({japanese ? row.japanese : row.english, row.handler});
    }
    return entries;
}

void op_menu_file() {
    std::vector<FileMenuEntry> entries =
        fileMenuEntries(settings.Japanese != 0, settings.Newfile != 0);
    std::vector<std::string> texts;
    for (const FileMenuEntry& e : entries)
        texts.push_back(e.text);
    int chosen = ShowMenu(msg(MsgFileMenu), -1, -1, texts);
    if (chosen < 0 || !validSlot(editor.curSlot)) return;
    // The menu's area is blank now; the command may ask before the main loop draws again.
    redrawSlots();
    drawAllPanes();
    entries[size_t(chosen)].handler();
}
