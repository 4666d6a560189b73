// Start-up cost of a large rc file: reads rc texts of 1,000 to 100,000 distinct options (and
// as many references to them) through the real reader into a fresh option store, then applies
// the options once, and prints the time per option for each size. Linear reading shows as a
// flat time per option; a store that searched its entries one by one would grow with the size.
//
//     build/rc_options [--max N]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "config/option_keys.h"
#include "console/apply_options.h"
#include "config/options.h"
#include "input/keymap.h"

// An rc text of n options "OptionK = K", each followed by one line that reads it back by
// reference into a second option, so that lookups are timed as well as stores.
static std::string rcText(int n) {
    std::string text;
    text.reserve(size_t(n) * 48);
    for (int i = 0; i < n; i++) {
        std::string key = "Option" + std::to_string(i);
        text += key + " = " + std::to_string(i) + "\n";
        text += "Copy" + std::to_string(i) + " = $(" + key + ")\n";
    }
    return text;
}

int main(int argc, char** argv) {
    int most = 100000;
    for (int i = 1; i + 1 < argc; i++)
        if (!strcmp(argv[i], "--max")) most = atoi(argv[++i]);
    std::printf("%10s %12s %16s\n", "options", "total ms", "ns per option");
    for (int n = 1000; n <= most; n *= 10) {
        std::string text = rcText(n);
        auto start = std::chrono::steady_clock::now();
        createOptionStore();
        writeOptionDefaults();
        ReadRcText(text.data(), text.size(), editorRcHandlers());
        ApplyOptions();
        double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        const char* last = lookupOption(("copy" + std::to_string(n - 1)).c_str());
        if (!last || std::to_string(n - 1) != last) {
            std::fprintf(stderr, "rc_options: option %d was not read back\n", n - 1);
            return 1;
        }
        std::printf("%10d %12.1f %16.0f\n", 2 * n, ms, ms * 1e6 / (2.0 * n));
    }
    return 0;
}
