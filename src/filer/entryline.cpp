// Formatting a filer entry line. Widths are measured in screen columns with the editor's one
// width rule, so a name holding wide characters or controls lines its columns up like any
// other; the name's controls are turned into their visible form before anything is measured.
#include "filer/entryline.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

#include "config/settings.h"
#include "console/text_rules.h"
#include "display/columns.h"
#include "text/metrics.h"

// Longest line the list widget takes, in bytes.
constexpr size_t EntryLineLimit = 2046;
// Columns of the time column with its leading blank.
constexpr int TimeCols = 15;
// Narrowest name column shown beside the time column.
constexpr int MinNameCols = 6;

// Whole characters of text within cols columns, padded with spaces to exactly cols when pad.
static std::string fit(const std::string& text, int cols, bool pad) {
    if (cols <= 0) return "";
    std::vector<char> buf(text.size() + size_t(cols) + 1);
    fitText(buf.data(), text.c_str(), Bytes(int(buf.size() - 1)), Columns(cols), pad ? 1 : 0, currentWidthRules());
    return buf.data();
}

std::string sizeColumn(int64_t size, bool narrow) {
    char out[32];
    if (size < (narrow ? 100000 : 10000000)) {
        snprintf(out, sizeof out, narrow ? "%5lld" : "%7lld", static_cast<long long>(size));
        return out;
    }
    static const char units[] = " KMGTPE";
    int divisions = 0;
    while (size > 9999 && divisions < int(sizeof units) - 2) {
        size /= 1000;
        divisions++;
    }
    snprintf(out, sizeof out, narrow ? "%4lld%c" : "  %4lld%c", static_cast<long long>(size),
             units[divisions]);
    return out;
}

std::string entryLine(const FilerEntry& entry, int d) {
    bool narrow = d < 40;
    int e = std::max(settings.ExtLength, 3);
    int c = settings.FrameChar == 2 && settings.Ambiguous ? 34 : 32;
    int nameCols = d - c - e + 4 + (narrow ? 2 : 0);
    // In a window too narrow for a readable name the time column gives its room to the name.
    bool withTime = nameCols >= MinNameCols;
    if (!withTime) nameCols += TimeCols;
    nameCols = std::max(nameCols, 0);

    std::string name = visibleText(entry.name);
    std::string line = fit(name, nameCols, true);
    if (entry.extension < entry.name.size()) {
        // The extension gets its own column: the name column ends at the '.' before it.
        std::string ext = visibleText(entry.name.substr(entry.extension));
        std::string stem = visibleText(entry.name.substr(0, entry.extension - 1));
        int dotCol = textWidth(stem.c_str(), currentWidthRules()).n;
        if (dotCol < nameCols)
            line = fit(stem, dotCol, true) + std::string(size_t(nameCols - dotCol), ' ');
        line += fit("." + ext, e + 1, true);
    } else {
        line += std::string(size_t(e + 1), ' ');
    }
    line += ' ';
    if (entry.isDir)
        line += narrow ? "<DIR>" : "<DIR>  ";
    else if (!entry.statusKnown)
        line += narrow ? "    ?" : "      ?";
    else
        line += sizeColumn(entry.size, narrow);
    if (!withTime) return line;
    char when[32] = "";
    if (entry.statusKnown) {
        std::time_t t = static_cast<std::time_t>(entry.mtime);
        if (std::tm* tm = std::localtime(&t)) std::strftime(when, sizeof when, "%y/%m/%d %H:%M", tm);
    }
    // Built by insertion: GCC 12 at -O3 misreads `" " + string` as an overlapping copy.
    std::string time = fit(when, 14, true);
    time.insert(time.begin(), ' ');
    if (line.size() + time.size() <= EntryLineLimit) line += time;
    return line;
}
