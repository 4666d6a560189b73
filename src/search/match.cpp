// The matching engine: the single-line matcher (plain or regular expression), the cache of
// compiled expressions shared by every caller, the whole-word test and the line-by-line
// search in both directions over the current slot.
#include "search/match.h"

#include <cctype>
#include <cstring>
#include <string>

#include "config/settings.h"
#include "search/prefilter.h"
#include "text/lines.h"
#include "text/words.h"
#include "unicode/utf8.h"

// ---- Compiled-expression cache ---------------------------------------------------------------

RegexCache regexCache;

void RegexCache::reset() {
    clearRegexCache();
    useClock = 0;
}

// The cached compiled form of pattern/icase, compiling it into the least recently used entry
// when it is not there. Null when the pattern does not compile (nothing is cached then).
static const RegexHandle* cachedRegex(const char* pattern, int icase) {
    CachedRegex* victim = &regexCache.entries[0];
    for (CachedRegex& e : regexCache.entries) {
        if (e.lastUse && e.icase == icase && e.pattern == pattern) {
            e.lastUse = ++regexCache.useClock;
            return &e.handle;
        }
        if (e.lastUse < victim->lastUse) victim = &e;
    }
    regexFree(victim->handle);
    victim->lastUse = 0;
    victim->pattern.clear();
    if (!regexCompile(pattern, RegexSearchFlags | (icase ? RegIcase : 0), victim->handle))
        return nullptr;
    victim->pattern = pattern;
    victim->icase = icase;
    victim->lastUse = ++regexCache.useClock;
    return &victim->handle;
}

void clearRegexCache() {
    for (CachedRegex& e : regexCache.entries) {
        regexFree(e.handle);
        e.pattern.clear();
        e.lastUse = 0;
    }
}

// ---- Single-line matching --------------------------------------------------------------------

int regexFind(const char* text, int offset, const char* pattern, MatchRange& result, int icase) {
    if (!regexAvailable || !text || !pattern) return 0;
    int len = int(strlen(text));
    if (offset < 0) offset = 0;
    if (offset > len) return 0;
    const RegexHandle* re = cachedRegex(pattern, icase ? 1 : 0);
    if (!re) return 0;
    RegexSpan span{-1, -1};
    if (!regexExec(*re, text + offset, offset > 0 ? RegNotBol : 0, &span)) return 0;
    if (span.start < 0) return 0;
    result.start = span.start + offset;
    result.end = span.end + offset;
    return 1;
}

// First occurrence of pat (patLen bytes) in text at or after `from`; -1 when none. With icase
// only ASCII letters are compared without case, so multibyte characters compare exactly.
static int findSubstring(const char* text, int len, int from, const char* pat, int patLen,
                         bool icase) {
    if (from > len) return -1;
    size_t at = findLiteral(text + from, size_t(len - from),
                            std::string_view(pat, size_t(patLen)), icase);
    return at == std::string_view::npos ? -1 : from + int(at);
}

int findInLine(const char* text, const char* pattern, int offset, MatchRange& result, int regex,
               int icase) {
    if (!text || !pattern || !pattern[0]) return 0;
    if (regex && regexAvailable) return regexFind(text, offset, pattern, result, icase);
    int len = int(strlen(text));
    if (offset < 0) offset = 0;
    if (offset > len) return 0;
    int patLen = int(strlen(pattern));
    int at = findSubstring(text, len, offset, pattern, patLen, icase != 0);
    if (at < 0) return 0;
    result.start = at;
    result.end = at + patLen;
    return 1;
}

// ---- Matching in a line being rewritten ------------------------------------------------------

// The regular expression from `offset`, with '^' allowed at the offset only when atStart.
static int regexFindAt(const char* text, int offset, bool atStart, MatchRange& result) {
    const RegexHandle* re = cachedRegex(search.text, settings.NoCase ? 1 : 0);
    if (!re) return 0;
    RegexSpan span{-1, -1};
    if (!regexExec(*re, text + offset, atStart ? 0 : RegNotBol, &span)) return 0;
    if (span.start < 0) return 0;
    result.start = span.start + offset;
    result.end = span.end + offset;
    return 1;
}

