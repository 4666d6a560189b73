// The clipboard: text placed by clipboardSetText and read back as another program would read
// it, UTF-16 with CR LF line ends.
#include <gtest/gtest.h>

#include <string>
#include <windows.h>

#include "platform/platform.h"

namespace {

// The clipboard's CF_UNICODETEXT; false when it cannot be read.
bool readClipboard(std::wstring& text) {
    if (!OpenClipboard(nullptr)) return false;
    bool ok = false;
    if (HANDLE h = GetClipboardData(CF_UNICODETEXT)) {
        if (auto* p = static_cast<const wchar_t*>(GlobalLock(h))) {
            text = p;
            GlobalUnlock(h);
            ok = true;
        }
    }
    CloseClipboard();
    return ok;
}

} // namespace

TEST(Clipboard, PlacesUnicodeTextWithCrLfLineEnds) {
    struct Case {
        const char* what;
        std::string utf8;
        std::wstring expected;
    };
    const Case cases[] = {
        {"plain", "abc", L"abc"},
        {"every line end a CR LF", "a\nb\r\nc\rd\n", L"a\r\nb\r\nc\r\nd\r\n"},
        {"kana, kanji and a surrogate pair", "\xE3\x81\x82\xE6\xBC\xA2\xF0\x9F\x98\x80",
         L"\x3042\x6F22\xD83D\xDE00"},
        {"empty", "", L""},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(plat::clipboardSetText(c.utf8.data(), c.utf8.size())) << c.what;
        std::wstring got;
        ASSERT_TRUE(readClipboard(got)) << c.what;
        EXPECT_EQ(got, c.expected) << c.what;
    }
}
