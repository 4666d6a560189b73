// The C-comment flags: the incremental update after an edit agrees with a whole-file scan.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "text/comments.h"
#include "text/lines.h"
#include "text_lines.h"

// After every single-line edit the incremental update gives the flags a walk over the whole
// file would give.
TEST(CommentFlags, IncrementalUpdateMatchesTheWholeWalk) {
    editor.reset();
    editor.curSlot = 0;
    snprintf(cur().file.name, FileNameSize, "/x/a.c");
    cur().file.isCSource = true;
    const char* pieces[] = {"int x;",      "/* open", "close */", "// line /* not",
                            "a /* b */ c", "*/",      "/*",       ""};
    std::mt19937 rng(7);
    std::vector<std::string> lines;
    for (int i = 0; i < 300; i++)
        lines.push_back(pieces[rng() % 8]);
    appendTextLines(lines);
    computeCommentFlags(cur());
    for (int step = 0; step < 500; step++) {
        int n = 1 + int(rng() % cur().lineCount);
        setLineText(lineAt(n), pieces[rng() % 8]);
        updateCommentFlags(cur(), n, 1);
        std::vector<uint8_t> incremental;
        for (Line* l = cur().head.next; l; l = l->next)
            incremental.push_back(l->commentFlags);
        computeCommentFlags(cur());
        std::vector<uint8_t> whole;
        for (Line* l = cur().head.next; l; l = l->next)
            whole.push_back(l->commentFlags);
        ASSERT_EQ(incremental, whole) << "step " << step << " line " << n;
    }
    freeLines();
    cur().file.name[0] = 0;
}
