// Random runs of the editing and block commands on a slot whose line limit is 8 bytes, so that
// continued pieces are everywhere, each step checked against a model of the file's text (see
// edit_driver.h). A failure names the seed, the step and the command, with the recent commands
// and the slot's Lines, so that it can be replayed.
#include <gtest/gtest.h>

#include "edit_driver.h"

namespace {

TEST(EditProperty, RandomCommandsKeepTextStructureAndUndo) {
    // The last seeds run as a C source, where line breaks and closing braces follow the
    // indentation rules; their runs are shorter so that the whole test stays quick.
    for (uint64_t seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
        const int steps = seed >= 5 ? 1000 : 1500;
        SplitMix next{seed};
        EditDriver d;
        d.load(EditDriver::randomText(next), seed >= 5);
        int commands = EditDriver::commandCount();
        for (int i = 0; i < steps; i++) {
            int cmd = int(next() % uint64_t(commands));
            std::string err = d.step(cmd, unsigned(next() % 256));
            if (!err.empty()) {
                ADD_FAILURE() << "seed " << seed << " step " << i << ": " << err;
                break;
            }
        }
    }
}

} // namespace
