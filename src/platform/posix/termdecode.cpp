// Terminal input decoding: the parser for the escape sequences of xterm-compatible terminals
// and the tables of what their keys send, plus the UTF-8 decoder for typed characters.
#include "platform/posix/termdecode.h"

#include <cstdint>
#include <cstring>

#include "unicode/utf8.h"

namespace plat {

// ---- Key tables ------------------------------------------------------------------------------

// "CSI n ~" keys (and rxvt's "CSI n $", "^", "@"): the number n and the key it stands for.
struct TildeKey {
    int number;           // the first parameter of the sequence
    uint16_t virtualKey;  // Vk* code
};

static const TildeKey tildeKeys[] = {
    {1, VkHome},    {2, VkInsert},   {3, VkDelete},    {4, VkEnd},      {5, VkPageUp},
    {6, VkPageDown}, {7, VkHome},    {8, VkEnd},       {11, VkF1},      {12, VkF1 + 1},
    {13, VkF1 + 2}, {14, VkF1 + 3},  {15, VkF1 + 4},   {17, VkF1 + 5},  {18, VkF1 + 6},
    {19, VkF1 + 7}, {20, VkF1 + 8},  {21, VkF10},      {23, VkF11},     {24, VkF12},
};

// The last byte of a "CSI n ~" style key and the modifiers it means (rxvt marks Shift with
// '$', Ctrl with '^' and both with '@' instead of a parameter).
struct TildeSuffix {
    unsigned char suffix;  // final byte
    uint8_t mods;          // Mod* bits
};

static const TildeSuffix tildeSuffixes[] = {
    {'~', 0}, {'$', ModShift}, {'^', ModCtrl}, {'@', ModCtrl | ModShift},
};

// Keys named by the final letter of a sequence: the bytes after ESC up to the parameters, the
// final byte, the key and the modifiers the form itself carries.
struct FinalKey {
    const char* intro;    // "[" (CSI), "O" (SS3) or "[[" (the Linux console's F1..F5)
    unsigned char final;  // last byte
    uint16_t virtualKey;  // Vk* code
    uint8_t mods;         // Mod* bits the form implies
};

static const FinalKey finalKeys[] = {
    // xterm, VTE, tmux and screen in normal cursor mode; the modified forms carry "1;m".
    {"[", 'A', VkUp, 0},    {"[", 'B', VkDown, 0}, {"[", 'C', VkRight, 0}, {"[", 'D', VkLeft, 0},
    {"[", 'H', VkHome, 0},  {"[", 'F', VkEnd, 0},
    {"[", 'P', VkF1, 0},    {"[", 'Q', VkF1 + 1, 0}, {"[", 'R', VkF1 + 2, 0}, {"[", 'S', VkF1 + 3, 0},
    // Application cursor mode, and F1..F4 of xterm-style terminals.
    {"O", 'A', VkUp, 0},    {"O", 'B', VkDown, 0}, {"O", 'C', VkRight, 0}, {"O", 'D', VkLeft, 0},
    {"O", 'H', VkHome, 0},  {"O", 'F', VkEnd, 0},
    {"O", 'P', VkF1, 0},    {"O", 'Q', VkF1 + 1, 0}, {"O", 'R', VkF1 + 2, 0}, {"O", 'S', VkF1 + 3, 0},
    // rxvt: Shift+arrow as lower-case CSI, Ctrl+arrow as lower-case SS3.
    {"[", 'a', VkUp, ModShift}, {"[", 'b', VkDown, ModShift},
    {"[", 'c', VkRight, ModShift}, {"[", 'd', VkLeft, ModShift},
    {"O", 'a', VkUp, ModCtrl}, {"O", 'b', VkDown, ModCtrl},
    {"O", 'c', VkRight, ModCtrl}, {"O", 'd', VkLeft, ModCtrl},
    // The Linux console's F1..F5.
    {"[[", 'A', VkF1, 0},   {"[[", 'B', VkF1 + 1, 0}, {"[[", 'C', VkF1 + 2, 0},
    {"[[", 'D', VkF1 + 3, 0}, {"[[", 'E', VkF1 + 4, 0},
};

// ---- Sequence parser -------------------------------------------------------------------------

// What the bytes at an ESC turned out to be.
enum class SeqKind { Event, Swallow, Unknown, Incomplete };

struct SeqResult {
    SeqKind kind = SeqKind::Unknown;
    size_t length = 0;    // bytes of the sequence (Event, Swallow)
    ConsoleEvent event;   // Event: the key or wheel event
};

constexpr unsigned char Esc = 0x1B;
constexpr size_t MaxParamBytes = 16;   // longer parameter runs are not keys
constexpr size_t MaxMouseBytes = 32;   // longest SGR mouse report taken

// Modifier bits of an xterm modifier parameter (1 + Shift 1 | Alt 2 | Ctrl 4 | Meta 8); 0 or 1
// means none.
static uint8_t modsFromParam(int m) {
    if (m < 2) return 0;
    int v = m - 1;
    uint8_t mods = 0;
    if (v & 1) mods |= ModShift;
    if (v & 2) mods |= ModAlt;
    if (v & 4) mods |= ModCtrl;
    if (v & 8) mods |= ModAlt;
    return mods;
}

static SeqResult keyResult(size_t length, uint16_t virtualKey, uint8_t mods) {
    SeqResult r;
    r.kind = SeqKind::Event;
    r.length = length;
    r.event.kind = ConsoleEvent::Key;
    r.event.virtualKey = virtualKey;
    r.event.mods = mods;
    return r;
}

// A mouse report with button code b: a wheel event for the wheel buttons 64 (away) and 65
// (towards), with or without modifier bits 4, 8, 16; anything else is swallowed.
static SeqResult mouseResult(size_t length, int b) {
    SeqResult r;
    r.length = length;
    int button = b & ~(4 | 8 | 16);
    if (button == 64 || button == 65) {
        r.kind = SeqKind::Event;
        r.event.kind = ConsoleEvent::Wheel;
        r.event.wheel = button == 64 ? 1 : -1;
    } else {
        r.kind = SeqKind::Swallow;
    }
    return r;
}

static const FinalKey* findFinalKey(const char* intro, unsigned char final) {
    for (const FinalKey& k : finalKeys)
        if (k.final == final && strcmp(k.intro, intro) == 0) return &k;
    return nullptr;
}

static SeqResult incomplete() {
    SeqResult r;
    r.kind = SeqKind::Incomplete;
    return r;
}

// Reads up to two numeric parameters separated by ';' from p[0..len); false for anything else
// (more parameters, another byte). Absent parameters stay -1.
static bool parseParams(const unsigned char* p, size_t len, int& first, int& second) {
    first = second = -1;
    int* cur = &first;
    for (size_t i = 0; i < len; i++) {
        if (p[i] == ';') {
            if (cur == &second) return false;
            cur = &second;
            continue;
        }
        if (p[i] < '0' || p[i] > '9') return false;
        if (*cur < 0) *cur = 0;
        if (*cur < 10000) *cur = *cur * 10 + (p[i] - '0');
    }
    return true;
}

// SGR mouse report "\e[<b;x;yM" (press) or "...m" (release); p points at the ESC.
static SeqResult parseSgrMouse(const unsigned char* p, size_t n) {
    size_t i = 3;
    while (i < n && i < MaxMouseBytes && ((p[i] >= '0' && p[i] <= '9') || p[i] == ';')) i++;
    if (i == n) return incomplete();
    if (p[i] != 'M' && p[i] != 'm') return SeqResult{};
    int b = -1;
    int fields = 1;
    for (size_t j = 3; j < i; j++) {
        if (p[j] == ';') {
            fields++;
        } else if (fields == 1) {
            if (b < 0) b = 0;
            if (b < 10000) b = b * 10 + (p[j] - '0');
        }
    }
    if (fields != 3 || b < 0) return SeqResult{};
    return mouseResult(i + 1, b);
}

// Everything after "\e[": keys, the Linux console's F1..F5 and mouse reports.
static SeqResult parseCsi(const unsigned char* p, size_t n) {
    if (n < 3) return incomplete();
    if (p[2] == '<') return parseSgrMouse(p, n);
    if (p[2] == '[') {
        if (n < 4) return incomplete();
        const FinalKey* k = findFinalKey("[[", p[3]);
        return k ? keyResult(4, k->virtualKey, k->mods) : SeqResult{};
    }
    if (p[2] == 'M') {  // X10 mouse report: three bytes follow, each the value plus 32
        if (n < 6) return incomplete();
        return mouseResult(6, p[3] - 32);
    }
    size_t i = 2;
    while (i < n && i - 2 <= MaxParamBytes && ((p[i] >= '0' && p[i] <= '9') || p[i] == ';')) i++;
    if (i - 2 > MaxParamBytes) return SeqResult{};
    if (i == n) return incomplete();
    unsigned char final = p[i];
    int first, second;
    if (!parseParams(p + 2, i - 2, first, second)) return SeqResult{};
    for (const TildeSuffix& s : tildeSuffixes) {
        if (s.suffix != final) continue;
        // rxvt's suffix forms carry no modifier parameter.
        if (first < 0 || (second >= 0 && final != '~')) return SeqResult{};
        for (const TildeKey& k : tildeKeys)
            if (k.number == first) return keyResult(i + 1, k.virtualKey, s.mods | modsFromParam(second));
        return SeqResult{};
    }
    const FinalKey* k = findFinalKey("[", final);
    if (!k) return SeqResult{};
    // Plain "\e[A", or "\e[1;5A" with a modifier; nothing else has a parameter.
    if (first > 1 || (first < 0 && second >= 0)) return SeqResult{};
    return keyResult(i + 1, k->virtualKey, k->mods | modsFromParam(second));
}

// Everything after "\eO": application cursor keys and F1..F4, optionally with a modifier digit
// ("\eO5P" of older xterms).
static SeqResult parseSs3(const unsigned char* p, size_t n) {
    size_t i = 2;
    int m = -1;
    while (i < n && i < 4 && p[i] >= '0' && p[i] <= '9') {
        m = (m < 0 ? 0 : m * 10) + (p[i] - '0');
        i++;
    }
    if (i == n) return incomplete();
    const FinalKey* k = findFinalKey("O", p[i]);
    if (!k) return SeqResult{};
    return keyResult(i + 1, k->virtualKey, k->mods | modsFromParam(m));
}

static SeqResult parseEscape(const unsigned char* p, size_t n) {
    if (n < 2) return incomplete();
    if (p[1] == '[') return parseCsi(p, n);
    if (p[1] == 'O') return parseSs3(p, n);
    return SeqResult{};
}

// ---- UTF-8 -----------------------------------------------------------------------------------

static ConsoleEvent charEvent(char32_t ch) {
    ConsoleEvent e;
    e.kind = ConsoleEvent::Key;
    e.ch = ch;
    return e;
}

// ---- Decoder ---------------------------------------------------------------------------------

// ---- Bracketed paste -------------------------------------------------------------------------

static const unsigned char pasteStart[] = "\x1b[200~";
static const unsigned char pasteEnd[] = "\x1b[201~";
constexpr size_t PasteMarkerBytes = 6;

// 1 when p[0..n) begins with the marker, 0 when it differs, -1 when it is a cut-off start of it.
static int matchMarker(const unsigned char* p, size_t n, const unsigned char* marker) {
    size_t k = n < PasteMarkerBytes ? n : PasteMarkerBytes;
    if (memcmp(p, marker, k) != 0) return 0;
    return k == PasteMarkerBytes ? 1 : -1;
}

// The pasted bytes as the Paste event carries them: valid UTF-8, no NUL.
static std::string cleanPasteText(const std::string& raw) {
    std::string s;
    s.reserve(raw.size());
    const unsigned char* p = reinterpret_cast<const unsigned char*>(raw.data());
    size_t n = raw.size();
    for (size_t i = 0; i < n;) {
        unsigned char b = p[i];
        if (b < 0x80) {
            if (b != 0) s += char(b);
            i++;
            continue;
        }
        Utf8Char ch = decodeUtf8(raw.data() + i, Bytes(int(n - i)));
        if (ch.valid) s.append(raw, i, size_t(ch.length.n));
        else s += "\xEF\xBF\xBD";
        i += size_t(ch.wellFormed.n);
    }
    return s;
}

// Hands out the text gathered so far; a piece cut at PastePieceMax keeps an unfinished UTF-8
// character for the next piece.
static void deliverPaste(PasteState& paste, std::vector<ConsoleEvent>& out, bool whole) {
    size_t cut = paste.text.size();
    if (!whole && cut > 0) {
        // Keep a character that the cut leaves unfinished for the next piece.
        size_t start = size_t(charStartAt(paste.text.data(), Bytes(int(cut) - 1)).n);
        if (cut - start <= 3 && decodeUtf8(paste.text.data() + start, Bytes(int(cut - start))).cut)
            cut = start;
    }
    ConsoleEvent e;
    e.kind = ConsoleEvent::Paste;
    e.text = cleanPasteText(paste.text.substr(0, cut));
    paste.text.erase(0, cut);
    out.push_back(std::move(e));
}

void endPaste(PasteState& paste, std::vector<ConsoleEvent>& out) {
    if (!paste.active) return;
    deliverPaste(paste, out, true);
    paste.active = false;
    paste.afterCr = false;
}

// Takes pasted bytes from bytes[i..n) up to and including the end marker; returns the new i.
static size_t takePaste(const unsigned char* bytes, size_t i, size_t n, bool final,
                        PasteState& paste, std::vector<ConsoleEvent>& out) {
    while (i < n) {
        unsigned char b = bytes[i];
        if (b == Esc) {
            int m = matchMarker(bytes + i, n - i, pasteEnd);
            if (m == 1) {
                endPaste(paste, out);
                return i + PasteMarkerBytes;
            }
            if (m == -1 && !final) return i;  // the rest of the marker has not arrived yet
        }
        if (b == '\r') {
            paste.text += '\n';
        } else if (b != '\n' || !paste.afterCr) {
            paste.text += char(b);
        }
        paste.afterCr = b == '\r';
        i++;
        if (paste.text.size() >= PastePieceMax) deliverPaste(paste, out, false);
    }
    return i;
}

size_t decodeTerminalInput(const unsigned char* bytes, size_t n, bool final,
                           std::vector<ConsoleEvent>& out) {
    PasteState paste;
    size_t used = decodeTerminalInput(bytes, n, final, out, paste);
    endPaste(paste, out);
    return used;
}

size_t decodeTerminalInput(const unsigned char* bytes, size_t n, bool final,
                           std::vector<ConsoleEvent>& out, PasteState& paste) {
    size_t i = 0;
    while (i < n) {
        if (paste.active) {
            size_t next = takePaste(bytes, i, n, final, paste, out);
            if (paste.active) return next;
            i = next;
            continue;
        }
        unsigned char b = bytes[i];
        if (b == Esc) {
            int m = matchMarker(bytes + i, n - i, pasteStart);
            if (m == 1) {
                paste.active = true;
                paste.afterCr = false;
                i += PasteMarkerBytes;
                continue;
            }
            if (m == -1 && !final) break;
            SeqResult r = parseEscape(bytes + i, n - i);
            if (r.kind == SeqKind::Incomplete && !final) break;
            if (r.kind == SeqKind::Event) out.push_back(r.event);
            if (r.kind == SeqKind::Event || r.kind == SeqKind::Swallow) {
                i += r.length;
                continue;
            }
            // Not a key we know, or cut off: ESC is a character and the rest follows as typed.
            out.push_back(charEvent(Esc));
            i++;
            continue;
        }
        if (b < 0x80) {
            // The Backspace key sends DEL; the key reader expects the console's 8.
            if (b == 0x7F) out.push_back(charEvent(8));
            else if (b != 0) out.push_back(charEvent(b));
            i++;
            continue;
        }
        Utf8Char ch = decodeUtf8(reinterpret_cast<const char*>(bytes) + i, Bytes(int(n - i)));
        if (ch.valid) {
            out.push_back(charEvent(ch.code));
        } else if (ch.cut && !final) {
            break;  // the rest of the character has not arrived yet
        } else {
            out.push_back(charEvent(0xFFFD));
        }
        i += size_t(ch.wellFormed.n);
    }
    return i;
}

}  // namespace plat
