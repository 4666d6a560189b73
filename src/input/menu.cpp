// The MenuList widget and ShowMenu.
#include "input/menu.h"

#include <algorithm>

#include "config/settings.h"
#include "console/state.h"
#include "console/text_rules.h"
#include "console/vscreen.h"
#include "input/command_codes.h"
#include "input/keymap.h"
#include "input/prompts.h"
#include "input/readcommand.h"
#include "text/lines.h"
#include "text/metrics.h"

// Corners and horizontal lines then take two columns each, which every width sum below depends on.
bool doubleFrames() { return settings.FrameChar == 2 && settings.Ambiguous != 0; }

const char* frameSide() {
    switch (settings.FrameChar) {
    case 1: return "|";
    case 2:
    case 3: return "║";
    default: return " ";
    }
}

// Cuts a text to whole characters within cols columns.
static std::string cutColumns(const std::string& text, int cols) {
    // Negative column counts are treated as zero, and the text is also held to LineLimit bytes in
    // a stack buffer.
    char cut[LineBufferSize];
    fitText(cut, text.c_str(), Bytes(LineLimit), Columns(std::max(cols, 0)), 0, currentWidthRules());
    return cut;
}

// The border is built left to right while used counts its columns. For example, width 20,
// FrameChar 1, title "Open": "+-" (2), " Open " (8), then "-" until 19, then "+" for exactly 20
// columns.
std::string frameBorder(int width, const std::string& text, bool top) {
    int f = settings.FrameChar;
    bool dbl = doubleFrames();
    int cw = dbl ? 2 : 1;  // columns of a corner or a horizontal line character
    std::string out;
    int used = 0;
    const char* corner = top ? "╔" : "╚";
    const char* endCorner = top ? "╗" : "╝";
    if (f == 0) out = "  ", used = 2;
    else if (f == 1) out = "+-", used = 2;
    else out = std::string(corner) + "═", used = 2 * cw;
    if (!text.empty()) {
        // Double-width corners and lines take three columns more than single ones; the title
        // gives them up so the border keeps its width.
        std::string t = cutColumns(text, width - (dbl ? 9 : 6));
        int tw = textWidth(t.c_str(), currentWidthRules()).n;
        out += " " + t + " ";
        used += tw + 2;
        // With two-column lines, an odd title width gets one pad space so the lines after it still
        // fill whole pairs of columns.
        if (dbl && (tw & 1)) out += " ", used++;
    }
    int endWidth = f >= 2 ? cw : 1;
    // A horizontal piece is added only while one more still leaves room for the end corner. The
    // loop below fills any single leftover column with a space.
    while (used + (f >= 2 ? cw : 1) + endWidth <= width) {
        out += f >= 2 ? "═" : f == 1 ? "-" : " ";
        used += f >= 2 ? cw : 1;
    }
    while (used + endWidth < width) out += " ", used++;
    out += f >= 2 ? endCorner : f == 1 ? "+" : " ";
    return out;
}

// Produces row r of the list's pane. Rows 0 and h-1 are the borders carrying the title and the
// footer. Row r in between shows item top+r-1.
static bool listRow(void* data, int r, int w, int h, SpanList& spans) {
    MenuList& list = *static_cast<MenuList*>(data);
    uint16_t frame = uint16_t(settings.col_frame);
    if (r == 0 || r == h - 1) {
        spans.push_back({frame, frameBorder(w, r == 0 ? list.title : list.footer, r == 0)});
        return true;
    }
    int index = list.top + r - 1;
    // Leaves room for the two sides and the one-column mark. Double-width sides take two columns
    // each, hence 5.
    int textCols = w - (doubleFrames() ? 5 : 3);
    spans.push_back({frame, frameSide()});
    if (index >= int(list.items.size())) {
        // Rows past the last item are blanked across the mark column and the text columns.
        spans.push_back({0, std::string(std::max(textCols + 1, 0), ' ')});
    } else {
        const MenuItem& item = list.items[index];
        bool isCursor = index == list.top + list.cursor && !list.inactive;
        uint16_t colour = isCursor ? item.cursorColour : item.normalColour;
        spans.push_back({colour, item.mark ? "*" : " "});
        std::string t = cutColumns(item.text, textCols);
        // Pads the item's text to the full width so shorter text covers what the row showed
        // before.
        t += std::string(std::max(0, textCols - textWidth(t.c_str(), currentWidthRules()).n), ' ');
        spans.push_back({colour, t});
    }
    spans.push_back({frame, frameSide()});
    return true;
}

void initList(MenuList& list) {
    list.items.clear();
    list.title.clear();
    list.footer.clear();
    list.inactive = 0;
    list.top = list.cursor = 0;
    // The default pane spans from screen row 1 to the bottom, with listRow producing its rows.
    list.pane = Pane{0, 1, console.screenCols - 1, console.screenRows - 1, &list, listRow};
}

// For example, with a widest item of 10 columns and double frames, a popup gets width 15, rounded
// up to 16. Width is capped at screenCols-1 and height at screenRows-2. The pane moves up if its
// bottom would pass the screen.
static void sizeList(MenuList& list) {
    int w = 0;
    for (auto& item : list.items) w = std::max(w, textWidth(item.text.c_str(), currentWidthRules()).n);
    int width = w + 4;
    if (doubleFrames()) {
        width = w + (list.popup ? 5 : 6);
        width += width & 1;
    }
    width = std::min(width, console.screenCols - 1);
    int height = std::min<int>(int(list.items.size()) + 2, console.screenRows - 2);
    list.pane.width = width;
    list.pane.height = height;
    if (list.pane.y + height > console.screenRows)
        list.pane.y = std::max(0, console.screenRows - height);
    list.pane.userData = &list;
    list.pane.produceRow = listRow;
}

