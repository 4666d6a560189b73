// File encodings: names, detection from bytes, the line-end decision, and the per-line
// conversion between a file's bytes and UTF-8 with marks (see encoding.h).
#include "files/encoding.h"

#include <cstring>

#include "files/jis_tables.h"
#include "platform/platform.h"
#include "text/lines.h"
#include "unicode/utf8.h"

namespace {

constexpr unsigned char Replacement[] = "\xEF\xBF\xBD";  // U+FFFD in UTF-8

bool inRange(unsigned b, unsigned lo, unsigned hi) { return b >= lo && b <= hi; }

// True when no byte has its high bit set (eight at a time).
bool asciiOnly(const char* p, size_t n) {
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t w;
        memcpy(&w, p + i, 8);
        if (w & 0x8080808080808080ull) return false;
    }
    for (; i < n; i++)
        if (static_cast<unsigned char>(p[i]) & 0x80) return false;
    return true;
}

plat::CodePage codePageOf(int encoding) {
    return encoding == EncEuc ? plat::CodePage::EucJp
           : encoding == EncJis ? plat::CodePage::Jis
                                : plat::CodePage::ShiftJis;
}

// Shift_JIS and EUC-JP convert by tables; JIS goes through the platform's transcoder.
JisTable jisTableOf(int encoding) { return encoding == EncEuc ? JisTable::Euc : JisTable::ShiftJis; }

bool isCodePage(int encoding) { return encoding >= EncEuc && encoding <= EncShiftJis; }
bool isUtf16(int encoding) { return encoding == EncUtf16Le || encoding == EncUtf16Be; }

// Decodes one strict UTF-8 character (no overlong forms, surrogates or values past U+10FFFF).
// Returns its length, or 0 when the bytes at p do not form one.
size_t strictUtf8(const unsigned char* p, size_t n, uint32_t* cp) {
    Utf8Char ch = decodeUtf8(reinterpret_cast<const char*>(p), Bytes(int(n < 4 ? n : 4)));
    if (!ch.valid) return 0;
    *cp = ch.code;
    return size_t(ch.length.n);
}

// ---- UTF-16 ----------------------------------------------------------------------------------

bool decodeUtf16(bool bigEndian, const unsigned char* p, size_t n, std::string& out) {
    bool lossy = false;
    size_t units = n / 2;
    out.clear();
    out.reserve(units * 3 + 4);
    auto unitAt = [&](size_t i) {
        return bigEndian ? unsigned(p[2 * i] << 8 | p[2 * i + 1]) : unsigned(p[2 * i + 1] << 8 | p[2 * i]);
    };
    auto put = [&](uint32_t u) {
        if (u == 0) out.append(NulMark, 2);
        else appendUtf8(out, u);
    };
    for (size_t i = 0; i < units; i++) {
        unsigned u = unitAt(i);
        if (inRange(u, 0xD800, 0xDBFF) && i + 1 < units && inRange(unitAt(i + 1), 0xDC00, 0xDFFF)) {
            put(0x10000 + ((u - 0xD800) << 10) + (unitAt(i + 1) - 0xDC00));
            i++;
        } else if (inRange(u, 0xD800, 0xDFFF)) {
            out.append(reinterpret_cast<const char*>(Replacement), 3);
            lossy = true;
        } else {
            put(u);
        }
    }
    if (n & 1) {
        // A last odd byte: read as the unit it begins, as if a zero byte completed it, so its
        // value stays in the text; the line is lossy because writing adds the zero byte.
        unsigned u = bigEndian ? unsigned(p[n - 1]) << 8 : p[n - 1];
        if (inRange(u, 0xD800, 0xDFFF)) out.append(reinterpret_cast<const char*>(Replacement), 3);
        else put(u);
        lossy = true;
    }
    return lossy;
}

