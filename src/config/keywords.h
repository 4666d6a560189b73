// Keyword sets: words (or one regular expression) coloured in files whose names match the
// set's extension patterns, defined by the rc options keyext%d, keyword%d, col_key%d and
// keyreg%d (N = 1, 2, ... without gaps), built once at start-up.
#pragma once

#include <string>
#include <vector>

#include "config/settings.h"

struct KeywordSet {
    int colour = 0;                     // attribute from col_key%d
    int isRegex = 0;                    // keyreg%d on: the keyword text is one expression
    MaskList extensions;                // from keyext%d
    std::vector<std::string> keywords;  // words of keyword%d, or its whole text
};

// One reference in an EditSlot's list of the sets that apply to its file.
struct KeywordRef {
    const KeywordSet* set;
    KeywordRef* next;
};

// Builds options.keywordSets from the keyext/keyword/col_key/keyreg options; parseColour reads a
// set's colour (the console's parser, which follows the colour mode).
void buildKeywordSets(int (*parseColour)(const char* text));
// Replaces the current slot's references with the sets whose extensions match the path.
void attachKeywordSets(const char* path);
// Frees a slot's reference list.
void freeKeywordRefs(KeywordRef*& refs);
