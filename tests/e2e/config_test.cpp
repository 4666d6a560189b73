// The rc file changes settings and key bindings of the running editor.
#include <gtest/gtest.h>

#include "zib.h"

using namespace e2e;

TEST(Config, RcFileSetsOptionsAndRebindsKeys) {
    Sandbox box;
    box.makeDir(".zib");
    box.write(".zib/zibrc",
              "# line numbers and a tab mark\n"
              "Number: on\n"
              "TabMark = on\n"
              "!r key\n"
              "^N : cursor_down\n");
    box.write("a.txt", "first\n\tsecond\nthird\n");
    Term t = zib(box, {"a.txt"});
    t.expectRow(1, startsWith("    1:^first"));
    t.expectRow(2, startsWith("    2:>       second"));
    // The rc file bound a key in the editor map, so the editor map has none of its defaults:
    // ^N moves down, ^X (a default) is no longer bound.
    t.send(ctrlKey('N'));
    t.expectRow(2, startsWith("    2:^>"));
    t.send(ctrlKey('X'));
    t.settle();
    t.expectRow(2, startsWith("    2:^>"));
    terminate(t);
}

TEST(Config, CommandLineOptionsOverrideTheRcFile) {
    Sandbox box;
    box.makeDir(".zib");
    box.write(".zib/zibrc", "TabStop: 4\n");
    box.write("a.txt", "\tx\n");
    Term t = zib(box, {"-D", "TabStop=2", "a.txt"});
    t.expectRow(1, startsWith("^  x"));
    terminate(t);
}
