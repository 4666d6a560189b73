// The matching engine: finds the search string in the current slot's lines, forward or
// backward from a position, as plain text (with or without ASCII case) or as a regular
// expression, optionally as whole words only. Matches never span lines. Its single-line
// matcher also serves the renderer's search highlight and regular-expression keywords.
#pragma once

#include <cstdint>
#include <string>

#include "platform/regex.h"
#include "search/state.h"

// Number of compiled expressions kept; the least recently used one is replaced.
constexpr int RegexCacheSize = 8;

// One compiled expression and what it was compiled from. Search highlighting and keyword
// expressions alternate on every drawn row, so several are kept rather than one.
struct CachedRegex {
    std::string pattern;  // the pattern text it was compiled from
    int icase = 0;        // compiled caseless
    RegexHandle handle;   // the compiled form
    uint64_t lastUse = 0; // use stamp for replacing the least recently used; 0 = empty entry
};

// The compiled expressions kept: one record for the whole program.
struct RegexCache {
    CachedRegex entries[RegexCacheSize];
    uint64_t useClock = 0; // the last use stamp handed out

    // Frees every compiled expression (clearRegexCache) and starts the stamps again.
    void reset();
};
extern RegexCache regexCache;

// Runs pattern as a regular expression on text from byte offset `offset` (caseless with
// icase), reusing a compiled expression from the cache. 1 with result set (offsets into the
// whole text) when found; 0 when not found or the pattern does not compile.
int regexFind(const char* text, int offset, const char* pattern, MatchRange& result, int icase);
// Finds the first match of pattern in text at or after offset: a regular expression when
// regex is set and the library is loaded, otherwise a substring (ASCII letters without case
// when icase is set, all other bytes exactly). An empty pattern finds nothing. 1 / 0.
int findInLine(const char* text, const char* pattern, int offset, MatchRange& result, int regex,
               int icase);

// Searches search.text with the options SearchReg (only with the library), NoCase and
// SearchWord, from byte n of line `line` of the current slot towards the end. Returns the
// number of the line with the match (offsets in search.match) or -1. A start at or past the
// end of the line continues at offset 0 of the next line. Lines are read from their Line
// texts: callers store the current line first.
// progress, when given, is called every so many lines with the line reached, so that a long
// search can show how far it got.
using SearchProgress = void (*)(int line);
int searchForward(int n, int line, SearchProgress progress = nullptr);
// The same towards line 1: the last match starting at or before byte a of the line; a < 0
// starts at the end of the previous line.
int searchBackward(int a, int line, SearchProgress progress = nullptr);

// The first match of search.text at or after byte `from` of a line under the search options,
// the way searchForward takes it, for a caller that rewrites the line as it goes and searches
// the rest of its old text: `before` is the byte that now stands in front of `from` (for the
// whole-word test), or -1 when `from` is where the rewritten line begins ('^' may match there).
// len is the text's length. True with r set (offsets into text).
bool nextMatchInLine(const char* text, int len, int from, int before, MatchRange& r);

// The search highlight: the first match of search.text at or after byte `from` of a shown
// text under the search options (the whole-word test is the caller's). True with r set.
bool findHighlight(const char* text, int from, MatchRange& r);
// A keyword's regular expression, matched with case; without the library it is searched as
// text. True with r set.
bool findKeywordExpression(const char* text, int from, const char* pattern, MatchRange& r);
// Releases every cached compiled expression (tests; the cache otherwise lives for the run).
void clearRegexCache();
