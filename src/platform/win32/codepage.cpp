// Code-page conversion on Win32: Shift_JIS (932) and EUC-JP (20932) through
// MultiByteToWideChar and WideCharToMultiByte. ISO-2022-JP with half-width katakana (50221)
// reaches them as EUC-JP, through the transcoder of jis2022.h (see codepage.cpp): the system's
// own 50221 converter reports no errors (it takes neither MB_ERR_INVALID_CHARS nor a
// used-default flag), so it could not tell what had to be replaced. Each call converts one
// line and never stops early: a character that cannot be read becomes U+30FB, one that cannot
// be written becomes '?', and the rest of the line follows. The bad-byte rules of
// codepage_bytes.h decide how many bytes a bad character covers, as on every platform.
//
// A whole line is converted in one call when it converts cleanly; only a line with something
// to replace goes character by character.
#include <cstring>
#include <string>
#include <windows.h>

#include "unicode/utf8.h"

#include "platform/codepage_bytes.h"
#include "platform/codepage_os.h"
#include "platform/platform.h"

namespace plat::os {

static UINT windowsCodePage(CodePage cp) {
    return cp == CodePage::ShiftJis ? 932 : 20932;
}

static bool byteIn(unsigned char b, unsigned lo, unsigned hi) {
    return b >= lo && b <= hi;
}

// Appends UTF-16 units as UTF-8 (a lone surrogate as U+FFFD).
static void appendWide(std::string& out, const wchar_t* w, int n) {
    if (n <= 0) return;
    int bytes = WideCharToMultiByte(CP_UTF8, 0, w, n, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0) return;
    size_t at = out.size();
    out.resize(at + size_t(bytes));
    WideCharToMultiByte(CP_UTF8, 0, w, n, out.data() + at, bytes, nullptr, nullptr);
}

// Decodes bytes strictly; false when any of them has no character in the code page.
static bool decodeStrict(UINT wincp, const char* in, int n, std::wstring& wide) {
    int wn = MultiByteToWideChar(wincp, MB_ERR_INVALID_CHARS, in, n, nullptr, 0);
    if (wn <= 0) return false;
    wide.resize(size_t(wn));
    return MultiByteToWideChar(wincp, MB_ERR_INVALID_CHARS, in, n, wide.data(), wn) == wn;
}

// Bytes of the character at p (n left), by the code page's lead and trail byte ranges.
static size_t charLength(CodePage cp, const unsigned char* p, size_t n) {
    unsigned char b = p[0];
    if (cp == CodePage::ShiftJis) {
        bool lead = byteIn(b, 0x81, 0x9F) || byteIn(b, 0xE0, 0xFC);
        return lead && n >= 2 && (byteIn(p[1], 0x40, 0x7E) || byteIn(p[1], 0x80, 0xFC)) ? 2 : 1;
    }
    if (b == 0x8F && n >= 3 && byteIn(p[1], 0xA1, 0xFE) && byteIn(p[2], 0xA1, 0xFE)) return 3;
    if ((b == 0x8E || byteIn(b, 0xA1, 0xFE)) && n >= 2 && byteIn(p[1], 0xA1, 0xFE)) return 2;
    return 1;
}

// Windows' 20932 writes a JIS X 0212 character not as the three bytes 8F a b of EUC-JP but as
// two, a (b - 0x80): a lead byte A1-FE with a trail byte 21-7E. It reads a lone 8F as the
// control U+008F. The converter below turns the EUC-JP form into Windows' form before the
// system reads it and back after the system wrote it, so neither Windows form ever passes:
// in a line read, a lead byte followed by 21-7E is a bad byte and an ASCII character.

// True when an EUC-JP line has something the system would read otherwise than EUC-JP does:
// a byte 8F, or a lead byte A1-FE followed by a byte 21-7E.
static bool hasWindowsOnlyForms(const unsigned char* p, size_t n) {
    for (size_t i = 0; i < n;) {
        if (p[i] == 0x8F) return true;
        size_t len = charLength(CodePage::EucJp, p + i, n - i);
        if (len == 1 && byteIn(p[i], 0xA1, 0xFE) && i + 1 < n && byteIn(p[i + 1], 0x21, 0x7E))
            return true;
        i += len;
    }
    return false;
}

// Bytes 20932 wrote turned into EUC-JP: each two-byte JIS X 0212 character gets its 8F.
static void appendEucFromWindows(std::string& out, const std::string& bytes) {
    auto p = reinterpret_cast<const unsigned char*>(bytes.data());
    size_t n = bytes.size();
    for (size_t i = 0; i < n; i++) {
        bool lead = p[i] == 0x8E || byteIn(p[i], 0xA1, 0xFE);
        if (p[i] != 0x8E && lead && i + 1 < n && byteIn(p[i + 1], 0x21, 0x7E)) {
            out += '\x8F';
            out += char(p[i]);
            out += char(p[i + 1] | 0x80);
            i++;
        } else if (lead && i + 1 < n) {
            out += char(p[i]);
            out += char(p[++i]);
        } else {
            out += char(p[i]);
        }
    }
}

int decodeBytes(CodePage cp, const char* in, size_t n, std::string& out) {
    UINT wincp = windowsCodePage(cp);
    auto p = reinterpret_cast<const unsigned char*>(in);
    bool byCharacter = cp == CodePage::EucJp && hasWindowsOnlyForms(p, n);
    std::wstring wide;
    if (!byCharacter && n <= 0x7FFFFFFF && decodeStrict(wincp, in, int(n), wide)) {
        appendWide(out, wide.data(), int(wide.size()));
        return 0;
    }
    int replaced = 0;
    for (size_t i = 0; i < n;) {
        if (p[i] < 0x80) {
            out += char(p[i++]);
            continue;
        }
        size_t len = charLength(cp, p + i, n - i);
        bool read;
        if (cp == CodePage::EucJp && p[i] == 0x8F) {
            // JIS X 0212 through its Windows form, but for the two spots where the system
            // reads it otherwise than the editor's tables: its user-defined rows F5-FE,
            // which read as bad characters, and the tilde A2 B7, which is U+FF5E.
            read = false;
            if (len == 3 && p[i + 1] == 0xA2 && p[i + 2] == 0xB7) {
                wide = L"\xFF5E";
                read = true;
            } else if (len == 3 && p[i + 1] < 0xF5) {
                const char windowsForm[2] = {char(p[i + 1]), char(p[i + 2] & 0x7F)};
                read = decodeStrict(wincp, windowsForm, 2, wide);
            }
        } else {
            read = decodeStrict(wincp, in + i, int(len), wide);
        }
        if (read) {
            appendWide(out, wide.data(), int(wide.size()));
            i += len;
            continue;
        }
        BadInput bad = cp == CodePage::ShiftJis ? badSjis(p + i, n - i) : badEuc(p + i, n - i);
        if (bad.codePoint) {
            appendUtf8(out, bad.codePoint);
        } else {
            out += DecodeReplacement;
            replaced++;
        }
        i += bad.bytes;
    }
    return replaced;
}

// Reads one strict UTF-8 character (shortest form, no surrogate, at most U+10FFFF): its
// length, or 0 when the bytes at p do not form one.
static size_t strictUtf8(const unsigned char* p, size_t n, uint32_t* c) {
    if (p[0] < 0x80) return *c = p[0], 1;
    Utf8Char u = decodeUtf8(reinterpret_cast<const char*>(p), Bytes(int(n < 4 ? n : 4)));
    if (!u.valid) return 0;
    *c = uint32_t(u.code);
    return size_t(u.length.n);
}

// Appends a code point as UTF-16.
static void appendUnits(std::wstring& w, uint32_t c) {
    if (c >= 0x10000) {
        w += wchar_t(0xD800 + ((c - 0x10000) >> 10));
        w += wchar_t(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
        w += wchar_t(c);
    }
}

// Encodes UTF-16 units; false when the code page has no bytes for one of them.
static bool encodeStrict(UINT wincp, const wchar_t* w, int n, std::string& bytes) {
    BOOL usedDefault = FALSE;
    int bn =
        WideCharToMultiByte(wincp, WC_NO_BEST_FIT_CHARS, w, n, nullptr, 0, nullptr, &usedDefault);
    if (bn <= 0 || usedDefault) return false;
    bytes.resize(size_t(bn));
    usedDefault = FALSE;
    int done = WideCharToMultiByte(wincp, WC_NO_BEST_FIT_CHARS, w, n, bytes.data(), bn, nullptr,
                                   &usedDefault);
    return done == bn && !usedDefault;
}

// False when bytes 20932 wrote hold a character of the user-defined rows of JIS X 0212 (a
// lead F5-FE with a trail 21-7E), which the editor's tables do not write.
static bool eucWritable(CodePage cp, const std::string& bytes) {
    if (cp != CodePage::EucJp) return true;
    auto p = reinterpret_cast<const unsigned char*>(bytes.data());
    for (size_t i = 0; i + 1 < bytes.size(); i++) {
        if (p[i] == 0x8E || byteIn(p[i], 0xA1, 0xF4)) {
            i++; // the trail of a pair
        } else if (byteIn(p[i], 0xF5, 0xFE)) {
            if (byteIn(p[i + 1], 0x21, 0x7E)) return false;
            i++;
        }
    }
    return true;
}

// Appends bytes the system wrote, in the code page's own form.
static void appendBytes(CodePage cp, std::string& out, const std::string& bytes) {
    if (cp == CodePage::EucJp)
        appendEucFromWindows(out, bytes);
    else
        out += bytes;
}

int encodeBytes(CodePage cp, const char* in, size_t n, std::string& out) {
    UINT wincp = windowsCodePage(cp);
    std::string bytes;
    auto p = reinterpret_cast<const unsigned char*>(in);
    // The whole line at once when it is valid UTF-8 (checked here: some systems' UTF-8
    // decoders take overlong forms) and every character converts.
    std::wstring wide;
    bool valid = n <= 0x7FFFFFFF;
    for (size_t i = 0; valid && i < n;) {
        uint32_t c = 0;
        size_t len = strictUtf8(p + i, n - i, &c);
        valid = len > 0;
        if (valid) appendUnits(wide, c);
        i += len;
    }
    if (valid && !wide.empty() && encodeStrict(wincp, wide.data(), int(wide.size()), bytes) &&
        eucWritable(cp, bytes)) {
        appendBytes(cp, out, bytes);
        return 0;
    }
    int replaced = 0;
    for (size_t i = 0; i < n;) {
        uint32_t c = 0;
        size_t len = strictUtf8(p + i, n - i, &c);
        if (len) {
            std::wstring units;
            appendUnits(units, c);
            if (encodeStrict(wincp, units.data(), int(units.size()), bytes) &&
                eucWritable(cp, bytes)) {
                appendBytes(cp, out, bytes);
                i += len;
                continue;
            }
            if (cp == CodePage::EucJp && c == 0xFF5E) { // the tables' JIS X 0212 tilde
                out += "\x8F\xA2\xB7";
                i += len;
                continue;
            }
            // 20932 reads the single bytes 80-8D and 90-9F as the C1 controls of the same
            // value, but WideCharToMultiByte may refuse to write them back (wine's table
            // does): they stand for themselves, so a line read is written back as it came.
            if (cp == CodePage::EucJp && c >= 0x80 && c <= 0x9F && c != 0x8E && c != 0x8F) {
                out += char(c);
                i += len;
                continue;
            }
        }
        // What the code page has no bytes for, or no character at all: the bytes of the
        // code page's extra characters, else one '?' for each plausible sequence.
        len = plausibleUtf8(p + i, n - i, &c);
        char extra[3];
        size_t e = c ? extraEncoding(cp == CodePage::ShiftJis, c, extra) : 0;
        if (e) {
            out.append(extra, e);
        } else {
            out += '?';
            replaced++;
        }
        i += len;
    }
    return replaced;
}

} // namespace plat::os
