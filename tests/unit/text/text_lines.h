// Loading a test's lines into the current slot through the line store's own source interface,
// each line ending LF (a line longer than the slot's limit is stored as continued pieces).
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "text/lines.h"

namespace text_lines_detail {
struct Source {
    const std::vector<std::string>* lines; // what is appended
    size_t next;                           // the next line to hand over
};
inline void* deliver(char* buf, void* state, uint8_t* ending) {
    auto* src = static_cast<Source*>(state);
    const std::string& t = (*src->lines)[src->next++];
    memcpy(buf, t.c_str(), t.size() + 1);
    *ending = EndLF;
    return src->next < src->lines->size() ? state : nullptr;
}
} // namespace text_lines_detail

// Appends the lines to the current slot; nothing happens for an empty list.
inline void appendTextLines(const std::vector<std::string>& lines) {
    if (lines.empty()) return;
    text_lines_detail::Source src{&lines, 0};
    appendLines(text_lines_detail::deliver, &src);
}
