// Responsiveness benchmark of long commands, run inside the process on zib_core with a scripted
// console: a replace-all of many matches (short lines, and long physical lines stored as
// continued pieces), and the cost of one typed key in the search prompt on a tall window full
// of long lines with search highlighting on. Terminal output goes to a counter, so the figures
// are the editor's own work plus the building of its output, not a terminal's drawing.
//
//     build/replace_all [--matches N] [--cols C] [--rows R] [--keys K] [--regex]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "commands/search.h"
#include "config/option_keys.h"
#include "config/options.h"
#include "config/settings.h"
#include "console/keyinput.h"
#include "console/output.h"
#include "console/sequences.h"
#include "console/state.h"
#include "console/vscreen.h"
#include "display/messages.h"
#include "display/panes.h"
#include "display/render.h"
#include "frame/commands.h"
#include "input/keymap.h"
#include "platform/platform.h"
#include "platform/regex.h"
#include "search/match.h"
#include "text/cursor.h"
#include "text/lines.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

// ---- Scripted console ------------------------------------------------------------------------

std::deque<plat::ConsoleEvent> script;
std::vector<Clock::time_point> readTimes; // when each key was asked for
size_t outputBytes = 0;                   // bytes the editor sent to the "terminal"

int scriptRead(plat::ConsoleEvent* out, int) {
    readTimes.push_back(Clock::now());
    out[0] = plat::ConsoleEvent{};
    if (script.empty()) {
        out[0].ch = 27; // unwinds whatever waits
        return 1;
    }
    out[0] = script.front();
    script.pop_front();
    return 1;
}
bool scriptPending() {
    return false;
}
void countOutput(const char*, size_t n) {
    outputBytes += n;
}

void type(const std::string& text) {
    for (unsigned char c : text) {
        plat::ConsoleEvent e;
        e.ch = c;
        script.push_back(e);
    }
}

// ---- Text ------------------------------------------------------------------------------------

struct TextSource {
    const std::vector<std::string>* lines; // the physical lines to load
    size_t next;                           // index of the next one
};

void* textSource(char* buf, void* state, uint8_t* ending) {
    auto* src = static_cast<TextSource*>(state);
    const std::string& t = (*src->lines)[src->next++];
    // The line store splits lines longer than its limit; the source buffer holds 8 KiB.
    size_t n = std::min(t.size(), size_t(LineSourceBufferSize - 1));
    memcpy(buf, t.data(), n);
    buf[n] = 0;
    *ending = EndLF;
    return src->next < src->lines->size() ? state : nullptr;
}

void loadText(const std::vector<std::string>& lines) {
    freeLines();
    TextSource src{&lines, 0};
    appendLines(textSource, &src);
    EditSlot& s = cur();
    s.cursor.line = 1;
    s.cursor.node = lineAt(1);
    s.view.cursorRow = 1;
    loadCurrentLine();
    placeCursor(s.cursor.lineBuf, Bytes(0));
    s.file.modified = false;
}

// A filler of ASCII code and Japanese text without the pattern in it.
std::string filler(int i, int length) {
    static const char* const parts[] = {"int x = 0; ", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E ",
                                        "return y;\t", "\xE3\x81\x82\xE3\x81\x84 ", "q(a, b); "};
    std::string s;
    while (int(s.size()) < length)
        s += parts[(i + s.size()) % 5];
    // Cut to the length, never inside a character.
    size_t n = size_t(length);
    while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80)
        n--;
    return s.substr(0, n);
}

// Physical lines of about `lineBytes` bytes holding `perLine` matches of "foo" each, enough
// lines for `matches` matches in all.
std::vector<std::string> makeText(int matches, int perLine, int lineBytes) {
    std::vector<std::string> lines;
    int gap = std::max(1, lineBytes / perLine - 3);
    for (int m = 0, i = 0; m < matches; i++) {
        std::string line;
        for (int k = 0; k < perLine && m < matches; k++, m++)
            line += filler(i + k, gap) + "foo";
        lines.push_back(line + filler(i, 7));
    }
    return lines;
}

// ---- Measurements ----------------------------------------------------------------------------

struct ReplaceFigure {
    double sec = 0;    // the replace run, from the answer to the summary
    int replaced = 0;  // matches replaced
    int skipped = 0;   // matches left because the line would be too long
    int lines = 0;     // Lines (pieces) in the text
    size_t bytes = 0;  // bytes of text
    size_t output = 0; // bytes sent to the terminal during the run
};

ReplaceFigure timeReplaceAll(const std::vector<std::string>& text, const char* from,
                             const char* to) {
    loadText(text);
    ReplaceFigure f;
    f.lines = cur().lineCount;
    f.bytes = size_t(cur().byteTotal);
    snprintf(search.text, SearchTextSize, "%s", from);
    snprintf(search.replaceText, ReplaceTextSize, "%s", to);
    type("y");
    outputBytes = 0;
    auto t0 = Clock::now();
    op_search_repl_redo();
    f.sec = seconds(t0, Clock::now());
    f.output = outputBytes;
    f.replaced = search.lastReplaceCounts.replaced;
    f.skipped = search.lastReplaceCounts.skipped;
    return f;
}

