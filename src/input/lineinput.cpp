// lineInput and completion.
#include "input/lineinput.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "config/history.h"
#include "config/masks.h"
#include "config/paths.h"
#include "config/settings.h"
#include "console/keyinput.h"
#include "console/state.h"
#include "console/text_rules.h"
#include "console/vscreen.h"
#include "display/messages.h"
#include "display/panes.h"
#include "display/render.h"
#include "input/command_codes.h"
#include "input/handler_table.h"
#include "input/keymap.h"
#include "input/menu.h"
#include "input/readcommand.h"
#include "platform/platform.h"
#include "text/metrics.h"
#include "unicode/ascii.h"
#include "unicode/utf8.h"

int promptWidth() {
    int p = slotPaneWidth();
    int w = std::clamp(p / 2 - 1, 40, 60);
    if (settings.Ambiguous && !(w & 1)) w++;
    return w;
}

std::vector<std::string> buildCompletions(const std::string& dir, const std::string& prefix) {
    std::vector<std::string> out, names;
    if (!plat::fsListDir(dir.c_str(), names)) return out;
    std::string base = dir.empty() || dir.back() == '/' ? dir : dir + "/";
    FilterScope scope;  // the masks' expressions are compiled once for the whole listing
    for (const std::string& name : names) {
        if (name == "..") continue;
        plat::FileStat st;
        if (plat::fsStat((base + name).c_str(), st) && st.isDir) continue;
        if (!samePrefixIgnoringCase(name.c_str(), prefix.c_str(), prefix.size())) continue;
        if (!filterEntry(name.c_str(), base.c_str())) continue;
        out.push_back(name);
    }
    return out;
}

// ---- The box ---------------------------------------------------------------------------------

struct InputBox {
    std::string title;
    int width = 40;
    LineBuffer field;
    Pane titlePane, fieldPane, sidePane, bottomPane;
};

static bool titleRow(void* d, int, int w, int, SpanList& spans) {
    auto* box = static_cast<InputBox*>(d);
    spans.push_back({uint16_t(settings.col_frame), frameBorder(w, box->title, true)});
    return true;
}

static bool fieldRow(void* d, int, int, int, SpanList& spans) {
    auto* box = static_cast<InputBox*>(d);
    spans.push_back({uint16_t(settings.col_frame), frameSide()});
    std::string shown;
    std::vector<uint16_t> attrs;
    std::vector<int> map;
    expandLine(box->field.text, currentWidthRules().tabStop, shown, attrs, map);
    int col = 0;
    size_t i = 0;
    const WidthRules rules = currentWidthRules();
    while (i < shown.size() && col < box->field.scroll) {
        col += clusterWidth(shown.c_str() + i, Columns(col), rules).n;
        i += clusterLength(shown.c_str() + i, rules).n;
    }
    spans.push_back({0, shown.substr(i)});
    return true;
}

static bool sideRow(void*, int, int, int, SpanList& spans) {
    spans.push_back({uint16_t(settings.col_frame), frameSide()});
    return true;
}

static bool bottomRow(void* d, int, int w, int, SpanList& spans) {
    (void)d;
    spans.push_back({uint16_t(settings.col_frame), frameBorder(w, "", false)});
    return true;
}

static std::string currentDir() {
    if (validSlot(editor.curSlot) && cur().file.name[0]) {
        std::string dir = directoryPart(cur().file.name);
        if (!dir.empty()) return dir;
    }
    return plat::currentDirectory();
}

// The title of a search box: the caller's title and the search options in force.
static std::string searchTitle(const char* title) {
    return std::string(title ? title : "") + " OPT:" + (settings.SearchWord ? "W" : "") +
           (settings.NoCase ? "C" : "") + (settings.SearchReg ? "R" : "");
}

static void setField(LineBuffer& f, const std::string& text, bool atEnd = true) {
    size_t n = std::min<size_t>(text.size(), LineLimit);
    // Never cut inside a character.
    if (n < text.size()) n = size_t(charStartAt(text.c_str(), Bytes(int(n))).n);
    memcpy(f.text, text.data(), n);
    f.text[n] = 0;
    f.scroll = f.screenCol = 0;
    f.bytePos = 0;
    placeCursor(f, Bytes(atEnd ? int(n) : 0));
}

