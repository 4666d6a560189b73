// LineBuffer primitives: the cursor's display column, cursor placement with horizontal
// scrolling in steps of 8 columns, and the one-character insert, delete and backspace that all
// typing goes through. They work on any LineBuffer (a slot's current line or the input field).
#include <cstring>

#include "text/lines.h"
#include "text/metrics.h"

Columns bufferColumn(const LineBuffer& buf) {
    int col = 0;
    int off = 0;
    const WidthRules rules = buf.rules;
    while (off < buf.bytePos && buf.text[off]) {
        int cl = clusterLength(buf.text + off, rules).n;
        if (cl <= 0) break;
        col += clusterWidth(buf.text + off, Columns(col), rules).n;
        off += cl;
    }
    // Equal to col whenever bytePos lies on a cluster boundary.
    return Columns(col + (buf.bytePos - off));
}

void placeCursor(LineBuffer& buf, Bytes at) {
    int n = at.n;
    int len = static_cast<int>(strnlen(buf.text, LineBufferSize - 1));
    if (n > len) n = len;
    // Round down to the start of the cluster n falls into.
    int pos = 0;
    const WidthRules rules = buf.rules;
    while (pos < n) {
        int cl = clusterLength(buf.text + pos, rules).n;
        if (cl <= 0 || pos + cl > n) break;
        pos += cl;
    }
    buf.bytePos = pos;

    int c = bufferColumn(buf).n;
    if (c == buf.scroll + buf.screenCol) return;
    if (c <= buf.scroll) {
        // Reaching the left edge of a scrolled view scrolls it back; C division truncates
        // toward zero, so column 0 gives scroll 0.
        buf.scroll = ((c - 1) / 8) * 8;
    } else if (c >= buf.scroll + buf.width - 1) {
        // The cursor never rests on the area's last column.
        buf.scroll = ((c - buf.width) / 8) * 8 + 8;
        // An area narrower than a scroll step would overshoot the cursor.
        if (buf.scroll > c) buf.scroll = (c / 8) * 8;
    }
    buf.screenCol = c - buf.scroll;
}

// Removes the cluster at bytePos, if any.
static void deleteCluster(LineBuffer& buf, int len) {
    if (buf.bytePos >= len) return;
    int cl = clusterLength(buf.text + buf.bytePos, buf.rules).n;
    if (cl <= 0) return;
    if (buf.bytePos + cl > len) cl = len - buf.bytePos;
    memmove(buf.text + buf.bytePos, buf.text + buf.bytePos + cl, len - buf.bytePos - cl + 1);
}

void bufferEdit(LineBuffer& buf, std::string_view ch, int mode) {
    int len = static_cast<int>(strnlen(buf.text, LineBufferSize - 1));
    if (buf.bytePos > len) buf.bytePos = len;
    if (buf.bytePos < 0) buf.bytePos = 0;

    if (mode == EditInsert) {
        // Tested before inserting, so one character of up to 4 bytes may take the text past
        // the limit (2051 bytes at most, which the buffer holds with its NUL).
        if (len >= buf.limit) return;
        int k = static_cast<int>(ch.size());
        // A zero byte would cut the text off at the cursor.
        if (k == 0 || k > 4 || memchr(ch.data(), 0, ch.size())) return;
        if (len + k > LineBufferSize - 1) return;
        memmove(buf.text + buf.bytePos + k, buf.text + buf.bytePos, len - buf.bytePos + 1);
        memcpy(buf.text + buf.bytePos, ch.data(), ch.size());
        // Step behind the whole cluster that now starts here, marks that follow included.
        placeCursor(buf, Bytes(buf.bytePos + clusterLength(buf.text + buf.bytePos, buf.rules).n));
    } else if (mode == EditDelete) {
        deleteCluster(buf, len);
    } else if (mode == EditBackspace) {
        if (buf.bytePos <= 0) return;
        placeCursor(buf, Bytes(buf.bytePos - 1));
        deleteCluster(buf, len);
    }
}