int encodeUtf16(bool bigEndian, const unsigned char* p, size_t n, std::string& out) {
    int bad = 0;
    out.clear();
    out.reserve(n * 2);
    auto unit = [&](unsigned u) {
        if (bigEndian) out += char(u >> 8), out += char(u & 0xFF);
        else out += char(u & 0xFF), out += char(u >> 8);
    };
    for (size_t i = 0; i < n;) {
        uint32_t cp;
        if (p[i] == 0xC0 && i + 1 < n && (p[i + 1] == 0x80 || p[i + 1] == 0xC0)) {
            if (p[i + 1] == 0x80) unit(0);
            else unit(0xFFFD), bad++;  // a raw byte has no UTF-16 form
            i += 2;
        } else if (size_t len = strictUtf8(p + i, n - i, &cp)) {
            if (cp >= 0x10000) {
                unit(0xD800 + ((cp - 0x10000) >> 10));
                unit(0xDC00 + ((cp - 0x10000) & 0x3FF));
            } else {
                unit(cp);
            }
            i += len;
        } else {
            unit(0xFFFD);
            bad++;
            i++;
        }
    }
    return bad;
}

// ---- UTF-8 marks -----------------------------------------------------------------------------

// Copies a UTF-8 file's line, writing NUL as NulMark and a raw C0 byte as RawC0Mark.
void markUtf8(const char* p, size_t n, std::string& out) {
    out.clear();
    out.reserve(n + 16);
    size_t from = 0;
    for (size_t i = 0; i < n; i++) {
        if (p[i] == '\0' || p[i] == '\xC0') {
            out.append(p + from, i - from);
            out.append(p[i] == '\0' ? NulMark : RawC0Mark, 2);
            from = i + 1;
        }
    }
    out.append(p + from, n - from);
}

// Turns the marks back into the bytes they stand for. In code-page text a raw C0 byte has no
// form: it becomes '?' and counts as unrepresentable.
void unmark(const char* p, size_t n, bool rawAllowed, std::string& out, int* bad) {
    out.clear();
    out.reserve(n);
    size_t from = 0;
    for (size_t i = 0; i + 1 < n; i++) {
        if (p[i] != '\xC0' || (p[i + 1] != '\x80' && p[i + 1] != '\xC0')) continue;
        out.append(p + from, i - from);
        if (p[i + 1] == '\x80') out += '\0';
        else if (rawAllowed) out += '\xC0';
        else out += '?', ++*bad;
        i++;
        from = i + 1;
    }
    out.append(p + from, n - from);
}

// ---- Detection -------------------------------------------------------------------------------

// The pair and sequence counters for one byte.
inline void countByte(EncodingDetector& d, unsigned b) {
    if (d.eucFirst >= 0) {
        bool good = d.eucFirst == 0x8E ? inRange(b, 0xA0, 0xDF) : inRange(b, 0xA1, 0xFE);
        (good ? d.eucGood : d.eucBad)++;
        d.eucFirst = -1;
    } else if (inRange(b, 0xA1, 0xFE) || b == 0x8E) {
        d.eucFirst = int(b);
    }
    if (d.sjisOpen) {
        (inRange(b, 0x40, 0xFC) ? d.sjisGood : d.sjisBad)++;
        d.sjisOpen = false;
    } else if (inRange(b, 0x81, 0x9F) || inRange(b, 0xE0, 0xFC)) {
        d.sjisOpen = true;
    }
    if (d.utf8Need > 0) {
        if (isContinuationByte(b)) {
            if (--d.utf8Need == 0) d.utf8Good++;
        } else {
            d.utf8Bad++;
            d.utf8Need = 0;
        }
    } else if (utf8LeadLength(b) > Bytes(1)) {
        d.utf8Need = utf8LeadLength(b).n - 1;
    } else if (b >= 0x80) {
        d.utf8Bad++;
    }
}

int decideFromCounts(const EncodingDetector& d) {
    if (d.eucGood < d.sjisGood && d.sjisGood > d.utf8Good && d.sjisBad == 0 && d.utf8Bad > 0)
        return EncShiftJis;
    if (d.eucGood > d.sjisGood && d.eucGood > d.utf8Good && d.eucBad == 0) return EncEuc;
    if (d.utf8Bad == 0) return EncUtf8;
    if (d.sjisBad == 0 && d.eucBad == 0) return EncUtf8;
    if (d.sjisBad == 0) return EncShiftJis;
    if (d.eucBad == 0) return EncEuc;
    return EncUtf8;
}

