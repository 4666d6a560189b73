// Terminal-output benchmark: runs an editor in a pseudo-terminal of 80x25 on a given file and
// counts the bytes it writes for four things a user does all the time: drawing the first
// screen, typing a character in the middle of a line, scrolling by one line (Down on the last
// screen row) and paging down. Over a slow link every byte is latency, so fewer is better.
//
// Each figure is the number of bytes the editor writes after the key until it has been silent
// for the settle time (150 ms; the first screen waits for one second of silence, since loading
// may pause the output). The typed character is measured in steady state: a few characters
// are typed first, then the median of several is taken; the scroll and the page down are
// medians of several presses too. With --runs N the whole session is repeated and each figure
// is the median over the runs.
//
// The editor is any command: {file} in it is replaced by the (shell-quoted) file name, and the
// command runs under /bin/sh with HOME set to a fresh directory for each session,
// TERM=xterm-256color and LANG=C.UTF-8. The cursor keys follow the mode the editor asks for
// (normal or application). Files the editor leaves beside the file (a swap file, a backup) are
// removed after each session, so that they do not change the next one; the file itself is
// never saved.
//
// This is a tool, not editor code: it talks to the OS directly and needs nothing of zib_core.
//
//     build/term_bytes --file F [--cmd 'vim -u NONE -N {file}'] [--runs N] [--settle MS] [--show]
//
// --show prints the bytes each measured key brought, escapes made visible, to stderr.
//
// Editors page by different amounts (joe by half a screen, mg and vim by the screen less two
// lines, zib by the screen less one), so a page down's bytes alone compare unequal work. The
// output is also fed to a terminal emulator (libvterm), and after each page down the rows
// that show text of the file and were not on the screen before are counted: page_rows is the
// median count, and bytes per row brought in is the fair comparison. A row counts as text of
// the file when, trimmed of blanks and of up to two trailing characters an editor may add (a
// line-end mark, a cut-line sign), it is part of the file's first lines; a row that was on the
// screen before (a lone "}") is not new, so the count errs low alike for every editor.
//
// A figure counts only when it is a real redraw: the first screen must hold the opening word
// of the file's first line (an editor that stops at a question or a message of its own has
// drawn something else), and the opening word of its first line of non-ASCII text (an editor
// that shows "\\343\\201" for Japanese text draws escapes, not the file); a typed character
// must bring the character back, and a scroll or a page down must bring something. A figure
// that is not one is printed as -1, and "first_line_shown 0" says the session never showed
// the file.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <vterm.h>

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

struct Options {
    std::string file;   // the file the editor opens
    std::string cmd;    // the editor command; {file} stands for the file
    int runs = 3;       // sessions; each figure is the median over them
    int settleMs = 150; // silence that ends one measurement
};

// Set from --show: press() prints what each key brought.
bool showBytes = false;

// One editor in a pseudo-terminal.
struct Session {
    pid_t pid = -1;         // the shell that execs the editor
    int fd = -1;            // the master side of the pty
    bool appCursor = false; // the editor switched the cursor keys to application mode
    bool eof = false;       // the editor closed the terminal
    std::string tail;       // the last bytes seen, for sequences split across reads
    std::string seen;       // the bytes of the key being measured (or of the first screen)
    VTerm* vt = nullptr;    // what the terminal shows, fed with everything the editor wrote
};

// One session's figures; -1 where a step could not be measured.
struct Figures {
    long firstScreen = -1;  // bytes of the first screen
    long typedChar = -1;    // bytes for one typed character, steady state
    long scrollLine = -1;   // bytes for one line of scrolling
    long pageDown = -1;     // bytes for one page down
    long pageRows = -1;     // rows of the file a page down brought in
    bool fileShown = false; // the first screen showed the file's first line
};

std::string shellQuote(const std::string& s) {
    std::string q = "'";
    for (char c : s) {
        if (c == '\'')
            q += "'\\''";
        else
            q += c;
    }
    return q + "'";
}

std::string expandCommand(std::string cmd, const std::string& file) {
    std::string quoted = shellQuote(file);
    for (size_t at = cmd.find("{file}"); at != std::string::npos;
         at = cmd.find("{file}", at + quoted.size()))
        cmd.replace(at, 6, quoted);
    return cmd;
}

void sendBytes(Session& s, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t w = write(s.fd, bytes.data() + done, bytes.size() - done);
        if (w <= 0) return;
        done += size_t(w);
    }
}

