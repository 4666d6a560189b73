// putColumns and visibleText.
#include "display/columns.h"

#include <cstdio>
#include <cstring>

#include "config/settings.h"
#include "console/text_rules.h"
#include "console/vscreen.h"
#include "text/metrics.h"

// Writes exactly width columns: whole clusters are copied while they fit, then blanks pad the
// rest; text and padding together are capped at 2048 bytes of the buffer.
void putColumns(const char* text, Columns width) {
    const int cols = width.n;
    char buf[2048 + 8];
    int bytes = 0, used = 0;
    const WidthRules rules = currentWidthRules();
    while (*text && used < cols) {
        int len = clusterLength(text, rules).n;
        int w = clusterWidth(text, Columns(used), rules).n;
        // A cluster that would pass the edge is dropped, not split: with cols 5, used 4 and a
        // two-column cluster, the loop stops and one blank fills column 5.
        if (used + w > cols || bytes + len > 2048) break;
        memcpy(buf + bytes, text, len);
        bytes += len;
        used += w;
        text += len;
    }
    while (used < cols && bytes < 2048) {
        buf[bytes++] = ' ';
        used++;
    }
    buf[bytes] = 0;
    putText(buf);
}

std::string visibleText(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); i++) {
        unsigned char c = text[i];
        // Caret notation: 0x09 gives 0x09 + 0x40 = 'I', so "^I"; 0x7F gives "^?".
        if (c < 0x20 || c == 0x7F) {
            out += '^';
            out += c == 0x7F ? '?' : char(c + 0x40);
        } else if (c == 0xC0 && i + 1 < text.size() && (unsigned char)text[i + 1] == 0x80) {
            out += "^@";
            i++;
        } else if (c == 0xC2 && i + 1 < text.size() && (unsigned char)text[i + 1] >= 0x80 &&
                   (unsigned char)text[i + 1] <= 0x9F) {
            out += '?';  // a C1 control: shown as in the text, one column
            i++;
        } else if (c == 0xE2 && i + 2 < text.size() && (unsigned char)text[i + 1] == 0x80 &&
                   ((unsigned char)text[i + 2] == 0xA8 || (unsigned char)text[i + 2] == 0xA9)) {
            out += '?';  // a line or paragraph separator, likewise
            i += 2;
        } else {
            out += char(c);
        }
    }
    return out;
}
