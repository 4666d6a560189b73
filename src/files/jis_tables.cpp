// Table-driven Shift_JIS and EUC-JP conversion (see jis_tables.h). The decode tables say, for
// each first byte, whether it is a character, a lead byte or nothing; for each lead, the same
// for each second byte; and for the EUC-JP three-byte codes, each third byte. The encode tables
// give the bytes of each code point, in pages of 256.
#include "files/jis_tables.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/codepage_bytes.h"
#include "unicode/utf8.h"

using plat::BadInput;
using plat::badEuc;
using plat::badSjis;
using plat::extraEncoding;
using plat::plausibleUtf8;

namespace jis_data {
// Decoding (indexed by byte, or by row * 256 + byte): the character's UTF-8 bytes, first byte
// lowest, with their count in the top byte; or NoChar / MoreBytes.
extern const uint32_t sjisSingle[256], eucSingle[256];
extern const uint16_t sjisPairRow[256], eucPairRow[256]; // row in Pairs of a lead byte
extern const uint32_t sjisPairs[], eucPairs[];
extern const uint16_t sjisPairTriple[], eucPairTriple[]; // row in Triples of a lead pair
extern const uint32_t sjisTriples[], eucTriples[];
// A bit per code of Single, Pairs and Triples (index i: byte i / 8, bit i % 8) set when the
// code is not written back as itself (a code with a twin).
extern const uint8_t sjisSingleTwin[], eucSingleTwin[];
extern const uint8_t sjisPairTwin[], eucPairTwin[];
extern const uint8_t sjisTripleTwin[], eucTripleTwin[];
// Encoding: row in Encode of each page of 256 code points (0: nothing maps), and per code
// point 0 when it cannot be written, else the top bit, the byte count in the rest of the top
// byte (0 for the characters written as nothing) and the bytes below it.
extern const uint16_t sjisEncodePage[0x1100], eucEncodePage[0x1100];
extern const uint32_t sjisEncode[], eucEncode[];
} // namespace jis_data

namespace {

constexpr uint32_t NoChar = 0;             // the bytes cannot start a character
constexpr uint32_t MoreBytes = 0xFFFFFFFF; // a lead: the next byte is needed too

// U+30FB KATAKANA MIDDLE DOT, what an undecodable character reads as.
constexpr char DecodeReplacement[] = "\xE3\x83\xBB";

struct Tables {
    const uint32_t* single;     // [256]
    const uint16_t* pairRow;    // [256]
    const uint32_t* pairs;      // rows of 256
    const uint16_t* pairTriple; // beside pairs
    const uint32_t* triples;    // rows of 256
    const uint8_t* singleTwin;  // bits beside single
    const uint8_t* pairTwin;    // bits beside pairs
    const uint8_t* tripleTwin;  // bits beside triples
    const uint16_t* encodePage; // [0x1100]
    const uint32_t* encode;     // rows of 256
    bool asciiItself;           // every byte below 0x80 reads as itself
};

bool readsAsciiAsItself(const uint32_t* single) {
    for (uint32_t b = 0; b < 0x80; b++)
        if (single[b] != (1u << 24 | b)) return false;
    return true;
}

const Tables& tablesOf(JisTable t) {
    using namespace jis_data;
    static const Tables sjis{sjisSingle,
                             sjisPairRow,
                             sjisPairs,
                             sjisPairTriple,
                             sjisTriples,
                             sjisSingleTwin,
                             sjisPairTwin,
                             sjisTripleTwin,
                             sjisEncodePage,
                             sjisEncode,
                             readsAsciiAsItself(sjisSingle)};
    static const Tables euc{eucSingle,
                            eucPairRow,
                            eucPairs,
                            eucPairTriple,
                            eucTriples,
                            eucSingleTwin,
                            eucPairTwin,
                            eucTripleTwin,
                            eucEncodePage,
                            eucEncode,
                            readsAsciiAsItself(eucSingle)};
    return t == JisTable::ShiftJis ? sjis : euc;
}

bool bitAt(const uint8_t* bits, size_t i) {
    return bits[i >> 3] >> (i & 7) & 1;
}

char* putUtf8(char* d, uint32_t cp) {
    return d + encodeUtf8(char32_t(cp), d).n;
}

// Reads one strict UTF-8 character (no overlong forms, surrogates or values past U+10FFFF).
// Returns its length, or 0 when the bytes at p do not form one.
size_t strictUtf8(const unsigned char* p, size_t n, uint32_t* cp) {
    if (p[0] < 0x80) return *cp = p[0], 1;
    Utf8Char c = decodeUtf8(reinterpret_cast<const char*>(p), Bytes(int(std::min<size_t>(n, 4))));
    if (!c.valid) return 0;
    *cp = uint32_t(c.code);
    return size_t(c.length.n);
}

} // namespace