// Follows what the editor asks of the terminal: the cursor-key mode, and the primary device
// attributes query, which it answers as a VT220-class terminal would so that an editor that
// waits for the answer does not stall.
void watchOutput(Session& s, const char* data, size_t n) {
    s.tail.append(data, n);
    size_t from = 0;
    for (;;) {
        size_t h = s.tail.find("\x1b[?1h", from), l = s.tail.find("\x1b[?1l", from);
        if (h == std::string::npos && l == std::string::npos) break;
        if (h != std::string::npos && (l == std::string::npos || h < l)) {
            s.appCursor = true;
            from = h + 5;
        } else {
            s.appCursor = false;
            from = l + 5;
        }
    }
    for (const char* q : {"\x1b[c", "\x1b[0c"}) {
        for (size_t at = s.tail.find(q); at != std::string::npos; at = s.tail.find(q, at + 1)) {
            sendBytes(s, "\x1b[?62;22c");
            from = std::max(from, at + strlen(q));
        }
    }
    // Keep only what could be the start of a sequence split across reads.
    size_t keep = std::min<size_t>(s.tail.size() - std::min(from, s.tail.size()), 8);
    s.tail.erase(0, s.tail.size() - keep);
}

// Reads the editor's output until it has been silent for quietMs, waiting up to firstMs for
// the first byte; returns the number of bytes read.
long settle(Session& s, int quietMs, int firstMs) {
    long total = 0;
    char buf[65536];
    auto deadline = Clock::now() + std::chrono::seconds(60);
    int wait = firstMs;
    while (!s.eof && Clock::now() < deadline) {
        struct pollfd p = {s.fd, POLLIN, 0};
        int r = poll(&p, 1, wait);
        if (r < 0) continue;
        if (r == 0) break;
        ssize_t got = read(s.fd, buf, sizeof buf);
        if (got <= 0) {
            s.eof = true;
            break;
        }
        total += got;
        s.seen.append(buf, size_t(got));
        if (s.vt) vterm_input_write(s.vt, buf, size_t(got));
        watchOutput(s, buf, size_t(got));
        wait = quietMs;
    }
    return total;
}

std::string cursorKey(const Session& s, char final) {
    return std::string(s.appCursor ? "\x1bO" : "\x1b[") + final;
}

// Sends a key and returns the bytes the editor answered with.
long press(Session& s, const std::string& key, int settleMs) {
    s.seen.clear();
    sendBytes(s, key);
    long n = settle(s, settleMs, std::max(settleMs, 2000));
    if (showBytes) {
        std::string shown;
        for (unsigned char c : s.seen) {
            if (c == 0x1b)
                shown += "\\e";
            else if (c < 0x20 || c == 0x7f)
                shown += {'^', char(c ^ 0x40)};
            else
                shown += char(c);
        }
        std::fprintf(stderr, "%4ld %s\n", n, shown.c_str());
    }
    return n;
}

// A key's byte count as a figure: a key that brought nothing drew nothing, which is no figure.
long drawn(long bytes) {
    return bytes > 0 ? bytes : -1;
}

