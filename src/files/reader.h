// The line reader: turns an open file into the line source that appendLines builds a slot's
// Lines from. It reads the file in large blocks, splits it at LF, CR and CR LF (the units
// 000A/000D in UTF-16), converts each whole physical line to UTF-8 with marks, and delivers it
// in pieces of at most ReaderPieceBytes cut at character boundaries: every piece but the last
// ends EndContinued, the last carries the line's real ending (EndEOF for the text after the
// last line end, which may be empty). Nothing of the file is dropped: saving the Lines unchanged
// gives back the file's bytes, except for lines that are reported lossy.
//
// Lossy lines are not flagged while appendLines runs (its source cannot reach the Line); the
// reader keeps the numbers of the lossy physical lines, and after appendLines the loader calls
// markLossyLines on the first inserted Line to set LineLossy on every Line of them, and may
// report lossyCount on the message line.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "files/encoding.h"
#include "text/lines.h"

// Longest piece of UTF-8 one call of readTextLine delivers (the source buffer holds more).
constexpr size_t ReaderPieceBytes = 8192;
static_assert(ReaderPieceBytes < size_t(LineSourceBufferSize));

// Bytes read from the file at a time.
constexpr size_t ReaderBlockBytes = size_t(256) << 10;

struct LineReader {
    FILE* stream = nullptr;       // the open file, read from the block position on; not owned
    int encoding = EncUtf8;       // FileEncoding the bytes are read in
    bool hadMark = false;         // the file began with the encoding's byte-order mark (skipped)
    bool readError = false;       // a read failed (also one of detection): the lines delivered
                                  // are only part of the file, and must not be taken for it
    int64_t crCount = 0;          // CR characters seen (the CR of a CR LF included)
    int64_t lfCount = 0;          // LF characters seen (the LF of a CR LF included)
    int lineCount = 0;            // physical lines read so far
    int lossyCount = 0;           // how many of them are lossy
    std::vector<int> lossyLines;  // their numbers, 0-based, ascending

    // Reading state.
    std::unique_ptr<char[]> block;  // ReaderBlockBytes of file data
    size_t blockPos = 0;            // next unread byte of block
    size_t blockLen = 0;            // bytes of block that hold data
    bool atEof = false;             // the stream has no more bytes
    int64_t lfAt = -1;              // position in block of the next LF at or after blockPos,
                                    // blockLen when none; -1 when not yet searched
    int64_t crAt = -1;              // likewise for CR
    std::string raw;                // a physical line's bytes when they span blocks
    std::string text;               // the line's UTF-8 form when conversion changed it
    const char* linePtr = nullptr;  // the UTF-8 of the line being delivered (in block, raw or text)
    size_t lineLen = 0;             // its length in bytes
    size_t linePos = 0;             // bytes of it delivered so far
    uint8_t lineEnding = EndEOF;    // how the line being delivered ended
    bool delivering = false;        // a line is being delivered in pieces
};

// Prepares r to read stream from its start. With encoding < 0 the encoding is detected from
// the bytes first; a byte-order mark is skipped only when the file begins with the mark of the
// (detected or given) encoding, so forcing a marked encoding on an unmarked file loses nothing.
// Returns the encoding used. A reader can be opened again on another stream.
int openLineReader(LineReader& r, FILE* stream, int encoding);

// The line source for appendLines; state is a LineReader made ready by openLineReader.
void* readTextLine(char* buf, void* state, uint8_t* ending);

// The LineEndMode of what was read (call after the last line).
int readerLineEndMode(const LineReader& r);

// Sets LineLossy on every Line that belongs to a lossy physical line of r, walking from first
// (the first Line appendLines inserted) over r.lineCount physical lines. Returns the number of
// Lines marked.
int markLossyLines(Line* first, const LineReader& r);
