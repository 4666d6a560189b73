// Feeds arbitrary terminal bytes to the input decoder, whole and cut at a point a read
// could cut them, and checks what any input must give: every byte used when the input is
// final, at most one event per byte, only valid code points, and a cut decode that resumes to
// the same events as a whole one.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/posix/termdecode.h"

using plat::ConsoleEvent;

static bool sameEvents(const std::vector<ConsoleEvent>& a, const std::vector<ConsoleEvent>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); i++)
        if (a[i].kind != b[i].kind || a[i].ch != b[i].ch || a[i].virtualKey != b[i].virtualKey ||
            a[i].mods != b[i].mods || a[i].wheel != b[i].wheel || a[i].text != b[i].text)
            return false;
    return true;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Decoded as the console decodes reads: a bracketed paste carries over from one call to
    // the next and is ended when the input ends.
    std::vector<ConsoleEvent> whole;
    plat::PasteState wholePaste;
    if (plat::decodeTerminalInput(data, size, true, whole, wholePaste) != size) abort();
    plat::endPaste(wholePaste, whole);
    if (whole.size() > size) abort();
    for (const ConsoleEvent& e : whole)
        if (e.ch > 0x10FFFF || (e.ch >= 0xD800 && e.ch <= 0xDFFF)) abort();

    // Cut once, as a read of a given size would, and resume from what was left unused.
    if (size == 0) return 0;
    size_t cut = data[0] % size;
    std::vector<ConsoleEvent> parts;
    plat::PasteState partsPaste;
    size_t used = plat::decodeTerminalInput(data, cut, false, parts, partsPaste);
    if (used > cut) abort();
    plat::decodeTerminalInput(data + used, size - used, true, parts, partsPaste);
    plat::endPaste(partsPaste, parts);
    // When the first part held nothing back, the cut fell between two units: the events
    // must be those of the whole input.
    if (used == cut && !sameEvents(parts, whole)) abort();
    return 0;
}
