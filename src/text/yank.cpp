// The yank buffer's stack of entries.
#include "text/yank.h"

#include <utility>

// One stack for the whole program; every slot reads and pushes here.
YankState yank;

int yankCount() {
    return int(yank.entries.size());
}

const YankEntry* yankTop() {
    return yank.entries.empty() ? nullptr : &yank.entries.back();
}

// Appends as the newest entry; nothing is dropped here.
void yankPush(YankEntry&& entry) {
    yank.entries.push_back(std::move(entry));
}

void yankPop() {
    if (!yank.entries.empty()) yank.entries.pop_back();
}

void yankClear() {
    yank.entries.clear();
    // Also asks the vector to give up its capacity.
    yank.entries.shrink_to_fit();
}
