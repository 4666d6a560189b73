// Terminal key sequences: the table of byte strings that fold into one KeyCode, filled from the
// rc file, or else from the built-in list below and the terminal file "term.<name>", and kept
// sorted so the key reader can match a sequence while its bytes arrive.
#include "console/sequences.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

#include "config/option_keys.h"
#include "config/options.h"
#include "console/keynames.h"
#include "console/state.h"
#include "platform/fatal.h"
#include "platform/platform.h"

// The table this file fills and searches: the console record's.
static SequenceTable& sequenceTable = console.sequenceTable;

struct BuiltinSequence {
    const char* keyName;   // key in the key-name syntax
    const char* sequence;  // the bytes a terminal sends for it
};

// Modified function and cursor keys as xterm-like terminals send them, and the application
// keypad. The plain cursor, page and edit keys and F5..F10 are not here: the platform layer
// delivers them as keys already.
static const BuiltinSequence builtinSequences[] = {
    {"[HOME]", "\x1b[4~"}, {"[END]", "\x1b[1~"},
    {"[F01]", "\x1b[11~"}, {"[F02]", "\x1b[12~"}, {"[F03]", "\x1b[13~"}, {"[F04]", "\x1b[14~"},
    {"[F11]", "\x1b[23~"}, {"[F12]", "\x1b[24~"},
    // Shift
    {"\\[F01]", "\x1bO2P"}, {"\\[F02]", "\x1bO2Q"}, {"\\[F03]", "\x1bO2R"}, {"\\[F04]", "\x1bO2S"},
    {"\\[F01]", "\x1b[1;2P"}, {"\\[F02]", "\x1b[1;2Q"}, {"\\[F03]", "\x1b[1;2R"},
    {"\\[F04]", "\x1b[1;2S"},
    {"\\[F05]", "\x1b[15;2~"}, {"\\[F06]", "\x1b[17;2~"}, {"\\[F07]", "\x1b[18;2~"},
    {"\\[F08]", "\x1b[19;2~"}, {"\\[F09]", "\x1b[20;2~"}, {"\\[F10]", "\x1b[21;2~"},
    // Ctrl
    {"^[F01]", "\x1bO5P"}, {"^[F02]", "\x1bO5Q"}, {"^[F03]", "\x1bO5R"}, {"^[F04]", "\x1bO5S"},
    {"^[F01]", "\x1b[1;5P"}, {"^[F02]", "\x1b[1;5Q"}, {"^[F03]", "\x1b[1;5R"},
    {"^[F04]", "\x1b[1;5S"},
    {"^[F05]", "\x1b[15;5~"}, {"^[F06]", "\x1b[17;5~"}, {"^[F07]", "\x1b[18;5~"},
    {"^[F08]", "\x1b[19;5~"}, {"^[F09]", "\x1b[20;5~"}, {"^[F10]", "\x1b[21;5~"},
    // Alt
    {"@[F01]", "\x1bO3P"}, {"@[F02]", "\x1bO3Q"}, {"@[F03]", "\x1bO3R"}, {"@[F04]", "\x1bO3S"},
    {"@[F01]", "\x1b[1;3P"}, {"@[F02]", "\x1b[1;3Q"}, {"@[F03]", "\x1b[1;3R"},
    {"@[F04]", "\x1b[1;3S"},
    {"@[F05]", "\x1b[15;3~"}, {"@[F06]", "\x1b[17;3~"}, {"@[F07]", "\x1b[18;3~"},
    {"@[F08]", "\x1b[19;3~"}, {"@[F09]", "\x1b[20;3~"}, {"@[F10]", "\x1b[21;3~"},
    // Application keypad
    {"*", "\x1bOj"}, {"+", "\x1bOk"}, {",", "\x1bOl"}, {"-", "\x1bOm"}, {".", "\x1bOn"},
    {"/", "\x1bOo"},
    {"0", "\x1bOp"}, {"1", "\x1bOq"}, {"2", "\x1bOr"}, {"3", "\x1bOs"}, {"4", "\x1bOt"},
    {"5", "\x1bOu"}, {"6", "\x1bOv"}, {"7", "\x1bOw"}, {"8", "\x1bOx"}, {"9", "\x1bOy"},
    // Modified cursor keys
    {"\\[UP]", "\x1b[1;2A"}, {"\\[DOWN]", "\x1b[1;2B"}, {"\\[RIGHT]", "\x1b[1;2C"},
    {"\\[LEFT]", "\x1b[1;2D"},
    {"^[UP]", "\x1b[1;5A"}, {"^[DOWN]", "\x1b[1;5B"}, {"^[RIGHT]", "\x1b[1;5C"},
    {"^[LEFT]", "\x1b[1;5D"},
    {"@[UP]", "\x1b[1;3A"}, {"@[DOWN]", "\x1b[1;3B"}, {"@[RIGHT]", "\x1b[1;3C"},
    {"@[LEFT]", "\x1b[1;3D"},
    // Modified page keys
    {"\\[Page_Up]", "\x1b[5;2~"}, {"\\[Page_Down]", "\x1b[6;2~"},
    {"^[Page_Up]", "\x1b[5;5~"}, {"^[Page_Down]", "\x1b[6;5~"},
    {"@[Page_Up]", "\x1b[5;3~"}, {"@[Page_Down]", "\x1b[6;3~"},
    // Modified edit keys
    {"\\[HOME]", "\x1b[1;2H"}, {"\\[END]", "\x1b[1;2F"}, {"\\[INS]", "\x1b[2;2~"},
    {"\\[DEL]", "\x1b[3;2~"},
    {"^[HOME]", "\x1b[1;5H"}, {"^[END]", "\x1b[1;5F"}, {"^[INS]", "\x1b[2;5~"},
    {"^[DEL]", "\x1b[3;5~"},
    {"@[HOME]", "\x1b[1;3H"}, {"@[END]", "\x1b[1;3F"}, {"@[INS]", "\x1b[2;3~"},
    {"@[DEL]", "\x1b[3;3~"},
};
static_assert(std::size(builtinSequences) == 96);