// Puts pasted text into the field at the cursor, as far as the field takes it: the paste's
// first line only (a line end is no character of a one-line field) and no control bytes.
static void insertPasteIntoField(LineBuffer& f, const std::string& text) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text.data());
    size_t n = text.size();
    for (size_t i = 0; i < n && p[i] != '\n' && int(strlen(f.text)) < f.limit;) {
        int len = utf8LeadLength(p[i]).n;
        if (len < 1 || i + size_t(len) > n) break;
        if (p[i] < 0x20 || p[i] == 0x7F) {
            i++;
            continue;
        }
        int start = f.bytePos;
        bufferEdit(f, std::string_view(text.data() + i, size_t(len)), EditInsert);
        placeCursor(f, Bytes(start + clusterLength(f.text + start, currentWidthRules()).n));
        i += size_t(len);
    }
}

// The file-name prompt's title: the prompt and as much of the directory as the box has room
// for.
static std::string titleWithDirectory(const std::string& title, const std::string& dir,
                                      int width) {
    int room = width - textWidth(title.c_str(), currentWidthRules()).n - 6;
    char cut[2100];
    fitText(cut, dir.c_str(), Bytes(2048), Columns(std::max(room, 0)), 0, currentWidthRules());
    return title + " " + cut;
}

// Places the box's four panes below the cursor (or, without a file, by the start-up cursor row
// for the open prompt, else at `row`; the filer's path prompt at the top) and registers them.
static void placeInputBox(InputBox& box, int kind, int row) {
    int width = box.width;
    int x, y;
    if (validSlot(editor.curSlot)) {
        x = std::min(cur().cursor.lineBuf.screenCol + slotPaneLeft(), console.screenCols - 3 - width);
        y = std::min(cur().view.cursorRow + 1 + slotPaneTop() - 1, console.screenRows - 4);
    } else {
        x = 0;
        y = kind == InputFileName ? std::min(console.screenRows - 4, console.startCursorRow)
            : row < 0             ? 1
            : row >= console.screenRows - 2 ? console.screenRows - 6
                                            : row;
    }
    if (kind == InputFilerPath) y = 1;
    x = std::max(x, 0);
    y = std::max(y, 0);

    bool dblSide = settings.FrameChar == 2 && settings.Ambiguous;
    box.titlePane = Pane{x, y, width + 1, 1, &box, titleRow};
    box.fieldPane = Pane{x, y + 1, width, 1, &box, fieldRow};
    box.sidePane = Pane{x + width - (dblSide ? 1 : 0), y + 1, dblSide ? 2 : 1, 1, &box, sideRow};
    box.bottomPane = Pane{x, y + 2, width + 1, 1, &box, bottomRow};
    registerPane(&box.titlePane);
    registerPane(&box.fieldPane);
    registerPane(&box.sidePane);
    registerPane(&box.bottomPane);
}

// ---- Editing the field ------------------------------------------------------------------------

// One open input box: the field, what the kind of input adds to it (completion, recall) and
// how the loop stands.
struct LineInput {
    InputBox box;
    LineBuffer& field = box.field;
    const char* title = nullptr;          // the caller's title
    int kind = InputPlain;
    std::string& buffer;                  // the caller's text
    SearchOptionMenu optionMenu = nullptr;
    int x = 0, y = 0;                     // the box's top-left corner
    // File names: the directory completed in, the typed prefix, its candidates and the next
    // one Tab gives.
    std::string dir, prefix;
    std::vector<std::string> candidates;
    size_t nextCandidate = 0;
    // Recall of earlier answers of the kind.
    std::vector<HistoryEntry>* history = nullptr;
    bool hasHistory = false;
    int histPos = -1;                     // index of the entry shown, -1 before the first recall
    int result = 0;                       // 1 accepted, -1 cancelled, 0 still editing
    // The text under the box is drawn when the box opens and again only when something drew
    // over it or cleared it (the option menu, the ^P echo, a cleared screen, a size change);
    // a key typed into the field changes only the box.
    bool textStale = true;

