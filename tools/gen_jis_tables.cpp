// Build-time generator of the Shift_JIS (code page 932) and EUC-JP (20932) conversion tables:
// passes every code of each through the C library's iconv converters, the same ones ("CP932",
// "EUC-JP") the editor used to call per line, and writes a C++ source with the results.
//
//   gen_jis_tables jis_tables_data.cpp
//
// Decoding is recorded as iconv behaves at the start of a character: for each first byte,
// whether it is a character by itself, cannot start one, or needs more bytes; for each such
// lead, the same for every second byte; and for each two-byte prefix that needs a third byte,
// every third byte (its row of triples named beside the pair). Encoding is recorded for every code
// point (surrogates aside) as the bytes the converter writes, or none. The converters are
// stateless, so these records say all they do. A character is recorded as its UTF-8 bytes. A
// converter that cannot be opened, or an answer the tables cannot hold (a code decoding to several
// characters, to U+FFFE/U+FFFF or past the BMP, or more than three bytes per code), stops the
// build. Code points the converter writes as nothing (the tag characters) are recorded as such.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iconv.h>
#include <string>
#include <vector>

namespace {

// A decoded entry: the character's UTF-8 bytes, first byte lowest, with their count in the top
// byte; or one of these.
constexpr uint32_t NoChar = 0;             // the bytes cannot start a character
constexpr uint32_t MoreBytes = 0xFFFFFFFF; // a lead: the character needs the next byte too

[[noreturn]] void fail(const std::string& why) {
    std::fprintf(stderr, "gen_jis_tables: %s\n", why.c_str());
    std::exit(1);
}

// Decodes one UTF-8 character that makes up the whole of s; fails on anything else.
uint32_t singleCodePoint(const std::string& s) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(s.data());
    size_t len = p[0] < 0x80 ? 1 : p[0] < 0xE0 ? 2 : p[0] < 0xF0 ? 3 : 4;
    if (s.size() != len) fail("a code decodes to more than one character");
    uint32_t v = len == 1 ? p[0] : p[0] & (0x7F >> len);
    for (size_t i = 1; i < len; i++)
        v = (v << 6) | (p[i] & 0x3F);
    return v;
}

// What iconv does with the bytes at the start of its input.
enum Outcome { Converted, Invalid, Incomplete };

// Runs in through cd from the initial state. On success *out receives the output and *used the
// bytes consumed by the first character (iconv converts as much as it can; a single call on
// exactly one character's bytes consumes them all).
Outcome convert(iconv_t cd, const std::string& in, std::string* out) {
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char buf[64];
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size();
    char* dst = buf;
    size_t dstLeft = sizeof buf;
    size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    int err = errno;
    if (r == size_t(-1) && srcLeft == in.size()) return err == EINVAL ? Incomplete : Invalid;
    if (r == size_t(-1) || srcLeft != 0) fail("a partial conversion of one code");
    iconv(cd, nullptr, nullptr, &dst, &dstLeft);
    out->assign(buf, size_t(dst - buf));
    return Converted;
}

uint32_t decodedValue(const std::string& utf8) {
    uint32_t cp = singleCodePoint(utf8);
    if (cp >= 0xFFFE) fail("a code decodes past the tables' range");
    uint32_t v = uint32_t(utf8.size()) << 24;
    for (size_t i = 0; i < utf8.size(); i++)
        v |= uint32_t(static_cast<unsigned char>(utf8[i])) << (8 * i);
    return v;
}

void writeArray16(FILE* f, const char* name, const std::vector<uint16_t>& v) {
    std::fprintf(f, "extern const uint16_t %s[%zu];\nconst uint16_t %s[%zu] = {", name, v.size(),
                 name, v.size());
    for (size_t i = 0; i < v.size(); i++)
        std::fprintf(f, "%s0x%X,", i % 12 ? "" : "\n    ", v[i]);
    std::fprintf(f, "\n};\n");
}

void writeArray32(FILE* f, const char* name, const std::vector<uint32_t>& v) {
    std::fprintf(f, "extern const uint32_t %s[%zu];\nconst uint32_t %s[%zu] = {", name, v.size(),
                 name, v.size());
    for (size_t i = 0; i < v.size(); i++)
        std::fprintf(f, "%s0x%X,", i % 8 ? "" : "\n    ", v[i]);
    std::fprintf(f, "\n};\n");
}

// Writes bits as bytes, bit i in byte i / 8 at value 1 << (i % 8).
void writeBits(FILE* f, const char* name, const std::vector<bool>& bits) {
    std::vector<uint8_t> bytes((bits.size() + 7) / 8);
    for (size_t i = 0; i < bits.size(); i++)
        if (bits[i]) bytes[i / 8] |= uint8_t(1u << (i % 8));
    std::fprintf(f, "extern const uint8_t %s[%zu];\nconst uint8_t %s[%zu] = {", name, bytes.size(),
                 name, bytes.size());
    for (size_t i = 0; i < bytes.size(); i++)
        std::fprintf(f, "%s0x%X,", i % 16 ? "" : "\n    ", bytes[i]);
    std::fprintf(f, "\n};\n");
}

