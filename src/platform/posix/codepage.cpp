// Code-page conversion on POSIX: Shift_JIS (932) and EUC-JP (20932) through glibc iconv
// (ISO-2022-JP reaches them as EUC-JP, see codepage.cpp). Each call converts one line,
// starting in the initial shift state, and never stops early: a character that cannot be read
// becomes U+30FB, one that cannot be written becomes '?', and the rest of the line follows.
#include <cerrno>
#include <cstring>
#include <iconv.h>

#include "unicode/utf8.h"

#include "platform/platform.h"
#include "platform/codepage_bytes.h"
#include "platform/codepage_os.h"

namespace plat::os {

namespace {

const iconv_t NoConverter = reinterpret_cast<iconv_t>(-1);

// One converter per direction and code page, opened on first use and kept for the process.
iconv_t sjisToUtf8 = NoConverter, utf8ToSjis = NoConverter;
iconv_t eucToUtf8 = NoConverter, utf8ToEuc = NoConverter;
bool convertersOpened = false;

void openConverters() {
    if (convertersOpened) return;
    convertersOpened = true;
    sjisToUtf8 = iconv_open("UTF-8", "CP932");
    utf8ToSjis = iconv_open("CP932", "UTF-8");
    eucToUtf8 = iconv_open("UTF-8", "EUC-JP");
    utf8ToEuc = iconv_open("EUC-JP", "UTF-8");
}

// Runs one line through cd, which is reset first. Invalid input is handled by onBad, which
// appends what stands for the bad spot to out and returns how many input bytes it covers;
// the converter is not reset after it, so a line's shift state survives.
template <class OnBad>
void runIconv(iconv_t cd, const char* in, size_t n, std::string& out, OnBad onBad) {
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    size_t used = out.size();
    out.resize(used + n * 3 + 16);
    char* src = const_cast<char*>(in);
    size_t srcLeft = n;
    for (;;) {
        char* dst = out.data() + used;
        size_t dstLeft = out.size() - used;
        size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        int err = errno;
        used = size_t(dst - out.data());
        if (r != size_t(-1)) {
            if (srcLeft == 0) break;
            continue;
        }
        if (err == E2BIG) {
            out.resize(out.size() * 2 + 16);
            continue;
        }
        // EILSEQ, or EINVAL for a character cut off at the end of the line.
        out.resize(used);
        size_t skip = onBad(reinterpret_cast<const unsigned char*>(src), srcLeft, out);
        src += skip;
        srcLeft -= skip;
        used = out.size();
        if (srcLeft == 0) break;
        out.resize(used + srcLeft * 3 + 16);
    }
    // Return to the initial state (nothing to write for the stateless targets used here).
    char* dst = out.data() + used;
    size_t dstLeft = out.size() - used;
    if (iconv(cd, nullptr, nullptr, &dst, &dstLeft) != size_t(-1)) used = size_t(dst - out.data());
    out.resize(used);
}

}  // namespace

// ---- The two directions ----------------------------------------------------------------------

int decodeBytes(CodePage cp, const char* in, size_t n, std::string& out) {
    openConverters();
    iconv_t cd = cp == CodePage::ShiftJis ? sjisToUtf8 : eucToUtf8;
    int replaced = 0;
    if (cd == NoConverter) {  // no converter on this system: keep ASCII, replace the rest
        for (size_t i = 0; i < n; i++) {
            if (static_cast<unsigned char>(in[i]) < 0x80) out += in[i];
            else out += DecodeReplacement, replaced++;
        }
        return replaced;
    }
    runIconv(cd, in, n, out, [&](const unsigned char* p, size_t left, std::string& o) {
        BadInput bad = cp == CodePage::ShiftJis ? badSjis(p, left) : badEuc(p, left);
        if (bad.codePoint) {
            appendUtf8(o, bad.codePoint);
        } else {
            o += DecodeReplacement;
            replaced++;
        }
        return bad.bytes;
    });
    return replaced;
}

int encodeBytes(CodePage cp, const char* in, size_t n, std::string& out) {
    openConverters();
    iconv_t cd = cp == CodePage::ShiftJis ? utf8ToSjis : utf8ToEuc;
    bool shiftJis = cp == CodePage::ShiftJis;
    int replaced = 0;
    auto onBad = [&](const unsigned char* p, size_t left, std::string& o) {
        uint32_t c = 0;
        size_t len = plausibleUtf8(p, left, &c);
        char extra[3];
        size_t k = c ? extraEncoding(shiftJis, c, extra) : 0;
        if (k) {
            o.append(extra, k);
        } else {
            o += '?';
            replaced++;
        }
        return len;
    };
    if (cd == NoConverter) {
        for (size_t i = 0; i < n;) {
            if (static_cast<unsigned char>(in[i]) < 0x80) out += in[i++];
            else i += onBad(reinterpret_cast<const unsigned char*>(in + i), n - i, out);
        }
        return replaced;
    }
    runIconv(cd, in, n, out, onBad);
    return replaced;
}

}  // namespace plat::os