    LineInput(std::string& b) : buffer(b) {}
};

static void completeAgain(LineInput& in, const std::string& prefix) {
    in.candidates = buildCompletions(in.dir, prefix);
    in.nextCandidate = 0;
}

// Inserts one character at the field's cursor, as far as the field takes it.
static void insertCharacter(LineBuffer& f, const KeyPress& key) {
    if (int(strlen(f.text)) >= f.limit) return;
    int start = f.bytePos;
    bufferEdit(f, key.text(), EditInsert);
    placeCursor(f, Bytes(start + clusterLength(f.text + start, currentWidthRules()).n));
}

static void typeIntoField(LineInput& in, const KeyPress& key) {
    LineBuffer& f = in.field;
    if (key.code == '\t') {
        if (in.kind == InputFileName && !in.candidates.empty()) {
            setField(f, in.candidates[in.nextCandidate]);
            in.nextCandidate = (in.nextCandidate + 1) % in.candidates.size();
        }
        return;
    }
    if (in.kind == InputFileName && in.prefix.size() < LineLimit) in.prefix.append(key.text());
    if (int(strlen(f.text)) < f.limit) {
        bufferEdit(f, key.text(), EditInsert);
        if (f.text[f.bytePos] == 0) placeCursor(f, Bytes(f.bytePos));
    }
    if (in.kind == InputFileName) {
        setField(f, in.prefix);
        completeAgain(in, in.prefix);
    }
}

static void pasteIntoField(LineInput& in) {
    std::string text;
    takePastedText(text);
    insertPasteIntoField(in.field, text);
    if (in.kind == InputFileName) {
        in.prefix = in.field.text;
        completeAgain(in, in.prefix);
    }
}

static void acceptInput(LineInput& in) {
    in.buffer = in.field.text;
    if (in.hasHistory && in.kind != InputFileName && !in.buffer.empty())
        appendHistory(in.buffer, in.kind);
    in.result = 1;
}

static void cancelInput(LineInput& in) { in.result = -1; }

static void cursorLeft(LineInput& in) {
    LineBuffer& f = in.field;
    if (f.bytePos > 0) placeCursor(f, Bytes(f.bytePos - 1));
}

static void cursorRight(LineInput& in) {
    LineBuffer& f = in.field;
    if (f.text[f.bytePos])
        placeCursor(f, Bytes(f.bytePos) + clusterLength(f.text + f.bytePos, currentWidthRules()));
}

static void cursorToStart(LineInput& in) { placeCursor(in.field, Bytes(0)); }

static void cursorToEnd(LineInput& in) {
    placeCursor(in.field, Bytes(int(strlen(in.field.text))));
}

static void backspace(LineInput& in) {
    LineBuffer& f = in.field;
    if (in.kind == InputFileName && !in.prefix.empty()) {
        size_t cut = size_t(prevCharStart(in.prefix.c_str(), Bytes(int(in.prefix.size()))).n);
        in.prefix.erase(cut);
        completeAgain(in, in.prefix);
        setField(f, in.prefix);
        return;
    }
    if (in.kind == InputFileName) completeAgain(in, "");
    if (f.bytePos > 0) bufferEdit(f, {}, EditBackspace);
}

static void deleteCharacter(LineInput& in) {
    LineBuffer& f = in.field;
    if (f.text[f.bytePos]) bufferEdit(f, {}, EditDelete);
}

// ^P: the next key goes in as it is, a control character too.
static void literalInput(LineInput& in) {
    LineBuffer& f = in.field;
    showMessage("^P");
    drawAllPanes();
    setWritePos(in.x + f.origin + f.screenCol, in.y + 1);
    KeyPress key = readCommandKey();
    showMessage("");
    in.textStale = true; // the echo's row was blanked
    // Only characters are taken: a key without one (a cursor key) would put bytes into the
    // field that are not text.
    if (key.isCharacter() && key.code > 0) insertCharacter(f, key);
}

