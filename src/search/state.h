// What the search and replace commands remember between runs: the search and replacement
// strings, the last match, the word picked up at the cursor, the counts of the last replace,
// the progress of the one running, and the two switches tests and benchmarks turn (the progress
// interval, the line prefilter).
#pragma once

#include <chrono>

#include "platform/regex.h"

// Size of the search-string buffer; inputs are limited to 2048 bytes by the line-input field.
constexpr int SearchTextSize = 2080;
// Size of the replacement and picked-word buffers; inputs are limited to 2048 bytes.
constexpr int ReplaceTextSize = 2080;

// A match in one line: byte offsets, start inclusive, end exclusive.
using MatchRange = RegexSpan;

// Counts of the last replace run: matches replaced, and matches left alone because the line
// would have grown past LineLimit.
struct ReplaceCounts {
    int replaced = 0; // matches replaced
    int skipped = 0;  // matches left because the line would outgrow LineLimit
};

struct SearchState {
    // The current search string, zero-terminated UTF-8; empty finds nothing.
    char text[SearchTextSize] = {};
    // Where searchForward and searchBackward leave the offsets of the match they report.
    MatchRange match = {-1, -1};
    // The current replacement string, zero-terminated UTF-8 (may be empty).
    char replaceText[ReplaceTextSize] = {};
    // The text collected by op_search_getword from the cursor on; emptied by every cursor move.
    char pickedWord[ReplaceTextSize] = {};
    // editor.cursorMoves when pickedWord was last collected: a later count means the cursor
    // moved since, and the word is forgotten.
    unsigned long pickedAtMove = 0;
    // What the last replace run did.
    ReplaceCounts lastReplaceCounts;
    // How often, in milliseconds, a long search or replace shows its progress on the message
    // line (and the time it runs before it first does). 0 shows it at every step.
    int progressIntervalMs = 200;
    // False sends every line to the matcher without the prefilter (tests compare the two).
    bool linePrefilterEnabled = true;
    // The progress of the running search or replace.
    struct Progress {
        // When it started or last showed its progress.
        std::chrono::steady_clock::time_point last;
        int ticks = 0;      // calls of progressDue since it last read the clock
        bool shown = false; // a progress text was put on the message line since the start
    } progress;

    // Back to the state before the first search.
    void reset();
};

extern SearchState search;
