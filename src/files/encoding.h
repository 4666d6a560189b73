// File encodings and line-end conventions: their numbering and names, the detector that picks a
// file's encoding from its bytes, the decision between LF, CRLF and CR, and the conversion of
// one line between a file's bytes and the editor's UTF-8 (reading) and back (writing).
//
// Decoded text keeps what UTF-8 cannot say in two marks (text/lines.h): a NUL byte or unit
// becomes NulMark (C0 80), and a raw C0 byte of a UTF-8 file becomes RawC0Mark (C0 C0).
// Encoding turns them back, so a line read and written unchanged gives back its bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

enum FileEncoding {
    EncEuc = 0,       // Windows code page 20932
    EncJis = 1,       // Windows code page 50221 (ISO-2022-JP with half-width katakana)
    EncShiftJis = 2,  // Windows code page 932
    EncUtf8 = 3,
    EncUtf8Bom = 4,   // UTF-8 behind EF BB BF
    EncUtf16Le = 5,   // behind FF FE
    EncUtf16Be = 6,   // behind FE FF
};
constexpr int EncodingCount = 7;
// In place of an encoding: detect it from the file's bytes.
constexpr int DetectEncoding = -1;

// "EUC", "JIS", "ShiftJIS", "UTF-8", "UTF-8 BOM", "UTF-16LE", "UTF-16BE"; "?" out of range.
const char* encodingName(int encoding);

enum LineEndMode {
    LineEndLf = 0,
    LineEndCrLf = 1,
    LineEndCr = 2,
};
constexpr int LineEndModeCount = 3;

// "LF", "CRLF", "CR"; "?" out of range.
const char* lineEndName(int mode);

// The byte-order mark that introduces a file in the encoding ("" for none), and its length.
const char* byteOrderMark(int encoding);
size_t byteOrderMarkLength(int encoding);

// ---- Detection -------------------------------------------------------------------------------

// The state of the encoding detector between blocks of a file, so that a large file can be fed
// in pieces. Start with a value-initialised record.
struct EncodingDetector {
    int64_t bytesSeen = 0;   // bytes fed so far (the mark recognisers look at the first three)
    int result = -1;         // the FileEncoding once decided, else -1
    uint8_t marksAlive = 7;  // recognisers still matching: 1 UTF-8 mark, 2 UTF-16LE, 4 UTF-16BE
    uint8_t escapeState = 0; // 1 after ESC, 2 after ESC "$"
    int eucFirst = -1;       // first byte of an open EUC pair, -1 when none is open
    bool sjisOpen = false;   // a Shift_JIS pair is open
    int utf8Need = 0;        // continuation bytes still expected by the UTF-8 counter
    int32_t eucGood = 0, eucBad = 0;    // EUC pairs whose second byte fitted / did not
    int32_t sjisGood = 0, sjisBad = 0;  // likewise for Shift_JIS
    int32_t utf8Good = 0, utf8Bad = 0;  // complete UTF-8 sequences / bytes that broke one
};

// Feeds the next bytes of the file. Returns true once the encoding is decided (further bytes
// change nothing).
bool detectorFeed(EncodingDetector& d, const unsigned char* bytes, size_t n);
// The encoding, deciding from the counts when the bytes ran out before a decision.
int detectorFinish(EncodingDetector& d);
// The encoding of a whole file's bytes: marks, JIS escapes, then the pair and sequence counts.
// Empty and pure ASCII input are UTF-8; UTF-16 without its mark is never detected.
int detectEncoding(const unsigned char* bytes, size_t n);

// The line-end mode of a file from its counts of CR and LF characters (the CR and LF of a CR LF
// pair both count): CRLF when each count is at least a tenth of the larger one (equal when
// there are ten or fewer), otherwise the more frequent of LF and CR; LF when there are none.
int lineEndDecision(int64_t crCount, int64_t lfCount);

// ---- Per-line conversion ---------------------------------------------------------------------

// Converts one line of a file (without its line end) into UTF-8 with marks, replacing utf8.
// Returns true when the line is lossy: encoding the result again would not give back the bytes
// (undecodable bytes, which read as U+30FB; codes with duplicates; unpaired UTF-16 surrogates,
// which read as U+FFFD; an odd last byte of a UTF-16 file, read as if a zero byte followed it).
// UTF-8 lines are never lossy: invalid bytes stay as they are.
bool decodeLine(int encoding, const char* bytes, size_t n, std::string& utf8);

// Converts one line of UTF-8 text with marks into the file's encoding, replacing bytes (no
// byte-order mark, no line end). Characters the encoding cannot hold become '?' (code pages)
// or U+FFFD (UTF-16); their number goes to *unrepresentable when given. Returns true when
// nothing had to be replaced.
bool encodeLine(int encoding, const char* utf8, size_t n, std::string& bytes,
                int* unrepresentable = nullptr);

// Appends the bytes of a line end in the given mode (LF, CRLF, CR) in the file's encoding.
void appendLineEnd(int encoding, int lineEndMode, std::string& bytes);
