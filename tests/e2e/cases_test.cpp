// The fixture-case runner: every directory under tests/e2e/cases is one end-to-end test of
// the editor, written as data (tests/e2e/cases/README.md describes the format). A case is set up in
// a sandbox, its steps are sent as a terminal would send those keys, and its screens and files are
// compared with the expected ones; a differing screen is printed beside the one wanted. With
// ZIB_CASES_UPDATE=1 the screens seen are written back into the case directory instead of being
// compared.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iterator>
#include <sstream>

#include <fcntl.h>
#include <sys/stat.h>

#include "input/keymap.h"
#include "zib.h"

namespace fs = std::filesystem;
using namespace e2e;

namespace {

// The time every file and directory copied from a case's files/ gets: 2020-01-02 03:04:05 UTC.
constexpr time_t FixtureTime = 1577934245;
// Modifier bits of a key code from the key-name syntax.
constexpr int32_t ShiftBit = 0x10000, CtrlBit = 0x20000, AltBit = 0x40000;

// One line of a case's keys file.
struct Step {
    enum Kind { Keys, Type, Bytes, Wait, Screen, Resize, Exit } kind = Keys;
    std::string text; // the keys, the text, or the screen file's name
    int line = 0;     // line number in the keys file, for reports
    int a = 0, b = 0; // columns and rows of a resize; the status of an exit
};

// A whole case as read from its directory.
struct CaseDef {
    fs::path dir;                  // the case directory
    std::vector<std::string> args; // command-line arguments
    std::vector<std::string> env;  // extra environment
    int cols = 80, rows = 24;      // terminal size
    std::vector<Step> steps;       // in order, the implicit final screen included
};

bool updating() {
    const char* v = std::getenv("ZIB_CASES_UPDATE");
    return v && std::strcmp(v, "1") == 0;
}

std::string readFile(const fs::path& p, bool* ok = nullptr) {
    std::ifstream in(p, std::ios::binary);
    if (ok) *ok = bool(in);
    if (!in) return "";
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The lines of a text: a final line break ends the last line rather than starting an empty one.
std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

std::string replaceAll(std::string s, const std::string& from, const std::string& to) {
    if (from.empty()) return s;
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
    return s;
}

std::string trimRight(std::string s) {
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

bool parseSize(const std::string& text, int& cols, int& rows) {
    char x = 0;
    std::istringstream in(text);
    return bool(in >> cols >> x >> rows) && x == 'x' && cols > 0 && rows > 0;
}

// Reads the case directory; a malformed file is a test failure (and returns false).
bool loadCase(const fs::path& dir, CaseDef& c) {
    c.dir = dir;
    bool ok = false;
    if (fs::exists(dir / "args")) c.args = splitLines(readFile(dir / "args"));
    if (fs::exists(dir / "env"))
        for (const std::string& e : splitLines(readFile(dir / "env")))
            if (!e.empty()) c.env.push_back(e);
    if (fs::exists(dir / "size") && !parseSize(readFile(dir / "size"), c.cols, c.rows)) {
        ADD_FAILURE() << dir / "size"
                      << ": want COLSxROWS";
        return false;
    }
    std::string keys = readFile(dir / "keys", &ok);
    if (!ok) {
        ADD_FAILURE() << "cannot read " << dir / "keys";
        return false;
    }
    int lineNo = 0, screens = 0, numbered = 0; // screen steps, and those without a name
    for (const std::string& line : splitLines(keys)) {
        ++lineNo;
        if (line.empty() || line[0] == '#') continue;
        Step s;
        s.line = lineNo;
        size_t blank = line.find(' ');
        std::string word = line.substr(0, blank);
        std::string rest = blank == std::string::npos ? "" : line.substr(blank + 1);
        bool alone = blank == std::string::npos;
        if (word == "type" && !alone) {
            s.kind = Step::Type, s.text = rest;
        } else if (word == "bytes" && !alone) {
            s.kind = Step::Bytes, s.text = rest;
        } else if (word == "wait" && !alone) {
            s.kind = Step::Wait, s.text = rest;
        } else if (word == "screen") {
            s.kind = Step::Screen;
            ++screens;
            if (alone) ++numbered;
            s.text = !alone          ? "screen." + rest
                     : numbered == 1 ? "screen"
                                     : "screen." + std::to_string(numbered);
        } else if (word == "resize" && !alone) {
            s.kind = Step::Resize;
            if (!parseSize(rest, s.a, s.b)) {
                ADD_FAILURE() << dir / "keys"
                              << ":" << lineNo << ": resize wants COLSxROWS";
                return false;
            }
        } else if (word == "exit" && !alone) {
            s.kind = Step::Exit;
            char* end = nullptr;
            s.a = static_cast<int>(std::strtol(rest.c_str(), &end, 10));
            if (rest.empty() || *end != 0) {
                ADD_FAILURE() << dir / "keys"
                              << ":" << lineNo << ": exit wants a status";
                return false;
            }
        } else {
            s.kind = Step::Keys, s.text = line;
        }
        c.steps.push_back(s);
    }
    // Without screen steps, an existing screen file is compared before the editor is ended.
    if (screens == 0 && (fs::exists(dir / "screen"))) {
        auto at = std::find_if(c.steps.begin(), c.steps.end(),
                               [](const Step& s) { return s.kind == Step::Exit; });
        Step s;
        s.kind = Step::Screen, s.text = "screen",
        s.line = at == c.steps.end() ? lineNo + 1 : at->line;
        c.steps.insert(at, s);
    }
    return true;
}

// A text with its escapes resolved: \xNN, \r, \n, \t, \e (Escape), \s (a blank), \\.
std::string unescape(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\' || i + 1 == s.size()) {
            out += s[i];
            continue;
        }
        char c = s[++i];
        if (c == 'x' && i + 2 < s.size() && std::isxdigit(static_cast<unsigned char>(s[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(s[i + 2]))) {
            out += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += c == 'r'   ? '\r'
                   : c == 'n' ? '\n'
                   : c == 't' ? '\t'
                   : c == 'e' ? '\x1b'
                   : c == 's' ? ' '
                              : c;
        }
    }
    return out;
}

// Sets a path's modification and access times (the path itself, not where a link points).
void setTime(const fs::path& p, time_t when) {
    timespec times[2] = {{when, 0}, {when, 0}};
    if (utimensat(AT_FDCWD, p.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0)
        ADD_FAILURE() << "cannot set the time of " << p << ": " << std::strerror(errno);
}

// Reads "YYYY-MM-DD HH:MM:SS" as UTC.
bool parseTime(const std::string& text, time_t& when) {
    std::tm tm{};
    std::istringstream in(text);
    in >> std::get_time(&tm, "%Y-%m-%d %H:%M:%S");
    if (in.fail()) return false;
    when = timegm(&tm);
    return true;
}

// Fills the sandbox: the case's files/ copied, then the entries of its setup file. Everything
// made gets the fixture time unless setup gives it another. False (reported) on a bad line.
bool prepareSandbox(const fs::path& dir, const Sandbox& box) {
    std::vector<fs::path> made;
    std::vector<std::pair<fs::path, time_t>> timed;
    fs::path from = dir / "files";
    if (fs::is_directory(from)) {
        for (auto it = fs::recursive_directory_iterator(from); it != fs::end(it); ++it) {
            fs::path to = fs::path(box.root()) / fs::relative(it->path(), from);
            if (it->is_symlink()) {
                fs::copy_symlink(it->path(), to);
            } else if (it->is_directory()) {
                fs::create_directories(to);
            } else {
                if (it->path().filename() == ".keep") continue;
                fs::copy_file(it->path(), to);
            }
            made.push_back(to);
        }
    }
    int lineNo = 0;
    for (const std::string& line : splitLines(readFile(dir / "setup"))) {
        ++lineNo;
        if (line.empty() || line[0] == '#') continue;
        std::istringstream in(line);
        std::string word, name;
        in >> word >> name;
        std::string rest;
        std::getline(in >> std::ws, rest);
        fs::path p = fs::path(box.root()) / unescape(name);
        std::error_code ec;
        for (fs::path up = p.parent_path(); !fs::exists(up); up = up.parent_path())
            made.push_back(up);
        fs::create_directories(p.parent_path(), ec);
        bool ok = !name.empty();
        if (ok && word == "file") {
            std::ofstream out(p, std::ios::binary | std::ios::trunc);
            out << unescape(rest);
            ok = bool(out);
        } else if (ok && word == "sparse") {
            std::ofstream(p, std::ios::binary | std::ios::trunc).close();
            char* end = nullptr;
            unsigned long long size = std::strtoull(rest.c_str(), &end, 10);
            ok = end && *end == 0 && !rest.empty();
            if (ok) fs::resize_file(p, size, ec);
            ok = ok && !ec;
        } else if (ok && word == "link") {
            ok = !rest.empty();
            if (ok) fs::create_symlink(unescape(rest), p, ec);
            ok = ok && !ec;
        } else if (ok && word == "dir") {
            ok = fs::create_directories(p, ec) || fs::is_directory(p);
        } else if (ok && word == "fifo") {
            ok = rest.empty() && ::mkfifo(p.c_str(), 0644) == 0;
        } else if (ok && word == "time") {
            time_t when = 0;
            ok = parseTime(rest, when);
            if (ok) timed.emplace_back(p, when);
            continue;
        } else {
            ok = false;
        }
        if (!ok) {
            ADD_FAILURE() << dir / "setup"
                          << ":" << lineNo << ": cannot do \"" << line << "\"";
            return false;
        }
        made.push_back(p);
    }
    for (const fs::path& p : made)
        setTime(p, FixtureTime);
    for (const auto& [p, when] : timed)
        setTime(p, when);
    return true;
}

// ---- keys ---------------------------------------------------------------------------------

// The terminal key of a keysym that xterm sends as an escape sequence.
bool terminalKey(int32_t keysym, Key& key) {
    static const struct {
        int32_t sym;
        Key key;
    } table[] = {
        {0xFF52, Key::Up},       {0xFF54, Key::Down},      {0xFF51, Key::Left},
        {0xFF53, Key::Right},    {0xFF50, Key::Home},      {0xFF57, Key::End},
        {0xFF63, Key::Insert},   {0xFFFF, Key::Delete},    {0xFF55, Key::PageUp},
        {0xFF56, Key::PageDown}, {0xFF08, Key::Backspace}, {0xFF0D, Key::Enter},
        {0xFF09, Key::Tab},      {0xFF1B, Key::Escape},
    };
    for (const auto& row : table)
        if (row.sym == keysym) return key = row.key, true;
    if (keysym >= 0xFFBE && keysym <= 0xFFC9) { // F1 .. F12
        key = static_cast<Key>(static_cast<int>(Key::F1) + (keysym - 0xFFBE));
        return true;
    }
    return false;
}

// Bytes in a UTF-8 sequence that starts with `lead`.
size_t utf8Length(unsigned char lead) {
    return lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
}

// Sends a line of key names as a terminal would send those keys; false (reported) on a name
// that means no key a terminal can send.
bool sendKeys(Term& t, const std::string& line, const std::string& where) {
    std::string pending; // plain bytes not sent yet
    size_t i = 0;
    while (i < line.size()) {
        size_t start = i;
        bool prefixed = false;
        if (std::strchr("^\\@", line[i]) && i + 1 < line.size()) ++i, prefixed = true;
        size_t close = line[i] == '[' ? line.find(']', i + 1) : std::string::npos;
        bool bracketed = close != std::string::npos;
        i = bracketed ? close + 1
                      : std::min(line.size(), i + utf8Length(static_cast<unsigned char>(line[i])));
        std::string name = line.substr(start, i - start);
        if (!prefixed && !bracketed) { // a character: its bytes
            pending += name;
            continue;
        }
        int32_t keys[2];
        if (parseKeyName(name.c_str(), 1, keys) != 1 || keys[0] < 0) {
            ADD_FAILURE() << where << ": unknown key name \"" << name << "\"";
            return false;
        }
        int32_t code = keys[0];
        if (code < 0x80) {
            pending += static_cast<char>(code);
            continue;
        }
        Key key;
        if (!terminalKey(code & 0xFFFF, key)) {
            ADD_FAILURE() << where << ": no terminal sends the key \"" << name << "\"";
            return false;
        }
        unsigned mods = (code & ShiftBit ? unsigned(Shift) : 0U) |
                        (code & CtrlBit ? unsigned(Ctrl) : 0U) |
                        (code & AltBit ? unsigned(Alt) : 0U);
        if (!pending.empty()) t.send(pending), pending.clear();
        t.press(key, mods);
    }
    if (!pending.empty()) t.send(pending);
    return true;
}

// ---- screens ------------------------------------------------------------------------------

// The screen in cursor notation with the sandbox path written as $BOX.
std::vector<std::string> screenRows(const Term& t, const Sandbox& box) {
    std::vector<std::string> rows;
    for (int r = 0; r < t.rows(); ++r)
        rows.push_back(replaceAll(t.markedRow(r), box.root(), "$BOX"));
    return rows;
}

// Columns a row of cursor notation takes when printed (wide characters count two).
size_t printedWidth(const std::string& s) {
    size_t width = 0;
    for (size_t i = 0; i < s.size();) {
        auto lead = static_cast<unsigned char>(s[i]);
        size_t n = utf8Length(lead);
        uint32_t cp = n == 1 ? lead : lead & (0xFF >> (n + 1));
        for (size_t k = 1; k < n && i + k < s.size(); ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        bool wide = (cp >= 0x1100 && cp <= 0x115F) || (cp >= 0x2E80 && cp <= 0xA4CF) ||
                    (cp >= 0xAC00 && cp <= 0xD7A3) || (cp >= 0xF900 && cp <= 0xFAFF) ||
                    (cp >= 0xFE30 && cp <= 0xFE4F) || (cp >= 0xFF00 && cp <= 0xFF60) ||
                    (cp >= 0xFFE0 && cp <= 0xFFE6) || cp >= 0x20000;
        width += wide ? 2 : 1;
        i += n;
    }
    return width;
}

std::string sideBySide(const std::vector<std::string>& got, const std::vector<std::string>& want,
                       int cols) {
    std::string s = "     " + std::string("got") + std::string(static_cast<size_t>(cols) - 2, ' ') +
                    "| wanted\n";
    char num[32];
    for (size_t r = 0; r < got.size(); ++r) {
        std::snprintf(num, sizeof num, "%c%3zu ", got[r] == want[r] ? ' ' : '*', r);
        size_t w = printedWidth(got[r]);
        s += num + got[r] + std::string(w < static_cast<size_t>(cols) + 1 ? cols + 1 - w : 1, ' ') +
             "| " + want[r] + "\n";
    }
    return s;
}

// Compares the screen with a screen file, or writes it there when updating.
void checkScreen(Term& t, const Sandbox& box, const CaseDef& c, const Step& step,
                 const std::string& where) {
    fs::path file = c.dir / step.text;
    if (updating()) {
        t.settle(Millis(300));
        std::string text;
        for (const std::string& r : screenRows(t, box))
            text += r + "\n";
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << text;
        if (!out) ADD_FAILURE() << "cannot write " << file;
        return;
    }
    bool ok = false;
    std::vector<std::string> want = splitLines(readFile(file, &ok));
    if (!ok) {
        ADD_FAILURE() << where << ": no screen file " << file
                      << " (ZIB_CASES_UPDATE=1 writes the screen seen there)";
        return;
    }
    if (want.size() > static_cast<size_t>(t.rows())) {
        ADD_FAILURE() << file << " has " << want.size() << " rows for a screen of " << t.rows();
        return;
    }
    for (std::string& r : want)
        r = trimRight(r);
    want.resize(static_cast<size_t>(t.rows()));
    auto same = [&] { return screenRows(t, box) == want; };
    if (!t.tryWaitFor(same, t.timeout())) {
        ADD_FAILURE() << where << ": the screen is not as in " << step.text << " (* = differs):\n"
                      << sideBySide(screenRows(t, box), want, t.cols())
                      << (t.running() ? "" : "(the editor has ended)\n");
        return;
    }
    t.waitFor(same, "the screen of " + step.text + " to stay"); // fails if it changes again
}

// ---- files afterwards ---------------------------------------------------------------------

// Differences between the sandbox and the case's out/ and gone, as report lines ("" if none).
std::string fileDifferences(const CaseDef& c, const Sandbox& box) {
    std::string diff;
    fs::path outDir = c.dir / "out";
    if (fs::is_directory(outDir)) {
        for (auto it = fs::recursive_directory_iterator(outDir); it != fs::end(it); ++it) {
            if (!it->is_regular_file()) continue;
            std::string rel = fs::relative(it->path(), outDir).string();
            bool ok = false;
            std::string got = readFile(box.path(rel), &ok);
            std::string want = readFile(it->path());
            if (!ok)
                diff += rel + ": missing\n";
            else if (got != want)
                diff += rel + ": differs\n  got:    " + testing::PrintToString(got.substr(0, 400)) +
                        "\n  wanted: " + testing::PrintToString(want.substr(0, 400)) + "\n";
        }
    }
    if (fs::exists(c.dir / "gone"))
        for (const std::string& name : splitLines(readFile(c.dir / "gone")))
            if (!name.empty() && box.exists(name)) diff += name + ": exists, should be gone\n";
    return diff;
}

// ---- the test -----------------------------------------------------------------------------

std::vector<std::string> caseNames() {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(ZIB_E2E_CASES, ec))
        if (e.is_directory() && e.path().filename().string()[0] != '.')
            names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

class Case : public testing::TestWithParam<std::string> {};

TEST_P(Case, Run) {
    CaseDef c;
    ASSERT_TRUE(loadCase(fs::path(ZIB_E2E_CASES) / GetParam(), c));
    Sandbox box;
    ASSERT_TRUE(prepareSandbox(c.dir, box));
    if (fs::exists(c.dir / "rc")) box.write(".zib/zibrc", readFile(c.dir / "rc"));
    std::vector<std::string> args, env = {"TZ=UTC"};
    for (const std::string& a : c.args)
        args.push_back(replaceAll(a, "$BOX", box.root()));
    for (const std::string& e : c.env)
        env.push_back(replaceAll(e, "$BOX", box.root()));

    Term t = zib(box, args, c.cols, c.rows, env);
    // Keys sent before the editor takes the terminal over would be echoed or thrown away.
    if (!t.tryWaitFor([&] { return !(t.ptySettings().c_lflag & ICANON); }, t.timeout()) &&
        t.running())
        ADD_FAILURE() << "the editor never put the terminal into raw mode\n" << t.dump();

    bool exited = false;
    for (const Step& s : c.steps) {
        std::string where = (c.dir / "keys").string() + ":" + std::to_string(s.line);
        SCOPED_TRACE(where);
        switch (s.kind) {
        case Step::Keys:
            if (!sendKeys(t, replaceAll(s.text, "$BOX", box.root()), where)) return;
            break;
        case Step::Type:
            t.send(replaceAll(s.text, "$BOX", box.root()));
            break;
        case Step::Bytes:
            t.send(unescape(s.text));
            break;
        case Step::Wait:
            t.expectText(replaceAll(s.text, "$BOX", box.root()));
            break;
        case Step::Screen:
            checkScreen(t, box, c, s, where);
            break;
        case Step::Resize:
            t.resize(s.a, s.b);
            break;
        case Step::Exit:
            EXPECT_EQ(t.waitExit(), s.a);
            EXPECT_TRUE(t.consoleRestored());
            EXPECT_TRUE(t.ptySettingsRestored());
            exited = true;
            break;
        }
        // The steps after a failed one would only act on the wrong screen.
        if (testing::Test::HasFailure()) return;
    }

    std::string diff = fileDifferences(c, box);
    if (!exited && !diff.empty()) // a save may still be under way
        t.tryWaitFor([&] { return (diff = fileDifferences(c, box)).empty(); }, t.timeout());
    if (!diff.empty())
        ADD_FAILURE() << "the files afterwards are not as in out/ and gone:\n" << diff;
    if (!exited) terminate(t);
}

// Test names may hold letters, digits and "_" only.
static std::string caseTestName(const testing::TestParamInfo<std::string>& info) {
    std::string name = info.param;
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Cases, Case, testing::ValuesIn(caseNames()), caseTestName);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(Case);