static void recallEarlier(LineInput& in) {
    if (!in.hasHistory) return;
    const std::vector<HistoryEntry>& hist = *in.history;
    int i = in.histPos < 0 ? int(hist.size()) - 1 : in.histPos - 1;
    while (i >= 0 && in.kind == InputFileName && validSlot(editor.curSlot) &&
           hist[i].text == cur().file.name)
        i--;
    if (i >= 0) {
        in.histPos = i;
        setField(in.field, hist[i].text);
    }
}

static void recallLater(LineInput& in) {
    const std::vector<HistoryEntry>& hist = *in.history;
    if (in.hasHistory && in.histPos >= 0 && in.histPos + 1 < int(hist.size())) {
        in.histPos++;
        setField(in.field, hist[in.histPos].text);
    }
}

static void openOptionMenu(LineInput& in) {
    if (in.kind != InputSearch || !in.optionMenu) return;
    in.optionMenu(in.x, in.y);
    in.textStale = true;
    in.box.title = searchTitle(in.title);
}

// What each command of the line-input map does in the field; a command left out does nothing.
static const HandlerTable<LineInput> lineInputCommands = {
    {SysCmd::op_SysReturn, acceptInput},
    {SysCmd::op_SysEscape, cancelInput},
    {SysCmd::op_SysCursorleft, cursorLeft},
    {SysCmd::op_SysCursorright, cursorRight},
    {SysCmd::op_SysCursorleftside, cursorToStart},
    {SysCmd::op_SysCursorrightside, cursorToEnd},
    {SysCmd::op_SysBackspace, backspace},
    {SysCmd::op_SysDeletechar, deleteCharacter},
    {SysCmd::op_SysCntrlInput, literalInput},
    {SysCmd::op_SysCursorup, recallEarlier},
    {SysCmd::op_SysCursordown, recallLater},
    {SysCmd::op_SysOptionMenu, openOptionMenu},
};

int lineInput(const char* title, std::string& buffer, int width, int, int kind, int row,
              SearchOptionMenu optionMenu) {
    LineInput in(buffer);
    InputBox& box = in.box;
    box.width = width;
    box.title = title ? title : "";
    in.title = title;
    in.kind = kind;
    in.optionMenu = optionMenu;
    LineBuffer& f = in.field;
    f.limit = LineLimit;
    f.rules = currentWidthRules();
    f.width = width - 2;
    f.origin = (settings.FrameChar == 2 && settings.Ambiguous) ? 2 : 1;
    setField(f, buffer, kind != InputShell);
    LineBuffer* savedActive = keys.activeInput;
    keys.activeInput = &f;

    if (kind == InputFileName) {
        in.dir = currentDir();
        in.candidates = buildCompletions(in.dir, "");
        box.title = titleWithDirectory(box.title, in.dir, width);
    } else if (kind == InputSearch) {
        box.title = searchTitle(title);
    }

    placeInputBox(box, kind, row);
    in.x = box.titlePane.x;
    in.y = box.titlePane.y;

    in.history = &historyList(kind >= 0 && kind < HistListCount ? kind : 0);
    in.hasHistory = kind >= 0 && kind <= 5;
    while (!in.result) {
        if (in.textStale || console.vs.fullRepaint) redrawSlots();
        in.textStale = false;
        drawAllPanes();
        console.vs.cursorRequest = 1;
        setWritePos(in.x + f.origin + f.screenCol, in.y + 1);
        Command command = readCommand(MapSys, true);
        switch (command.kind) {
        case Command::Paste: pasteIntoField(in); break;
        case Command::Text: typeIntoField(in, command.key); break;
        case Command::Run: lineInputCommands.run(command.index, in); break;
        case Command::Resize:
            takeResize();
            in.textStale = true;
            break;
        case Command::None:
        case Command::Idle: in.textStale = true; break; // a key that did nothing
        }
    }
    if (kind == InputFileName) buffer = absoluteName(buffer, in.dir);
    removePane(&box.titlePane);
    removePane(&box.fieldPane);
    removePane(&box.sidePane);
    removePane(&box.bottomPane);
    keys.activeInput = savedActive;
    clearMessage();
    return in.result;
}
