// The yank buffer's stack of entries.
#include "text/yank.h"

#include <utility>

static std::vector<YankEntry> entries; // back is the newest

int yankCount() {
    return int(entries.size());
}

const YankEntry* yankTop() {
    return entries.empty() ? nullptr : &entries.back();
}

void yankPush(YankEntry&& entry) {
    entries.push_back(std::move(entry));
}

void yankPop() {
    if (!entries.empty()) entries.pop_back();
}

void yankClear() {
    entries.clear();
    entries.shrink_to_fit();
}
