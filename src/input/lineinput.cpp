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
#include "console/vscreen.h"
#include "display/messages.h"
#include "display/panes.h"
#include "display/render.h"
#include "input/command_codes.h"
#include "input/keymap.h"
#include "input/menu.h"
#include "input/readcommand.h"
#include "platform/platform.h"
#include "text/metrics.h"
#include "unicode/ascii.h"
#include "unicode/utf8.h"

void (*searchOptionMenu)(int, int) = nullptr;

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
    expandLine(box->field.text, widthRules().tabStop, shown, attrs, map);
    int col = 0;
    size_t i = 0;
    const WidthRules rules = widthRules();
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
        uint32_t ch = 0;
        for (int k = 0; k < len; k++) ch = ch << 8 | p[i + size_t(k)];
        int start = f.bytePos;
        bufferEdit(f, ch, EditInsert);
        placeCursor(f, Bytes(start + clusterLength(f.text + start, widthRules()).n));
        i += size_t(len);
    }
}

// The file-name prompt's title: the prompt and as much of the directory as the box has room
// for.
static std::string titleWithDirectory(const std::string& title, const std::string& dir,
                                      int width) {
    int room = width - textWidth(title.c_str(), widthRules()).n - 6;
    char cut[2100];
    fitText(cut, dir.c_str(), Bytes(2048), Columns(std::max(room, 0)), 0, widthRules());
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

int lineInput(const char* title, std::string& buffer, int width, int, int kind, int row) {
    InputBox box;
    box.width = width;
    box.title = title ? title : "";
    LineBuffer& f = box.field;
    f.limit = LineLimit;
    f.rules = widthRules();
    f.width = width - 2;
    f.origin = (settings.FrameChar == 2 && settings.Ambiguous) ? 2 : 1;
    setField(f, buffer, kind != InputShell);
    LineBuffer* savedActive = keys.activeInput;
    keys.activeInput = &f;

    std::string dir, prefix;
    std::vector<std::string> candidates;
    size_t nextCandidate = 0;
    if (kind == InputFileName) {
        dir = currentDir();
        candidates = buildCompletions(dir, "");
        box.title = titleWithDirectory(box.title, dir, width);
    } else if (kind == InputSearch) {
        box.title = searchTitle(title);
    }

    placeInputBox(box, kind, row);
    int x = box.titlePane.x, y = box.titlePane.y;

    auto& hist = historyList(kind >= 0 && kind < HistListCount ? kind : 0);
    bool hasHistory = kind >= 0 && kind <= 5;
    int histPos = -1;  // index of the entry shown, -1 before the first recall
    int result = 0;
    // The text under the box is drawn when the box opens and again only when something drew
    // over it or cleared it (the option menu, the ^P echo, a cleared screen, a size change);
    // a key typed into the field changes only the box.
    bool textStale = true;
    while (!result) {
        if (textStale || console.vs.fullRepaint) redrawSlots();
        textStale = false;
        drawAllPanes();
        console.vs.cursorRequest = 1;
        setWritePos(x + f.origin + f.screenCol, y + 1);
        int code = readCommand(MapSys, true);
        if (code == CommandNone) textStale = true; // a size change, or a key that did nothing
        if (code == CommandPaste) {
            std::string text;
            takePastedText(text);
            insertPasteIntoField(f, text);
            if (kind == InputFileName) {
                prefix = f.text;
                candidates = buildCompletions(dir, prefix);
                nextCandidate = 0;
            }
            continue;
        }
        if (isTextCode(code)) {
            int b = code & 0xFF;
            unsigned char bytes[4] = {static_cast<unsigned char>(b), 0, 0, 0};
            int n = utf8LeadLength(static_cast<unsigned char>(b)).n;
            // The rest of the character comes through the macro machine as typing in the text
            // does, so that a macro replays it and a recording keeps it.
            for (int k = 1; k < n; k++)
                bytes[k] = static_cast<unsigned char>(readCommandByte() & 0xFF);
            if (b == '\t') {
                if (kind == InputFileName && !candidates.empty()) {
                    setField(f, candidates[nextCandidate]);
                    nextCandidate = (nextCandidate + 1) % candidates.size();
                }
                continue;
            }
            if (kind == InputFileName && prefix.size() < LineLimit) prefix.append(reinterpret_cast<char*>(bytes), n);
            if (int(strlen(f.text)) < f.limit) {
                uint32_t ch = 0;
                for (int k = 0; k < n; k++) ch = ch << 8 | bytes[k];
                bufferEdit(f, ch, EditInsert);
                if (f.text[f.bytePos] == 0) placeCursor(f, Bytes(f.bytePos));
            }
            if (kind == InputFileName) {
                setField(f, prefix);
                candidates = buildCompletions(dir, prefix);
                nextCandidate = 0;
            }
            continue;
        }
        switch (code) {
        case SysCmd::op_SysReturn:
            buffer = f.text;
            if (hasHistory && kind != InputFileName && !buffer.empty()) appendHistory(buffer, kind);
            result = 1;
            break;
        case SysCmd::op_SysEscape: result = -1; break;
        case SysCmd::op_SysCursorleft:
            if (f.bytePos > 0) placeCursor(f, Bytes(f.bytePos - 1));
            break;
        case SysCmd::op_SysCursorright:
            if (f.text[f.bytePos])
                placeCursor(f, Bytes(f.bytePos) + clusterLength(f.text + f.bytePos, widthRules()));
            break;
        case SysCmd::op_SysCursorleftside: placeCursor(f, Bytes(0)); break;
        case SysCmd::op_SysCursorrightside: placeCursor(f, Bytes(int(strlen(f.text)))); break;
        case SysCmd::op_SysBackspace:
            if (kind == InputFileName && !prefix.empty()) {
                size_t cut = size_t(prevCharStart(prefix.c_str(), Bytes(int(prefix.size()))).n);
                prefix.erase(cut);
                candidates = buildCompletions(dir, prefix);
                nextCandidate = 0;
                setField(f, prefix);
                break;
            }
            if (kind == InputFileName) {
                candidates = buildCompletions(dir, "");
                nextCandidate = 0;
            }
            if (f.bytePos > 0) bufferEdit(f, 0, EditBackspace);
            break;
        case SysCmd::op_SysDeletechar:
            if (f.text[f.bytePos]) bufferEdit(f, 0, EditDelete);
            break;
        case SysCmd::op_SysCntrlInput: {
            showMessage("^P");
            drawAllPanes();
            setWritePos(x + f.origin + f.screenCol, y + 1);
            int k = readCommandByte();
            showMessage("");
            textStale = true; // the echo's row was blanked
            // Only characters are taken: a key without one (a cursor key, a resize) would put
            // bytes into the field that are not text. A multi-byte character arrives byte by
            // byte; its remaining bytes are read here as well.
            if (k <= 0 || k > 0xFF) break;
            uint32_t ch = uint32_t(k);
            int n = utf8LeadLength(static_cast<unsigned char>(k)).n;
            for (int i = 1; i < n; i++)
                ch = ch << 8 | uint32_t(readCommandByte() & 0xFF);
            if (int(strlen(f.text)) < f.limit) {
                int start = f.bytePos;
                bufferEdit(f, ch, EditInsert);
                placeCursor(f, Bytes(start + clusterLength(f.text + start, widthRules()).n));
            }
            break;
        }
        case SysCmd::op_SysCursorup: {
            if (!hasHistory) break;
            int i = histPos < 0 ? int(hist.size()) - 1 : histPos - 1;
            while (i >= 0 && kind == InputFileName && validSlot(editor.curSlot) &&
                   hist[i].text == cur().file.name)
                i--;
            if (i >= 0) {
                histPos = i;
                setField(f, hist[i].text);
            }
            break;
        }
        case SysCmd::op_SysCursordown:
            if (hasHistory && histPos >= 0 && histPos + 1 < int(hist.size())) {
                histPos++;
                setField(f, hist[histPos].text);
            }
            break;
        case SysCmd::op_SysOptionMenu:
            if (kind == InputSearch && searchOptionMenu) {
                searchOptionMenu(x, y);
                textStale = true;
                box.title = searchTitle(title);
            }
            break;
        default: break;
        }
    }
    if (kind == InputFileName) buffer = absoluteName(buffer, dir);
    removePane(&box.titlePane);
    removePane(&box.fieldPane);
    removePane(&box.sidePane);
    removePane(&box.bottomPane);
    keys.activeInput = savedActive;
    clearMessage();
    return result;
}