// True when the 8 bytes of w are all ASCII and none is ESC: nothing the detector counts.
inline bool quietWord(uint64_t w) {
    constexpr uint64_t ones = 0x0101010101010101ull, highs = 0x8080808080808080ull;
    uint64_t x = w ^ (0x1B * ones);
    bool hasEsc = ((x - ones) & ~x & highs) != 0;
    return (w & highs) == 0 && !hasEsc;
}

}  // namespace

// ---- Names -----------------------------------------------------------------------------------

const char* encodingName(int encoding) {
    static const char* const names[] = {"EUC", "JIS", "ShiftJIS", "UTF-8", "UTF-8 BOM", "UTF-16LE", "UTF-16BE"};
    return encoding >= 0 && encoding < EncodingCount ? names[encoding] : "?";
}

const char* lineEndName(int mode) {
    static const char* const names[] = {"LF", "CRLF", "CR"};
    return mode >= 0 && mode < LineEndModeCount ? names[mode] : "?";
}

const char* byteOrderMark(int encoding) {
    return encoding == EncUtf8Bom ? "\xEF\xBB\xBF" : encoding == EncUtf16Le ? "\xFF\xFE" : encoding == EncUtf16Be ? "\xFE\xFF" : "";
}

size_t byteOrderMarkLength(int encoding) { return strlen(byteOrderMark(encoding)); }

// ---- Detection -------------------------------------------------------------------------------

bool detectorFeed(EncodingDetector& d, const unsigned char* p, size_t n) {
    static const unsigned char marks[3][3] = {{0xEF, 0xBB, 0xBF}, {0xFF, 0xFE, 0}, {0xFE, 0xFF, 0}};
    static const int markLength[3] = {3, 2, 2};
    static const int markResult[3] = {EncUtf8Bom, EncUtf16Le, EncUtf16Be};
    if (d.result >= 0) return true;
    for (size_t i = 0; i < n; i++) {
        // Runs of ASCII without ESC touch no counter once no pair or sequence is open.
        if (d.escapeState == 0 && d.eucFirst < 0 && !d.sjisOpen && d.utf8Need == 0 && d.marksAlive == 0) {
            size_t start = i;
            while (i + 8 <= n) {
                uint64_t w;
                memcpy(&w, p + i, 8);
                if (!quietWord(w)) break;
                i += 8;
            }
            while (i < n && p[i] < 0x80 && p[i] != 0x1B) i++;
            d.bytesSeen += int64_t(i - start);
            if (i == n) break;
        }
        unsigned b = p[i];
        int64_t index = d.bytesSeen++;
        if (d.escapeState) {
            // The bytes after an ESC belong to the escape test alone, unless they end it.
            if (d.escapeState == 1 && b == 'K') return d.result = EncJis, true;
            if (d.escapeState == 1 && b == '$') {
                d.escapeState = 2;
                continue;
            }
            if (d.escapeState == 2 && (b == '@' || b == 'B')) return d.result = EncJis, true;
            d.escapeState = 0;
            countByte(d, b);
            continue;
        }
        if (d.marksAlive) {
            for (int m = 0; m < 3; m++) {
                if (!(d.marksAlive & (1 << m))) continue;
                if (index >= markLength[m] || marks[m][index] != b) {
                    d.marksAlive &= uint8_t(~(1 << m));
                } else if (index == markLength[m] - 1) {
                    return d.result = markResult[m], true;
                }
            }
        }
        if (d.sjisGood > 20 || d.eucGood > 20) return d.result = decideFromCounts(d), true;
        if (b == 0x1B) {
            d.escapeState = 1;
            continue;
        }
        countByte(d, b);
    }
    return false;
}

int detectorFinish(EncodingDetector& d) {
    if (d.result < 0) d.result = decideFromCounts(d);
    return d.result;
}

