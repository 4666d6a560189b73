// The clipboard on Win32: text placed as CF_UNICODETEXT, UTF-16 with CR LF line ends, the form
// every Windows program pastes.
#include <cstring>
#include <string>
#include <windows.h>

#include "platform/platform.h"

namespace plat {

constexpr int OpenAttempts = 10;  // another program may hold the clipboard for a moment
constexpr DWORD OpenRetryMs = 20; // pause between two attempts

// The text as UTF-16 with every line end (LF, CR LF or a lone CR) a CR LF, NUL-terminated.
// Invalid UTF-8 becomes U+FFFD.
static std::wstring clipboardText(const char* utf8, size_t n) {
    std::wstring wide;
    if (n > 0) {
        int wn = MultiByteToWideChar(CP_UTF8, 0, utf8, int(n), nullptr, 0);
        if (wn > 0) {
            wide.resize(size_t(wn));
            MultiByteToWideChar(CP_UTF8, 0, utf8, int(n), wide.data(), wn);
        }
    }
    std::wstring out;
    out.reserve(wide.size() + wide.size() / 16 + 1);
    for (size_t i = 0; i < wide.size(); i++) {
        wchar_t c = wide[i];
        if (c == L'\r' || c == L'\n') {
            out += L"\r\n";
            if (c == L'\r' && i + 1 < wide.size() && wide[i + 1] == L'\n') i++;
        } else {
            out += c;
        }
    }
    return out;
}

// A message-only window to own the clipboard's data: with no owner at all, EmptyClipboard
// leaves the clipboard ownerless and SetClipboardData may refuse the data. Made once.
static HWND clipboardOwner() {
    static HWND owner = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                        GetModuleHandleW(nullptr), nullptr);
    return owner;
}

bool clipboardSetText(const char* utf8, size_t n) {
    if (n > 0x3FFFFFFF) return false; // beyond what one conversion call takes
    std::wstring text = clipboardText(utf8, n);
    size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, bytes);
    if (!mem) return false;
    void* p = GlobalLock(mem);
    if (!p) {
        GlobalFree(mem);
        return false;
    }
    memcpy(p, text.c_str(), bytes);
    GlobalUnlock(mem);

    bool opened = false;
    for (int i = 0; i < OpenAttempts && !opened; i++) {
        opened = OpenClipboard(clipboardOwner());
        if (!opened) Sleep(OpenRetryMs);
    }
    if (!opened) {
        GlobalFree(mem);
        return false;
    }
    bool placed = EmptyClipboard() && SetClipboardData(CF_UNICODETEXT, mem) != nullptr;
    CloseClipboard();
    // Once placed the clipboard owns the memory; otherwise it is still ours.
    if (!placed) GlobalFree(mem);
    return placed;
}

} // namespace plat