struct KeyFigure {
    double medianSec = 0; // one key: from its read to the next read (drawing and flush)
    double maxSec = 0;
    size_t bytesPerKey = 0;
};

// Opens the search prompt on a screen of long lines with search highlighting on and types
// `keys` characters; the time from one key read to the next is what that key cost.
KeyFigure timePromptKeys(int keys) {
    std::vector<std::string> text;
    for (int i = 0; i < console.screenRows * 2; i++)
        text.push_back(filler(i, 3000) + " foo " + filler(i + 1, 1500));
    loadText(text);
    EditSlot& s = cur();
    s.view.cursorRow = console.screenRows / 3;
    s.cursor.line = console.screenRows / 3;
    s.cursor.node = lineAt(s.cursor.line);
    loadCurrentLine();
    snprintf(search.text, SearchTextSize, "%s", "q(a");
    s.view.searchMark = true;
    redrawSlots();
    drawAllPanes();
    flushScreen();

    readTimes.clear();
    for (int i = 0; i < keys; i++)
        type(std::string(1, char('a' + i % 26)));
    type("\x1b");
    outputBytes = 0;
    op_search_in();
    std::vector<double> per;
    for (size_t i = 2; i < readTimes.size(); i++)
        per.push_back(seconds(readTimes[i - 1], readTimes[i]));
    KeyFigure k;
    if (per.empty()) return k;
    std::sort(per.begin(), per.end());
    k.medianSec = per[per.size() / 2];
    k.maxSec = per.back();
    k.bytesPerKey = outputBytes / size_t(keys + 1);
    return k;
}

// The bracket jump from a "(" on line 1 that has no partner: it walks the whole text.
double timeBracket(const std::vector<std::string>& text) {
    std::vector<std::string> t = text;
    t[0] = "(" + t[0];
    loadText(t);
    auto t0 = Clock::now();
    op_match_bracket();
    return seconds(t0, Clock::now());
}

void printReplace(const char* what, const ReplaceFigure& f) {
    printf("%-34s %8.3f s  %7d replaced %6d skipped  %7d Lines %9zu bytes  %7zu bytes out\n", what,
           f.sec, f.replaced, f.skipped, f.lines, f.bytes, f.output);
}

} // namespace

int main(int argc, char** argv) {
    int matches = 100000, cols = 240, rows = 70, keys = 40;
    bool regex = false;
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        auto next = [&] { return i + 1 < argc ? atoi(argv[++i]) : 0; };
        if (a == "--matches")
            matches = next();
        else if (a == "--cols")
            cols = next();
        else if (a == "--rows")
            rows = next();
        else if (a == "--keys")
            keys = next();
        else if (a == "--regex")
            regex = true;
        else {
            fprintf(stderr, "usage: %s [--matches N] [--cols C] [--rows R] [--keys K] [--regex]\n",
                    argv[0]);
            return 2;
        }
    }

    setOutputSink(countOutput);
    setConsoleEventSource(scriptRead, scriptPending);
    console.screenCols = 80;
    console.screenRows = 25;
    allocScreen();
    createOptionStore();
    writeOptionDefaults();
    settings = Settings{};
    settings.Japanese = 0;
    if (regex) {
        loadRegexLibrary();
        if (regexAvailable != 1) {
            fprintf(stderr, "the regular-expression library is not available\n");
            return 1;
        }
        settings.SearchReg = 1;
    }
    ::keys.reset();
    installKeyMaps();
    clearSequences();
    editor.reset();
    editor.curSlot = 0;
    initPanes();
    createStandingPanes();

    printf("replace-all, %d matches of \"foo\"%s (80x25):\n", matches,
           regex ? " as a regular expression" : "");
    printReplace("short lines, foo -> barbaz",
                 timeReplaceAll(makeText(matches, 4, 80), "foo", "barbaz"));
    printReplace("long lines (pieces), foo -> f",
                 timeReplaceAll(makeText(matches, 400, 8000), "foo", "f"));
    printReplace("long lines (pieces), foo -> FOO",
                 timeReplaceAll(makeText(matches, 400, 8000), "foo", "FOO"));

    printf("bracket jump without a partner over the long lines: %.3f s\n",
           timeBracket(makeText(matches, 400, 8000)));
    printf("bracket jump without a partner over the short lines: %.3f s\n",
           timeBracket(makeText(matches, 4, 80)));

    console.screenCols = cols;
    console.screenRows = rows;
    allocScreen();
    freeLines();
    editor.reset();
    editor.curSlot = 0;
    initPanes();
    createStandingPanes();
    KeyFigure k = timePromptKeys(keys);
    printf("one key in the search prompt, %dx%d, lines of 4500 bytes, highlighting on:\n", cols,
           rows);
    printf("  median %.2f ms, slowest %.2f ms, %zu bytes out per key\n", k.medianSec * 1000,
           k.maxSec * 1000, k.bytesPerKey);
    freeLines();
    return 0;
}