int detectEncoding(const unsigned char* bytes, size_t n) {
    EncodingDetector d;
    detectorFeed(d, bytes, n);
    return detectorFinish(d);
}

int lineEndDecision(int64_t cr, int64_t lf) {
    int64_t t = cr > lf ? cr : lf;
    if (t > 10) t /= 10;
    if (t == 0) return LineEndLf;
    if (cr < t) return LineEndLf;
    if (lf < t) return LineEndCr;
    return LineEndCrLf;
}

// ---- Per-line conversion ---------------------------------------------------------------------

bool decodeLine(int encoding, const char* bytes, size_t n, std::string& utf8) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes);
    if (isUtf16(encoding)) return decodeUtf16(encoding == EncUtf16Be, p, n, utf8);
    if (!isCodePage(encoding)) {
        if (memchr(bytes, 0, n) || memchr(bytes, 0xC0, n)) markUtf8(bytes, n, utf8);
        else utf8.assign(bytes, n);
        return false;
    }
    // A code page reads ASCII as itself (JIS only without its escapes and shifts).
    bool plain = asciiOnly(bytes, n) &&
                 (encoding != EncJis || (!memchr(bytes, 0x1B, n) && !memchr(bytes, 0x0E, n) && !memchr(bytes, 0x0F, n)));
    bool lossy = false;
    if (plain) {
        utf8.assign(bytes, n);
    } else {
        plat::CodePage cp = codePageOf(encoding);
        int replaced = 0;
        if (encoding == EncJis) {
            plat::codePageToUtf8(cp, bytes, n, utf8, &replaced);
            lossy = replaced > 0;
            if (!lossy) {
                // JIS lines may use other escapes than the ones written: compare.
                std::string back;
                plat::utf8ToCodePage(cp, utf8.data(), utf8.size(), back, &replaced);
                lossy = replaced > 0 || back.size() != n || memcmp(back.data(), bytes, n) != 0;
            }
        } else {
            // The tables tell for each code whether it is written back as itself (codes with
            // a twin are written as the other one).
            bool exact = true;
            jisTableDecode(jisTableOf(encoding), bytes, n, utf8, &exact);
            lossy = !exact;
        }
    }
    if (memchr(utf8.data(), 0, utf8.size())) {
        std::string unmarked;
        unmarked.swap(utf8);
        markUtf8(unmarked.data(), unmarked.size(), utf8);
    }
    return lossy;
}

bool encodeLine(int encoding, const char* utf8, size_t n, std::string& bytes, int* unrepresentable) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(utf8);
    int bad = 0;
    if (isUtf16(encoding)) {
        bad = encodeUtf16(encoding == EncUtf16Be, p, n, bytes);
    } else if (!isCodePage(encoding)) {
        if (memchr(utf8, 0xC0, n)) unmark(utf8, n, true, bytes, &bad);
        else bytes.assign(utf8, n);
    } else {
        const char* src = utf8;
        size_t len = n;
        std::string unmarked;
        if (memchr(utf8, 0xC0, n)) {
            unmark(utf8, n, false, unmarked, &bad);
            src = unmarked.data();
            len = unmarked.size();
        }
        int replaced = 0;
        if (encoding == EncJis) plat::utf8ToCodePage(codePageOf(encoding), src, len, bytes, &replaced);
        else if (asciiOnly(src, len)) bytes.assign(src, len);  // a code page writes ASCII as itself
        else replaced = jisTableEncode(jisTableOf(encoding), src, len, bytes);
        bad += replaced;
    }
    if (unrepresentable) *unrepresentable = bad;
    return bad == 0;
}

void appendLineEnd(int encoding, int lineEndMode, std::string& bytes) {
    const char* end = lineEndMode == LineEndCrLf ? "\r\n" : lineEndMode == LineEndCr ? "\r" : "\n";
    for (const char* c = end; *c; c++) {
        if (encoding == EncUtf16Le) bytes += *c, bytes += '\0';
        else if (encoding == EncUtf16Be) bytes += '\0', bytes += *c;
        else bytes += *c;
    }
}
