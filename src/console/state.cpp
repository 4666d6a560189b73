// The console record and its reset.
#include "console/state.h"

#include <cstdlib>

ConsoleState console;

void ConsoleState::reset() {
    // The screen buffers and sequence strings are freed first, because assigning a fresh record
    // below only drops their pointers.
    std::free(vs.wantChar);
    std::free(vs.wantAttr);
    std::free(vs.conChar);
    std::free(vs.conAttr);
    std::free(vs.wantMark);
    std::free(vs.conMark);
    std::free(vs.lineShift);
    clearSequences();
    *this = ConsoleState{};
}
