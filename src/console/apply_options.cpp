// ApplyOptions: the pure derivation of the settings (config) followed by what the console does
// with them.
#include "console/apply_options.h"

#include "config/option_keys.h"
#include "config/options.h"
#include "config/settings.h"
#include "console/console.h"
#include "console/output.h"
#include "console/state.h"
#include "console/text_rules.h"
#include "console/vscreen.h"
#include "text/lines.h"

static int colourOption(const char* key) {
    const char* v = lookupOption(key);
    return parseColour(v ? v : "");
}

// Switches the console to the colour mode the settings ask for.
static void applyColourMode(const Settings& s) {
    // While the editor owns the screen the console is switched through setScreenMode;
    // otherwise only the bits change, and entering screen mode uses them.
    int colourBits = s.Color256 ? (TermColour | TermColour256) : s.AnsiColor ? TermColour : 0;
    int wanted = (console.termFlags & ~(TermColour | TermColour256)) | colourBits;
    if (wanted != console.termFlags) {
        if (console.termFlags & TermScreen)
            setScreenMode(wanted);
        else
            console.termFlags = wanted;
    }
}

// The colours: the colour parser reads numbers by the colour mode, so they are read after the
// mode is switched.
static void readColours(Settings& s) {
    s.col_block = colourOption("col_block");
    s.col_linenum = colourOption("col_linenum");
    s.col_ctrl = colourOption("col_ctrl");
    s.col_crmark = colourOption("col_crmark");
    s.col_tab = colourOption("col_tab");
    s.col_zenspace = colourOption("col_zenspace");
    s.col_statusbar = colourOption("col_statusbar");
    s.col_readonly = colourOption("col_readonly");
    s.col_frame = colourOption("col_frame");
    s.col_sysmsg = colourOption("col_sysmsg");
    s.col_search = colourOption("col_search");
    s.col_menuc = colourOption("col_menuc");
    s.col_menun = colourOption("col_menun");
    s.col_eff_dirc = colourOption("col_eff_dirc");
    s.col_eff_dirn = colourOption("col_eff_dirn");
    s.col_eff_normc = colourOption("col_eff_normc");
    s.col_eff_normn = colourOption("col_eff_normn");
    const char* comment = lookupOption("col_ccomment");
    s.col_ccomment = (comment && comment[0]) ? parseColour(comment) : -1;
}

void ApplyOptions() {
    Settings& s = settings;
    deriveSettings();
    setConsoleInputMode(s.MouseWheel ? 0x98 : 0x08);
    applyColourMode(s);
    readColours(s);
    // The current line is measured by the new rules at once.
    if (validSlot(editor.curSlot)) cur().cursor.lineBuf.rules = currentWidthRules();
    if (console.termFlags & TermScreen) {
        outPrintf("\x1b[%d q", s.Overwrite ? s.CursorOverwrite : s.CursorInsert);
        outFlush();
    }
}

void SetOption(const char* key, const char* value) {
    storeOrToggleOption(key, value);
    ApplyOptions();
}
