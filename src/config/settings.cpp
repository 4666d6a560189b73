// The one Settings record of the process, the built-in option defaults, and ApplyOptions, which
// turns the option texts into typed settings and switches the console modes that follow
// options (mouse wheel, colour mode, cursor shape). Also the option command op_opt_set.
#include "config/settings.h"

#include <climits>
#include <cstring>
#include <string>

#include "config/masks.h"
#include "config/option_keys.h"
#include "config/options.h"
#include "platform/regex.h"
#include "platform/platform.h"
#include "text/lines.h"
#include "text/metrics.h"

// Filled by deriveSettings from the option store; widthRules reads TabStop, widthMode and NFD back
// from it.
Settings settings;

// On only for "true" or "on" in any ASCII case; null, "1", "yes" and every other text read as off.
bool optionIsOn(const char* text) {
    return text && (sameIgnoringCase(text, "true") || sameIgnoringCase(text, "on"));
}

// ---- Defaults --------------------------------------------------------------------------------

bool localeWantsJapanese() {
    // The first of these that is set and not empty names the language of messages.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        // A variable that is set but empty is passed over, so an empty LC_ALL lets LC_MESSAGES
        // decide; "ja_JP.UTF-8" or "ja" gives true, "C" gives false.
        std::string value;
        if (plat::envGet(name, value) && !value.empty()) return value.compare(0, 2, "ja") == 0;
    }
    return false;
}

// Each storeOption overwrites an existing entry or appends a new one, so these built-in values are
// meant for a store the rc file has not yet filled, and the entries appended here keep this order.
void writeOptionDefaults() {
    std::string lang;
    // Without LANG in the environment the Locale option falls back to "ja_JP.UTF-8".
    if (!plat::envGet("LANG", lang)) lang = "ja_JP.UTF-8";
    static const char* const first[][2] = {
        {"CrMark", "on"},     {"AutoIndent", "on"},  {"Japanese", "on"},   {"TabStop", "8"},
        {"NoCase", "on"},     {"AnsiColor", "on"},   {"NewFile", "on"},    {"Ambiguous", "1"},
        {"AskSave", "on"},    {"AfterClose", "default"}, {"ExtLength", "4"}, {"CTabStop", "4"},
        {"CExt", ".h .c .cpp"}, {"TabCode", ">"},
    };
    for (auto& kv : first) storeOption(kv[0], kv[1]);
    // Messages follow the user's locale unless the rc file or the command line says otherwise;
    // both come later and overwrite this entry.
    storeOption("Japanese", localeWantsJapanese() ? "on" : "off");
    storeOption("Locale", lang.c_str());
    // The ZenSpaceChar default is three bytes, the length deriveSettings demands before it copies
    // the value.
    static const char* const rest[][2] = {
        {"NFD", "on"},
        {"EOF", "on"},
        {"ZenSpaceChar", "\xE3\x83\xAD"},
        {"FrameChar", "frame"},
        {"HideExt", ".obj .bak .exe .dll"},
        {"MouseWheel", "on"},
        {"IMEControl", "on"},
        {"FileHistoryCount", "30"},
        {"DirHistoryCount", "10"},
        {"Sort", "filename"},
        {"CursorInsert", "BlockBlink"},
        {"CursorOverwrite", "UnderlineBlink"},
        {"col_block", "R"},
        {"col_linenum", "4"},
        {"col_ctrl", "4"},
        {"col_crmark", "4"},
        {"col_tab", "4"},
        {"col_zenspace", "4"},
        {"col_readonly", "6R"},
        {"col_statusbar", "R"},
        {"col_frame", "R"},
        {"col_sysmsg", "3B"},
        {"col_search", "3R"},
        {"col_menuc", ""},
        {"col_menun", "R"},
        {"col_eff_dirc", "1R"},
        {"col_eff_dirn", "6"},
        {"col_eff_normc", "1R"},
        {"col_eff_normn", ""},
        {"col_ccomment", "2"},
    };
    for (auto& kv : rest) storeOption(kv[0], kv[1]);
}

// ---- Reading values --------------------------------------------------------------------------

