// Fuzzes encoding detection, the per-line conversions and the line reader with arbitrary bytes:
// nothing may crash or trip a sanitizer; a line that is not reported lossy must come back
// byte for byte and read again the same; a file without lossy lines must be written back
// exactly as it was read; detection must not depend on how the bytes are split into blocks.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "files/encoding.h"
#include "files/reader.h"

static void check(bool ok, const char* what) {
    if (!ok) {
        fprintf(stderr, "encoding_fuzz: %s\n", what);
        abort();
    }
}

static void checkLine(int enc, const char* p, size_t n) {
    std::string utf8, bytes, again;
    bool lossy = decodeLine(enc, p, n, utf8);
    check(memchr(utf8.data(), 0, utf8.size()) == nullptr, "decoded text holds a NUL");
    encodeLine(enc, utf8.data(), utf8.size(), bytes);
    decodeLine(enc, bytes.data(), bytes.size(), again);
    if (!lossy) {
        check(bytes == std::string(p, n), "a line not reported lossy changed on the way back");
        check(again == utf8, "decode-encode-decode is not stable");
    }
}

static void checkReader(const uint8_t* data, size_t size, int enc) {
    FILE* f = fmemopen(const_cast<uint8_t*>(data), size, "rb");
    if (!f) return;
    static LineReader r;
    enc = openLineReader(r, f, enc);
    static char buf[LineSourceBufferSize];
    std::string out = r.hadMark ? byteOrderMark(enc) : "";
    std::string line, bytes;
    int pieces = 0;
    for (void* state = &r; state;) {
        uint8_t ending = EndNone;
        state = readTextLine(buf, state, &ending);
        size_t n = strlen(buf);
        check(n <= ReaderPieceBytes, "piece too long");
        check(++pieces <= int(size) * 2 + 2, "reader does not end");
        line.append(buf, n);
        if (ending == EndContinued) continue;
        encodeLine(enc, line.data(), line.size(), bytes);
        out += bytes;
        if (ending == EndLF) appendLineEnd(enc, LineEndLf, out);
        if (ending == EndCRLF) appendLineEnd(enc, LineEndCrLf, out);
        if (ending == EndCR) appendLineEnd(enc, LineEndCr, out);
        line.clear();
    }
    fclose(f);
    if (r.lossyCount == 0) check(out == std::string(reinterpret_cast<const char*>(data), size), "file changed on the way back");
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    int whole = detectEncoding(data, size);
    check(whole >= 0 && whole < EncodingCount, "detected encoding out of range");
    if (size > 0) {
        EncodingDetector d;
        size_t split = data[0] % size;
        if (!detectorFeed(d, data, split)) detectorFeed(d, data + split, size - split);
        check(detectorFinish(d) == whole, "detection depends on the block split");
    }
    const char* p = reinterpret_cast<const char*>(data);
    for (int enc = 0; enc < EncodingCount; enc++) {
        checkLine(enc, p, size);
        // Each LF-separated part as a line of its own, as the reader would cut byte encodings.
        size_t from = 0;
        for (size_t i = 0; i <= size; i++) {
            if (i == size || p[i] == '\n') {
                checkLine(enc, p + from, i - from);
                from = i + 1;
            }
        }
        checkReader(data, size, enc);
    }
    checkReader(data, size, -1);
    return 0;
}
