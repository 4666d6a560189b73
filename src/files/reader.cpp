// The line reader: block reads, line splitting, conversion and delivery in pieces (see
// reader.h). UTF-8 lines without NUL and C0 bytes are delivered straight from the block.
#include "files/reader.h"

#include <algorithm>
#include <cstring>

#include "files/detect_score.h"
#include "unicode/utf8.h"

namespace {

// Reads the next block, keeping the unread bytes [blockPos, blockLen) at its front. Returns
// false when no byte was added.
bool refill(LineReader& r) {
    if (r.atEof) return false;
    size_t keep = r.blockLen - r.blockPos;
    if (keep && r.blockPos) memmove(r.block.get(), r.block.get() + r.blockPos, keep);
    r.blockPos = 0;
    r.blockLen = keep;
    r.lfAt = r.crAt = -1;
    size_t got = fread(r.block.get() + keep, 1, ReaderBlockBytes - keep, r.stream);
    r.blockLen += got;
    if (got < ReaderBlockBytes - keep) {
        r.atEof = true;
        if (ferror(r.stream)) r.readError = true;
    }
    return got > 0;
}

// Position of the next byte c at or after blockPos, blockLen when none; searched once per
// block region, so a file of CR-only lines is not rescanned for LF at every line.
size_t nextByte(LineReader& r, int64_t& at, char c) {
    if (at < int64_t(r.blockPos)) {
        const char* base = r.block.get();
        const void* hit = memchr(base + r.blockPos, c, r.blockLen - r.blockPos);
        at = hit ? static_cast<const char*>(hit) - base : int64_t(r.blockLen);
    }
    return size_t(at);
}

// Reads one physical line of a byte encoding; sets linePtr/lineLen to its bytes (in block or
// raw) and lineEnding.
void readByteLine(LineReader& r) {
    r.raw.clear();
    bool inRaw = false;
    const char* line = "";
    size_t n = 0;
    for (;;) {
        if (r.blockPos == r.blockLen && !refill(r)) {
            r.lineEnding = EndEOF;
            break;
        }
        size_t lf = nextByte(r, r.lfAt, '\n');
        size_t cr = nextByte(r, r.crAt, '\r');
        size_t end = lf < cr ? lf : cr;
        const char* start = r.block.get() + r.blockPos;
        if (end == r.blockLen) {  // the line goes on in the next block
            r.raw.append(start, end - r.blockPos);
            inRaw = true;
            r.blockPos = end;
            continue;
        }
        if (inRaw) r.raw.append(start, end - r.blockPos);
        else line = start, n = end - r.blockPos;
        r.blockPos = end + 1;
        if (end == lf) {
            r.lfCount++;
            r.lineEnding = EndLF;
            break;
        }
        r.crCount++;
        if (r.blockPos == r.blockLen) {  // look past the block for the LF of a CR LF
            if (!inRaw) r.raw.assign(line, n), inRaw = true;
            refill(r);
        }
        if (r.blockPos < r.blockLen && r.block[r.blockPos] == '\n') {
            r.blockPos++;
            r.lfCount++;
            r.lineEnding = EndCRLF;
        } else {
            r.lineEnding = EndCR;
        }
        break;
    }
    if (inRaw) line = r.raw.data(), n = r.raw.size();
    r.linePtr = line;
    r.lineLen = n;
}

// Makes at least two bytes available at blockPos when the file has them; returns how many are.
size_t ensureTwo(LineReader& r) {
    if (r.blockLen - r.blockPos < 2) refill(r);
    return r.blockLen - r.blockPos;
}

unsigned unitAt(const LineReader& r, size_t pos) {
    auto b0 = static_cast<unsigned char>(r.block[pos]), b1 = static_cast<unsigned char>(r.block[pos + 1]);
    return r.encoding == EncUtf16Be ? unsigned(b0 << 8 | b1) : unsigned(b1 << 8 | b0);
}

// Reads one physical line of UTF-16 into raw (its units without the line end). A last odd
// byte of the file stays in the line.
void readUtf16Line(LineReader& r) {
    r.raw.clear();
    for (;;) {
        size_t avail = ensureTwo(r);
        if (avail < 2) {
            if (avail == 1) r.raw += r.block[r.blockPos++];
            r.lineEnding = EndEOF;
            break;
        }
        size_t q = r.blockPos;
        unsigned u = 0;
        while (q + 1 < r.blockLen) {
            u = unitAt(r, q);
            if (u == 0x0A || u == 0x0D) break;
            q += 2;
        }
        r.raw.append(r.block.get() + r.blockPos, q - r.blockPos);
        r.blockPos = q;
        if (q + 1 >= r.blockLen) continue;  // no line end in this block
        r.blockPos += 2;
        if (u == 0x0A) {
            r.lfCount++;
            r.lineEnding = EndLF;
            break;
        }
        r.crCount++;
        if (ensureTwo(r) >= 2 && unitAt(r, r.blockPos) == 0x0A) {
            r.blockPos += 2;
            r.lfCount++;
            r.lineEnding = EndCRLF;
        } else {
            r.lineEnding = EndCR;
        }
        break;
    }
    r.linePtr = r.raw.data();
    r.lineLen = r.raw.size();
}

// Reads the next physical line and converts it; linePtr/lineLen then hold its UTF-8.
void nextLine(LineReader& r) {
    bool utf16 = r.encoding == EncUtf16Le || r.encoding == EncUtf16Be;
    if (utf16) readUtf16Line(r);
    else readByteLine(r);
    bool lossy = false;
    bool plainUtf8 = (r.encoding == EncUtf8 || r.encoding == EncUtf8Bom) &&
                     !memchr(r.linePtr, 0, r.lineLen) && !memchr(r.linePtr, 0xC0, r.lineLen);
    if (!plainUtf8) {
        lossy = decodeLine(r.encoding, r.linePtr, r.lineLen, r.text);
        r.linePtr = r.text.data();
        r.lineLen = r.text.size();
    }
    if (lossy) {
        r.lossyLines.push_back(r.lineCount);
        r.lossyCount++;
    }
    r.lineCount++;
    r.linePos = 0;
    r.delivering = true;
}

// Where to end a piece of at most max bytes of p (which has more than max): before a
// character's lead byte, and never between the two bytes of a NUL or raw-C0 mark.
size_t pieceCut(const unsigned char* p, size_t max) {
    size_t cut = max;
    for (int back = 0; back < 3 && isContinuationByte(p[cut]); back++) cut--;
    if (isContinuationByte(p[cut])) cut = max;  // invalid text: a long run of continuation bytes
    // Marks start every run of C0 bytes and pair up within it: an odd count before the cut
    // means its last C0 opens a mark.
    size_t run = 0;
    while (run < cut && p[cut - 1 - run] == 0xC0) run++;
    if (run & 1) cut--;
    return cut;
}

}  // namespace