// Leading decimal digits (after blanks and a sign, as the C library reads them); 0 without
// digits. Numbers beyond the int range are held at its ends.
static int readDecimal(const char* text) {
    const char* p = text;
    while (*p == ' ' || *p == '\t') p++;
    bool negative = *p == '-';
    if (*p == '-' || *p == '+') p++;
    long long v = 0;
    while (*p >= '0' && *p <= '9') {
        // Digits past the point where v exceeds INT_MAX are skipped without being added, so the
        // long long cannot overflow; "99999999999" stops at ten digits and is clamped to INT_MAX,
        // and its negative to INT_MIN.
        if (v <= INT_MAX) v = v * 10 + (*p - '0');
        p++;
    }
    if (negative) v = -v;
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return static_cast<int>(v);
}

// Unlike readDecimal, a text with no digit after blanks and a sign gives the fallback instead of
// 0; a number is clamped, so "-3" with 0..10 gives 0 and "abc" gives the fallback.
int readBoundedNumber(const char* text, int lo, int hi, int fallback) {
    if (!text) return fallback;
    const char* p = text;
    while (*p == ' ' || *p == '\t') p++;
    if (*p == '-' || *p == '+') p++;
    if (*p < '0' || *p > '9') return fallback;
    int n = readDecimal(text);
    return n < lo ? lo : n > hi ? hi : n;
}

// A number of 1..most. Below 1 (or no number) gives the fallback, above `most` gives `most`;
// either repair also goes back into the store, so the store shows what is in force.
static int positiveOption(const char* key, int fallback, int most) {
    const char* v = lookupOption(key);
    int n = v ? readDecimal(v) : 0;
    if (n >= 1 && n <= most) return n;
    // A missing key is written too: TabStop absent or "0" stores and returns 8, and "500" stores
    // and returns TabStopMax.
    n = n >= 1 ? most : fallback;
    storeOption(key, std::to_string(n).c_str());
    return n;
}

// A leading digit is read as a number, kept only when it is at most 6; otherwise the text must
// equal one of seven names without case. "BlockBlink" gives 1, "9" and "-1" give 0.
static int cursorShape(const char* text) {
    if (!text) return 0;
    if (*text >= '0' && *text <= '9') {
        int n = readDecimal(text);
        return n <= 6 ? n : 0;
    }
    static const char* const names[] = {"default", "blockblink", "block", "underlineblink",
                                        "underline", "caretblink", "caret"};
    for (int i = 0; i < 7; i++)
        if (sameIgnoringCase(text, names[i])) return i;
    return 0;
}

static int boolOption(const char* key) { return optionIsOn(lookupOption(key)) ? 1 : 0; }

// ---- Deriving the settings -------------------------------------------------------------------