// Whether code point cp is written as the len bytes at p.
bool writtenAs(JisTable table, const Tables& t, uint32_t cp, const unsigned char* p, size_t len) {
    uint32_t v = t.encode[size_t(t.encodePage[cp >> 8]) * 256 + (cp & 0xFF)];
    if (!v) {
        char extra[3];
        size_t k = extraEncoding(table == JisTable::ShiftJis, cp, extra);
        return k == len && memcmp(extra, p, len) == 0;
    }
    if ((v >> 24 & 0x7F) != len) return false;
    for (size_t k = 0; k < len; k++)
        if (static_cast<unsigned char>(v >> (8 * (len - 1 - k))) != p[k]) return false;
    return true;
}

int jisTableDecode(JisTable table, const char* in, size_t n, std::string& out, bool* exact) {
    const Tables& t = tablesOf(table);
    const unsigned char* p = reinterpret_cast<const unsigned char*>(in);
    out.resize(n * 3 + 4); // three bytes at most per byte read; room to store a whole entry
    char* d = out.data();
    int replaced = 0;
    bool twins = false; // a code not written back as itself was read
    for (size_t i = 0; i < n;) {
        if (t.asciiItself) {
            // Runs of ASCII are copied eight bytes at a time.
            while (i + 8 <= n) {
                uint64_t w;
                memcpy(&w, p + i, 8);
                if (w & 0x8080808080808080ull) break;
                memcpy(d, &w, 8);
                d += 8;
                i += 8;
            }
            if (i == n) break;
        }
        unsigned b = p[i];
        uint32_t v = t.single[b];
        size_t len = 1;
        if (v == MoreBytes) {
            v = NoChar;
            if (i + 1 < n) {
                size_t at = size_t(t.pairRow[b]) * 256 + p[i + 1];
                v = t.pairs[at];
                len = 2;
                if (v == MoreBytes) {
                    v = NoChar;
                    len = 3;
                    if (i + 2 < n) {
                        size_t at3 = size_t(t.pairTriple[at]) * 256 + p[i + 2];
                        v = t.triples[at3];
                        twins |= v != NoChar && bitAt(t.tripleTwin, at3);
                    }
                } else {
                    twins |= v != NoChar && bitAt(t.pairTwin, at);
                }
            }
        } else {
            twins |= v != NoChar && bitAt(t.singleTwin, b);
        }
        if (v != NoChar) {
            d[0] = char(v);
            d[1] = char(v >> 8);
            d[2] = char(v >> 16);
            d += v >> 24;
            i += len;
            continue;
        }
        BadInput bad = table == JisTable::ShiftJis ? badSjis(p + i, n - i) : badEuc(p + i, n - i);
        if (bad.codePoint) {
            if (exact && !twins) twins = !writtenAs(table, t, bad.codePoint, p + i, bad.bytes);
            d = putUtf8(d, bad.codePoint);
        } else {
            for (char c : DecodeReplacement)
                if (c) *d++ = c;
            replaced++;
        }
        i += bad.bytes;
    }
    out.resize(size_t(d - out.data()));
    if (exact) *exact = !twins && replaced == 0;
    return replaced;
}

int jisTableEncode(JisTable table, const char* in, size_t n, std::string& out) {
    const Tables& t = tablesOf(table);
    const unsigned char* p = reinterpret_cast<const unsigned char*>(in);
    out.resize(n * 2 + 4); // at most 3 bytes (JIS X 0212) for a 2-byte character
    char* d = out.data();
    int replaced = 0;
    for (size_t i = 0; i < n;) {
        uint32_t cp;
        size_t len = strictUtf8(p + i, n - i, &cp);
        uint32_t v = len ? t.encode[size_t(t.encodePage[cp >> 8]) * 256 + (cp & 0xFF)] : 0;
        if (v) {
            unsigned count = v >> 24 & 0x7F;
            if (count == 3) *d++ = char(v >> 16);
            if (count >= 2) *d++ = char(v >> 8);
            if (count >= 1) *d++ = char(v);
            i += len;
            continue;
        }
        len = plausibleUtf8(p + i, n - i, &cp);
        size_t extra = cp ? extraEncoding(table == JisTable::ShiftJis, cp, d) : 0;
        if (extra) {
            d += extra;
        } else {
            *d++ = '?';
            replaced++;
        }
        i += len;
    }
    out.resize(size_t(d - out.data()));
    return replaced;
}
