// The line reader: the fixture files in all seven encodings, line ends, long lines delivered
// in pieces, marks, lossy lines, and the promise that reading and writing back unchanged gives
// the file's bytes.
#include "files/reader.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace {

struct Piece {
    std::string text;
    uint8_t ending;
};

struct ReadResult {
    int encoding = -1;
    bool hadMark = false;
    std::vector<Piece> pieces;
    std::vector<Piece> lines;  // pieces joined into physical lines
    int64_t crCount = 0, lfCount = 0;
    int lineCount = 0;
    int lossyCount = 0;
    std::vector<int> lossyLines;
    int lineEndMode = 0;
};

std::string readFile(const std::string& path) {
    std::string s;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return "<missing " + path + ">";
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
    fclose(f);
    return s;
}

std::string fixture(const char* name) { return readFile(std::string(ZIB_TEST_DATA) + "/encodings/" + name); }

// Reads bytes as a file through the line source, as appendLines would call it.
ReadResult readBytes(const std::string& bytes, int encoding = -1) {
    ReadResult res;
    FILE* f = tmpfile();
    if (!f) {
        ADD_FAILURE() << "tmpfile";
        return res;
    }
    fwrite(bytes.data(), 1, bytes.size(), f);
    rewind(f);
    LineReader r;
    res.encoding = openLineReader(r, f, encoding);
    res.hadMark = r.hadMark;
    std::vector<char> buf(LineSourceBufferSize + 64, 'X');
    std::string line;
    for (void* state = &r; state;) {
        uint8_t ending = EndNone;
        state = readTextLine(buf.data(), state, &ending);
        size_t n = strlen(buf.data());
        EXPECT_LE(n, ReaderPieceBytes);
        Piece p{std::string(buf.data(), n), ending};
        if (!res.pieces.empty() && res.pieces.back().ending == EndContinued) {
            // A piece ends before a character's lead byte, not inside a character.
            EXPECT_FALSE(!p.text.empty() && (static_cast<unsigned char>(p.text[0]) & 0xC0) == 0x80)
                << "piece " << res.pieces.size() << " starts inside a character";
        }
        res.pieces.push_back(p);
        line += p.text;
        if (ending != EndContinued) {
            res.lines.push_back({line, ending});
            line.clear();
        }
        if (res.pieces.size() > 1000000) {
            ADD_FAILURE() << "reader does not end";
            break;
        }
    }
    EXPECT_TRUE(line.empty()) << "the last piece was continued";
    EXPECT_FALSE(r.readError);
    res.crCount = r.crCount;
    res.lfCount = r.lfCount;
    res.lineCount = r.lineCount;
    res.lossyCount = r.lossyCount;
    res.lossyLines = r.lossyLines;
    res.lineEndMode = readerLineEndMode(r);
    fclose(f);
    return res;
}

// What saving the lines unchanged would write: the mark when the file had one, each line
// encoded again, and each line's own ending.
std::string writeBack(const ReadResult& res) {
    std::string out = res.hadMark ? byteOrderMark(res.encoding) : "";
    std::string bytes;
    for (const Piece& l : res.lines) {
        encodeLine(res.encoding, l.text.data(), l.text.size(), bytes);
        out += bytes;
        if (l.ending == EndLF) appendLineEnd(res.encoding, LineEndLf, out);
        if (l.ending == EndCRLF) appendLineEnd(res.encoding, LineEndCrLf, out);
        if (l.ending == EndCR) appendLineEnd(res.encoding, LineEndCr, out);
    }
    return out;
}

// The physical lines of a UTF-8 text split at LF, the last one ending at the end of file.
std::vector<Piece> linesOf(const std::string& utf8) {
    std::vector<Piece> lines;
    size_t from = 0;
    for (size_t i; (i = utf8.find('\n', from)) != std::string::npos; from = i + 1)
        lines.push_back({utf8.substr(from, i - from), EndLF});
    lines.push_back({utf8.substr(from), EndEOF});
    return lines;
}

void expectLines(const std::vector<Piece>& got, const std::vector<Piece>& want, const std::string& what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    for (size_t i = 0; i < got.size(); i++) {
        EXPECT_EQ(got[i].text, want[i].text) << what << " line " << i;
        EXPECT_EQ(int(got[i].ending), int(want[i].ending)) << what << " line " << i;
    }
}

