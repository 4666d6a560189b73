// The search prefilter (see prefilter.h): the required text of a pattern, and the byte search
// for it.
#include "search/prefilter.h"

#include <cstring>
#include <string_view>

#include "search/state.h"
#include "unicode/ascii.h"
#include "unicode/utf8.h"

namespace {

bool isAsciiLetter(unsigned char c) {
    return (c | 0x20) >= 'a' && (c | 0x20) <= 'z';
}

// Length of the UTF-8 character that starts with byte c (1 for anything else).
size_t charLength(unsigned char c) {
    return size_t(utf8LeadLength(c).n);
}

// ASCII letters that some other character folds to under Unicode case folding: k and s (the
// Kelvin sign, the long s) and the letters of the characters that fold to several (ss, fi, ffl,
// st, the dotted capital I, n with apostrophe, j, h, t, w, y and a with marks).
bool foldedToFromElsewhere(unsigned char c) {
    return strchr("afhijklnstwy", c | 0x20) != nullptr;
}

// Keeps the longest of the runs seen. When caseless, a regular expression keeps only the parts
// of a run that case folding cannot reach from other characters (ASCII, without the letters
// above); plain text compares only ASCII letters without case and keeps everything.
struct Longest {
    bool icase;
    bool plain;
    std::string best;
    void offer(const std::string& run) {
        if (!icase) {
            if (run.size() > best.size()) best = run;
            return;
        }
        std::string part;
        for (size_t i = 0; i <= run.size(); i++) {
            unsigned char c = i < run.size() ? static_cast<unsigned char>(run[i]) : 0;
            bool keep = i < run.size() &&
                        (plain || (c < 0x80 && !(isAsciiLetter(c) && foldedToFromElsewhere(c))));
            if (keep) {
                part += char(c);
            } else {
                if (part.size() > best.size()) best = part;
                part.clear();
            }
        }
    }
};

// The longest run of literal characters every match of a regular expression contains, read
// from the start of the pattern until the first construct not understood here; empty when
// the pattern has alternatives or inline options anywhere.
std::string requiredRun(const char* pattern, bool icase) {
    if (strstr(pattern, "(?")) return "";
    for (const char* p = pattern; *p; p++) {
        if (*p == '\\' && p[1])
            p++;
        else if (*p == '|')
            return "";
    }
    for (const auto* p = reinterpret_cast<const unsigned char*>(pattern); *p;) {
        Utf8Char c = decodeUtf8(reinterpret_cast<const char*>(p));
        if (!c.valid) return ""; // not UTF-8: leave it to the library
        p += c.length.n;
    }
    Longest longest{icase, false, ""};
    std::string run;
    size_t lastAtom = std::string::npos; // where the last literal character of run starts
    auto endRun = [&]() {
        longest.offer(run);
        run.clear();
        lastAtom = std::string::npos;
    };
    const auto* p = reinterpret_cast<const unsigned char*>(pattern);
    while (*p) {
        unsigned char c = *p;
        if (c == '*' || c == '?' || c == '+') {
            // The character before may be absent (* ?, also in a chain such as "+*") or
            // repeated (+): what follows is no longer next to it.
            bool optional = false;
            for (; *p == '*' || *p == '?' || *p == '+'; p++)
                optional |= *p != '+';
            if (optional && lastAtom != std::string::npos) run.erase(lastAtom);
            endRun();
            continue;
        }
        if (c == '.' || c == '^' || c == '$') { // one unknown character, or an anchor
            endRun();
            p++;
            continue;
        }
        if (c == '\\') {
            unsigned char e = p[1];
            // Only an escaped metacharacter is sure to stand for itself: other escapes may be
            // classes, anchors (\b, \` and \' among them) or codes.
            if (e == 0 || !strchr(".*+?()[]{}|^$\\/-", e)) break;
            lastAtom = run.size();
            run += char(e);
            p += 2;
            continue;
        }
        if (c == '[' || c == '(' || c == ')' || c == '{' || c == '}' || c == '#' || c == ' ' ||
            c < 0x20)
            break;
        size_t len = charLength(c);
        lastAtom = run.size();
        run.append(reinterpret_cast<const char*>(p), len);
        p += len;
    }
    // The reading stopped at "{", maybe a repeat ("ab{0,2}"): the last character read may be
    // absent, so it is left out.
    if (*p == '{' && lastAtom != std::string::npos) run.erase(lastAtom);
    endRun();
    return longest.best;
}

} // namespace

LinePrefilter makeLinePrefilter(const char* pattern, bool regex, bool icase) {
    LinePrefilter f;
    if (!search.linePrefilterEnabled || !pattern || !pattern[0]) return f;
    f.caseless = icase;
    if (regex) {
        f.needle = requiredRun(pattern, icase);
    } else {
        Longest longest{icase, true, ""};
        longest.offer(pattern);
        f.needle = longest.best;
    }
    return f;
}

size_t findLiteral(const char* text, size_t n, std::string_view needle, bool caseless) {
    constexpr size_t none = std::string_view::npos;
    size_t m = needle.size();
    if (m > n) return none;
    if (m == 0) return 0;
    unsigned char first = static_cast<unsigned char>(needle[0]);
    if (!caseless) {
        if (m == 1) {
            const void* at = memchr(text, first, n);
            return at ? size_t(static_cast<const char*>(at) - text) : none;
        }
        return std::string_view(text, n).find(needle);
    }
    // Caseless: candidates are the places of the first byte in either case, nearest first.
    const auto* t = reinterpret_cast<const unsigned char*>(text);
    const auto* p = reinterpret_cast<const unsigned char*>(needle.data());
    unsigned char lower = asciiLower(first), upper = isAsciiLetter(first) ? lower - 32 : first;
    size_t last = n - m; // the last place a match can start
    const unsigned char* nextLower = static_cast<const unsigned char*>(memchr(t, lower, last + 1));
    const unsigned char* nextUpper =
        upper == lower ? nullptr : static_cast<const unsigned char*>(memchr(t, upper, last + 1));
    while (nextLower || nextUpper) {
        bool takeLower = nextLower && (!nextUpper || nextLower < nextUpper);
        const unsigned char* at = takeLower ? nextLower : nextUpper;
        size_t k = 1;
        while (k < m && asciiLower(at[k]) == asciiLower(p[k]))
            k++;
        if (k == m) return size_t(at - t);
        size_t from = size_t(at - t) + 1;
        const unsigned char* next =
            from > last ? nullptr
                        : static_cast<const unsigned char*>(memchr(t + from, *at, last + 1 - from));
        (takeLower ? nextLower : nextUpper) = next;
    }
    return none;
}
