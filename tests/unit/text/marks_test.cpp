// Reading a tag line: the file name up to the first separator and the first run of digits
// after it.
#include "text/marks.h"

#include <gtest/gtest.h>

#include <string>

#include "text/lines.h"

namespace {

TEST(TagLine, NameEndsAtTheFirstSeparatorAndTheLineIsTheNextDigits) {
    struct Case {
        const char* text;
        const char* name;
        int line;
    } cases[] = {
        {"src/main.c:123: error", "src/main.c", 123},
        {"main.c(45): warning", "main.c", 45},
        {"README", "README", 0},
        {"C:/x.c:5", "C", 5},      // the drive's colon ends the name
        {"a.c:x:12:3", "a.c", 12}, // the first digits after the name
        {":7: nothing", "", 7},
        {"", "", 0},
        {"f.c\"9\"", "f.c", 9},
        {"f.c:99999999999999", "f.c", 2147483647}, // clamped, never wraps
        {"日本語.txt:3", "日本語.txt", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TagTarget t = parseTagLine(c.text);
        EXPECT_EQ(t.name, c.name);
        EXPECT_EQ(t.line, c.line);
    }
}

TEST(TagLine, ALongNameIsCutAtTheLineLimitOnACharacterBoundary) {
    std::string name;
    while (name.size() < 2100)
        name += "\xE3\x81\x82";
    TagTarget t = parseTagLine((name + ":4").c_str());
    EXPECT_LE(t.name.size(), size_t(LineLimit));
    EXPECT_EQ(t.name.size() % 3, 0u);
    EXPECT_EQ(t.line, 4);
}

} // namespace