// A read that fails, during detection or half-way through the lines, is recorded: what was
// delivered is only the front of the file and must not pass for all of it.
TEST(Reader, AFailedReadIsRecordedNotTakenForTheEnd) {
    char name[] = "/tmp/zib-reader-XXXXXX";
    int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    close(fd);
    // A stream of the platform layer reads 1 MiB a call (so that a plan's n-th read is a place
    // in the file), whatever block the reader asks for.
    const size_t readBytes = std::max(ReaderBlockBytes, size_t(1) << 20);
    std::string bytes;  // three reads exactly, of 16-byte lines
    while (bytes.size() < 3 * readBytes) bytes += "a line of text.\n";
    {
        FILE* f = fopen(name, "wb");
        fwrite(bytes.data(), 1, bytes.size(), f);
        fclose(f);
    }
    std::string base = strrchr(name, '/') + 1;
    struct Case {
        std::string plan;
        int encoding;  // -1: detected first
        bool error;
    } cases[] = {
        {"", -1, false},
        {"read@" + base + ":1:EIO", -1, true},        // detection's first read
        {"read@" + base + ":2:EIO", EncUtf8, true},   // the second block of the lines
        {"read@" + base + ":6:EIO", -1, true},        // the lines, after detection read it all
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.plan);
        ASSERT_TRUE(plat::setFaultPlan(c.plan.c_str()));
        FILE* f = plat::fsOpen(name, "rb");
        ASSERT_NE(f, nullptr);
        LineReader r;
        openLineReader(r, f, c.encoding);
        std::vector<char> buf(LineSourceBufferSize + 64);
        size_t delivered = 0;
        uint8_t ending = 0;
        for (void* state = &r; state;) {
            state = readTextLine(buf.data(), &r, &ending);
            delivered += strlen(buf.data()) + (ending == EndEOF ? 0 : 1);
        }
        fclose(f);
        EXPECT_EQ(r.readError, c.error);
        // Half-way means half-way: the failing read came after at least one whole read.
        bool halfWay = c.error && c.plan.find(":1:") == std::string::npos;
        if (halfWay) {
            EXPECT_GE(delivered, readBytes - 16);
        }
        if (c.error) {
            EXPECT_LT(delivered, bytes.size());
        } else {
            EXPECT_EQ(delivered, bytes.size());
        }
    }
    plat::setFaultPlan(nullptr);
    unlink(name);
}

}  // namespace

TEST(Reader, FixturesInEveryEncoding) {
    const std::string expected = fixture("japanese.utf8");
    const struct {
        const char* file;
        int force;     // -1 to detect
        int encoding;  // detected or forced
        bool hadMark;
    } cases[] = {
        {"japanese.utf8", -1, EncUtf8, false},
        {"japanese.utf8bom", -1, EncUtf8Bom, true},
        {"japanese.sjis", -1, EncShiftJis, false},
        {"japanese.euc", -1, EncEuc, false},
        {"japanese.jis", -1, EncJis, false},
        {"japanese.utf16le", -1, EncUtf16Le, true},
        {"japanese.utf16be", -1, EncUtf16Be, true},
        // Marked encodings forced on files without the mark lose no text.
        {"japanese-nomark.utf16le", EncUtf16Le, EncUtf16Le, false},
        {"japanese-nomark.utf16be", EncUtf16Be, EncUtf16Be, false},
        {"japanese.utf8", EncUtf8Bom, EncUtf8Bom, false},
        // Forcing an encoding over a marked file still skips the mark.
        {"japanese.utf16le", EncUtf16Le, EncUtf16Le, true},
    };
    for (const auto& c : cases) {
        std::string bytes = fixture(c.file);
        ReadResult res = readBytes(bytes, c.force);
        EXPECT_EQ(res.encoding, c.encoding) << c.file;
        EXPECT_EQ(res.hadMark, c.hadMark) << c.file;
        expectLines(res.lines, linesOf(expected), c.file);
        EXPECT_EQ(res.lossyCount, 0) << c.file;
        EXPECT_EQ(res.lineEndMode, LineEndLf) << c.file;
        EXPECT_EQ(writeBack(res), bytes) << c.file << ": bytes changed on the way back";
    }
}

