// Full-width / half-width conversion of the run at the cursor, both tables and the line limit.
#include "text/editing.h"

#include "edit_fixture.h"
#include "frame/commands.h"

namespace {

using ZenhanTest = EditFixture;

TEST_F(ZenhanTest, ConvertsTheRunAtTheCursor) {
    struct Case {
        const char* text;
        int pos;
        const char* result;
        int cursor;
    } cases[] = {
        {"ｶﾞｷ", 0, "ガキ", 6},
        {"ガキ", 0, "ｶﾞｷ", 9},
        {"abc def", 0, "ａｂｃ def", 9},          // stops at the space
        {"\xEF\xBD\x80", 0, "`", 1},              // U+FF40 is the grave accent
        {"ゥ", 0, "ｩ", 3},
        {"ﾊﾟﾋﾞﾌ", 0, "パビフ", 9},
        {"ｳﾞ", 0, "ヴ", 3},
        {"ヴ", 0, "ｳﾞ", 6},
        {"パポ", 0, "ﾊﾟﾎﾟ", 12},
        {"ｱﾞ", 0, "アﾞ", 3},                      // no voiced ア: the lone mark ends the run
        {"「テスト」。、", 0, "｢ﾃｽﾄ｣｡､", 21},
        {"ｰ･", 0, "ー・", 6},
        {"ー", 0, "ー", 0},                        // the prolonged mark does not start a run
        {"アヮイ", 0, "ｱヮイ", 3},                // ヮ has no half-width form
        {"ＡＢＣ〜", 0, "ABC〜", 3},
        {"x ａ", 2, "x a", 3},
        {"あいう", 0, "あいう", 0},                // hiragana is not converted
        {"", 0, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        SetUp();
        open(std::vector<std::string>{c.text}, 1, c.pos);
        op_char_zenhan();
        EXPECT_EQ(bufText(), c.result);
        EXPECT_EQ(bytePos(), c.cursor);
        EXPECT_EQ(texts()[0], c.result);  // stored at once
    }
}

TEST_F(ZenhanTest, EveryHalfWidthKanaRoundTrips) {
    // U+FF61-U+FF9D: each converts to full width and back to itself.
    for (char32_t u = 0xFF61; u <= 0xFF9D; u++) {
        std::string half = {char(0xEF), char(0x80 | ((u >> 6) & 0x3F)), char(0x80 | (u & 0x3F))};
        std::string full, back;
        ASSERT_EQ(zenhanStep(half.c_str(), true, full), 3);
        ASSERT_EQ(zenhanStep(full.c_str(), false, back), 3) << std::hex << uint32_t(u);
        EXPECT_EQ(back, half) << std::hex << uint32_t(u);
    }
}

TEST_F(ZenhanTest, ACombiningMarkAfterAConvertedCharacterStays) {
    // ｶ followed by the combining voiced mark: only ｶ is converted; the mark keeps its place.
    open(std::vector<std::string>{"ｶ\xE3\x82\x99"}, 1, 0);
    op_char_zenhan();
    EXPECT_EQ(bufText(), "カ\xE3\x82\x99");
}

TEST_F(ZenhanTest, GrowthPastTheLimitStopsWithoutLosingText) {
    // Full-width ASCII takes three bytes: a line at the limit cannot take the conversion.
    std::string line = std::string(LineLimit - 3, ' ') + "abc";
    open(std::vector<std::string>{line}, 1, LineLimit - 3);
    keys = {'k'};
    op_char_zenhan();
    EXPECT_EQ(bufText(), line);
    EXPECT_EQ(bells, 1);
    EXPECT_EQ(currentMessage(), "Line Buffer Over Flow");

    // With room for one character the run is converted up to the limit.
    SetUp();
    line = std::string(LineLimit - 5, ' ') + "abc";
    open(std::vector<std::string>{line}, 1, LineLimit - 5);
    keys = {'k'};
    op_char_zenhan();
    EXPECT_EQ(bufText(), std::string(LineLimit - 5, ' ') + "ａbc");
    EXPECT_EQ(bytePos(), LineLimit - 2);
}

}  // namespace
