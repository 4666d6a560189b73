// Key names: reading the key-name syntax of bindings and terminal sequences ("^KW", "[ESC]O",
// "\[LEFT]", "@[F01]") into KeyCodes, and looking names up in the key-name table.
#include "console/keynames.h"

#include <cstring>

#include "console/keyinput.h"
#include "unicode/ascii.h"

// Finds the first table entry whose name begins with the len bytes at name, ignoring ASCII
// case, so that an abbreviation ("[E]", "[PGU]") resolves in table order.
static const KeyNameEntry* findKeyName(const char* name, size_t len) {
    if (len == 0) return nullptr;
    for (int i = 0; i < keyNameTableRows; i++) {
        const KeyNameEntry& e = keyNameTable[i];
        if (samePrefixIgnoringCase(e.name, name, len)) return &e;
    }
    return nullptr;
}

bool lookupKeyName(const char* name, int32_t& value) {
    if (!name) return false;
    const KeyNameEntry* e = findKeyName(name, strlen(name));
    if (!e) return false;
    value = e->value;
    return true;
}

int keyNameCount() { return keyNameTableRows; }

static bool isPrefix(char c) { return c == '^' || c == '\\' || c == '@'; }

int parseKeyName(const char* text, int n, int32_t keys[2]) {
    keys[0] = keys[1] = -1;
    if (!text) return 0;
    if (n > 2) n = 2;
    const char* p = text;
    int count = 0;
    while (count < n && *p) {
        // One modifier prefix per key; a prefix that ends the text is the character itself.
        char prefix = 0;
        if (isPrefix(*p) && p[1]) prefix = *p++;

        // A bracket opens a key name only when a name and its closing bracket follow; otherwise
        // "[" is the bracket key (so "^[" is Ctrl+[, the Escape character).
        const char* close = *p == '[' ? strchr(p + 1, ']') : nullptr;
        if (close && close > p + 1) {
            const KeyNameEntry* e = findKeyName(p + 1, close - (p + 1));
            if (!e) {
                keys[0] = keys[1] = -1;
                return 0;
            }
            int32_t code = e->value;
            if (prefix == '^') code += KeyCtrl;
            else if (prefix == '\\') code += KeyShift;
            else if (prefix == '@') code += KeyAlt;
            keys[count++] = code;
            p = close + 1;
            continue;
        }

        // A plain byte: "^" makes it a control character, "\" and "@" leave it alone.
        int32_t c = static_cast<unsigned char>(*p++);
        keys[count++] = prefix == '^' ? (c & 0x1F) : c;
    }
    return count;
}

// ---- Naming keys -----------------------------------------------------------------------------

// The first table name of value that also reads back as value: a name that begins an earlier
// row's name would be taken for that row.
static const char* tableNameOf(int32_t value) {
    for (int i = 0; i < keyNameTableRows; i++) {
        const KeyNameEntry& e = keyNameTable[i];
        if (e.value != value) continue;
        const KeyNameEntry* back = findKeyName(e.name, strlen(e.name));
        if (back && back->value == value) return e.name;
    }
    return nullptr;
}

std::string keyName(int32_t key) {
    switch (key) {
    case 9: return "[TAB]";
    case 13: return "[CR]";
    case 27: return "[ESC]";
    case 32: return "[SPACE]";
    case 127: return "^H";  // DEL is read as Backspace
    default: break;
    }
    if (key >= 0 && key < 0x20) return std::string("^") + char(key + 64);
    if (key > 0x20 && key < 0x7F) return std::string(1, char(key));
    if (key >= 0x80 && key < 0x100) return "";
    if (const char* name = tableNameOf(key)) return std::string("[") + name + "]";
    // One modifier bit on a keysym: Shift, else Ctrl, else Alt.
    const struct {
        int32_t bit;
        const char* prefix;
    } modifiers[] = {{KeyShift, "\\"}, {KeyCtrl, "^"}, {KeyAlt, "@"}};
    for (const auto& m : modifiers) {
        if (!(key & m.bit)) continue;
        if (const char* name = tableNameOf(key & ~m.bit))
            return std::string(m.prefix) + "[" + name + "]";
    }
    return "";
}

std::string keySequenceName(int32_t key, int32_t key2) {
    std::string name = keyName(key);
    if (key2 < 0) return name;
    if (key2 >= 1 && key2 <= 26) return name + char(key2 + 64);
    if (key2 >= 'a' && key2 <= 'z') return name + char(key2 - 32);
    return name + keyName(key2);
}