long median(std::vector<long> v) {
    v.erase(std::remove(v.begin(), v.end(), -1L), v.end());
    if (v.empty()) return -1;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

constexpr int ScreenRows = 25, ScreenCols = 80;

// The text of every row of the emulated screen, as UTF-8.
std::vector<std::string> screenRows(Session& s) {
    std::vector<std::string> rows;
    VTermScreen* screen = vterm_obtain_screen(s.vt);
    for (int r = 0; r < ScreenRows; r++) {
        char buf[ScreenCols * 8];
        VTermRect rect = {r, r + 1, 0, ScreenCols};
        size_t n = vterm_screen_get_text(screen, buf, sizeof buf, rect);
        rows.emplace_back(buf, n);
    }
    return rows;
}

std::string trimmed(const std::string& row) {
    size_t a = row.find_first_not_of(' '), b = row.find_last_not_of(' ');
    return a == std::string::npos ? "" : row.substr(a, b - a + 1);
}

// The text of a row when it shows a piece of the file (whole, or less one or two trailing
// characters: a line-end mark, a cut-line sign), else "".
std::string fileText(const std::string& row, const std::string& head) {
    std::string t = trimmed(row);
    if (t.size() < 2) return ""; // a lone "}" or mark could be any row
    if (head.find(t) != std::string::npos) return t;
    for (int marks = 1; marks <= 2; marks++) {
        size_t cut = t.size() - 1;
        while (cut > 0 && (static_cast<unsigned char>(t[cut]) & 0xC0) == 0x80) cut--;
        t = trimmed(t.substr(0, cut));
        if (t.size() >= 2 && head.find(t) != std::string::npos) return t;
    }
    return "";
}

// Rows of the file on the screen after a key that were not on it before.
long rowsBroughtIn(const std::vector<std::string>& before, const std::vector<std::string>& after,
                   const std::string& head) {
    std::vector<std::string> old;
    for (const std::string& r : before) old.push_back(fileText(r, head));
    long n = 0;
    for (const std::string& r : after) {
        std::string t = fileText(r, head);
        bool in = !t.empty() && std::find(old.begin(), old.end(), t) == old.end();
        if (in) n++;
        if (showBytes) std::fprintf(stderr, "  %c|%s\n", in ? '+' : ' ', r.c_str());
    }
    return n;
}

// The file's first lines, where every measured screen of the session lies.
std::string fileHead(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::string head, line;
    for (int i = 0; i < 1000 && std::getline(in, line); i++) head += line + "\n";
    return head;
}

bool startEditor(Session& s, const std::string& command, const fs::path& home) {
    struct winsize ws = {ScreenRows, ScreenCols, 0, 0};
    s.vt = vterm_new(ScreenRows, ScreenCols);
    vterm_set_utf8(s.vt, 1);
    vterm_screen_reset(vterm_obtain_screen(s.vt), 1);
    s.pid = forkpty(&s.fd, nullptr, nullptr, &ws);
    if (s.pid < 0) return false;
    if (s.pid == 0) {
        setenv("HOME", home.c_str(), 1);
        setenv("TERM", "xterm-256color", 1);
        setenv("LANG", "C.UTF-8", 1);
        unsetenv("LC_ALL");
        std::string line = "exec " + command;
        execl("/bin/sh", "sh", "-c", line.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    return true;
}

// Ends the editor: SIGTERM, and SIGKILL if it is still there after a second.
void stopEditor(Session& s) {
    if (s.pid > 0) {
        kill(s.pid, SIGTERM);
        for (int i = 0; i < 20; i++) {
            settle(s, 50, 50);
            if (waitpid(s.pid, nullptr, WNOHANG) == s.pid) {
                s.pid = -1;
                break;
            }
        }
        if (s.pid > 0) {
            kill(s.pid, SIGKILL);
            waitpid(s.pid, nullptr, 0);
        }
    }
    if (s.fd >= 0) close(s.fd);
    if (s.vt) vterm_free(s.vt);
    s.vt = nullptr;
}

// Counts the code points of a UTF-8 text.
int codePoints(const std::string& text) {
    int n = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) n++;
    return n;
}

// The opening word (at most 16 bytes, no spaces or tabs) of the file's first line, or with
// nonAscii of its first line among the first 20 that holds a byte above 0x7F: what any editor
// that shows the file draws as one run on its first screen. "" when there is none.
std::string openingWord(const std::string& file, bool nonAscii = false) {
    std::ifstream in(file, std::ios::binary);
    std::string line;
    auto high = [](const std::string& l) {
        return std::any_of(l.begin(), l.end(),
                           [](char c) { return static_cast<unsigned char>(c) > 0x7F; });
    };
    bool found = false;
    for (int i = 0; i < (nonAscii ? 20 : 1) && !found && std::getline(in, line); i++)
        found = !nonAscii || high(line);
    if (!found) return "";
    size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos) return "";
    size_t end = line.find_first_of(" \t\r", start);
    std::string word = line.substr(start, end == std::string::npos ? end : end - start);
    if (word.size() > 16) word.resize(16);
    // Cut at a whole character, so a multi-byte one is not split.
    while (!word.empty() && (static_cast<unsigned char>(word.back()) & 0xC0) == 0x80)
        word.pop_back();
    if (!word.empty() && static_cast<unsigned char>(word.back()) >= 0xC0) word.pop_back();
    return word;
}

// Picks the line for typing: the first from line 3 on that holds at least 30 characters and
// no tab, within the first screen; returns its 0-based index and the column (in characters)
// to type at, or -1.
int pickLine(const std::string& file, int& column) {
    std::ifstream in(file, std::ios::binary);
    std::string line;
    for (int i = 0; i < 20 && std::getline(in, line); i++) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        int n = codePoints(line);
        if (i >= 2 && n >= 30 && line.find('\t') == std::string::npos) {
            column = std::min(n / 2, 20);
            return i;
        }
    }
    return -1;
}

// The names in the file's directory, so that files an editor leaves beside the file (a swap
// file, a backup, a lock) can be removed after the session and do not change the next one.
std::vector<fs::path> listDir(const fs::path& dir) {
    std::vector<fs::path> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec))
        names.push_back(e.path());
    std::sort(names.begin(), names.end());
    return names;
}

void removeLeftovers(const fs::path& dir, const std::vector<fs::path>& before) {
    for (const fs::path& p : listDir(dir)) {
        std::error_code ec;
        // A lock may be a symbolic link that points nowhere (joe's ".#name").
        fs::file_status st = fs::symlink_status(p, ec);
        bool file = fs::is_regular_file(st) || fs::is_symlink(st);
        if (!std::binary_search(before.begin(), before.end(), p) && file) fs::remove(p, ec);
    }
}