TEST(Reader, ShiftJisExtensionsAndCrLfFixtures) {
    ReadResult ext = readBytes(fixture("cp932ext.sjis"));
    EXPECT_EQ(ext.encoding, EncShiftJis);
    expectLines(ext.lines, linesOf(fixture("cp932ext.utf8")), "cp932ext");
    EXPECT_EQ(ext.lossyCount, 0);
    EXPECT_EQ(writeBack(ext), fixture("cp932ext.sjis"));

    for (const char* file : {"japanese-crlf.sjis", "japanese-crlf.utf16le"}) {
        std::string bytes = fixture(file);
        ReadResult res = readBytes(bytes);
        EXPECT_EQ(res.lineEndMode, LineEndCrLf) << file;
        EXPECT_EQ(res.crCount, 6) << file;
        EXPECT_EQ(res.lfCount, 6) << file;
        std::vector<Piece> want = linesOf(fixture("japanese.utf8"));
        for (size_t i = 0; i + 1 < want.size(); i++) want[i].ending = EndCRLF;
        expectLines(res.lines, want, file);
        EXPECT_EQ(writeBack(res), bytes) << file;
    }
}

TEST(Reader, LineEnds) {
    const struct {
        const char* what;
        std::string bytes;
        int encoding;
        std::vector<Piece> lines;
        int cr, lf;
    } cases[] = {
        {"empty file", "", EncUtf8, {{"", EndEOF}}, 0, 0},
        {"a LF b LF", "a\nb\n", EncUtf8, {{"a", EndLF}, {"b", EndLF}, {"", EndEOF}}, 0, 2},
        {"a LF b", "a\nb", EncUtf8, {{"a", EndLF}, {"b", EndEOF}}, 0, 1},
        {"a CR", "a\r", EncUtf8, {{"a", EndCR}, {"", EndEOF}}, 1, 0},
        {"mixed", "a\r\nb\rc\n\r\n", EncUtf8, {{"a", EndCRLF}, {"b", EndCR}, {"c", EndLF}, {"", EndCRLF}, {"", EndEOF}}, 3, 3},
        {"CR CR LF", "\r\r\n", EncUtf8, {{"", EndCR}, {"", EndCRLF}, {"", EndEOF}}, 2, 1},
        {"1A is text", "a\x1A" "b", EncUtf8, {{"a\x1A" "b", EndEOF}}, 0, 0},
        {"UTF-16LE units", std::string("\xFF\xFE" "a\0\r\0\n\0b\0\r\0", 12), EncUtf16Le,
         {{"a", EndCRLF}, {"b", EndCR}, {"", EndEOF}}, 2, 1},
        {"UTF-16BE units", std::string("\xFE\xFF\0a\0\n\0\r\0b", 10), EncUtf16Be,
         {{"a", EndLF}, {"", EndCR}, {"b", EndEOF}}, 1, 1},
        // 0A and 0D bytes inside UTF-16 units are not line ends.
        {"UTF-16 bytes that look like line ends", std::string("\xFF\xFE\x0A\x30\x0D\x30", 6), EncUtf16Le,
         {{"\u300A\u300D", EndEOF}}, 0, 0},
    };
    for (const auto& c : cases) {
        ReadResult res = readBytes(c.bytes);
        EXPECT_EQ(res.encoding, c.encoding) << c.what;
        expectLines(res.lines, c.lines, c.what);
        EXPECT_EQ(res.crCount, c.cr) << c.what;
        EXPECT_EQ(res.lfCount, c.lf) << c.what;
        EXPECT_EQ(writeBack(res), c.bytes) << c.what;
    }
}

