// The start-up question to the terminal about ambiguous and emoji widths (see widthprobe.h).
#include "console/widthprobe.h"

#include <string>

#include "config/option_keys.h"
#include "config/options.h"
#include "console/apply_options.h"
#include "platform/platform.h"

const char* ambiguousFromColumns(int ambiguousCols, int emojiCols) {
    if (ambiguousCols < 1) return nullptr;
    if (ambiguousCols == 1) return "1";
    return emojiCols == 2 ? "Emoji2" : "2";
}

void probeAmbiguousWidth() {
    std::string term;
    if (options.ambiguousFromRc || plat::envGet("ZIB_TERM", term)) return;
    int ambiguous = plat::consoleMeasureText("\xE2\x97\x8B", WidthProbeTimeoutMs); // ○ U+25CB
    // Emoji are only counted wide together with the ambiguous characters; a terminal that did
    // not answer the first question is not asked the second.
    int emoji = ambiguous != 2
                    ? -1
                    : plat::consoleMeasureText("\xE2\x98\x80", WidthProbeTimeoutMs); // ☀ U+2600
    if (const char* value = ambiguousFromColumns(ambiguous, emoji)) SetOption("Ambiguous", value);
}