void deriveSettings() {
    Settings& s = settings;

    const char* tabCode = lookupOption("TabCode");
    // A missing TabCode gives 0xFF; an empty one gives 0, its terminating NUL.
    s.TabCode = tabCode ? static_cast<unsigned char>(tabCode[0]) : 0xFF;

    s.TabStop = positiveOption("TabStop", 8, TabStopMax);
    s.CTabStop = positiveOption("CTabStop", 4, TabStopMax);
    s.ExtLength = positiveOption("ExtLength", 4, ExtLengthMax);

    s.CursorInsert = cursorShape(lookupOption("CursorInsert"));
    s.CursorOverwrite = cursorShape(lookupOption("CursorOverwrite"));

    const char* files = lookupOption("FileHistoryCount");
    // An absent count is -1; a present one is read by readDecimal with no bound and is not
    // repaired in the store.
    s.FileHistoryCount = files ? readDecimal(files) : -1;
    const char* dirs = lookupOption("DirHistoryCount");
    s.DirHistoryCount = dirs ? readDecimal(dirs) : -1;

    s.Japanese = boolOption("Japanese");
    s.CrMark = boolOption("CrMark");
    s.TabMark = boolOption("TabMark");
    s.Backup = boolOption("Backup");
    s.AutoIndent = boolOption("AutoIndent");
    s.NoCase = boolOption("NoCase");
    s.SearchReg = boolOption("SearchReg");
    s.SearchWord = boolOption("SearchWord");
    s.Overwrite = boolOption("Overwrite");
    s.Number = boolOption("Number");
    s.PasteMove = boolOption("PasteMove");
    s.Underline = boolOption("Underline");
    s.NFD = boolOption("NFD");
    s.MaskReg = boolOption("MaskReg");
    s.EOFMark = boolOption("EOF");
    s.ZenSpace = boolOption("ZenSpace");
    s.SystemInfo = boolOption("SystemInfo");
    s.Newfile = boolOption("Newfile");
    s.AskSave = boolOption("AskSave");
    s.IMEControl = boolOption("IMEControl");
    // Without the regex library both switches are off whatever the options say; the store keeps
    // their text.
    if (!regexAvailable) {
        s.SearchReg = 0;
        s.MaskReg = 0;
    }

    s.MouseWheel = boolOption("MouseWheel");

    // Absent or not a number gives 4; otherwise it is held within 0..RecoveryDelayMax.
    s.RecoveryDelay = readBoundedNumber(lookupOption("RecoveryDelay"), 0, RecoveryDelayMax, 4);

    const char* after = lookupOption("AfterClose");
    // Unknown text, like a missing option, gives 0, the same as "default".
    s.AfterClose = !after                               ? 0
                   : sameIgnoringCase(after, "input")   ? 1
                   : sameIgnoringCase(after, "filer")   ? 2
                   : sameIgnoringCase(after, "quit")    ? 3
                                                        : 0;
    const char* zen = lookupOption("ZenSpaceChar");
    // Taken only when the first grapheme cluster is exactly three bytes; otherwise s.ZenSpaceChar
    // keeps what it held. widthRules here already sees the TabStop derived above.
    if (zen && strlen(zen) >= 3 && clusterLength(zen, widthRules()) == Bytes(3)) memcpy(s.ZenSpaceChar, zen, 3);
    const char* frame = lookupOption("FrameChar");
    s.FrameChar = !frame                                ? 0
                  : sameIgnoringCase(frame, "ascii")    ? 1
                  : sameIgnoringCase(frame, "frame")    ? 2
                  : sameIgnoringCase(frame, "teraterm") || sameIgnoringCase(frame, "tera") ? 3
                                                        : 0;
    const char* amb = lookupOption("Ambiguous");
    // Only the first byte counts: '2' gives 1, 'E' or 'e' gives 2, anything else 0, so the default
    // "1" gives 0.
    s.Ambiguous = !amb ? 0 : amb[0] == '2' ? 1 : (amb[0] == 'E' || amb[0] == 'e') ? 2 : 0;
    // Ambiguous sits in the low byte and 0x100 marks the teraterm frame; widthRules unpacks both.
    // Ambiguous "2" with FrameChar "tera" gives 0x101.
    s.widthMode = s.Ambiguous + (s.FrameChar == 3 ? 0x100 : 0);

    s.AnsiColor = boolOption("AnsiColor");
    s.Color256 = boolOption("Color256");

    buildMaskList(s.HideExt, lookupOption("HideExt"));
    buildMaskList(s.CExt, lookupOption("CExt"));
}

void storeOrToggleOption(const char* key, const char* value) {
    if (!key) return;
    // A null value toggles: an option that is on becomes "false", anything else, an absent option
    // included, becomes "true".
    if (value)
        storeOption(key, value);
    else
        storeOption(key, optionIsOn(lookupOption(key)) ? "false" : "true");
}

// ---- Width rules ---------------------------------------------------------------------------

WidthRules widthRules() {
    WidthRules r;
    int ts = settings.TabStop;
    // The current slot's own tab stop overrides the global one, but only when the slot index is in
    // range and the slot has a file name.
    if (editor.curSlot >= 0 && editor.curSlot < SlotCount &&
        editor.slots[editor.curSlot].file.name[0])
        ts = editor.slots[editor.curSlot].file.tabStop;
    // A tab stop below 1 would divide by zero; treat it as the usual 8.
    r.tabStop = ts >= 1 ? ts : 8;
    r.ambiguous = settings.widthMode & 0xFF;
    r.narrowBoxDrawing = (settings.widthMode & 0x100) != 0;
    r.nfd = settings.NFD != 0;
    return r;
}
