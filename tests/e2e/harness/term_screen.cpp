// Reading a Term back: cells and rows from libvterm's screen, the cursor notation, the screen
// dump that failures print, the terminal modes the program left set, and the pty's termios.
#include "term_impl.h"

#include <cstdio>
#include <ostream>

namespace e2e {

// ==== cells and rows ================================================================================

// libvterm marks the right half of a wide character with this in chars[0].
static constexpr uint32_t kWideRightHalf = 0xFFFFFFFFu;

// Encodes one code point as UTF-8 by its range: one byte below 0x80, two below 0x800, three below
// 0x10000, else four. For example U+00E9 takes the two-byte branch and gives 0xC0|(0xE9>>6) =
// 0xC3, then 0x80|(0xE9&0x3F) = 0xA9.
static void appendUtf8(std::string& s, uint32_t c) {
    if (c < 0x80) {
        s += static_cast<char>(c);
    } else if (c < 0x800) {
        s += static_cast<char>(0xC0 | (c >> 6));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        s += static_cast<char>(0xE0 | (c >> 12));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        s += static_cast<char>(0xF0 | (c >> 18));
        s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// The default flag is checked first because a default colour still carries an index or RGB value
// that must not be reported. Otherwise an indexed colour keeps its palette number, and an RGB one
// is packed as 0xRRGGBB: red 0x12, green 0x34, blue 0x56 give 0x123456.
static Colour colourOf(const VTermColor& c, bool isDefault) {
    if (isDefault) return Colour::none();
    if (VTERM_COLOR_IS_INDEXED(&c)) return Colour::palette(c.indexed.idx);
    return {Colour::Rgb, -1,
            (uint32_t(c.rgb.red) << 16) | (uint32_t(c.rgb.green) << 8) | uint32_t(c.rgb.blue)};
}

std::ostream& operator<<(std::ostream& os, const Colour& c) {
    switch (c.kind) {
    case Colour::Default: return os << "default";
    case Colour::Indexed: return os << "colour " << c.index;
    case Colour::Rgb: {
        char buf[16];
        // %06x zero-pads, so rgb 0xff prints as "#0000ff".
        std::snprintf(buf, sizeof buf, "#%06x", c.rgb);
        return os << buf;
    }
    }
    // Reached only for a kind outside the three enumerators.
    return os;
}

// vterm_get_size reports rows first and columns second; cols() and rows() each keep one of the
// two.
int Term::cols() const {
    int r, c;
    vterm_get_size(d->vt, &r, &c);
    return c;
}

int Term::rows() const {
    int r, c;
    vterm_get_size(d->vt, &r, &c);
    return r;
}

// Taken from the state layer, 0-based like Pos.
Pos Term::cursor() const {
    VTermPos p;
    vterm_state_get_cursorpos(d->state, &p);
    return {p.row, p.col};
}

// An off-screen position adds a non-fatal gtest failure and returns a default-constructed Cell:
// empty text, width 1, no attributes, default colours.
Cell Term::cell(int row, int col) const {
    Cell out;
    VTermScreenCell c{};
    if (!vterm_screen_get_cell(d->screen, VTermPos{row, col}, &c)) {
        ADD_FAILURE() << "cell " << row << "," << col << " is off the screen";
        return out;
    }
    // The right half of a wide character gives "", an empty cell gives " ", and any other cell
    // gives its base character and combining marks, up to VTERM_MAX_CHARS_PER_CELL, stopping at
    // the first zero.
    if (c.chars[0] == kWideRightHalf) {
        out.text.clear();
    } else if (c.chars[0] == 0) {
        out.text = " ";
    } else {
        for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && c.chars[i]; ++i) appendUtf8(out.text, c.chars[i]);
    }
    // libvterm reports width 2 on the left half of a wide character.
    out.widthCols = c.width;
    out.bold = c.attrs.bold;
    out.italic = c.attrs.italic;
    out.blink = c.attrs.blink;
    out.reverse = c.attrs.reverse;
    out.strike = c.attrs.strike;
    out.underline = c.attrs.underline;
    // Foreground and background have separate default flags, so each colour is tested with its own
    // macro.
    out.fg = colourOf(c.fg, VTERM_COLOR_IS_DEFAULT_FG(&c.fg));
    out.bg = colourOf(c.bg, VTERM_COLOR_IS_DEFAULT_BG(&c.bg));
    return out;
}

// The cursor mark goes before the cell at the cursor column, even when that cell is the skipped
// right half of a wide character. With "日x" in columns 0-2 and the cursor at column 1, the result
// is "日^x". Because trailing spaces are trimmed only from the end, blanks before a mark past the
// text stay: "ab" with the cursor at column 4 gives "ab  ^".
std::string Term::Impl::renderRow(int row, bool marked) const {
    int nRows, nCols;
    vterm_get_size(vt, &nRows, &nCols);
    VTermPos cur;
    vterm_state_get_cursorpos(state, &cur);
    std::string s;
    for (int col = 0; col < nCols; ++col) {
        if (marked && cur.row == row && cur.col == col) s += '^';
        VTermScreenCell c{};
        vterm_screen_get_cell(screen, VTermPos{row, col}, &c);
        if (c.chars[0] == kWideRightHalf) continue;
        if (c.chars[0] == 0) {
            s += ' ';
            continue;
        }
        for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && c.chars[i]; ++i) {
            // A caret on the screen is escaped only in the marked form, so it cannot be read as
            // the cursor; rowText keeps it plain.
            if (marked && c.chars[i] == '^') s += '\\';
            appendUtf8(s, c.chars[i]);
        }
    }
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

std::string Term::rowText(int row) const { return d->renderRow(row, false); }
std::string Term::markedRow(int row) const { return d->renderRow(row, true); }

// Every row ends with '\n', the last one included, so the result has one line per screen row.
std::string Term::snapshot() const {
    std::string s;
    for (int r = 0; r < rows(); ++r) s += markedRow(r) + "\n";
    return s;
}

int Term::bells() const { return d->bellCount; }
std::string Term::title() const { return d->titleText; }
const std::string& Term::output() const { return d->received; }

// For example, startsWith("ab") describes itself as: starts with "ab".
std::string RowMatch::describe() const {
    const char* verb = kind == Exact ? "is" : kind == Prefix ? "starts with" : "contains";
    return std::string(verb) + " \"" + text + "\"";
}

// ==== the failure dump ==============================================================================

// The tail of the raw output, escaped, starting on a character boundary.
static std::string escapedTail(const std::string& bytes, size_t maxBytes) {
    // Keeps at most the last maxBytes bytes, then moves past UTF-8 continuation bytes (10xxxxxx)
    // so the tail does not begin inside a character. The result can therefore hold a few bytes
    // less than maxBytes. "..." shows that earlier output was cut.
    size_t start = bytes.size() > maxBytes ? bytes.size() - maxBytes : 0;
    while (start < bytes.size() && (static_cast<unsigned char>(bytes[start]) & 0xC0) == 0x80) ++start;
    std::string s = start > 0 ? "..." : "";
    char buf[8];
    for (size_t i = start; i < bytes.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(bytes[i]);
        // ESC, CR and LF get short escapes and a backslash is doubled, so every escape stays
        // unambiguous. Other control bytes and DEL become \xNN, and bytes at or above 0x80 pass
        // through unchanged as UTF-8.
        if (c == 0x1b) s += "\\e";
        else if (c == '\r') s += "\\r";
        else if (c == '\n') s += "\\n";
        else if (c == '\\') s += "\\\\";
        else if (c < 0x20 || c == 0x7f) {
            std::snprintf(buf, sizeof buf, "\\x%02x", c);
            s += buf;
        } else s += static_cast<char>(c);
    }
    return s;
}

// The header gives the size, cursor, hidden cursor, alternate screen and process state. A negative
// exitResult is read as minus the signal number. Each row follows in cursor notation behind a
// right-aligned number ("  5 |" for row 5), and the dump ends with the escaped last 400 bytes of
// output.
std::string Term::Impl::dump() const {
    int nRows, nCols;
    vterm_get_size(vt, &nRows, &nCols);
    VTermPos cur;
    vterm_state_get_cursorpos(state, &cur);
    std::string s = "screen " + std::to_string(nCols) + "x" + std::to_string(nRows) +
                    ", cursor row " + std::to_string(cur.row) + " col " + std::to_string(cur.col) +
                    (cursorVisible ? "" : " (hidden)") + (altScreen ? ", alternate screen" : "") +
                    ", program ";
    if (!reaped) s += "running";
    else if (exitResult >= 0) s += "exited with " + std::to_string(exitResult);
    else s += "killed by signal " + std::to_string(-exitResult);
    s += " (^ marks the cursor, \\^ a literal ^):\n";
    char num[16];
    for (int r = 0; r < nRows; ++r) {
        std::snprintf(num, sizeof num, "%3d |", r);
        s += num + renderRow(r, true) + "\n";
    }
    s += "last output: \"" + escapedTail(received, 400) + "\"\n";
    return s;
}

std::string Term::dump() const { return d->dump(); }

// ==== modes =========================================================================================

// What libvterm's keyboard would send for `fn`, kept from the program: this is how the
// cursor-key, keypad and bracketed-paste modes are read, as libvterm has no getter for them.
std::string Term::Impl::probe(void (*fn)(VTerm*)) {
    // The buffer is cleared before the flag is set, so bytes from an earlier probe cannot leak in.
    // The flag is cleared right after fn, so later keyboard output is not captured.
    probing = true;
    probeBuf.clear();
    fn(vt);
    probing = false;
    return probeBuf;
}

TermModes Term::Impl::modes() {
    TermModes m;
    m.altScreen = altScreen;
    m.cursorVisible = cursorVisible;
    m.reverseScreen = reverseScreen;
    m.mouse = mouseMode;
    // libvterm's keyboard sends Up as ESC O A only in application cursor-key mode and keypad 0 as
    // ESC O p only in application keypad mode. A paste starts with ESC [200~ only when bracketed
    // paste is on, and rfind(..., 0) == 0 is a starts-with test.
    m.appCursorKeys = probe([](VTerm* v) { vterm_keyboard_key(v, VTERM_KEY_UP, VTERM_MOD_NONE); }) == "\x1bOA";
    m.appKeypad = probe([](VTerm* v) { vterm_keyboard_key(v, VTERM_KEY_KP_0, VTERM_MOD_NONE); }) == "\x1bOp";
    m.bracketedPaste = probe([](VTerm* v) {
                           vterm_keyboard_start_paste(v);
                           vterm_keyboard_end_paste(v);
                       }).rfind("\x1b[200~", 0) == 0;
    VTermValue v{};
    bool plain = true;
    // The pen counts as default only if every listed attribute reads zero (underline style and
    // font number included) and both colours are the defaults.
    for (VTermAttr a : {VTERM_ATTR_BOLD, VTERM_ATTR_UNDERLINE, VTERM_ATTR_ITALIC, VTERM_ATTR_BLINK,
                        VTERM_ATTR_REVERSE, VTERM_ATTR_STRIKE, VTERM_ATTR_FONT}) {
        vterm_state_get_penattr(state, a, &v);
        if (v.number != 0) plain = false;  // booleans and numbers share the int
    }
    vterm_state_get_penattr(state, VTERM_ATTR_FOREGROUND, &v);
    if (!VTERM_COLOR_IS_DEFAULT_FG(&v.color)) plain = false;
    vterm_state_get_penattr(state, VTERM_ATTR_BACKGROUND, &v);
    if (!VTERM_COLOR_IS_DEFAULT_BG(&v.color)) plain = false;
    m.penDefault = plain;
    return m;
}

TermModes Term::modes() const { return d->modes(); }

// Every mode left set is collected into one comma-separated message, and a failure appends the
// full dump so the leftover screen can be seen.
testing::AssertionResult Term::consoleRestored() const {
    TermModes m = d->modes();
    std::string problems;
    auto add = [&](bool bad, const char* what) {
        if (bad) problems += std::string(problems.empty() ? "" : ", ") + what;
    };
    add(m.altScreen, "alternate screen still in use");
    add(!m.cursorVisible, "cursor hidden");
    add(!m.penDefault, "attributes or colours still set");
    add(m.mouse != 0, "mouse reporting on");
    add(m.appCursorKeys, "application cursor keys on");
    add(m.appKeypad, "application keypad on");
    add(m.bracketedPaste, "bracketed paste on");
    add(m.reverseScreen, "screen reversed");
    if (problems.empty()) return testing::AssertionSuccess() << "terminal restored";
    return testing::AssertionFailure() << "terminal not restored: " << problems << "\n" << d->dump();
}

// ==== termios =======================================================================================

termios Term::ptySettings() const {
    // Reads the slave side, which the Impl keeps open, so this still works after the program has
    // exited.
    termios t{};
    if (tcgetattr(d->slaveFd, &t) < 0) ADD_FAILURE() << "tcgetattr on the pty failed";
    return t;
}

termios Term::initialPtySettings() const { return d->initialTermios; }

// A pointer-to-member picks the flag word, so one table can cover all four termios flag words.
struct FlagName {
    tcflag_t termios::*field;  // which flag word
    tcflag_t mask;             // the flag (or field mask)
    const char* name;          // as stty names it
};

static const FlagName flagNames[] = {
    {&termios::c_lflag, ICANON, "icanon"}, {&termios::c_lflag, ECHO, "echo"},
    {&termios::c_lflag, ECHOE, "echoe"},   {&termios::c_lflag, ECHOK, "echok"},
    {&termios::c_lflag, ECHONL, "echonl"}, {&termios::c_lflag, ECHOCTL, "echoctl"},
    {&termios::c_lflag, ECHOKE, "echoke"}, {&termios::c_lflag, ISIG, "isig"},
    {&termios::c_lflag, IEXTEN, "iexten"}, {&termios::c_lflag, NOFLSH, "noflsh"},
    {&termios::c_lflag, TOSTOP, "tostop"}, {&termios::c_iflag, ICRNL, "icrnl"},
    {&termios::c_iflag, INLCR, "inlcr"},   {&termios::c_iflag, IGNCR, "igncr"},
    {&termios::c_iflag, IXON, "ixon"},     {&termios::c_iflag, IXOFF, "ixoff"},
    {&termios::c_iflag, IXANY, "ixany"},   {&termios::c_iflag, ISTRIP, "istrip"},
    {&termios::c_iflag, BRKINT, "brkint"}, {&termios::c_iflag, INPCK, "inpck"},
    {&termios::c_iflag, IGNBRK, "ignbrk"}, {&termios::c_iflag, PARMRK, "parmrk"},
    {&termios::c_iflag, IUTF8, "iutf8"},   {&termios::c_iflag, IMAXBEL, "imaxbel"},
    {&termios::c_oflag, OPOST, "opost"},   {&termios::c_oflag, ONLCR, "onlcr"},
    {&termios::c_oflag, OCRNL, "ocrnl"},   {&termios::c_cflag, CSIZE, "csize"},
    {&termios::c_cflag, PARENB, "parenb"}, {&termios::c_cflag, CREAD, "cread"},
};

static const struct {
    int index;
    const char* name;
} ccNames[] = {
    {VINTR, "intr"}, {VQUIT, "quit"}, {VERASE, "erase"}, {VKILL, "kill"}, {VEOF, "eof"},
    {VTIME, "time"}, {VMIN, "min"},   {VSTART, "start"}, {VSTOP, "stop"}, {VSUSP, "susp"},
    {VEOL, "eol"},   {VREPRINT, "rprnt"}, {VWERASE, "werase"}, {VLNEXT, "lnext"}, {VEOL2, "eol2"},
};

// Each named flag that changed is listed as stty would write its current state: "echo" if now set,
// "-echo" if now cleared. CSIZE spans several bits, so it is only reported as "csize changed".
testing::AssertionResult Term::ptySettingsRestored() const {
    termios before = d->initialTermios, after = ptySettings();
    std::string diffs;
    auto add = [&](const std::string& what) { diffs += (diffs.empty() ? "" : ", ") + what; };
    // Collects, per flag word, the bits the table names, indexed by slot(): iflag 0, oflag 1,
    // cflag 2, lflag 3.
    tcflag_t named[4] = {0, 0, 0, 0};  // iflag, oflag, cflag, lflag masks covered by names
    auto slot = [](tcflag_t termios::*f) {
        return f == &termios::c_iflag ? 0 : f == &termios::c_oflag ? 1 : f == &termios::c_cflag ? 2 : 3;
    };
    for (const FlagName& f : flagNames) {
        named[slot(f.field)] |= f.mask;
        tcflag_t b = before.*f.field & f.mask, a = after.*f.field & f.mask;
        if (a == b) continue;
        if (f.mask == CSIZE) add("csize changed");
        else add(std::string(a ? "" : "-") + f.name);
    }
    const std::pair<tcflag_t termios::*, const char*> words[] = {
        {&termios::c_iflag, "c_iflag"}, {&termios::c_oflag, "c_oflag"},
        {&termios::c_cflag, "c_cflag"}, {&termios::c_lflag, "c_lflag"}};
    for (auto [field, name] : words) {
        // The complement of the named bits catches any change that the table has no name for,
        // shown in hex as before -> after.
        tcflag_t mask = ~named[slot(field)];
        if ((before.*field & mask) != (after.*field & mask)) {
            char buf[96];
            std::snprintf(buf, sizeof buf, "%s other bits %#x -> %#x", name,
                          unsigned(before.*field & mask), unsigned(after.*field & mask));
            add(buf);
        }
    }
    // Control characters are compared by index and shown as numbers, for example "min 1 -> 0".
    for (auto [index, name] : ccNames)
        if (before.c_cc[index] != after.c_cc[index])
            add(std::string(name) + " " + std::to_string(before.c_cc[index]) + " -> " +
                std::to_string(after.c_cc[index]));
    if (diffs.empty()) return testing::AssertionSuccess() << "pty settings as before";
    return testing::AssertionFailure() << "pty settings differ from before the program (as stty would set them now): " << diffs;
}

} // namespace e2e
