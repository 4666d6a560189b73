// The code-page entry points: a line of plain ASCII is copied as it is, ISO-2022-JP with
// half-width katakana (50221) goes through the transcoder of jis2022.h to and from EUC-JP, and
// everything else goes to the system's converter (codepage_os.h). Each call converts one line,
// starting in the initial shift state, and reports how many characters were replaced.
#include <cstring>

#include "platform/codepage_os.h"
#include "platform/jis2022.h"
#include "platform/platform.h"

namespace plat {

static bool isPlainAscii(const char* in, size_t n) {
    for (size_t i = 0; i < n; i++)
        if (static_cast<unsigned char>(in[i]) >= 0x80) return false;
    return true;
}

bool codePageToUtf8(CodePage cp, const char* in, size_t n, std::string& out, int* replaced) {
    out.clear();
    int bad = 0;
    if (cp == CodePage::Jis) {
        // ASCII without the shift bytes (ESC, SO, SI) is the same text in every state.
        bool plain = isPlainAscii(in, n) && !memchr(in, 0x1B, n) && !memchr(in, 0x0E, n) &&
                     !memchr(in, 0x0F, n);
        if (plain) {
            out.assign(in, n);
        } else {
            std::string euc;
            bad = jisToEuc(reinterpret_cast<const unsigned char*>(in), n, euc);
            bad += os::decodeBytes(CodePage::EucJp, euc.data(), euc.size(), out);
        }
    } else if (isPlainAscii(in, n)) {
        out.assign(in, n);
    } else {
        bad = os::decodeBytes(cp, in, n, out);
    }
    if (replaced) *replaced = bad;
    return bad == 0;
}

bool utf8ToCodePage(CodePage cp, const char* in, size_t n, std::string& out, int* replaced) {
    out.clear();
    int bad = 0;
    if (isPlainAscii(in, n)) {
        out.assign(in, n);
    } else if (cp == CodePage::Jis) {
        std::string euc;
        bad = os::encodeBytes(CodePage::EucJp, in, n, euc);
        eucToJis(reinterpret_cast<const unsigned char*>(euc.data()), euc.size(), out);
    } else {
        bad = os::encodeBytes(cp, in, n, out);
    }
    if (replaced) *replaced = bad;
    return bad == 0;
}

} // namespace plat