Figures runSession(const Options& opt, const fs::path& home) {
    Figures f;
    const fs::path dir = fs::path(opt.file).parent_path();
    const std::vector<fs::path> before = listDir(dir);
    Session s;
    if (!startEditor(s, expandCommand(opt.cmd, opt.file), home)) return f;
    s.seen.clear();
    f.firstScreen = settle(s, std::max(opt.settleMs, 1000), 30000);
    const std::string word = openingWord(opt.file);
    f.fileShown = word.empty() || s.seen.find(word) != std::string::npos;
    const std::string wide = openingWord(opt.file, true);
    if (!wide.empty()) {
        std::string screen;
        for (const std::string& row : screenRows(s)) screen += row + "\n";
        f.fileShown = f.fileShown && screen.find(wide) != std::string::npos;
    }
    if (!f.fileShown) {
        // Whatever it drew, it was not the file: none of the figures would be a redraw of it.
        stopEditor(s);
        removeLeftovers(dir, before);
        return Figures{};
    }

    // A typed character in the middle of a line.
    int column = 0;
    int line = pickLine(opt.file, column);
    if (line >= 0) {
        for (int i = 0; i < line; i++)
            press(s, cursorKey(s, 'B'), opt.settleMs);
        for (int i = 0; i < column; i++)
            press(s, cursorKey(s, 'C'), opt.settleMs);
        std::vector<long> typed;
        for (int i = 0; i < 10; i++) {
            long n = press(s, "x", opt.settleMs);
            // No 'x' in the answer: the character was not drawn, so there is no figure.
            if (i >= 3) typed.push_back(s.seen.find('x') != std::string::npos ? n : -1);
        }
        f.typedChar = median(typed);
    }

    // Down to the last screen row and beyond: every further Down scrolls one line.
    for (int i = 0; i < 30; i++)
        press(s, cursorKey(s, 'B'), opt.settleMs);
    std::vector<long> scrolls;
    for (int i = 0; i < 5; i++)
        scrolls.push_back(drawn(press(s, cursorKey(s, 'B'), opt.settleMs)));
    f.scrollLine = median(scrolls);

    std::vector<long> pages, rows;
    const std::string head = fileHead(opt.file);
    for (int i = 0; i < 3; i++) {
        std::vector<std::string> before = screenRows(s);
        pages.push_back(drawn(press(s, "\x1b[6~", opt.settleMs)));
        rows.push_back(rowsBroughtIn(before, screenRows(s), head));
    }
    f.pageDown = median(pages);
    f.pageRows = median(rows);

    if (s.eof) f = Figures{f.firstScreen, -1, -1, -1, -1, true};
    stopEditor(s);
    removeLeftovers(dir, before);
    return f;
}

int usage() {
    std::fprintf(stderr, "usage: term_bytes --file F [--cmd 'editor {file}'] [--runs N] "
                         "[--settle MS] [--show]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    Options opt;
    opt.cmd =
        shellQuote((fs::absolute(fs::path(argv[0])).parent_path() / "zib").string()) + " {file}";
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        if (a == "--show") {
            showBytes = true;
            continue;
        }
        if (i + 1 >= argc) return usage();
        if (a == "--file")
            opt.file = argv[++i];
        else if (a == "--cmd")
            opt.cmd = argv[++i];
        else if (a == "--runs")
            opt.runs = std::max(1, atoi(argv[++i]));
        else if (a == "--settle")
            opt.settleMs = std::max(10, atoi(argv[++i]));
        else
            return usage();
    }
    if (opt.file.empty()) return usage();
    if (!fs::exists(opt.file)) {
        std::fprintf(stderr, "term_bytes: no file %s\n", opt.file.c_str());
        return 1;
    }
    opt.file = fs::absolute(opt.file).string();
    signal(SIGPIPE, SIG_IGN);

    std::vector<long> first, typed, scroll, page, pageRows;
    bool shown = true;
    for (int r = 0; r < opt.runs; r++) {
        // A fresh home for each session: an editor ended by a signal may leave its lock or
        // recovery entries there, which would change the next session.
        char pattern[] = "/tmp/term_bytes.XXXXXX";
        if (!mkdtemp(pattern)) {
            std::perror("term_bytes: mkdtemp");
            return 1;
        }
        fs::path home = pattern;
        Figures f = runSession(opt, home);
        std::error_code ec;
        fs::remove_all(home, ec);
        shown = shown && f.fileShown;
        first.push_back(f.firstScreen);
        typed.push_back(f.typedChar);
        scroll.push_back(f.scrollLine);
        page.push_back(f.pageDown);
        pageRows.push_back(f.pageRows);
    }
    std::printf("first_line_shown %d\n", shown ? 1 : 0);
    std::printf("first_screen %ld\n", median(first));
    std::printf("typed_char %ld\n", median(typed));
    std::printf("scroll_line %ld\n", median(scroll));
    std::printf("page_down %ld\n", median(page));
    std::printf("page_rows %ld\n", median(pageRows));
    return 0;
}
