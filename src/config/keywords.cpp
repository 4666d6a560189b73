// Building the keyword sets from the option store and attaching them to a loaded file.
#include "config/keywords.h"

#include <cstdio>

#include "config/masks.h"
#include "config/option_keys.h"
#include "config/options.h"
#include "text/lines.h"

// Sets are read for N = 1, 2, ... and the loop stops at the first N missing any of keyext, keyword
// or col_key; keyreg%d is optional, and when it is absent the set uses word mode.
void buildKeywordSets(int (*parseColour)(const char* text)) {
    // attachKeywordSets keeps pointers into this vector, so it must be fully built before any file
    // is attached.
    options.keywordSets.clear();
    for (int n = 1;; n++) {
        char key[32];
        snprintf(key, sizeof key, "keyext%d", n);
        const char* ext = lookupOption(key);
        snprintf(key, sizeof key, "keyword%d", n);
        const char* words = lookupOption(key);
        snprintf(key, sizeof key, "col_key%d", n);
        const char* colour = lookupOption(key);
        if (!ext || !words || !colour) break;
        snprintf(key, sizeof key, "keyreg%d", n);
        const char* reg = lookupOption(key);
        KeywordSet set;
        set.colour = parseColour(colour);
        set.isRegex = reg && optionIsOn(reg);
        buildMaskList(set.extensions, ext);
        if (set.isRegex) {
            set.keywords.push_back(words);
        } else {
            std::string w;
            // Words are split on spaces only, so "if  else" gives "if" and "else" with the empty
            // word dropped, while tabs stay inside a word.
            for (const char* p = words;; p++) {
                if (*p == ' ' || !*p) {
                    if (!w.empty()) set.keywords.push_back(w);
                    w.clear();
                    if (!*p) break;
                } else {
                    w += *p;
                }
            }
        }
        options.keywordSets.push_back(std::move(set));
    }
}

// Every node is deleted and refs ends null, so the slot's list reads as empty.
void freeKeywordRefs(KeywordRef*& refs) {
    while (refs) {
        KeywordRef* next = refs->next;
        delete refs;
        refs = next;
    }
}

void attachKeywordSets(const char* path) {
    EditSlot& s = cur();
    freeKeywordRefs(s.file.keywordSets);
    // tail always points at the link to fill next, so the references keep the order of
    // options.keywordSets.
    KeywordRef** tail = &s.file.keywordSets;
    for (const KeywordSet& set : options.keywordSets) {
        if (!nameMatchesList(path, set.extensions)) continue;
        *tail = new KeywordRef{&set, nullptr};
        tail = &(*tail)->next;
    }
}