// Generates the decode and encode tables of one encoding under the given prefix.
void generate(FILE* f, const char* charset, const char* prefix) {
    iconv_t dec = iconv_open("UTF-8", charset);
    iconv_t enc = iconv_open(charset, "UTF-8");
    if (dec == iconv_t(-1) || enc == iconv_t(-1))
        fail(std::string("no iconv converter for ") + charset);

    // Decoding: single bytes; a row of 256 for each lead byte; a row of 256 for each lead pair.
    // Beside each, a bit per code that the converter does not write back as the same bytes
    // (the codes with a twin).
    std::vector<uint32_t> single(256), pairs, triples;
    std::vector<uint16_t> pairRow(256, 0xFFFF), pairTriple;
    std::vector<bool> singleTwin(256), pairTwin, tripleTwin;
    std::string out, back;
    auto twin = [&](const std::string& code, const std::string& text) {
        return convert(enc, text, &back) != Converted || back != code;
    };
    for (int b = 0; b < 256; b++) {
        std::string in(1, char(b));
        Outcome o = convert(dec, in, &out);
        single[b] = o == Converted ? decodedValue(out) : o == Incomplete ? MoreBytes : NoChar;
        singleTwin[b] = o == Converted && twin(in, out);
        if (o != Incomplete) continue;
        pairRow[b] = uint16_t(pairs.size() / 256);
        size_t row = pairs.size();
        pairs.resize(row + 256);
        pairTwin.resize(row + 256);
        pairTriple.resize(row + 256, 0xFFFF);
        for (int c = 0; c < 256; c++) {
            std::string in2 = in + char(c);
            Outcome o2 = convert(dec, in2, &out);
            if (o2 == Converted) {
                pairs[row + c] = decodedValue(out);
                pairTwin[row + c] = twin(in2, out);
                continue;
            }
            if (o2 == Invalid) {
                pairs[row + c] = NoChar;
                continue;
            }
            pairs[row + c] = MoreBytes;
            size_t trow = triples.size();
            pairTriple[row + c] = uint16_t(trow / 256);
            triples.resize(trow + 256);
            tripleTwin.resize(trow + 256);
            for (int d = 0; d < 256; d++) {
                std::string in3 = in2 + char(d);
                Outcome o3 = convert(dec, in3, &out);
                if (o3 == Incomplete) fail("a code longer than three bytes");
                triples[trow + d] = o3 == Converted ? decodedValue(out) : NoChar;
                tripleTwin[trow + d] = o3 == Converted && twin(in3, out);
            }
        }
    }

    // Encoding: pages of 256 code points; page 0 of the index is an empty page shared by all
    // code points nothing maps to. An entry has its top bit set when the code point can be
    // written (some, like the tag characters, are written as nothing), the byte count in the
    // rest of its top byte, and the bytes below it; 0 when it cannot.
    std::vector<uint16_t> pageIndex(0x1100, 0);
    std::vector<uint32_t> pages(256, 0);
    for (uint32_t cp = 0; cp <= 0x10FFFF; cp++) {
        if (cp >= 0xD800 && cp <= 0xDFFF) continue;
        std::string in;
        if (cp < 0x80)
            in += char(cp);
        else if (cp < 0x800)
            in += char(0xC0 | cp >> 6), in += char(0x80 | (cp & 0x3F));
        else if (cp < 0x10000)
            in += char(0xE0 | cp >> 12), in += char(0x80 | (cp >> 6 & 0x3F)),
                in += char(0x80 | (cp & 0x3F));
        else
            in += char(0xF0 | cp >> 18), in += char(0x80 | (cp >> 12 & 0x3F)),
                in += char(0x80 | (cp >> 6 & 0x3F)), in += char(0x80 | (cp & 0x3F));
        if (convert(enc, in, &out) != Converted) continue;
        if (out.size() > 3) fail("a code point encodes to more than three bytes");
        uint32_t v = 0;
        for (unsigned char ch : out)
            v = v << 8 | ch;
        v |= (0x80u | uint32_t(out.size())) << 24;
        unsigned page = cp >> 8;
        if (pageIndex[page] == 0) {
            if (pages.size() / 256 > 0xFFFF) fail("too many encode pages");
            pageIndex[page] = uint16_t(pages.size() / 256);
            pages.resize(pages.size() + 256, 0);
        }
        pages[pageIndex[page] * size_t(256) + (cp & 0xFF)] = v;
    }
    iconv_close(dec);
    iconv_close(enc);

    std::string p = prefix;
    writeArray32(f, (p + "Single").c_str(), single);
    writeArray16(f, (p + "PairRow").c_str(), pairRow);
    writeArray32(f, (p + "Pairs").c_str(), pairs);
    if (triples.empty()) triples.resize(256, NoChar); // keeps the array declarable
    writeArray16(f, (p + "PairTriple").c_str(), pairTriple);
    writeArray32(f, (p + "Triples").c_str(), triples);
    tripleTwin.resize(triples.size());
    writeBits(f, (p + "SingleTwin").c_str(), singleTwin);
    writeBits(f, (p + "PairTwin").c_str(), pairTwin);
    writeBits(f, (p + "TripleTwin").c_str(), tripleTwin);
    writeArray16(f, (p + "EncodePage").c_str(), pageIndex);
    writeArray32(f, (p + "Encode").c_str(), pages);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) fail("usage: gen_jis_tables OUTPUT.cpp");
    std::string tmp = std::string(argv[1]) + ".tmp";
    FILE* f = std::fopen(tmp.c_str(), "w");
    if (!f) fail("cannot write " + tmp);
    std::fprintf(
        f, "// Generated by tools/gen_jis_tables.cpp from the C library's iconv. Do not edit.\n");
    std::fprintf(f, "#include <cstdint>\n\nnamespace jis_data {\n\n");
    generate(f, "CP932", "sjis");
    generate(f, "EUC-JP", "euc");
    std::fprintf(f, "\n}  // namespace jis_data\n");
    if (std::fclose(f) != 0 || std::rename(tmp.c_str(), argv[1]) != 0)
        fail("cannot write " + std::string(argv[1]));
    return 0;
}
