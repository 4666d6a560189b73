// The option store and the rc file reader. Every option is a named text in the OptionStore;
// the rc file "zibrc" (and the terminal files and whatever it includes) fills the store, binds
// keys, defines terminal key sequences and lists the filer's mask-menu entries. The reader
// works on a byte stream, so it reads a file and a text in memory the same way.
#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

#include "config/keywords.h"
#include "unicode/ascii.h"

constexpr int OptionNameBytes = 32;    // longest option name kept, without its NUL
constexpr int OptionValueBytes = 256;  // longest option value kept, without its NUL
constexpr int OptionStoreStart = 64;   // entries the store has room for when created

struct OptionEntry {
    char name[OptionNameBytes + 1];    // option key as first stored; compared without ASCII case
    char value[OptionValueBytes + 1];  // the option's value as text
};

// Ordered name/value texts; entries are never removed and keep their order of creation.
struct OptionStore {
    OptionEntry* entries = nullptr;  // owned array of `capacity` entries, the first `count` used
    int count = 0;                   // entries in use
    int capacity = 0;                // room; doubles whenever an entry has to be added to a full array
    // Entry index by name with ASCII letters lower-cased, so that a lookup costs the same
    // however many options the rc file sets.
    std::unordered_map<std::string, int> byName;
};

// What start-up reads from the environment and the rc file besides the settings: the option
// store and the places and lists the rc file names.
struct OptionState {
    OptionStore store; // every option as a named text
    // The configuration directory: the user profile directory with '/' separators plus
    // "/.zib". Home of "zibrc", "zibfile", "ziblock" and the "term.%s" files.
    std::string ConfigDir;
    std::string shellPath = "/bin/sh";        // the shell program: $SHELL, or "/bin/sh"
    std::vector<std::string> maskMenuEntries; // the filer's mask menu, in the order the rc
                                              // file lists them under "!r m:mask"
    bool ambiguousFromRc = false; // the rc file gave `Ambiguous` a value (configStartup), so
                                  // the terminal is not asked
    std::vector<KeywordSet> keywordSets; // built from the keyext/keyword/col_key/keyreg options;
                                         // slots point into it

    // An empty store with its start room and the values before start-up.
    void reset();
};
extern OptionState options;

// Empties the store and gives it room for 64 entries.
void createOptionStore();
// Value of the first entry whose name equals name ignoring ASCII case; nullptr when none.
const char* findOptionValue(const OptionStore& store, const char* name);
// findOptionValue on the process's store.
const char* lookupOption(const char* name);
// Overwrites the value of the entry lookupOption finds or appends a new entry. Name and value
// are cut to 32 and 256 bytes without splitting a UTF-8 character; a null value stores "".
void storeOption(const char* name, const char* value);

// Copies whole UTF-8 characters of src into dst while they fit into n bytes and terminates
// the copy; dst must hold n + 1 bytes. Returns the bytes copied.
size_t copyUtf8Bounded(char* dst, const char* src, size_t n);

struct RcHandlers;
// Start-up of the configuration: option store with its defaults, ConfigDir (created), the
// shell path, the rc file "zibrc", then the Locale option as the character-class locale.
void configStartup(const RcHandlers& handlers);

// ---- The rc reader -------------------------------------------------------------------------

constexpr int RcMaxWords = 16;       // words kept per side of a line
constexpr int RcMaxWordBytes = 2048; // bytes kept per word (and per reference name)
constexpr int RcMaxIncludeDepth = 16;     // files open at once through include directives
constexpr int RcMaxIncludedFiles = 256;   // files a top-level read may include in all

// Where the reading of rc files stands: one record for the whole program.
struct RcReadState {
    int includeDepth = 0;  // files being read through include directives right now
    int includedFiles = 0; // files included since the outermost read began

    void reset() { *this = RcReadState{}; }
};
extern RcReadState rcRead;

// One line of rc text, split.
struct RcLine {
    std::vector<std::string> left;   // words before the separator
    std::vector<std::string> right;  // words after it; empty without a separator
    bool hasSeparator = false;       // a ':' or '=' split the line
    char directive = 0;              // lower-cased letter after a leading '!', or 0
};

// Splits the line that starts at text[pos] (ending at LF, CR, NUL or n) and moves pos past its
// line end. References are expanded against the process's option store and environment.
// Returns false when pos was already at n (no line left).
bool splitRcLine(const char* text, size_t n, size_t& pos, RcLine& line);

// Where the reader hands the lines it does not carry out itself: those of the terminal-sequence
// sections and of the key sections, whose bindings belong to the layers above. A null member
// drops those lines.
struct RcHandlers {
    void (*sequence)(const char* keyName, const char* bytes) = nullptr;   // key name, bytes
    void (*keyLine)(const std::string& section, const RcLine& line) = nullptr;  // section name
};

// Reads rc text from memory as if it were a file: starts in the options section and carries out
// every line. Include directives read files as ReadRcFile does.
void ReadRcText(const char* text, size_t n, const RcHandlers& handlers);
// Finds the named file (a name with '/' as given; otherwise in ConfigDir, then in the program's
// directory), reads it and carries out every line. A file that cannot be opened is skipped.
void ReadRcFile(const char* name, const RcHandlers& handlers);
