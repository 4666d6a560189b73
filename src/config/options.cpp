// The option store, the configuration directory and the rc file reader. The reader takes a
// file one byte at a time, splits each line into left words, a separator and right words, and
// carries the line out before reading the next: options go into the store, key-binding lines
// into the key maps, terminal-sequence lines into the sequence table and mask lines into the
// filer's mask menu. No byte sequence is a syntax error; every line splits somehow.
#include "config/options.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "config/option_keys.h"
#include "platform/fatal.h"
#include "platform/platform.h"
#include "unicode/utf8.h"

OptionState options;

constexpr size_t ConfigDirBytes = 2048;

// ---- Small text helpers ----------------------------------------------------------------------

static bool isLetter(int c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

size_t copyUtf8Bounded(char* dst, const char* src, size_t n) {
    size_t used = size_t(wholeCharsWithin(src, Bytes(int(n))).n);
    memmove(dst, src, used);
    dst[used] = 0;
    return used;
}

// ---- The option store ------------------------------------------------------------------------

void OptionState::reset() {
    createOptionStore();
    ConfigDir.clear();
    shellPath = "/bin/sh";
    maskMenuEntries.clear();
    ambiguousFromRc = false;
    keywordSets.clear();
}

void createOptionStore() {
    free(options.store.entries);
    options.store.entries =
        static_cast<OptionEntry*>(xmalloc(sizeof(OptionEntry) * OptionStoreStart));
    options.store.count = 0;
    options.store.capacity = OptionStoreStart;
    options.store.byName.clear();
}

// The index key of a name: cut to 32 bytes as names are kept, ASCII letters lower-cased.
static std::string indexKey(const char* name) {
    char key[OptionNameBytes + 1];
    copyUtf8Bounded(key, name, OptionNameBytes);
    std::string k = key;
    for (char& c : k) c = asciiLower(c);
    return k;
}

// The entry a name refers to, or -1.
static int findEntry(const OptionStore& store, const char* name) {
    auto it = store.byName.find(indexKey(name));
    return it == store.byName.end() ? -1 : it->second;
}

const char* findOptionValue(const OptionStore& store, const char* name) {
    if (!name) return nullptr;
    int i = findEntry(store, name);
    return i < 0 ? nullptr : store.entries[i].value;
}

const char* lookupOption(const char* name) {
    return findOptionValue(options.store, name);
}

void storeOption(const char* name, const char* value) {
    if (!name) return;
    if (!value) value = "";
    if (!options.store.entries) createOptionStore();
    int found = findEntry(options.store, name);
    if (found >= 0) {
        // The value may be this entry's own text (a reference to itself): copy through a buffer.
        char buf[OptionValueBytes + 1];
        copyUtf8Bounded(buf, value, OptionValueBytes);
        memcpy(options.store.entries[found].value, buf, sizeof buf);
        return;
    }
    char key[OptionNameBytes + 1];
    copyUtf8Bounded(key, name, OptionNameBytes);
    if (options.store.count == options.store.capacity) {
        int grown = options.store.capacity * 2;
        options.store.entries =
            static_cast<OptionEntry*>(xrealloc(options.store.entries, sizeof(OptionEntry) * grown));
        options.store.capacity = grown;
    }
    options.store.byName.emplace(indexKey(key), options.store.count);
    OptionEntry& e = options.store.entries[options.store.count++];
    memcpy(e.name, key, sizeof key);
    copyUtf8Bounded(e.value, value, OptionValueBytes);
}

// ---- Configuration start-up ------------------------------------------------------------------

// A profile path as the rest of the editor writes paths: '/' separators, upper-case drive.
static std::string editorPath(std::string path) {
    if (path.size() > ConfigDirBytes) path.resize(ConfigDirBytes);
    if (path.size() >= 2 && path[1] == ':' && path[0] >= 'a' && path[0] <= 'z')
        path[0] = char(path[0] - 'a' + 'A');
    for (char& c : path)
        if (c == '\\') c = '/';
    return path;
}

void configStartup(const RcHandlers& handlers) {
    createOptionStore();
    writeOptionDefaults();

    // Without a profile directory the configuration lives below the current directory rather
    // than in "/.zib" at the file-system root.
    std::string profile = editorPath(plat::userProfileDirectory());
    if (profile.empty()) profile.assign(1, '.');
    options.ConfigDir = profile + "/.zib";
    plat::fsMakeDir(options.ConfigDir.c_str()); // it usually exists already

    std::string shell;
    options.shellPath = plat::envGet("SHELL", shell) ? shell : "/bin/sh";

    // The default of Ambiguous steps aside while the rc file is read, to learn whether the
    // file sets it; the terminal can only be asked when it does not.
    const char* preset = lookupOption("Ambiguous");
    std::string ambiguousDefault = preset ? preset : "1";
    storeOption("Ambiguous", "");
    ReadRcFile("zibrc", handlers);
    const char* fromRc = lookupOption("Ambiguous");
    options.ambiguousFromRc = fromRc && fromRc[0] != '\0';
    if (!options.ambiguousFromRc) storeOption("Ambiguous", ambiguousDefault.c_str());

    const char* locale = lookupOption("Locale");
    if (locale && isLetter(static_cast<unsigned char>(locale[0]))) {
        // A locale this machine does not have leaves character classes at UTF-8 defaults.
        if (!setlocale(LC_CTYPE, locale)) setlocale(LC_CTYPE, "C.UTF-8");
    }
}

// ---- Reading bytes ---------------------------------------------------------------------------

// A byte stream: a text in memory or an open file, with one byte of look-ahead.
struct RcSource {
    const unsigned char* text = nullptr;  // memory source, or nullptr for a file
    size_t size = 0;                      // bytes in text
    size_t pos = 0;                       // next byte of text
    FILE* file = nullptr;                 // file source
    int ahead = -2;                       // byte read ahead; -2 none, -1 end of input

    int get() {
        if (ahead != -2) {
            int c = ahead;
            ahead = -2;
            return c;
        }
        if (file) return getc(file);
        return pos < size ? text[pos++] : -1;
    }
    int peek() {
        if (ahead == -2) ahead = get();
        return ahead;
    }
    bool atEnd() { return peek() == -1; }
};

static bool isLineEnd(int c) { return c == -1 || c == '\n' || c == '\r' || c == 0; }

// ---- Splitting a line ------------------------------------------------------------------------

enum class Quote { None, Double, Single, Paren };

// Working state while one line is split.
struct Splitter {
    RcSource& in;
    RcLine& line;
    Quote quote = Quote::None;
    bool escape = false;       // the next byte is an ordinary character
    bool inWord = false;       // a word of the current side has begun and not ended
    bool onlyBlanks = true;    // nothing but blanks so far on this line
    bool ended = false;        // the line end has been consumed
    bool overflow = false;     // the current word is beyond the 16th and is being dropped

    std::vector<std::string>& side() { return line.hasSeparator ? line.right : line.left; }

    void endWord() { inWord = false; }

    // Stores one byte as an ordinary character of the current word, beginning a word when none
    // is open. Words past the 16th and bytes past 2048 in a word are dropped.
    void store(char c) {
        escape = false;
        std::vector<std::string>& words = side();
        if (!inWord) {
            inWord = true;
            if (words.size() >= RcMaxWords) {
                overflow = true;
                return;
            }
            overflow = false;
            words.emplace_back();
        }
        if (overflow) return;
        std::string& w = words.back();
        if (w.size() < RcMaxWordBytes) w.push_back(c);
    }

    void storeText(const std::string& s) {
        for (char c : s) store(c);
        escape = false;
    }

    // Reads a reference name after '$', '$*' or '$?'. Bracketed names end at the matching
    // closing bracket; a bare name ends at a space, which is consumed with it.
    std::string readName() {
        std::string name;
        int c = in.peek();
        int close = c == '(' ? ')' : c == '{' ? '}' : 0;
        if (close) in.get();
        for (;;) {
            c = in.peek();
            if (isLineEnd(c)) {
                in.get();
                ended = true;  // the line end ends the line as well as the name
                break;
            }
            in.get();
            if (close ? c == close : c == ' ') break;
            if (name.size() < RcMaxWordBytes) name.push_back(char(c));
        }
        return name;
    }

    // Expands the reference whose '$' has just been read.
    void reference() {
        int c = in.peek();
        if (c == '$') {
            in.get();
            store('$');
            return;
        }
        if (c == '*') {
            in.get();
            std::string value;
            if (plat::envGet(readName().c_str(), value)) storeText(value);
            return;
        }
        if (c == '?') {
            in.get();
            std::string name = readName();
            long v = strtol(name.c_str(), nullptr, 16);
            store(char(static_cast<unsigned long>(v) & 0xFF));
            return;
        }
        std::string name = readName();
        const char* value = lookupOption(name.c_str());
        if (value) storeText(value);
    }

    void blank(char c) {
        if (!inWord) return;  // a word never begins with a blank
        if (quote != Quote::None || escape)
            store(c);
        else
            endWord();
    }

    void skipRest() {
        for (;;) {
            int c = in.get();
            if (isLineEnd(c)) break;
        }
        ended = true;
    }

    void run() {
        while (!ended) {
            int c = in.get();
            if (isLineEnd(c)) break;
            bool wasOnlyBlanks = onlyBlanks;
            if (c != ' ' && c != '\t') onlyBlanks = false;

            if (c == ' ' || c == '\t') {
                blank(char(c));
                continue;
            }
            if (escape && quote != Quote::Double) {
                // The '!' escape: anything is ordinary except '$', which still expands.
                if (c == '$')
                    reference();
                else
                    store(char(c));
                continue;
            }
            switch (quote) {
            case Quote::None:
                if (c == '!' && wasOnlyBlanks && isLetter(in.peek())) {
                    line.directive = asciiLower(char(in.get()));
                } else if (c == '!' && in.peek() == '(') {
                    in.get();
                    quote = Quote::Paren;
                } else if (c == '!') {
                    escape = true;
                } else if (c == '#') {
                    skipRest();
                } else if ((c == ':' || c == '=') && !line.hasSeparator) {
                    endWord();
                    line.hasSeparator = true;
                } else if (c == '"') {
                    quote = Quote::Double;
                } else if (c == '\'') {
                    quote = Quote::Single;
                } else if (c == '$') {
                    reference();
                } else {
                    store(char(c));
                }
                break;
            case Quote::Double:
                if (escape)
                    store(char(c));  // after a backslash: '"', '$' and '\' included
                else if (c == '"')
                    quote = Quote::None;
                else if (c == '\\')
                    escape = true;
                else if (c == '$')
                    reference();
                else
                    store(char(c));
                break;
            case Quote::Single:
                if (c == '\'')
                    quote = Quote::None;
                else if (c == '"')
                    quote = Quote::Double;
                else
                    store(char(c));
                break;
            case Quote::Paren:
                if (c == ')')
                    quote = Quote::None;
                else if (c == '"')
                    quote = Quote::Double;
                else if (c == '\'')
                    quote = Quote::Single;
                else
                    store(char(c));
                break;
            }
        }
    }
};

// Splits the next line of in; false when the input had already ended.
static bool splitLine(RcSource& in, RcLine& line) {
    line = RcLine();
    if (in.atEnd()) return false;
    Splitter s{in, line};
    s.run();
    return true;
}

bool splitRcLine(const char* text, size_t n, size_t& pos, RcLine& line) {
    RcSource in;
    in.text = reinterpret_cast<const unsigned char*>(text);
    in.size = n;
    in.pos = pos;
    bool got = splitLine(in, line);
    // Give back a byte read ahead but not used (the look-ahead after the line end never is).
    pos = in.pos - (in.ahead >= 0 ? 1 : 0);
    return got;
}

// ---- Carrying out lines ----------------------------------------------------------------------

enum class Section { Options, Sequences, Keys, Masks };

// What one file is reading: its current section. Every file starts in the options section.
struct RcFileState {
    Section section = Section::Options;
    std::string sectionName;
    const RcHandlers* handlers = nullptr;  // where sequence and key lines go
};

RcReadState rcRead;

static const std::string& word1(const std::vector<std::string>& words) {
    static const std::string empty;
    return words.empty() ? empty : words[0];
}

// Includes: bounded in depth and in number, so a file that includes itself (directly or
// through others) ends instead of recursing without end.
static void includeFile(const std::string& name, const RcHandlers& handlers) {
    if (name.empty()) return;
    if (rcRead.includeDepth >= RcMaxIncludeDepth || rcRead.includedFiles >= RcMaxIncludedFiles)
        return;
    rcRead.includedFiles++;
    rcRead.includeDepth++;
    ReadRcFile(name.c_str(), handlers);
    rcRead.includeDepth--;
}

static void carryOut(RcFileState& st, const RcLine& line) {
    if (line.directive == 'r') {
        char kind = asciiLower(word1(line.left).empty() ? char(0) : word1(line.left)[0]);
        st.section = kind == 'd'   ? Section::Sequences
                     : kind == 'k' ? Section::Keys
                     : kind == 'm' ? Section::Masks
                                   : Section::Options;
        st.sectionName = word1(line.right);
        return;
    }
    if (line.directive == 'i') {
        includeFile(word1(line.left), *st.handlers);
        return;
    }
    if (line.directive) return;

    switch (st.section) {
    case Section::Options:
        if (!line.left.empty()) storeOption(line.left[0].c_str(), word1(line.right).c_str());
        break;
    case Section::Sequences:
        if (st.handlers->sequence)
            st.handlers->sequence(word1(line.left).c_str(), word1(line.right).c_str());
        break;
    case Section::Masks:
        if (sameIgnoringCase(st.sectionName.c_str(), "mask"))
            for (const std::string& w : line.left)
                options.maskMenuEntries.push_back(w);
        break;
    case Section::Keys:
        if (st.handlers->keyLine) st.handlers->keyLine(st.sectionName, line);
        break;
    }
}

static void readSource(RcSource& in, const RcHandlers& handlers) {
    RcFileState st;
    st.handlers = &handlers;
    RcLine line;
    while (splitLine(in, line)) carryOut(st, line);
}

void ReadRcText(const char* text, size_t n, const RcHandlers& handlers) {
    bool outermost = rcRead.includeDepth == 0;
    if (outermost) rcRead.includedFiles = 0;
    RcSource in;
    in.text = reinterpret_cast<const unsigned char*>(text);
    in.size = n;
    readSource(in, handlers);
}

// Opens a file for reading only when it is a regular file with content: an empty file has no
// lines anyway, and devices, pipes and the system's virtual files could block or never end.
static FILE* openRegular(const std::string& path) {
    plat::FileStat st;
    if (!plat::fsStat(path.c_str(), st) || !st.isRegular || st.size <= 0) return nullptr;
    return plat::fsOpen(path.c_str(), "rb");
}

void ReadRcFile(const char* name, const RcHandlers& handlers) {
    if (!name || !name[0]) return;
    FILE* f = nullptr;
    // A name with a directory part is a path of its own ("\" and a drive count as well where
    // paths have drives); a bare name is looked up in the configuration directory and then
    // beside the program.
    if (strchr(name, '/') || (plat::hostHasDrivePaths && strpbrk(name, "\\:"))) {
        f = openRegular(name);
    } else {
        if (!options.ConfigDir.empty()) f = openRegular(options.ConfigDir + "/" + name);
        if (!f) {
            std::string dir = editorPath(plat::programDirectory());
            if (!dir.empty()) f = openRegular(dir + "/" + name);
        }
    }
    if (!f) return;
    bool outermost = rcRead.includeDepth == 0;
    if (outermost) rcRead.includedFiles = 0;
    RcSource in;
    in.file = f;
    readSource(in, handlers);
    fclose(f);
}