bool nextMatchInLine(const char* text, int len, int from, int before, MatchRange& r) {
    if (!search.text[0] || from < 0) return false;
    bool regex = settings.SearchReg && regexAvailable;
    int patLen = int(strlen(search.text));
    int start = from;
    while (from <= len) {
        MatchRange m{-1, -1};
        if (regex) {
            if (!regexFindAt(text, from, from == start && before < 0, m)) return false;
        } else {
            m.start = findSubstring(text, len, from, search.text, patLen, settings.NoCase != 0);
            if (m.start < 0) return false;
            m.end = m.start + patLen;
        }
        bool whole = true;
        if (settings.SearchWord) {
            // In front of `from` stands `before`, not what the text holds there.
            int prev = m.start > start ? static_cast<unsigned char>(text[m.start - 1]) : before;
            unsigned char after = static_cast<unsigned char>(text[m.end]);
            whole = (prev < 0 || !isWordByte(static_cast<unsigned char>(prev))) &&
                    (after == 0 || !isWordByte(after));
        }
        if (whole) {
            r = m;
            return true;
        }
        from = nextCharStart(text, Bytes(len), Bytes(m.start)).n;
    }
    return false;
}

// ---- Searching the lines ---------------------------------------------------------------------

// Lines a search walks between two calls of its progress function.
constexpr int ProgressLines = 1024;

static bool searchAsRegex() { return settings.SearchReg && regexAvailable; }

// Whether a found match counts: any match, or with SearchWord only a whole word.
static bool acceptable(const char* text, const MatchRange& m) {
    return !settings.SearchWord || isWholeWord(text, Bytes(m.start), Bytes(m.end));
}

// The first acceptable match in text at or after `from`. A match that is not a whole word
// does not end the line: the later matches are tried in turn.
static bool firstMatchFrom(const char* text, int len, int from, MatchRange& r) {
    bool regex = searchAsRegex();
    MatchRange m{-1, -1};
    while (from <= len && findInLine(text, search.text, from, m, regex, settings.NoCase)) {
        if (acceptable(text, m)) {
            r = m;
            return true;
        }
        from = nextCharStart(text, Bytes(len), Bytes(m.start)).n;
    }
    return false;
}

// The last acceptable match in text starting at or before byte a.
static bool lastMatchUpTo(const char* text, int len, int a, MatchRange& r) {
    bool regex = searchAsRegex();
    bool found = false;
    MatchRange m{-1, -1};
    int from = 0;
    while (from <= len && findInLine(text, search.text, from, m, regex, settings.NoCase)) {
        if (m.start > a) break;
        if (acceptable(text, m)) {
            r = m;
            found = true;
        }
        if (m.start == a) break;
        from = nextCharStart(text, Bytes(len), Bytes(m.start)).n;
    }
    return found;
}

int searchForward(int n, int line, SearchProgress progress) {
    int count = cur().lineCount;
    if (!search.text[0] || count <= 0 || line > count) return -1;
    if (line < 1) {
        line = 1;
        n = 0;
    }
    if (n < 0) n = 0;
    Line* l = lineAt(line);
    if (n >= int(l->length)) {
        l = l->next;
        line++;
        n = 0;
    }
    // Lines without the text every match needs are passed over without asking the matcher.
    LinePrefilter filter = makeLinePrefilter(search.text, searchAsRegex(), settings.NoCase != 0);
    for (int walked = 1; l && line <= count; l = l->next, line++, n = 0, walked++) {
        if (walked % ProgressLines == 0 && progress) progress(line);
        if (!mayMatch(filter, l->text, l->length)) continue;
        MatchRange r{-1, -1};
        if (firstMatchFrom(l->text, int(l->length), n, r)) {
            search.match = r;
            return line;
        }
    }
    return -1;
}

int searchBackward(int a, int line, SearchProgress progress) {
    int count = cur().lineCount;
    if (!search.text[0] || count <= 0) return -1;
    if (line > count) {
        line = count + 1;
        a = -1;
    }
    if (a < 0) line--;  // from the end of the previous line
    if (line < 1) return -1;
    LinePrefilter filter = makeLinePrefilter(search.text, searchAsRegex(), settings.NoCase != 0);
    int walked = 1;
    for (Line* l = lineAt(line); l && line >= 1; l = l->prev, line--, a = -1, walked++) {
        if (walked % ProgressLines == 0 && progress) progress(line);
        if (!mayMatch(filter, l->text, l->length)) continue;
        int len = int(l->length);
        if (a < 0 || a > len) a = len;
        MatchRange r{-1, -1};
        if (lastMatchUpTo(l->text, len, a, r)) {
            search.match = r;
            return line;
        }
    }
    return -1;
}

// ---- For the renderer ------------------------------------------------------------------------

bool findHighlight(const char* text, int from, MatchRange& r) {
    return findInLine(text, search.text, from, r, searchAsRegex(), settings.NoCase) != 0;
}

bool findKeywordExpression(const char* text, int from, const char* pattern, MatchRange& r) {
    return findInLine(text, pattern, from, r, 1, 0) != 0;
}
