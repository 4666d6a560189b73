// Loading a test's lines into a slot through the line store's own source interface (a line
// longer than the slot's limit is stored as continued pieces). Every test that fills a slot
// with given lines goes through here.
#pragma once

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "text/lines.h"

// What textLineSource hands over, line by line.
struct TextLineSource {
    const std::vector<std::string>* texts; // what is appended
    const std::vector<uint8_t>* endings;   // the ending of each text; empty: all EndLF
    size_t next = 0;                       // the next line to hand over
};

// A LineSource over a TextLineSource. A text longer than the source buffer is cut there.
inline void* textLineSource(char* buf, void* state, uint8_t* ending) {
    auto* src = static_cast<TextLineSource*>(state);
    size_t i = src->next++;
    const std::string& t = (*src->texts)[i];
    size_t n = std::min(t.size(), size_t(LineSourceBufferSize - 1));
    memcpy(buf, t.data(), n);
    buf[n] = 0;
    *ending = src->endings->empty() ? uint8_t(EndLF) : (*src->endings)[i];
    return src->next < src->texts->size() ? state : nullptr;
}

// Appends the texts to slot s after its current node, as appendLines does, each ending with its
// entry of endings (EndLF for all when endings is empty). Returns what appendLines returns;
// nothing happens (null) for an empty list.
inline Line* appendTextLines(EditSlot& s, const std::vector<std::string>& texts,
                             const std::vector<uint8_t>& endings = {}) {
    if (texts.empty()) return nullptr;
    TextLineSource src{&texts, &endings};
    return appendLines(s, textLineSource, &src);
}
// The same for the current slot.
inline Line* appendTextLines(const std::vector<std::string>& texts,
                             const std::vector<uint8_t>& endings = {}) {
    return appendTextLines(cur(), texts, endings);
}