int openLineReader(LineReader& r, FILE* stream, int encoding) {
    std::unique_ptr<char[]> block = std::move(r.block);  // a reader used again keeps its block
    r = LineReader();
    r.stream = stream;
    r.block = block ? std::move(block) : std::unique_ptr<char[]>(new char[ReaderBlockBytes]);
    if (encoding < 0 || encoding >= EncodingCount) {
        EncodingDetector d;
        std::string sample;  // the start of the file, for the second look
        int64_t total = 0;
        while (refill(r)) {
            if (sample.size() < DetectSampleBytes)
                sample.append(r.block.get(), std::min(r.blockLen, DetectSampleBytes - sample.size()));
            total += int64_t(r.blockLen);
            bool decided = detectorFeed(d, reinterpret_cast<const unsigned char*>(r.block.get()), r.blockLen);
            r.blockPos = r.blockLen;
            if (decided) break;
        }
        // A second look at the start of the file when several encodings would read it.
        const unsigned char* start = reinterpret_cast<const unsigned char*>(sample.data());
        bool whole = r.atEof && total == int64_t(sample.size());
        encoding = refineEncoding(detectorFinish(d), start, sample.size(), whole);
        // A read that failed here leaves the encoding a guess from part of the file: the
        // error stays recorded, so the file is not taken as read.
        bool failed = r.readError || fseek(stream, 0, SEEK_SET) != 0;
        clearerr(stream);
        r.blockPos = r.blockLen = 0;
        r.atEof = failed;
        r.readError = failed;
    }
    r.encoding = encoding;
    size_t markLen = byteOrderMarkLength(encoding);
    if (markLen) {
        while (r.blockLen < markLen && refill(r)) {
        }
        if (r.blockLen >= markLen && memcmp(r.block.get(), byteOrderMark(encoding), markLen) == 0) {
            r.blockPos = markLen;
            r.hadMark = true;
        }
    }
    return encoding;
}

void* readTextLine(char* buf, void* state, uint8_t* ending) {
    LineReader& r = *static_cast<LineReader*>(state);
    if (!r.delivering) nextLine(r);
    const unsigned char* p = reinterpret_cast<const unsigned char*>(r.linePtr) + r.linePos;
    size_t left = r.lineLen - r.linePos;
    if (left > ReaderPieceBytes) {
        size_t take = pieceCut(p, ReaderPieceBytes);
        memcpy(buf, p, take);
        buf[take] = '\0';
        r.linePos += take;
        *ending = EndContinued;
        return &r;
    }
    memcpy(buf, p, left);
    buf[left] = '\0';
    r.delivering = false;
    *ending = r.lineEnding;
    return r.lineEnding == EndEOF ? nullptr : &r;
}

int readerLineEndMode(const LineReader& r) { return lineEndDecision(r.crCount, r.lfCount); }

int markLossyLines(Line* first, const LineReader& r) {
    int marked = 0;
    int physical = 0;
    size_t next = 0;  // index into lossyLines of the next lossy line to reach
    for (Line* l = first; l && physical < r.lineCount && next < r.lossyLines.size(); l = l->next) {
        if (r.lossyLines[next] == physical) {
            l->flags |= LineLossy;
            marked++;
        }
        if (l->ending != EndContinued) {
            physical++;
            while (next < r.lossyLines.size() && r.lossyLines[next] < physical) next++;
        }
    }
    return marked;
}
