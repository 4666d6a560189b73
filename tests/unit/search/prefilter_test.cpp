// The search prefilter: the text it requires of a pattern, and searches over random texts and
// patterns giving the same lines and offsets with it as without it (forward and backward, with
// and without case, whole words, with and without the regular-expression library).
#include "search/prefilter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "../text/text_lines.h"
#include "config/settings.h"
#include "frame/editor_state.h"
#include "search/match.h"
#include "text/lines.h"

namespace {

struct NeedleCase {
    const char* pattern;
    bool regex;
    bool icase;
    const char* needle;
};

} // namespace

TEST(LinePrefilter, RequiresOnlyTextEveryMatchHolds) {
    const NeedleCase cases[] = {
        {"ZIBBENCH-LAST-L[I]NE", true, false, "ZIBBENCH-LAST-L"},
        {"^abc$", true, false, "abc"},
        {"ab*cde", true, false, "cde"},         // b may be absent
        {"ab+c", true, false, "ab"},            // b repeated: c is not next to the first b
        {"日本*語です", true, false, "語です"}, // the repeat takes the whole character
        {"a\\.b.cd", true, false, "a.b"},
        {"abc{2}", true, false, "ab"}, // the repeat after the stop takes c
        {"abc|xyz", true, false, ""},  // alternatives
        {"x(a|b)", true, false, ""},   // alternatives anywhere: not read
        {"(?i)abc", true, false, ""},  // inline options
        {"\\x41BCD", true, false, ""}, // an escape not understood ends the reading
        {"ab\\dxyz", true, false, "ab"},
        {"xy\\'abc", true, false, "xy"},  // an anchor, not a quote
        {"ab+*cd", true, false, "cd"},    // (b+)* may be absent
        {"Kelvin-1.5", true, true, "-1"}, // caseless: k, l, i, n may fold from elsewhere
        {"ZIBBENCH-LAST-L[I]NE", true, true, "BBE"},
        {"日本", true, true, ""}, // caseless: other scripts may fold too
        {"abc", false, false, "abc"},
        {"ABC-日本", false, true, "ABC-日本"}, // plain caseless folds ASCII letters only
        {"", false, false, ""},
    };
    for (const NeedleCase& c : cases)
        EXPECT_EQ(makeLinePrefilter(c.pattern, c.regex, c.icase).needle, c.needle) << c.pattern;
}

// Random lines and patterns (fixed seed): every search gives the same line and match with the
// prefilter as when each line goes to the matcher.
TEST(LinePrefilter, SearchesMatchThePerLinePathOnRandomTexts) {
    const char* pieces[] = {"a",
                            "b",
                            "k",
                            "K",
                            "s",
                            "S",
                            "x",
                            "_",
                            "-",
                            ".",
                            " ",
                            "1",
                            "\xC5\xBF" /* long s */,
                            "\xE2\x84\xAA" /* Kelvin */,
                            "\xC3\x9F" /* sharp s */,
                            "あ",
                            "日本",
                            "ｋ",
                            "ab",
                            "ks",
                            "B",
                            "bE",
                            "fi",
                            "\xEF\xAC\x81" /* fi ligature */,
                            "\xC4\xB0" /* dotted capital I */,
                            "i"};
    const char* patternPieces[] = {
        "a",   "b",   "k",   "K",        "s",  "ss", "x",  "-",    "あ",  "日本", "^",   "$",
        ".",   "*",   "+",   "?",        "|",  "(",  ")",  "[ab]", "\\.", "\\b",  "\\'", "\\<",
        "\\`", "\\-", "{2}", "\xC3\x9F", "ab", "be", "BE", "fi",   "i",   "E"};
    std::mt19937 rng(4242);
    int found = 0, filtered = 0; // searches that found a match / that had text to look for
    for (int library = 0; library < 2; library++) {
        if (library) {
            loadRegexLibrary();
            if (!regexAvailable) continue;
        } else {
            regexAvailable = 0;
        }
        for (int text = 0; text < 40; text++) {
            resetEditorState();
            editor.curSlot = 0;
            std::vector<std::string> lines;
            int count = 20 + int(rng() % 40);
            for (int i = 0; i < count; i++) {
                std::string line;
                int len =
                    text == 0 && i == 3 ? 1400 : int(rng() % 12); // one line stored as several
                for (int k = 0; k < len; k++)
                    line += pieces[rng() % std::size(pieces)];
                lines.push_back(line);
            }
            appendTextLines(lines);
            int stored = cur().lineCount;
            for (int pat = 0; pat < 60; pat++) {
                std::string pattern;
                int plen = 1 + int(rng() % 4);
                for (int k = 0; k < plen; k++)
                    pattern += patternPieces[rng() % std::size(patternPieces)];
                snprintf(search.text, sizeof search.text, "%s", pattern.c_str());
                settings.SearchReg = int(rng() % 2);
                settings.NoCase = int(rng() % 2);
                settings.SearchWord = int(rng() % 4 == 0);
                for (int from = 0; from < 6; from++) {
                    int line = 1 + int(rng() % stored);
                    int at = int(rng() % 8) - 1;
                    bool forward = rng() % 2;
                    int got[2];
                    MatchRange m[2];
                    for (int on = 0; on < 2; on++) {
                        search.linePrefilterEnabled = on;
                        search.match = {-1, -1};
                        got[on] = forward ? searchForward(at, line) : searchBackward(at, line);
                        m[on] = search.match;
                    }
                    found += got[0] > 0;
                    filtered +=
                        !makeLinePrefilter(search.text, settings.SearchReg && regexAvailable,
                                           settings.NoCase)
                             .needle.empty();
                    EXPECT_EQ(got[1], got[0]) << pattern << (forward ? " forward" : " backward");
                    if (got[0] > 0) {
                        EXPECT_EQ(m[1].start, m[0].start) << pattern;
                        EXPECT_EQ(m[1].end, m[0].end) << pattern;
                    }
                }
            }
            freeLines();
        }
    }
    // The random cases are not vacuous: many find something, many are filtered.
    EXPECT_GT(found, 1000);
    EXPECT_GT(filtered, 1000);
    resetEditorState();
}
