// The C-comment flags: one scan per line carrying the "inside a block comment" state from line
// to line, so that an edit rescans only until the state it hands on is what it was.
#include "text/comments.h"

#include <cstddef>

#include "text/lines.h"

// Scans one line with the carried state (0, or 2 inside a block comment); returns its flags and
// updates the state.
static uint8_t scanComments(const char* text, int& carried) {
    uint8_t flags = uint8_t(carried);
    for (size_t i = 0; text[i]; i++) {
        if (text[i] != '/') continue;
        if (text[i + 1] == '/') {
            flags |= 8;
            i++;
        } else if (text[i + 1] == '*') {
            if (!(flags & 8)) flags |= 1, carried = 2;
        } else if (i > 0 && text[i - 1] == '*') {
            if (!(flags & 8)) flags |= 4, carried = 0;
        }
    }
    return flags;
}

void computeCommentFlags(EditSlot& s) {
    if (!s.file.isCSource) return;
    int carried = 0;
    for (Line* l = s.head.next; l; l = l->next)
        l->commentFlags = scanComments(l->text, carried);
}

void updateCommentFlags(EditSlot& s, int from, int count) {
    if (!s.file.isCSource) return;
    if (from < 1) from = 1;
    if (from > s.lineCount) return;
    int carried = 0;
    Line* l = lineAt(s, from);
    if (from > 1) {
        Line* prev = l->prev;
        carried = prev->commentFlags & 2;
        scanComments(prev->text, carried);
    }
    for (int n = from; l; l = l->next, n++) {
        uint8_t flags = scanComments(l->text, carried);
        // Past the changed lines a line whose flags come out unchanged has the same incoming
        // state and text as before, so everything after it is unchanged too.
        if (n >= from + count && flags == l->commentFlags) break;
        l->commentFlags = flags;
    }
}
