// buildStatusLine.
#include "display/status.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "config/settings.h"
#include "display/panes.h"
#include "text/lines.h"
#include "unicode/utf8.h"


// The character at the cursor packed big-endian (up to four bytes), 0 at the end of the text.
static uint32_t charAtCursor(const LineBuffer& buf) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(buf.text) + buf.bytePos;
    if (!p[0]) return 0;
    // The bytes the lead byte announces, as far as the text goes.
    uint32_t v = 0;
    int n = utf8LeadLength(p[0]).n;
    // The bytes go in high to low, so the two-byte character C3 A9 gives 0xC3A9.
    for (int i = 0; i < n && p[i]; i++)
        v = v << 8 | p[i];
    return v;
}

void buildStatusLine(Columns width, SpanList& spans) {
    // With no current slot nothing is added, so the caller gets an empty span list.
    if (!validSlot(editor.curSlot)) return;
    uint16_t bar = uint16_t(settings.col_statusbar);
    // 34 columns hold the fixed fields; only the columns past them go to the file name.
    if (width <= Columns(34)) {
        spans.push_back({bar, ""});
        return;
    }
    EditSlot& s = cur();
    uint16_t E = uint16_t(s.file.readOnly ? settings.col_readonly : settings.col_statusbar);
    // Flags that are set use H and those that are clear use E; outside read-only mode H is
    // attribute 0, the same as the bar's marker cell.
    uint16_t H = uint16_t(s.file.readOnly ? (settings.col_readonly & 0xFF) : 0);
    bool vertical = layout.splitMode == SplitMode::LeftRight;
    char buf[2200];

    spans.push_back(s.view.searchMark ? DisplaySpan{H, "S"} : DisplaySpan{E, "P"});
    spans.push_back(settings.Overwrite ? DisplaySpan{H, "o"} : DisplaySpan{E, "i"});
    if (!vertical) {
        spans.push_back({E, " "});
        spans.push_back({s.block.state != BlockState::None ? H : E, "[]"});
    }
    snprintf(buf, sizeof buf, " %5ld:%-3d ", long(s.cursor.line), bufferColumn(s.cursor.lineBuf).n + 1);
    spans.push_back({E, buf});

    int percent = (s.cursor.line <= 1 || s.lineCount == 0) ? 0 : int(int64_t(s.cursor.line) * 100 / s.lineCount);
    if (settings.SystemInfo) {
        if (!vertical) {
            snprintf(buf, sizeof buf, "[%8" PRIX32 "] %6ld ", charAtCursor(s.cursor.lineBuf),
                     long(s.byteTotal + s.lineCount - 1));
            spans.push_back({E, buf});
        }
        snprintf(buf, sizeof buf, "%3d%%%s", percent, vertical ? "   " : "");
        spans.push_back({E, buf});
    } else {
        // Capping at 99 keeps q below len. At 47% across the pane, q = 9: nine cells, the marker,
        // then ten more make twenty.
        int q = std::min(percent, 99) / (vertical ? 20 : 5);
        int len = vertical ? 5 : 20;
        spans.push_back({E, "|"});
        if (q > 0) spans.push_back({E, std::string(q, ' ')});
        spans.push_back({0, " "});
        spans.push_back({E, std::string(len - 1 - q, ' ')});
        spans.push_back({E, "|"});
    }

    const char* name = s.file.name;
    std::string shown;
    if (vertical) {
        const char* slash = strrchr(name, '/');
        shown = slash ? slash + 1 : name;
    } else {
        shown = name;
        // As many bytes as there are columns left: no UTF-8 character is wider than its bytes.
        size_t keep = width > Columns(34) ? size_t((width - Columns(34)).n) : 0;
        if (shown.size() > keep) {
            size_t from = shown.size() - keep;
            // A cut inside a UTF-8 character moves on to the next character's start.
            from = size_t(charStartFrom(shown.c_str(), Bytes(int(shown.size())), Bytes(int(from))).n);
            shown = shown.substr(from);
        }
    }
    char state = s.file.readOnly ? 'R' : slotShowsModified() ? '*' : ' ';
    // Out-of-range values fall back to 3 and 0, which keeps the index inside the letter strings.
    int enc = (s.file.encoding >= 0 && s.file.encoding <= 6) ? s.file.encoding : 3;
    int le = (s.file.lineEnd >= 0 && s.file.lineEnd <= 2) ? s.file.lineEnd : 0;
    snprintf(buf, sizeof buf, "%2d%c%c%c %s", editor.curSlot + 1, EncodingLetters[enc],
             LineEndLetters[le], state, shown.c_str());
    spans.push_back({E, buf});
}