void addSequence(const char* keyName, const char* sequence) {
    int32_t keys[2];
    if (!keyName || parseKeyName(keyName, 1, keys) == 0) return;
    if (sequenceTable.count >= SequenceCapacity || !sequence || !*sequence) return;
    // "&ku" and the like name terminal-database capabilities; accepted and ignored.
    if (sequence[0] == '&') return;
    SequenceEntry& e = sequenceTable.entries[sequenceTable.count++];
    e.bytes = xstrdup(sequence);
    e.code = keys[0];
    e.length = static_cast<int32_t>(strlen(sequence));
}

// Byte-wise unsigned order; a string comes before the longer strings it begins.
static bool sequenceBefore(const SequenceEntry& a, const SequenceEntry& b) {
    int n = std::min(a.length, b.length);
    int c = memcmp(a.bytes, b.bytes, n);  // memcmp compares as unsigned char
    if (c != 0) return c < 0;
    return a.length < b.length;
}

void sortSequences() {
    std::stable_sort(sequenceTable.entries, sequenceTable.entries + sequenceTable.count,
                     sequenceBefore);
}

// The terminal's name: ZIB_TERM, else TERM; false when neither is set.
static bool terminalName(std::string& term) {
    return plat::envGet("ZIB_TERM", term) || plat::envGet("TERM", term);
}

// Terminals whose own control sequences include the input-method ones.
static bool knownImeTerminal(const std::string& term) {
    for (const char* name : {"teraterm", "rlogin"}) {
        size_t n = strlen(name);
        if (term.compare(0, n, name) == 0 && (term.size() == n || term[n] == '-')) return true;
    }
    return false;
}

static bool imeSequencesUnderstood() {
    if (const char* declared = lookupOption("IMESequences")) return optionIsOn(declared);
    std::string term;
    return terminalName(term) && knownImeTerminal(term);
}

// The terminal file for ZIB_TERM, else TERM. A name with "/" would make the file be read from
// a path of the environment's choosing instead of the configuration directory; it is skipped.
static std::string terminalFileName() {
    std::string term;
    if (!terminalName(term)) return "";
    if (term.find('/') != std::string::npos) return "";
    return "term." + term;
}

std::string startTerminalSequences() {
    // Sequences from the rc file replace the built-in list and the terminal file.
    if (sequenceTable.count != 0) return "";
    for (const BuiltinSequence& s : builtinSequences) addSequence(s.keyName, s.sequence);
    return terminalFileName();
}

void finishTerminalSequences() {
    sortSequences();
    console.takesImeSequences = imeSequencesUnderstood();
}

void clearSequences() {
    for (int i = 0; i < sequenceTable.count; i++) {
        std::free(sequenceTable.entries[i].bytes);
        sequenceTable.entries[i].bytes = nullptr;
    }
    sequenceTable.count = 0;
}
