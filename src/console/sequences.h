// Terminal key sequences: byte strings that fold into one KeyCode (modified function keys,
// the application keypad, whatever a terminal file or the rc file defines), kept sorted so
// that the key reader can match them incrementally.
#pragma once

#include <cstdint>

struct SequenceEntry {
    char* bytes;     // owned, NUL-terminated
    int32_t code;    // the KeyCode it stands for
    int32_t length;  // bytes in the sequence
};

constexpr int SequenceCapacity = 1024;

struct SequenceTable {
    SequenceEntry entries[SequenceCapacity];
    int count = 0;
};

// Adds one entry from a key name and a sequence text (nothing for an unparsable name, an empty
// text, a "&" terminal-database reference or a full table).
void addSequence(const char* keyName, const char* sequence);
// Fills the table with the built-in sequences and the terminal file when the rc file defined
// none, then sorts it (byte-wise unsigned, a prefix before the longer strings it begins).
void loadTerminalSequences();
// Sorts the table (used by loadTerminalSequences and by tests that fill it by hand).
void sortSequences();
// Empties the table.
void clearSequences();
// Reads a terminal file ("term.<name>") for loadTerminalSequences: none until the start-up
// installs the rc-file reader (useTerminalRcFiles); tests put a recorder here.
extern void (*terminalFileReader)(const char* name);
