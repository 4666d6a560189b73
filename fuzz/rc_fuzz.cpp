// Feeds arbitrary bytes to the rc reader as one rc text, with key bindings, terminal sequences
// and mask entries carried out, then derives the settings from whatever the text stored.
// Each input starts from the option defaults and empty key maps and sequence table.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "config/option_keys.h"
#include "console/apply_options.h"
#include "config/options.h"
#include "console/output.h"
#include "console/sequences.h"
#include "input/keymap.h"

static void discard(const char*, size_t) {}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = false;
    if (!ready) {
        // Includes of bare names look in an empty configuration directory of their own.
        char dir[] = "/tmp/zib_rc_fuzz_XXXXXX";
        options.ConfigDir = mkdtemp(dir) ? dir : "/nonexistent";
        setOutputSink(discard);
        ready = true;
    }
    createOptionStore();
    writeOptionDefaults();
    keys.reset();
    clearSequences();
    options.maskMenuEntries.clear();

    ReadRcText(reinterpret_cast<const char*>(data), size, editorRcHandlers());
    ApplyOptions();
    return 0;
}