TEST(Reader, LongLinesArriveWholeInPieces) {
    const struct {
        const char* what;
        std::string unit;  // repeated to make the line
        int count;
        size_t pieces;
    } cases[] = {
        {"2047 ASCII", "a", 2047, 1},
        {"2048 ASCII", "b", 2048, 1},
        {"2049 ASCII", "c", 2049, 1},
        {"5000 ASCII", "d", 5000, 1},
        {"8192 ASCII", "e", 8192, 1},
        {"8193 ASCII", "f", 8193, 2},
        {"100000 ASCII", "g", 100000, 13},
        {"three-byte characters across the cut", "あ", 3000, 2},
        {"four-byte characters across the cut", "𠮷", 2049, 2},
        {"NUL marks across the cut", std::string(1, '\0'), 5000, 2},
        {"raw C0 marks across the cut", "\xC0", 4097, 2},
        {"mark after an odd byte", std::string("x\0", 2), 5000, 2},
        {"raw C0 mark after an odd byte", "x\xC0", 3000, 2},
    };
    for (const auto& c : cases) {
        std::string line;
        for (int i = 0; i < c.count; i++) line += c.unit;
        ReadResult res = readBytes(line + "\nnext\n", EncUtf8);
        ASSERT_EQ(res.lines.size(), 3u) << c.what;
        std::string marked;
        decodeLine(EncUtf8, line.data(), line.size(), marked);
        EXPECT_EQ(res.lines[0].text, marked) << c.what;
        EXPECT_EQ(int(res.lines[0].ending), int(EndLF)) << c.what;
        EXPECT_EQ(res.lines[1].text, "next") << c.what;
        EXPECT_EQ(res.pieces.size(), c.pieces + 2) << c.what;
        for (size_t i = 0; i + 1 < c.pieces; i++) EXPECT_EQ(int(res.pieces[i].ending), int(EndContinued)) << c.what;
        // A mark is never cut in two: every piece holds whole marks.
        for (size_t i = 0; i < c.pieces; i++) {
            std::string back;
            const std::string& t = res.pieces[i].text;
            encodeLine(EncUtf8, t.data(), t.size(), back);
            std::string again;
            decodeLine(EncUtf8, back.data(), back.size(), again);
            EXPECT_EQ(again, t) << c.what << " piece " << i;
        }
        EXPECT_EQ(writeBack(res), line + "\nnext\n") << c.what;
    }
}

TEST(Reader, LongLinesInOtherEncodings) {
    // 2048 Shift_JIS double-byte characters: one line, not two, and no character split.
    std::string sjis, utf8;
    for (int i = 0; i < 2048; i++) sjis += "\x82\xA0", utf8 += "あ";
    ReadResult res = readBytes(sjis + "\r\n" + sjis, EncShiftJis);
    expectLines(res.lines, {{utf8, EndCRLF}, {utf8, EndEOF}}, "2048 Shift_JIS characters");

    // 4000 of them convert to 12000 bytes: two pieces cut between characters.
    std::string sjis4000, utf8_4000;
    for (int i = 0; i < 4000; i++) sjis4000 += "\x8A\xBF", utf8_4000 += "漢";
    res = readBytes(sjis4000, EncShiftJis);
    expectLines(res.lines, {{utf8_4000, EndEOF}}, "4000 Shift_JIS characters");
    ASSERT_EQ(res.pieces.size(), 2u);
    EXPECT_EQ(res.pieces[0].text.size(), 8190u);

    // A surrogate pair whose UTF-8 form straddles the piece boundary.
    std::string utf16 = "\xFF\xFE", want(8190, 'a');
    for (int i = 0; i < 8190; i++) utf16 += std::string("a\0", 2);
    utf16 += "\x42\xD8\xB7\xDF";
    want += "𠮷";
    utf16 += std::string("z\0", 2);
    want += "z";
    res = readBytes(utf16);
    expectLines(res.lines, {{want, EndEOF}}, "surrogate pair at the cut");
    ASSERT_EQ(res.pieces.size(), 2u);
    EXPECT_EQ(res.pieces[0].text, std::string(8190, 'a'));
    EXPECT_EQ(writeBack(res), utf16);
}

