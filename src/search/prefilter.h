// A quick test that a line cannot hold a match, so a search over many lines asks the matcher
// (a library call for a regular expression) only about the lines that may. It looks for a
// piece of text that every match contains: the whole search text when it is plain, or the
// longest run of ordinary characters a regular expression requires. When no such piece can be
// told for sure (alternatives, inline options, an escape it does not know), every line may
// match. Without case, ASCII letters are compared without case, and a regular expression
// contributes only what Unicode case folding cannot reach from elsewhere: ASCII that is not a
// letter, and the letters no other character folds to (not k, s or the letters of the
// ligatures and other characters that fold to several).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

struct LinePrefilter {
    std::string needle;    // bytes every match contains; empty: every line may match
    bool caseless = false; // ASCII letters of needle match either case
};

// The prefilter of a search text under the search options (regex: as a regular expression;
// icase: without case).
LinePrefilter makeLinePrefilter(const char* pattern, bool regex, bool icase);

// False when the n bytes of text cannot hold a match.
inline bool mayMatch(const LinePrefilter& f, const char* text, size_t n);

// Where needle first occurs in the n bytes at text (A-Z matching a-z when caseless), or
// std::string_view::npos; memchr finds the candidates for its first byte.
size_t findLiteral(const char* text, size_t n, std::string_view needle, bool caseless);

// ---- inline ----------------------------------------------------------------------------------

inline bool mayMatch(const LinePrefilter& f, const char* text, size_t n) {
    return f.needle.empty() || findLiteral(text, n, f.needle, f.caseless) != std::string_view::npos;
}
