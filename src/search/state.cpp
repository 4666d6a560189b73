// The search record's one instance and its reset.
#include "search/state.h"

SearchState search;

void SearchState::reset() {
    *this = SearchState{};
}
