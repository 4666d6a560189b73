// Runs the editing, block and replace commands that the input chooses on a slot with an 8-byte
// line limit, checking the text against its model and the slot's structure after every step
// (the driver the unit tests use). The first eight bytes seed the starting text; then each pair of
// bytes is one command and its argument. A failed check prints the step and aborts.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "../tests/unit/commands/edit_driver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    uint64_t seed = 0;
    size_t i = 0;
    for (; i < size && i < 8; i++)
        seed = seed << 8 | data[i];
    SplitMix next{seed};
    EditDriver d;
    d.load(EditDriver::randomText(next), seed % 3 == 0);
    int commands = EditDriver::commandCount();
    // Long inputs stop after a few thousand steps: the checks walk the whole text each time.
    for (int step = 0; i + 1 < size && step < 4000; i += 2, step++) {
        std::string err = d.step(data[i] % commands, data[i + 1]);
        if (!err.empty()) {
            fprintf(stderr, "step %d: %s\n", step, err.c_str());
            abort();
        }
    }
    return 0;
}