// Lines and CR LF pairs that span the reader's block boundaries.
TEST(Reader, BlockBoundaries) {
    for (size_t crAt : {ReaderBlockBytes - 1, ReaderBlockBytes - 2, ReaderBlockBytes}) {
        std::string bytes(crAt, 'x');
        for (size_t i = 100; i < crAt; i += 100) bytes[i] = '\n';
        bytes += "\r\nlast";
        ReadResult res = readBytes(bytes, EncUtf8);
        ASSERT_GE(res.lines.size(), 2u);
        EXPECT_EQ(int(res.lines[res.lines.size() - 2].ending), int(EndCRLF)) << crAt;
        EXPECT_EQ(res.lines.back().text, "last") << crAt;
        EXPECT_EQ(res.crCount, 1) << crAt;
        EXPECT_EQ(writeBack(res), bytes) << crAt;
    }
    // One physical line three blocks long.
    std::string huge(3 * ReaderBlockBytes + 5, 'y');
    ReadResult res = readBytes(huge + "\n", EncUtf8);
    ASSERT_EQ(res.lines.size(), 2u);
    EXPECT_EQ(res.lines[0].text, huge);

    // UTF-16 whose CR unit is the last of a block and whose LF unit opens the next.
    std::string utf16 = "\xFF\xFE";
    while (utf16.size() < ReaderBlockBytes - 2) utf16 += std::string("b\0", 2);
    utf16 += std::string("\r\0\n\0c\0", 6);
    res = readBytes(utf16);
    ASSERT_EQ(res.lines.size(), 2u);
    EXPECT_EQ(int(res.lines[0].ending), int(EndCRLF));
    EXPECT_EQ(res.lines[1].text, "c");
    EXPECT_EQ(writeBack(res), utf16);
}

TEST(Reader, NulAndRawBytesKeepTheirMarks) {
    const struct {
        const char* what;
        std::string bytes;
        int force;
        std::vector<Piece> lines;
    } cases[] = {
        {"UTF-8 NUL", std::string("a\0b\n\0", 5), -1, {{"a\xC0\x80" "b", EndLF}, {"\xC0\x80", EndEOF}}},
        {"UTF-8 raw C0", "a\xC0" "b", EncUtf8, {{"a\xC0\xC0" "b", EndEOF}}},
        {"UTF-16 NUL unit", std::string("\xFF\xFE" "a\0\0\0b\0", 8), -1, {{"a\xC0\x80" "b", EndEOF}}},
        {"Shift_JIS NUL", std::string("\x82\xA0\0\x82\xA2", 5), EncShiftJis, {{"あ\xC0\x80い", EndEOF}}},
    };
    for (const auto& c : cases) {
        ReadResult res = readBytes(c.bytes, c.force);
        expectLines(res.lines, c.lines, c.what);
        EXPECT_EQ(res.lossyCount, 0) << c.what;
        EXPECT_EQ(writeBack(res), c.bytes) << c.what;
    }
}

TEST(Reader, LossyLinesAreCountedAndNumbered) {
    // Lines: fine, undecodable pair, fine, NEC duplicate, fine.
    std::string sjis = "\x82\xA0\n" "a\x85\x40z\n" "ok\n" "\x87\x9A\n" "end";
    ReadResult res = readBytes(sjis, EncShiftJis);
    expectLines(res.lines, {{"あ", EndLF}, {"a・z", EndLF}, {"ok", EndLF}, {"∵", EndLF}, {"end", EndEOF}}, "sjis");
    EXPECT_EQ(res.lossyCount, 2);
    EXPECT_EQ(res.lossyLines, (std::vector<int>{1, 3}));
    EXPECT_EQ(res.lineCount, 5);

    // An odd last byte of a UTF-16 file is kept as the unit it begins and reported.
    std::string odd = std::string("\xFF\xFE" "a\0\n\0" "b", 7);
    res = readBytes(odd);
    expectLines(res.lines, {{"a", EndLF}, {"b", EndEOF}}, "odd byte");
    EXPECT_EQ(res.lossyLines, (std::vector<int>{1}));
    EXPECT_EQ(writeBack(res), odd + std::string(1, '\0')) << "the byte is written back completed";
}

TEST(Reader, MarkLossyLinesFollowsPhysicalLines) {
    // Lines as appendLines would make them: physical line 1 was split into two Lines.
    const uint8_t endings[] = {EndLF, EndContinued, EndLF, EndCRLF, EndContinued, EndEOF};
    Line lines[6] = {};
    for (int i = 0; i < 6; i++) {
        lines[i].ending = endings[i];
        lines[i].next = i < 5 ? &lines[i + 1] : nullptr;
    }
    LineReader r;
    r.lineCount = 4;
    r.lossyLines = {1, 3};
    r.lossyCount = 2;
    EXPECT_EQ(markLossyLines(&lines[0], r), 4);
    const uint8_t want[] = {0, LineLossy, LineLossy, 0, LineLossy, LineLossy};
    for (int i = 0; i < 6; i++) EXPECT_EQ(lines[i].flags, want[i]) << i;
}