void clearList(MenuList& list) {
    // Blanks the pane's rectangle only while items exist. The pane itself stays registered.
    if (!list.items.empty()) {
        for (int r = 0; r < list.pane.height; r++) {
            setAttribute(0);
            setWritePos(list.pane.x, list.pane.y + r);
            for (int c = 0; c < list.pane.width; c++) putText(" ");
        }
    }
    list.items.clear();
}

void fillList(MenuList& list, int n, void (*fill)(int, MenuItem&, void*), void* data) {
    clearList(list);
    list.items.resize(n);
    for (int i = 0; i < n; i++) {
        // Colours and the mark get their defaults before fill runs, so fill may override them.
        list.items[i].normalColour = uint16_t(settings.col_menun);
        list.items[i].cursorColour = uint16_t(settings.col_menuc);
        list.items[i].mark = 0;
        fill(i, list.items[i], data);
    }
    sizeList(list);
    if (paneCount() < PaneCapacity) registerPane(&list.pane);
}

void placeListCursor(MenuList& list, int i) {
    int count = int(list.items.size());
    if (count == 0) return;
    i = std::clamp(i, 0, count - 1);
    int c = list.top + list.cursor;
    // This is the highest cursor row within the visible item rows (height minus two borders,
    // counted from 0).
    int visible = list.pane.height - 3;
    if (i == c) return;
    // A target above the first visible item scrolls it to the top. A target anywhere up to
    // top+visible only moves the cursor. Otherwise the target lands on the last row. For example,
    // height 12 gives visible 9. With top 0, cursor 5 and i=20, the result is cursor 9 and top 11.
    if (c - i > list.cursor) {
        list.top = i;
        list.cursor = 0;
    } else if (i - c <= visible - list.cursor) {
        list.cursor = i - list.top;
    } else {
        list.cursor = visible;
        list.top = i - visible;
    }
}

// ASCII upper case only: a byte of a multi-byte character is never a hot key.
static int asciiUpper(int c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; }

bool firstLetterSearch(MenuList& list, int ch) {
    // Items that begin with a multi-byte character are picked with the cursor only, and
    // the single bytes of a typed multi-byte character pick nothing.
    if (ch <= 0 || ch >= 0x80) return false;
    int count = int(list.items.size());
    int c = list.top + list.cursor;
    // The search starts after the cursor item and wraps, ending on the cursor item itself, so
    // repeated presses cycle through items with the same letter. An empty list skips the loop.
    for (int k = 1; k <= count; k++) {
        int i = (c + k) % count;
        unsigned char first = list.items[i].text.empty() ? 0 : list.items[i].text[0];
        if (first != 0 && asciiUpper(first) == asciiUpper(ch)) {
            placeListCursor(list, i);
            return true;
        }
    }
    return false;
}

int runList(MenuList& list) {
    imeSuspend();
    // Within the loop, -1 means no answer yet and -2 stands for Escape; -2 becomes -1 on return.
    int result = -1;
    for (;;) {
        drawAllPanes();
        console.vs.cursorRequest = 2;
        Command command = readCommand(MapSys);
        int c = list.top + list.cursor;
        int page = list.pane.height - 2;
        if (command.kind == Command::Resize) {
            takeResize();
            continue;
        }
        if (command.kind == Command::Text) {
            // A matching hot key chooses the item at once.
            if (firstLetterSearch(list, command.key.code & 0xFF)) {
                result = list.top + list.cursor;
                break;
            }
            continue;
        }
        if (command.kind != Command::Run) continue;
        switch (command.index) {
        // This command moves the cursor a page toward the first item. The next one moves it a page
        // toward the last.
        case SysCmd::op_SysScrolldown: placeListCursor(list, c - page); break;
        case SysCmd::op_SysScrollup: placeListCursor(list, c + page); break;
        // Return on an empty list counts as Escape.
        case SysCmd::op_SysReturn: result = list.items.empty() ? -2 : c; break;
        case SysCmd::op_SysCursortopside: placeListCursor(list, 0); break;
        case SysCmd::op_SysCursorendside: placeListCursor(list, int(list.items.size()) - 1); break;
        case SysCmd::op_SysCursorup: placeListCursor(list, c - 1); break;
        case SysCmd::op_SysCursordown: placeListCursor(list, c + 1); break;
        case SysCmd::op_SysEscape: result = -2; break;
        default: break;
        }
        if (result != -1) break;
    }
    imeRestore();
    clearList(list);
    removePane(&list.pane);
    console.vs.cursorRequest = 1;
    return result == -2 ? -1 : result;
}

int ShowMenu(const char* title, int column, int row, const std::vector<std::string>& texts, int initial) {
    MenuList list;
    initList(list);
    list.popup = true;
    list.title = title ? title : "";
    int n = int(texts.size());
    if (column < 0) column = 0;
    if (row < 0) row = 1;
    // With double frames, an odd column moves left by one so the two-column frame characters sit
    // on even columns.
    if (settings.FrameChar >= 2 && settings.Ambiguous && (column & 1)) column--;
    // The menu moves up so its n items and frame fit: with 25 rows and 10 items, row is at most
    // 12.
    if (console.screenRows - n - 3 >= 0 && row > console.screenRows - n - 3)
        row = console.screenRows - n - 3;
    list.pane.x = column;
    list.pane.y = row;
    fillList(list, n, [](int i, MenuItem& item, void* d) {
        auto& t = *static_cast<const std::vector<std::string>*>(d);
        item.text = t[i];
    }, const_cast<std::vector<std::string>*>(&texts));
    placeListCursor(list, initial);
    return runList(list);
}
