// What the shell escape may echo to the terminal: control characters in their visible form and
// bytes that are not UTF-8 as "?", everything else as typed.
#include <gtest/gtest.h>

#include <string>

#include "filer/shell.h"

namespace {

TEST(TerminalSafeText, ControlsAndBrokenBytesNeverPassRaw) {
    const struct {
        std::string in, out;
    } cases[] = {
        {"echo hi", "echo hi"},
        {"ls \x1b[2J\a", "ls ^[[2J^G"},
        {"a\x7f"
         "b\x01",
         "a^?b^A"},
        {"\xC2\x9B"
         "1m",
         "?1m"}, // C1 control (CSI)
        {"\x9B"
         "1m",
         "?1m"},                             // a lone byte an 8-bit terminal reads as CSI
        {"\xE3\x81\x82\xE3\x81", "あ??"},    // a character cut short
        {"\xC0\xAF \xED\xA0\x80", "?? ???"}, // overlong form, surrogate
        {"\xF0\x9F\x98\x80!", "\xF0\x9F\x98\x80!"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(terminalSafeText(c.in), c.out) << c.in;
}

} // namespace
