// Build-time generator of the width tables: reads the Unicode East_Asian_Width data file and
// writes a C++ source defining widthClassLow (U+0080-U+04FF) and widthClassHigh
// (U+2000-U+2BEF), one class letter per code point, and widthRangesAbove: the runs of code
// points from U+2BF0 up that are narrow, half-width or ambiguous (everything else there is
// wide or unassigned, and counts as wide).
//
//   gen_widths EastAsianWidth.txt width_tables.cpp
//
// Data lines are "XXXX;V" or "XXXX..YYYY;V", optionally padded with spaces and followed by a
// "#" comment, as in the original UCD file. N and Na become 'N', W and F become 'W', A and H
// stay; code points the file does not list are unassigned and get no class ('-'), and so does
// U+2B96-U+2BEF, which the metrics leave without a class on purpose (so they count as wide).
// Any malformed line stops the build.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

namespace {

constexpr unsigned LowFirst = 0x0080, LowLast = 0x04FF;
constexpr unsigned HighFirst = 0x2000, HighLast = 0x2BEF;
constexpr unsigned CutFirst = 0x2B96; // from here to HighLast: no class

constexpr unsigned AboveFirst = HighLast + 1, AboveLast = 0x10FFFF;

std::string low(LowLast - LowFirst + 1, '-');
std::string above(AboveLast - AboveFirst + 1, '-');
std::string high(HighLast - HighFirst + 1, '-');

std::string trim(const std::string& s) {
    size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos) return "";
    size_t b = s.find_last_not_of(" \t\r");
    return s.substr(a, b - a + 1);
}

bool parseHex(const std::string& s, unsigned& out) {
    if (s.empty() || s.size() > 6) return false;
    out = 0;
    for (char ch : s) {
        int d = ch >= '0' && ch <= '9'   ? ch - '0'
                : ch >= 'A' && ch <= 'F' ? ch - 'A' + 10
                : ch >= 'a' && ch <= 'f' ? ch - 'a' + 10
                                         : -1;
        if (d < 0) return false;
        out = out * 16 + unsigned(d);
    }
    return out <= 0x10FFFF;
}

char classLetter(const std::string& v) {
    if (v == "N" || v == "Na") return 'N';
    if (v == "W" || v == "F") return 'W';
    if (v == "A") return 'A';
    if (v == "H") return 'H';
    return 0;
}

void assign(unsigned first, unsigned last, char letter) {
    for (unsigned c = first; c <= last; c++) {
        if (c >= LowFirst && c <= LowLast) low[c - LowFirst] = letter;
        if (c >= HighFirst && c < CutFirst) high[c - HighFirst] = letter;
        if (c >= AboveFirst) above[c - AboveFirst] = letter;
    }
}

void writeTable(std::ostream& out, const char* name, const char* count, const std::string& t,
                unsigned first) {
    out << "const char " << name << "[" << count << " + 1] =\n";
    for (size_t i = 0; i < t.size(); i += 64) {
        char label[16];
        std::snprintf(label, sizeof label, "U+%04X", unsigned(first + i));
        out << "    \"" << t.substr(i, 64) << "\"  // " << label << "\n";
    }
    out << "    ;\n";
}

// The runs of N, A and H above the high table, as {first, last, letter}.
void writeRanges(std::ostream& out) {
    out << "const WidthRange widthRangesAbove[] = {\n";
    int count = 0;
    for (size_t i = 0; i < above.size();) {
        char letter = above[i];
        size_t j = i;
        while (j + 1 < above.size() && above[j + 1] == letter)
            j++;
        if (letter == 'N' || letter == 'A' || letter == 'H') {
            char row[64];
            std::snprintf(row, sizeof row, "    {0x%04X, 0x%04X, '%c'},\n",
                          unsigned(AboveFirst + i), unsigned(AboveFirst + j), letter);
            out << row;
            count++;
        }
        i = j + 1;
    }
    out << "};\nconst int widthRangesAboveCount = " << count << ";\n";
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: gen_widths EastAsianWidth.txt output.cpp\n";
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        std::cerr << "gen_widths: cannot read " << argv[1] << "\n";
        return 1;
    }
    std::string line;
    int lineNo = 0, dataLines = 0;
    while (std::getline(in, line)) {
        lineNo++;
        std::string body = trim(line.substr(0, line.find('#')));
        if (body.empty()) continue;
        size_t semi = body.find(';');
        if (semi == std::string::npos) {
            std::cerr << argv[1] << ":" << lineNo << ": no ';' in data line\n";
            return 1;
        }
        std::string range = trim(body.substr(0, semi));
        char letter = classLetter(trim(body.substr(semi + 1)));
        unsigned first, last;
        size_t dots = range.find("..");
        bool ok = dots == std::string::npos ? parseHex(range, first) && parseHex(range, last)
                                            : parseHex(range.substr(0, dots), first) &&
                                                  parseHex(range.substr(dots + 2), last);
        if (!ok || first > last || !letter) {
            std::cerr << argv[1] << ":" << lineNo << ": malformed data line: " << line << "\n";
            return 1;
        }
        assign(first, last, letter);
        dataLines++;
    }
    if (dataLines == 0) {
        std::cerr << "gen_widths: no data lines in " << argv[1] << "\n";
        return 1;
    }

    std::ofstream out(argv[2]);
    out << "// Generated by tools/gen_widths from the East_Asian_Width data file; do not edit.\n"
           "// One class letter per code point: N narrow/neutral, A ambiguous, W wide/full-width,\n"
           "// H half-width, - none.\n"
           "#include \"unicode/width_tables.h\"\n\n";
    writeTable(out, "widthClassLow", "WidthLowCount", low, LowFirst);
    out << "\n";
    writeTable(out, "widthClassHigh", "WidthHighCount", high, HighFirst);
    out << "\n";
    writeRanges(out);
    out.close();
    if (!out) {
        std::cerr << "gen_widths: cannot write " << argv[2] << "\n";
        return 1;
    }
    return 0;
}
