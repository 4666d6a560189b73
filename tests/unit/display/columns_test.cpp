// The visible form of pane texts: no control byte reaches the screen, and the form is exactly
// as wide as the metrics count the raw text, so a pane sized by textWidth is filled exactly.
#include "display/columns.h"

#include <gtest/gtest.h>

#include <string>

#include "console/text_rules.h"
#include "config/settings.h"
#include "text/metrics.h"

namespace {

TEST(Columns, VisibleTextIsAsWideAsTheRawTextCounts) {
    struct Case {
        const char* raw;
        const char* shown;
    };
    const Case cases[] = {
        {"a\tb", "a^Ib"},
        {"\x01x\x7f", "^Ax^?"},
        {"n\xC0\x80l", "n^@l"},
        {"c1 \xC2\x85!", "c1 ?!"},
        {"ls\xE2\x80\xA8x\xE2\x80\xA9", "ls?x?"},
        {"\xE2\x9D\xA4\xEF\xB8\x8F\xCC\x81", "\xE2\x9D\xA4\xEF\xB8\x8F\xCC\x81"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.raw);
        std::string shown = visibleText(c.raw);
        EXPECT_EQ(shown, c.shown);
        for (char ch : shown)
            EXPECT_FALSE((unsigned char)ch < 0x20 || ch == 0x7f);
        EXPECT_EQ(textWidth(shown.c_str(), currentWidthRules()).n, textWidth(c.raw, currentWidthRules()).n);
    }
}

} // namespace
