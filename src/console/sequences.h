// Terminal key sequences: byte strings that fold into one KeyCode (modified function keys,
// the application keypad, whatever a terminal file or the rc file defines), kept sorted so
// that the key reader can match them incrementally.
#pragma once

#include <cstdint>
#include <string>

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
// Fills the table with the built-in sequences when the rc file defined none and gives the name
// of the terminal's own file to read on top of them ("term.<name>" for ZIB_TERM, else TERM);
// "" when the rc file's sequences stand alone or no usable terminal name is set. The caller
// reads that file (its sequences go in through addSequence) and then calls
// finishTerminalSequences.
std::string startTerminalSequences();
// Sorts the table (byte-wise unsigned, a prefix before the longer strings it begins) and settles
// whether the terminal takes the input-method sequences.
void finishTerminalSequences();
// Sorts the table (used by finishTerminalSequences and by tests that fill it by hand).
void sortSequences();
// Empties the table.
void clearSequences();
