// Loading benchmark of the whole editor: drives the real zib binary in a pseudo-terminal on a
// ~100 MB file of 1.5 million lines, as UTF-8 with LF, as Shift_JIS with CRLF and as EUC-JP
// with LF, and times it against references measured in the same run (cat, iconv, vim), since the machines are
// too noisy to compare figures across runs.
//
// The files are generated once, deterministically, and kept in the output directory. Line 1
// holds an ASCII marker and the last line another; "first screen" is the moment the first marker
// is on the screen, "last line" the time from sending ^Q C (go to the last line) until the second
// marker is. The screen is a small terminal model fed with the editor's output: an editor that
// sends only changed cells skips characters already in place, so the markers are not looked for
// in the raw bytes.
// Line 2 holds a Japanese marker: seeing it on the first screen of the Shift_JIS file shows that
// the file was decoded correctly.
//
// With --peers it measures zib beside other terminal editors instead, in the same rounds: load
// of the UTF-8, Shift_JIS and an EUC-JP copy, going to the last line, a regular-expression
// search to it, peak memory, and (through term_bytes) the bytes each sends to the terminal.
//
// This is a tool, not editor code: it talks to the OS directly and needs nothing of zib_core.
//
//     build/open_big [--runs N] [--dir D] [--zib PATH] [--vim PATH] [--lines N] [--timeout S]
//     build/open_big --search REGEX [--runs N] [--dir D]
//     build/open_big --peers all [--peer NAME=COMMAND] [--term-bytes PATH] [--lines N]
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <fcntl.h>
#include <iconv.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// ---------------------------------------------------------------------------------------------
// Options

struct Options {
    int runs = 3;                   // rounds; every figure is the median over them
    std::string dir;                // where the generated files and the editors' home live
    std::string zib;                // the editor under test
    std::string vim = "/usr/bin/vim";  // the reference editor; skipped when absent
    long lineCount = 1500000;       // lines of the generated text, markers included
    double timeoutSec = 60;         // longest wait for one marker
    std::string searchRegex;        // set in search mode
    bool searchMode = false;        // time a regular-expression search instead of loading
    int cols = 80;                  // pty width
    int rows = 25;                  // pty height
    bool peersMode = false;         // measure zib beside the peer editors
    std::vector<std::string> peers; // NAME or NAME=COMMAND (with {file}) of each peer
    std::string termBytes;          // the terminal-output counter; n/a rows when missing
};

const char* const FirstMarker = "ZIBBENCH-FIRST-LINE";
const char* const LastMarker = "ZIBBENCH-LAST-LINE";
const char* const JapaneseMarker = "日本語マーカー";
// Bump when the generated text changes, so an old cached file is not reused.
const int TextVersion = 3;

void usage() {
    std::fprintf(stderr,
                 "usage: open_big [--runs N] [--dir D] [--zib PATH] [--vim PATH] [--lines N]\n"
                 "                [--timeout S] [--search REGEX]\n"
                 "                [--peers all|NAME,...] [--peer NAME=COMMAND] [--term-bytes PATH]\n");
}

bool parseOptions(int argc, char** argv, Options& opt) {
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        auto value = [&](const char*& out) {
            if (i + 1 >= argc) return false;
            out = argv[++i];
            return true;
        };
        const char* v = nullptr;
        if (a == "--help" || a == "-h") {
            usage();
            std::exit(0);
        } else if (a == "--runs" && value(v)) {
            opt.runs = std::atoi(v);
        } else if (a == "--dir" && value(v)) {
            opt.dir = v;
        } else if (a == "--zib" && value(v)) {
            opt.zib = v;
        } else if (a == "--vim" && value(v)) {
            opt.vim = v;
        } else if (a == "--lines" && value(v)) {
            opt.lineCount = std::atol(v);
        } else if (a == "--timeout" && value(v)) {
            opt.timeoutSec = std::atof(v);
        } else if (a == "--search") {
            opt.searchMode = true;
            if (i + 1 < argc && argv[i + 1][0] != '-') opt.searchRegex = argv[++i];
        } else if (a == "--peers" && value(v)) {
            opt.peersMode = true;
            std::string list = std::string(v) == "all" ? "vim,joe,ne,nano,mg,micro" : v;
            for (size_t i0 = 0; i0 <= list.size();) {
                size_t c = list.find(',', i0);
                if (c == std::string::npos) c = list.size();
                if (c > i0) opt.peers.push_back(list.substr(i0, c - i0));
                i0 = c + 1;
            }
        } else if (a == "--peer" && value(v)) {
            opt.peersMode = true;
            opt.peers.push_back(v);
        } else if (a == "--term-bytes" && value(v)) {
            opt.termBytes = v;
        } else if (a == "--search-regex" && value(v)) {
            opt.searchMode = true;
            opt.searchRegex = v;
        } else {
            usage();
            return false;
        }
    }
    if (opt.runs < 1 || opt.lineCount < 100 || opt.timeoutSec <= 0) {
        usage();
        return false;
    }
    if (opt.dir.empty()) {
        // Next to this source file (bench/out, ignored by git) when built from an absolute path.
        fs::path src = __FILE__;
        opt.dir = src.is_absolute() ? (src.parent_path() / "out").string() : "bench/out";
    }
    // Editors run in their own home directory: every path they are given is absolute.
    opt.dir = fs::absolute(opt.dir).string();
    if (opt.zib.empty()) {
        std::error_code ec;
        fs::path self = fs::read_symlink("/proc/self/exe", ec);
        opt.zib = ec ? "build/zib" : (self.parent_path() / "zib").string();
    }
    for (std::string* path : {&opt.zib, &opt.vim})
        if (path->find('/') != std::string::npos) *path = fs::absolute(*path).string();
    if (opt.termBytes.empty()) {
        std::error_code ec;
        fs::path self = fs::read_symlink("/proc/self/exe", ec);
        opt.termBytes = ec ? "build/term_bytes" : (self.parent_path() / "term_bytes").string();
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Deterministic text

struct Rng {
    uint64_t state;  // splitmix64 state
    uint64_t next() {
        uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    int below(int n) { return int(next() % uint64_t(n)); }
    int range(int lo, int hi) { return lo + below(hi - lo + 1); }
};

void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// Common kanji, every one of them in JIS X 0208, so Shift_JIS holds the text exactly.
const char* const Kanji =
    "日本語文字列漢字東京大阪会社時間年月曜週今明後前上下左右中外内出入山川田村林森木火水金土"
    "天気空海道路電車駅店名所住書読話聞見言思行来食飲買売作使持待送開閉始終新古高低長短多少強弱"
    "早近遠明暗赤青白黒春夏秋冬朝昼夜午分半毎何私友父母兄弟姉妹子男女人学生先校教室題問答試験紙"
    "絵音楽歌声色形方向北南東西国家族親自体頭顔目耳口手足心力元病院医者薬部屋台庭門戸窓机箱物品"
    "値段円千万百十一二三四五六七八九計算数理科社歴史地図世界旅館港島町市区県都府政治経済産業工場"
    "技術研究発情報通信画面操作編集保存削除変更確認設定表示検索置換選択範囲複写移動了";

std::vector<std::string> splitKanji() {
    std::vector<std::string> out;
    for (const char* p = Kanji; *p; p += 3) out.emplace_back(p, 3);  // all three-byte characters
    return out;
}

const char* const Words[] = {
    "line", "text", "buffer", "count", "width", "cursor", "screen", "node", "next", "prev",
    "length", "offset", "row", "col", "file", "name", "value", "index", "size", "data",
    "first", "last", "slot", "key", "map", "table", "entry", "result", "state", "flags"};
const char* const Types[] = {"int", "size_t", "char*", "bool", "uint8_t", "Line*", "auto"};
const char* const Comments[] = {
    "keep", "the", "cursor", "on", "screen", "after", "a", "scroll", "move", "to", "next",
    "line", "when", "full", "count", "bytes", "not", "columns", "wide", "characters", "take",
    "two", "cells", "round", "down", "so", "view", "steps"};

template <size_t N>
const char* pick(Rng& r, const char* const (&list)[N]) { return list[r.below(int(N))]; }

std::string identifier(Rng& r) {
    std::string s = pick(r, Words);
    if (r.below(3) == 0) {
        std::string w = pick(r, Words);
        w[0] = char(w[0] - 'a' + 'A');
        s += w;
    }
    return s;
}

// One line of C-like code, about 45 bytes on average.
void codeLine(Rng& r, int depth, std::string& out) {
    out.append(size_t(depth) * 4, ' ');
    char num[16];
    std::snprintf(num, sizeof num, "%d", r.below(1000));
    switch (r.below(9)) {
    case 0:
        out += pick(r, Types);
        out += ' ' + identifier(r) + " = " + identifier(r) + " + " + num + ";";
        break;
    case 1: out += "if (" + identifier(r) + " < " + identifier(r) + ") {"; break;
    case 2: out += "}"; break;
    case 3: out += "return " + identifier(r) + "(" + identifier(r) + ", " + num + ");"; break;
    case 4:
        out += "//";
        for (int n = r.range(3, 10); n > 0; n--) out += std::string(" ") + pick(r, Comments);
        out += '.';
        break;
    case 5:
        out += "for (int i = 0; i < " + identifier(r) + "; i++) " + identifier(r) + "[i] = " + num +
               ";";
        break;
    case 6:
        out += identifier(r) + "->" + identifier(r) + "(" + identifier(r) + ", \"" +
               pick(r, Comments) + " " + pick(r, Comments) + "\");";
        break;
    case 7: break;  // blank line
    default: out += identifier(r) + " += " + identifier(r) + " * " + num + ";"; break;
    }
}

// One line of Japanese prose: kanji, hiragana and katakana runs with commas, about 34
// characters on average.
void japaneseLine(Rng& r, const std::vector<std::string>& kanji, std::string& out) {
    int target = r.range(10, 58);
    int chars = 0;
    while (chars < target) {
        int kind = r.below(10);
        int n;
        if (kind < 4) {
            n = r.range(1, 3);
            for (int k = 0; k < n; k++) out += kanji[size_t(r.below(int(kanji.size())))];
        } else if (kind < 8) {
            n = r.range(1, 4);
            for (int k = 0; k < n; k++)
                appendUtf8(out, char32_t(0x3041 + r.below(0x53)));  // ぁ..ん
        } else if (kind < 9) {
            n = r.range(2, 6);
            for (int k = 0; k < n; k++)
                appendUtf8(out, char32_t(0x30A1 + r.below(0x56)));  // ァ..ヶ
            if (r.below(2)) {
                appendUtf8(out, 0x30FC);  // ー
                n++;
            }
        } else if (r.below(4) == 0) {
            char num[8];
            n = std::snprintf(num, sizeof num, "%d", r.below(10000));
            out += num;
        } else {
            appendUtf8(out, 0x3001);  // 、
            n = 1;
        }
        chars += n;
    }
    appendUtf8(out, 0x3002);  // 。
}

// ---------------------------------------------------------------------------------------------
// Test files

struct TestFiles {
    std::string utf8Path;   // UTF-8, LF
    std::string sjisPath;   // Shift_JIS, CRLF
    std::string eucPath;    // EUC-JP, LF (made from the UTF-8 file)
    uint64_t utf8Bytes = 0;
    uint64_t sjisBytes = 0;
};

// Buffered output to a file, flushed in large blocks.
struct BlockWriter {
    FILE* f = nullptr;      // the open file
    std::string pending;    // bytes not yet written
    bool ok = true;         // false once a write failed
    void put(const std::string& s) {
        pending += s;
        if (pending.size() >= (8u << 20)) flush();
    }
    void flush() {
        if (!pending.empty() && std::fwrite(pending.data(), 1, pending.size(), f) != pending.size())
            ok = false;
        pending.clear();
    }
};

// Converts one line with a conversion descriptor; false when a character has no equivalent.
bool convertLine(iconv_t cd, const std::string& in, std::string& out) {
    out.resize(in.size() * 2 + 8);
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size();
    char* dst = out.data();
    size_t dstLeft = out.size();
    if (iconv(cd, &src, &srcLeft, &dst, &dstLeft) == size_t(-1)) return false;
    out.resize(out.size() - dstLeft);
    return true;
}

// Makes the EUC-JP copy of the UTF-8 file when it is missing (the text is all JIS X 0208).
bool makeEucFile(TestFiles& files) {
    if (fs::exists(files.eucPath)) return true;
    iconv_t toEuc = iconv_open("EUC-JP", "UTF-8");
    if (toEuc == iconv_t(-1)) return false;
    std::string tmp = files.eucPath + ".tmp";
    FILE* in = std::fopen(files.utf8Path.c_str(), "rb");
    BlockWriter out;
    out.f = std::fopen(tmp.c_str(), "wb");
    bool ok = in && out.f;
    char* buf = nullptr;
    size_t cap = 0;
    ssize_t got;
    std::string line, euc;
    while (ok && in && (got = getline(&buf, &cap, in)) > 0) {
        line.assign(buf, size_t(got));
        ok = convertLine(toEuc, line, euc);
        out.put(euc);
    }
    std::free(buf);
    iconv_close(toEuc);
    out.flush();
    ok = ok && out.ok;
    if (in) std::fclose(in);
    if (out.f) ok = (std::fclose(out.f) == 0) && ok;
    std::error_code ec;
    if (ok) fs::rename(tmp, files.eucPath, ec);
    else fs::remove(tmp, ec);
    return ok && !ec;
}

bool generateFiles(const Options& opt, TestFiles& files) {
    std::error_code ec;
    fs::create_directories(opt.dir, ec);
    std::string base = opt.dir + "/big-" + std::to_string(opt.lineCount) + "-v" +
                       std::to_string(TextVersion);
    files.utf8Path = base + ".utf8.txt";
    files.sjisPath = base + ".sjis.txt";
    files.eucPath = base + ".euc.txt";
    if (fs::exists(files.utf8Path) && fs::exists(files.sjisPath)) {
        files.utf8Bytes = fs::file_size(files.utf8Path);
        files.sjisBytes = fs::file_size(files.sjisPath);
        return makeEucFile(files);
    }

    std::printf("generating %ld lines into %s ...\n", opt.lineCount, opt.dir.c_str());
    std::fflush(stdout);
    iconv_t toSjis = iconv_open("CP932", "UTF-8");
    iconv_t fromSjis = iconv_open("UTF-8", "CP932");
    if (toSjis == iconv_t(-1) || fromSjis == iconv_t(-1)) {
        std::fprintf(stderr, "open_big: no CP932 converter in this C library\n");
        return false;
    }
    std::string utf8Tmp = files.utf8Path + ".tmp", sjisTmp = files.sjisPath + ".tmp";
    BlockWriter u8, sj;
    u8.f = std::fopen(utf8Tmp.c_str(), "wb");
    sj.f = std::fopen(sjisTmp.c_str(), "wb");
    if (!u8.f || !sj.f) {
        std::fprintf(stderr, "open_big: cannot create files in %s: %s\n", opt.dir.c_str(),
                     std::strerror(errno));
        return false;
    }

    Rng r{0x7A1B5EEDull};
    std::vector<std::string> kanji = splitKanji();
    std::string line, sjis, back;
    int blockLeft = 0;      // lines left in the current run of one kind
    bool japanese = false;  // kind of the current run
    int depth = 0;          // indentation of code lines
    bool ok = true;
    for (long i = 0; i < opt.lineCount && ok; i++) {
        line.clear();
        if (i == 0) {
            line = std::string(FirstMarker) + " zib loading benchmark, generated text";
        } else if (i == 1) {
            line = std::string(JapaneseMarker) + "、シフトJISの復号を確かめる行";
        } else if (i == opt.lineCount - 1) {
            line = LastMarker;
        } else {
            if (blockLeft == 0) {
                japanese = !japanese;
                blockLeft = japanese ? r.range(1, 24) : r.range(1, 30);
            }
            blockLeft--;
            if (japanese) {
                japaneseLine(r, kanji, line);
            } else {
                codeLine(r, depth, line);
                depth = std::clamp(depth + r.range(-1, 1), 0, 3);
            }
        }
        // Every line goes both ways through the converter, so the two files hold the same text.
        if (!convertLine(toSjis, line, sjis) || !convertLine(fromSjis, sjis, back) ||
            back != line) {
            std::fprintf(stderr, "open_big: line %ld does not convert exactly to CP932\n", i + 1);
            ok = false;
        }
        u8.put(line + "\n");
        sj.put(sjis + "\r\n");
    }
    iconv_close(toSjis);
    iconv_close(fromSjis);
    u8.flush();
    sj.flush();
    ok = ok && u8.ok && sj.ok;
    ok = (std::fclose(u8.f) == 0) && ok;
    ok = (std::fclose(sj.f) == 0) && ok;
    if (!ok) {
        std::fprintf(stderr, "open_big: writing the test files failed\n");
        fs::remove(utf8Tmp, ec);
        fs::remove(sjisTmp, ec);
        return false;
    }
    fs::rename(utf8Tmp, files.utf8Path);
    fs::rename(sjisTmp, files.sjisPath);
    files.utf8Bytes = fs::file_size(files.utf8Path);
    files.sjisBytes = fs::file_size(files.sjisPath);
    return makeEucFile(files);
}

// ---------------------------------------------------------------------------------------------
// Child processes

double since(Clock::time_point t0) {
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

// argv and envp as the exec calls want them, built before fork.
struct ExecArgs {
    std::vector<std::string> argStore, envStore;  // owned strings
    std::vector<char*> argv, envp;                 // null-terminated pointer arrays
    ExecArgs(std::vector<std::string> args, std::vector<std::string> env)
        : argStore(std::move(args)), envStore(std::move(env)) {
        for (auto& s : argStore) argv.push_back(s.data());
        argv.push_back(nullptr);
        for (auto& s : envStore) envp.push_back(s.data());
        envp.push_back(nullptr);
    }
};

// The environment of an editor under test: its own home, a common terminal, a UTF-8 locale.
std::vector<std::string> editorEnv(const std::string& home) {
    const char* path = std::getenv("PATH");
    return {"HOME=" + home, "TERM=xterm-256color", "LANG=C.UTF-8",
            std::string("PATH=") + (path ? path : "/usr/bin:/bin")};
}

// Runs a command and returns its wall time in seconds, or -1. Its standard output goes to
// /dev/null, or through a pipe into `captured` when that is given: some tools (grep) notice
// /dev/null and stop at the first match. The locale is UTF-8, as in the editors.
double timeCommand(const std::vector<std::string>& args, std::string* captured = nullptr) {
    const char* path = std::getenv("PATH");
    ExecArgs ex(args, {"LC_ALL=C.UTF-8", std::string("PATH=") + (path ? path : "/usr/bin:/bin")});
    int fds[2] = {-1, -1};
    if (captured && pipe(fds) != 0) return -1;
    auto t0 = Clock::now();
    pid_t pid = fork();
    if (pid < 0) {
        if (captured) close(fds[0]), close(fds[1]);
        return -1;
    }
    if (pid == 0) {
        int out = captured ? fds[1] : open("/dev/null", O_WRONLY);
        if (out >= 0) dup2(out, 1);
        if (captured) close(fds[0]);
        execvpe(ex.argv[0], ex.argv.data(), ex.envp.data());
        _exit(127);
    }
    if (captured) {
        close(fds[1]);
        captured->clear();
        char buf[65536];
        ssize_t n;
        while ((n = read(fds[0], buf, sizeof buf)) != 0)
            if (n > 0) captured->append(buf, size_t(n));
            else if (errno != EINTR) break;
        close(fds[0]);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    double sec = since(t0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) > 1) return -1;  // grep answers 1 for no match
    return sec;
}

// Display width of a character: 2 for East Asian wide and fullwidth ranges, 0 for the
// combining marks the generated text can hold, else 1. Enough to place cells as a terminal does.
int charWidth(char32_t c) {
    if ((c >= 0x0300 && c <= 0x036F) || c == 0x3099 || c == 0x309A) return 0;
    if ((c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0x303E) ||
        (c >= 0x3041 && c <= 0x33FF) || (c >= 0x3400 && c <= 0x4DBF) ||
        (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xA000 && c <= 0xA4CF) ||
        (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
        (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
        (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x1F300 && c <= 0x1F64F) ||
        (c >= 0x1F900 && c <= 0x1F9FF) || (c >= 0x20000 && c <= 0x3FFFD))
        return 2;
    return 1;
}

// What a terminal would show: a grid of cells fed with the program's output. Editors send only
// what changed, skipping cells that already hold the right character, so markers are looked
// for in the rows of this grid, not in the byte stream. It knows the sequences a full-screen
// program uses to draw (cursor moves, erases, insert and delete of characters and lines,
// scroll regions, the alternate screen); colours and modes are ignored. Cursor position
// queries are answered.
struct Screen {
    int rows = 0, cols = 0;          // size in cells
    std::vector<std::string> cells;  // rows*cols; UTF-8 of one character, "" right of a wide one
    int row = 0, col = 0;            // cursor, 0-based
    bool wrapPending = false;        // the last column was written; the next character wraps
    bool autoWrap = true;            // DECAWM
    int top = 0, bottom = 0;         // scroll region, inclusive rows
    int savedRow = 0, savedCol = 0;  // saved cursor
    enum State : uint8_t { Ground, Esc, EscIntermediate, Csi, Str, StrEsc } state = Ground;
    std::string params;              // parameter and intermediate bytes of the current CSI
    char32_t pendingChar = 0;        // UTF-8 character being assembled
    int pendingBytes = 0;            // continuation bytes still expected
    std::string answers;             // replies to send back to the program
    size_t bytesFed = 0;             // output bytes seen so far

    void resize(int r, int c) {
        rows = r;
        cols = c;
        cells.assign(size_t(r * c), std::string(1, ' '));
        top = 0;
        bottom = r - 1;
    }
    std::string& cell(int r, int c) { return cells[size_t(r * cols + c)]; }

    std::string rowText(int r) const {
        std::string out;
        for (int c = 0; c < cols; c++) out += cells[size_t(r * cols + c)];
        while (!out.empty() && out.back() == ' ') out.pop_back();
        return out;
    }
    bool contains(const std::string& text) const {
        for (int r = 0; r < rows; r++)
            if (rowText(r).find(text) != std::string::npos) return true;
        return false;
    }
    // The rows that are not blank, for failure reports.
    std::string dump() const {
        std::string out;
        for (int r = 0; r < rows; r++) {
            std::string t = rowText(r);
            if (!t.empty()) out += "\n        " + std::to_string(r + 1) + ": " + t;
        }
        return out.empty() ? " (blank screen)" : out;
    }

    void clearCells(int r, int from, int to) {  // [from, to)
        for (int c = std::max(from, 0); c < std::min(to, cols); c++) cell(r, c).assign(1, ' ');
    }
    void copyRow(int to, int from) {
        for (int c = 0; c < cols; c++) cell(to, c) = cell(from, c);
    }
    // Moves rows [first, bottom] of the region up by n (n < 0: down), blanking what is uncovered.
    void scrollRows(int first, int last, int n) {
        if (first > last) return;
        if (n > 0) {
            for (int r = first; r <= last; r++)
                if (r + n <= last) copyRow(r, r + n);
                else clearCells(r, 0, cols);
        } else if (n < 0) {
            for (int r = last; r >= first; r--)
                if (r + n >= first) copyRow(r, r + n);
                else clearCells(r, 0, cols);
        }
    }
    void moveTo(int r, int c) {
        row = std::clamp(r, 0, rows - 1);
        col = std::clamp(c, 0, cols - 1);
        wrapPending = false;
    }
    void lineFeed() {
        wrapPending = false;
        if (row == bottom) scrollRows(top, bottom, 1);
        else if (row < rows - 1) row++;
    }
    void reverseLineFeed() {
        wrapPending = false;
        if (row == top) scrollRows(top, bottom, -1);
        else if (row > 0) row--;
    }

    void put(char32_t ch) {
        int w = charWidth(ch);
        std::string bytes;
        appendUtf8(bytes, ch);
        if (w == 0) {  // a combining mark joins the character before the cursor
            int c = wrapPending ? col : col - 1;
            while (c > 0 && cell(row, c).empty()) c--;
            if (c >= 0) cell(row, c) += bytes;
            return;
        }
        if (wrapPending || col + w > cols) {
            if (autoWrap) {
                col = 0;
                lineFeed();
            } else {
                col = cols - w;
            }
        }
        wrapPending = false;
        if (cell(row, col).empty() && col > 0)
            cell(row, col - 1).assign(1, ' ');  // half of a wide character is overwritten
        int end = col + w;
        if (end < cols && cell(row, end).empty()) cell(row, end).assign(1, ' ');
        cell(row, col) = bytes;
        if (w == 2) cell(row, col + 1) = "";
        if (end >= cols) {
            col = cols - 1;
            wrapPending = true;
        } else {
            col = end;
        }
    }

    int param(size_t i, int fallback) const {
        std::vector<int> v;
        int cur = -1;
        for (char c : params) {
            if (c >= '0' && c <= '9') cur = std::min((cur < 0 ? 0 : cur * 10) + (c - '0'), 99999);
            else if (c == ';') {
                v.push_back(cur);
                cur = -1;
            }
        }
        v.push_back(cur);
        return i < v.size() && v[i] > 0 ? v[i] : fallback;
    }

    void csi(char final) {
        bool priv = !params.empty() && params[0] == '?';
        int n = param(0, 1);
        switch (final) {
        case 'A': moveTo(row - n, col); break;
        case 'B': moveTo(row + n, col); break;
        case 'C': moveTo(row, col + n); break;
        case 'D': moveTo(row, col - n); break;
        case 'E': moveTo(row + n, 0); break;
        case 'F': moveTo(row - n, 0); break;
        case 'G': case '`': moveTo(row, n - 1); break;
        case 'd': moveTo(n - 1, col); break;
        case 'H': case 'f': moveTo(param(0, 1) - 1, param(1, 1) - 1); break;
        case 'K': {
            int mode = param(0, 0);
            if (mode == 0) clearCells(row, col, cols);
            else if (mode == 1) clearCells(row, 0, col + 1);
            else clearCells(row, 0, cols);
            break;
        }
        case 'J': {
            int mode = param(0, 0);
            if (mode == 0) {
                clearCells(row, col, cols);
                for (int r = row + 1; r < rows; r++) clearCells(r, 0, cols);
            } else if (mode == 1) {
                for (int r = 0; r < row; r++) clearCells(r, 0, cols);
                clearCells(row, 0, col + 1);
            } else {
                for (int r = 0; r < rows; r++) clearCells(r, 0, cols);
            }
            break;
        }
        case 'X': clearCells(row, col, col + n); break;
        case '@':
            for (int c = cols - 1; c >= col; c--)
                if (c - n >= col) cell(row, c) = cell(row, c - n);
                else cell(row, c).assign(1, ' ');
            break;
        case 'P':
            for (int c = col; c < cols; c++)
                if (c + n < cols) cell(row, c) = cell(row, c + n);
                else cell(row, c).assign(1, ' ');
            break;
        case 'L':
            if (row >= top && row <= bottom) scrollRows(row, bottom, -n);
            break;
        case 'M':
            if (row >= top && row <= bottom) scrollRows(row, bottom, n);
            break;
        case 'S': scrollRows(top, bottom, n); break;
        case 'T': if (!priv) scrollRows(top, bottom, -n); break;
        case 'r':
            if (priv) break;
            top = std::clamp(param(0, 1) - 1, 0, rows - 1);
            bottom = std::clamp(param(1, rows) - 1, 0, rows - 1);
            if (top >= bottom) {
                top = 0;
                bottom = rows - 1;
            }
            moveTo(0, 0);
            break;
        case 's': savedRow = row; savedCol = col; break;
        case 'u': moveTo(savedRow, savedCol); break;
        case 'h': case 'l': {
            bool on = final == 'h';
            if (priv && (params == "?7")) autoWrap = on;
            if (priv && (params == "?1049" || params == "?47" || params == "?1047")) {
                for (int r = 0; r < rows; r++) clearCells(r, 0, cols);
                if (on && params == "?1049") savedRow = row, savedCol = col;
            }
            break;
        }
        case 'n':
            if (!priv && param(0, 0) == 6)
                answers += "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(col + 1) + "R";
            break;
        default: break;  // colours, modes and anything else leave the cells alone
        }
    }

    void control(unsigned char c) {
        switch (c) {
        case '\r': col = 0; wrapPending = false; break;
        case '\n': case 0x0B: case 0x0C: lineFeed(); break;
        case '\b': if (col > 0) col--; wrapPending = false; break;
        case '\t': moveTo(row, std::min(cols - 1, (col / 8 + 1) * 8)); break;
        default: break;
        }
    }

    void feed(const char* p, size_t n) {
        bytesFed += n;
        for (size_t i = 0; i < n; i++) {
            unsigned char c = static_cast<unsigned char>(p[i]);
            switch (state) {
            case Ground:
                if (pendingBytes > 0) {
                    if ((c & 0xC0) == 0x80) {
                        pendingChar = (pendingChar << 6) | (c & 0x3F);
                        if (--pendingBytes == 0) put(pendingChar);
                        break;
                    }
                    pendingBytes = 0;
                    put(0xFFFD);  // a broken sequence shows as one replacement character
                }
                if (c == 0x1B) state = Esc;
                else if (c < 0x20 || c == 0x7F) control(c);
                else if (c < 0x80) put(c);
                else if ((c >> 5) == 6) pendingChar = c & 0x1F, pendingBytes = 1;
                else if ((c >> 4) == 14) pendingChar = c & 0x0F, pendingBytes = 2;
                else if ((c >> 3) == 30) pendingChar = c & 0x07, pendingBytes = 3;
                else put(0xFFFD);
                break;
            case Esc:
                state = Ground;
                if (c == '[') {
                    state = Csi;
                    params.clear();
                } else if (c == ']' || c == 'P' || c == '_' || c == '^' || c == 'X') {
                    state = Str;
                } else if (c >= 0x20 && c <= 0x2F) {
                    state = EscIntermediate;
                } else if (c == '7') {
                    savedRow = row, savedCol = col;
                } else if (c == '8') {
                    moveTo(savedRow, savedCol);
                } else if (c == 'D') {
                    lineFeed();
                } else if (c == 'E') {
                    col = 0;
                    lineFeed();
                } else if (c == 'M') {
                    reverseLineFeed();
                } else if (c == 'c') {
                    resize(rows, cols);
                    moveTo(0, 0);
                }
                break;
            case EscIntermediate:
                if (c >= 0x30) state = Ground;
                break;
            case Csi:
                if (c >= 0x40 && c <= 0x7E) {
                    state = Ground;
                    csi(char(c));
                } else if (c == 0x1B) {
                    state = Esc;
                } else {
                    params += char(c);
                }
                break;
            case Str:  // ends with BEL or ESC backslash
                if (c == 0x07) state = Ground;
                else if (c == 0x1B) state = StrEsc;
                break;
            case StrEsc: state = (c == '\\') ? Ground : Str; break;
            }
        }
    }
};

// A program running on a pseudo-terminal, with the screen its output draws.
struct PtySession {
    pid_t pid = -1;          // the child, -1 once reaped
    int master = -1;         // our side of the pty
    Screen screen;           // what a terminal of the pty's size would show
    bool eof = false;        // the child closed the terminal
    int status = 0;          // wait status once reaped
    long maxRssKiB = 0;      // peak resident size from wait4, once reaped
};

bool spawnInPty(PtySession& s, const std::vector<std::string>& args,
                const std::vector<std::string>& env, const Options& opt) {
    s.master = posix_openpt(O_RDWR | O_NOCTTY);
    if (s.master < 0 || grantpt(s.master) != 0 || unlockpt(s.master) != 0) return false;
    std::string slaveName = ptsname(s.master);
    winsize ws{};
    ws.ws_col = static_cast<unsigned short>(opt.cols);
    ws.ws_row = static_cast<unsigned short>(opt.rows);
    s.screen.resize(opt.rows, opt.cols);
    ioctl(s.master, TIOCSWINSZ, &ws);
    ExecArgs ex(args, env);
    s.pid = fork();
    if (s.pid < 0) return false;
    if (s.pid == 0) {
        setsid();
        int slave = open(slaveName.c_str(), O_RDWR);
        if (slave < 0) _exit(126);
        ioctl(slave, TIOCSCTTY, 0);
        dup2(slave, 0);
        dup2(slave, 1);
        dup2(slave, 2);
        if (slave > 2) close(slave);
        close(s.master);
        // Files an editor leaves where it runs (autosaves, dead-buffer dumps) go to its home.
        for (const std::string& e : env)
            if (e.rfind("HOME=", 0) == 0 && chdir(e.c_str() + 5) != 0) _exit(126);
        execve(ex.argv[0], ex.argv.data(), ex.envp.data());
        _exit(127);
    }
    fcntl(s.master, F_SETFL, fcntl(s.master, F_GETFL) | O_NONBLOCK);
    return true;
}

// Reads whatever the child printed within waitMs milliseconds.
void pump(PtySession& s, int waitMs) {
    if (s.eof) {
        if (waitMs > 0) usleep(useconds_t(waitMs) * 1000);
        return;
    }
    pollfd p{s.master, POLLIN, 0};
    if (poll(&p, 1, waitMs) <= 0) return;
    char buf[65536];
    for (;;) {
        ssize_t n = read(s.master, buf, sizeof buf);
        if (n > 0) {
            s.screen.feed(buf, size_t(n));
            if (!s.screen.answers.empty()) {
                ssize_t w = write(s.master, s.screen.answers.data(), s.screen.answers.size());
                (void)w;  // a lost answer only slows the program down
                s.screen.answers.clear();
            }
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
        s.eof = true;  // EIO once the child closed its side
        return;
    }
}

// Waits until `marker` is on the screen; false on timeout or exit.
bool waitForText(PtySession& s, const std::string& marker, double timeoutSec) {
    auto deadline = Clock::now() + std::chrono::duration<double>(timeoutSec);
    for (;;) {
        if (s.screen.contains(marker)) return true;
        if (s.eof || Clock::now() >= deadline) return false;
        pump(s, 20);
    }
}

void sendBytes(PtySession& s, const char* bytes) {
    size_t n = std::strlen(bytes);
    while (n > 0) {
        ssize_t w = write(s.master, bytes, n);
        if (w > 0) {
            bytes += w;
            n -= size_t(w);
        } else if (w < 0 && errno != EAGAIN && errno != EINTR) {
            return;
        } else {
            pump(s, 5);  // make room: the child may be blocked writing to us
        }
    }
}

// Peak resident size of a running process in KiB (VmHWM), or 0.
long peakResidentKiB(pid_t pid) {
    std::string path = "/proc/" + std::to_string(pid) + "/status";
    FILE* f = std::fopen(path.c_str(), "r");
    if (!f) return 0;
    char line[256];
    long kib = 0;
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, "VmHWM:", 6) == 0) kib = std::atol(line + 6);
    std::fclose(f);
    return kib;
}

// A yes/no question is on the screen.
bool showsQuestion(const Screen& screen) {
    return screen.contains("Y/N") || screen.contains("y/n");
}

// Tries a gentle quit with `quitKeys`, answering "y" to up to three yes/no questions, then
// SIGTERM, then SIGKILL, and reaps the child. True when the keys alone ended it.
bool endSession(PtySession& s, const char* quitKeys) {
    bool clean = false;
    // Waits up to `sec` seconds for the exit; with `atQuestion`, gives up early once a question
    // is on the screen and something was drawn since `drawnBefore`.
    auto waitExit = [&](double sec, bool atQuestion, size_t drawnBefore) {
        auto deadline = Clock::now() + std::chrono::duration<double>(sec);
        int status = 0;
        rusage ru{};
        while (Clock::now() < deadline) {
            pid_t r = wait4(s.pid, &status, WNOHANG, &ru);
            if (r == s.pid) {
                s.status = status;
                s.maxRssKiB = ru.ru_maxrss;
                s.pid = -1;
                return true;
            }
            if (atQuestion && s.screen.bytesFed > drawnBefore && showsQuestion(s.screen))
                return false;
            pump(s, 20);
        }
        return false;
    };
    if (s.pid > 0 && quitKeys && !s.eof) {
        size_t drawn = s.screen.bytesFed;
        sendBytes(s, quitKeys);
        for (int asked = 0; !clean && asked <= 3; asked++) {
            clean = waitExit(3, true, drawn);
            if (clean || !showsQuestion(s.screen)) break;
            drawn = s.screen.bytesFed;
            sendBytes(s, "y");
        }
    }
    if (s.pid > 0) {
        kill(s.pid, SIGTERM);
        if (!waitExit(3, false, 0)) {
            kill(s.pid, SIGKILL);
            int status = 0;
            rusage ru{};
            wait4(s.pid, &status, 0, &ru);
            s.status = status;
            s.maxRssKiB = ru.ru_maxrss;
            s.pid = -1;
        }
    }
    if (s.master >= 0) close(s.master);
    s.master = -1;
    return clean;
}

// ---------------------------------------------------------------------------------------------
// Editor runs

// What one start of an editor gave.
struct EditorRun {
    bool ok = false;             // both markers seen
    double firstSec = NAN;       // start to first screen
    double lastSec = NAN;        // go-to-last-line key to the last line on screen
    long peakKiB = 0;            // peak resident size
    bool japaneseShown = false;  // the Japanese marker of line 2 was drawn
    bool quitClean = false;      // the quit keys ended it, without a signal
    std::string failure;         // what went wrong, with the screen at that moment
};


// Why a run stopped early: the child's exit, or a timeout; ends the session.
std::string stopReason(PtySession& s, const char* stage) {
    bool exited = s.eof;
    endSession(s, nullptr);
    std::string why = "timed out";
    if (exited && WIFEXITED(s.status))
        why = "exited with status " + std::to_string(WEXITSTATUS(s.status));
    else if (exited && WIFSIGNALED(s.status))
        why = "killed by signal " + std::to_string(WTERMSIG(s.status));
    return why + " before " + stage + "; the screen:" + s.screen.dump();
}

// Starts an editor on `file`, waits for the first screen, sends `lastKeys` and waits for the
// last line, reads the peak memory, and quits with `quitKeys`.
EditorRun runEditor(const Options& opt, std::vector<std::string> args, const std::string& file,
                    const char* lastKeys, const char* quitKeys) {
    EditorRun run;
    std::string home = opt.dir + "/home";
    std::error_code ec;
    fs::remove_all(home, ec);  // no history from an earlier run may move the cursor
    fs::create_directories(home, ec);
    fs::path path = file;
    fs::path swap = path.parent_path() / ("." + path.filename().string() + ".swp");
    fs::remove(swap, ec);  // a stale vim swap file would stop vim at a question

    args.push_back(file);
    PtySession s;
    auto t0 = Clock::now();
    if (!spawnInPty(s, args, editorEnv(home), opt)) {
        run.failure = std::string("cannot start: ") + std::strerror(errno);
        endSession(s, nullptr);
        return run;
    }
    if (!waitForText(s, FirstMarker, opt.timeoutSec)) {
        run.failure = stopReason(s, "the first screen");
        return run;
    }
    run.firstSec = since(t0);
    run.japaneseShown = waitForText(s, JapaneseMarker, 2.0);

    auto t1 = Clock::now();
    sendBytes(s, lastKeys);
    if (!waitForText(s, LastMarker, opt.timeoutSec)) {
        run.peakKiB = peakResidentKiB(s.pid);
        run.failure = stopReason(s, "the last line");
        return run;
    }
    run.lastSec = since(t1);
    run.peakKiB = peakResidentKiB(s.pid);
    run.quitClean = endSession(s, quitKeys);
    if (run.peakKiB == 0) run.peakKiB = s.maxRssKiB;
    run.ok = true;
    return run;
}

// ---------------------------------------------------------------------------------------------
// Report

double median(std::vector<double> v) {
    v.erase(std::remove_if(v.begin(), v.end(), [](double x) { return !(x >= 0); }), v.end());
    if (v.empty()) return NAN;
    std::sort(v.begin(), v.end());
    size_t m = v.size() / 2;
    return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

// Medians of the runs of one editor on one file.
struct EditorSummary {
    std::string label;            // row name in the report
    bool measured = false;        // the editor was run at all
    std::vector<EditorRun> runs;  // one per round
    double firstSec = NAN, lastSec = NAN, peakMiB = NAN;  // medians over successful runs
    int okRuns = 0;               // runs that saw both markers
    bool japaneseAlways = true;   // every successful run drew the Japanese marker
    void summarise() {
        std::vector<double> first, last, peak;
        for (auto& r : runs) {
            if (!r.ok) continue;
            okRuns++;
            first.push_back(r.firstSec);
            last.push_back(r.lastSec);
            peak.push_back(double(r.peakKiB) / 1024.0);
            japaneseAlways = japaneseAlways && r.japaneseShown;
        }
        firstSec = median(first);
        lastSec = median(last);
        peakMiB = median(peak);
    }
};

std::string fmtSec(double s) {
    if (std::isnan(s)) return "-";
    char b[32];
    std::snprintf(b, sizeof b, "%.3f s", s);
    return b;
}

std::string fmtMs(double s) {
    if (std::isnan(s)) return "-";
    char b[32];
    std::snprintf(b, sizeof b, "%.1f ms", s * 1000);
    return b;
}

std::string fmtMiB(double m) {
    if (std::isnan(m)) return "-";
    char b[32];
    std::snprintf(b, sizeof b, "%.1f MiB", m);
    return b;
}

void printEditorRow(const EditorSummary& e, int runs) {
    if (!e.measured) {
        std::printf("  %-26s not run\n", e.label.c_str());
        return;
    }
    std::printf("  %-26s %12s %12s %12s   (%d/%d runs)\n", e.label.c_str(),
                fmtSec(e.firstSec).c_str(), fmtMs(e.lastSec).c_str(),
                fmtMiB(e.peakMiB).c_str(), e.okRuns, runs);
    for (size_t i = 0; i < e.runs.size(); i++)
        if (!e.runs[i].ok)
            std::printf("      run %zu failed: %s\n", i + 1, e.runs[i].failure.c_str());
}

void printCommandRow(const char* label, double sec) {
    std::printf("  %-26s %12s\n", label, std::isnan(sec) ? "failed" : fmtSec(sec).c_str());
}

// One target line: the measured ratio against its limit.
void printTarget(const char* what, double ratio, double limit, const char* against) {
    if (std::isnan(ratio)) {
        std::printf("  %-34s   -      (target <= %.1fx %s): not measured\n", what, limit, against);
        return;
    }
    std::printf("  %-34s %6.2fx  (target <= %.1fx %s): %s\n", what, ratio, limit, against,
                ratio <= limit ? "met" : "MISSED");
}

bool executable(const std::string& path) { return access(path.c_str(), X_OK) == 0; }

// zib searching the whole file: regular expressions on, the search text entered with ^Q F,
// then page down (the next match while matches are marked) from the first line; the time is
// from that key to the last line on the screen. The expression matches the last line only,
// and the brackets keep the prompt's echo of it from looking like the marker.
double zibSearchToLastLine(const Options& opt, const TestFiles& files, const std::string& regex,
                           std::string& failure) {
    std::string home = opt.dir + "/home";
    std::error_code ec;
    fs::remove_all(home, ec);
    fs::create_directories(home, ec);
    PtySession s;
    std::vector<std::string> args = {opt.zib, "-D", "SearchReg=on", "-D", "NoCase=off", files.utf8Path};
    if (!spawnInPty(s, args, editorEnv(home), opt)) {
        failure = "cannot start zib";
        return NAN;
    }
    if (!waitForText(s, FirstMarker, opt.timeoutSec)) {
        failure = stopReason(s, "the first screen");
        return NAN;
    }
    sendBytes(s, "\x11" "f");
    pump(s, 200);
    sendBytes(s, (regex + "\r").c_str());
    pump(s, 200);
    auto t0 = Clock::now();
    sendBytes(s, "\x03");
    if (!waitForText(s, LastMarker, opt.timeoutSec)) {
        failure = stopReason(s, "the last match");
        return NAN;
    }
    double sec = since(t0);
    endSession(s, "\x1b" "Q");
    return sec;
}

int runSearchMode(const Options& opt, const TestFiles& files) {
    const std::string lastLine = "ZIBBENCH-LAST-L[I]NE";
    std::string regex = opt.searchRegex.empty() ? lastLine : opt.searchRegex;
    std::vector<double> grepUtf8, grepLast, zibLast;
    std::string count, lastCount;  // matching lines, as grep -c prints them
    timeCommand({"cat", files.utf8Path});  // warm the page cache
    std::string failure;
    for (int i = 0; i < opt.runs; i++) {
        grepUtf8.push_back(timeCommand({"grep", "-c", "-E", regex, files.utf8Path}, &count));
        grepLast.push_back(timeCommand({"grep", "-c", "-E", lastLine, files.utf8Path}, &lastCount));
        if (executable(opt.zib)) zibLast.push_back(zibSearchToLastLine(opt, files, lastLine, failure));
    }
    while (!count.empty() && (count.back() == '\n')) count.pop_back();
    std::printf("\nregular-expression search (median of %d runs)\n", opt.runs);
    double grepSec = median(grepUtf8);
    std::printf("  /%s/\n", regex.c_str());
    printCommandRow("grep -c -E, UTF-8 file", grepSec);
    if (!std::isnan(grepSec)) std::printf("  %-26s %12s\n", "matching lines", count.c_str());
    std::printf("  /%s/ (the last line only)\n", lastLine.c_str());
    double grepLastSec = median(grepLast);
    printCommandRow("grep -c -E, UTF-8 file", grepLastSec);
    double zibSec = zibLast.empty() ? NAN : median(zibLast);
    printCommandRow("zib, first line to match", zibSec);
    if (!failure.empty()) std::printf("  zib failed: %s\n", failure.c_str());
    if (!std::isnan(zibSec) && !std::isnan(grepLastSec))
        std::printf("  %-26s %12.2fx grep\n", "zib against grep", zibSec / grepLastSec);
    return std::isnan(grepSec) ? 1 : 0;
}

// ---------------------------------------------------------------------------------------------
// Beside the peers: zib and other terminal editors measured in the same rounds

// How a known editor is started and driven. The command line holds {file} where the file goes;
// key strings are sent as they are. The search sends `searchOpen`, the expression and
// `searchArm` untimed, then times `searchGo` until the last line is on the screen. An editor
// that searches as the expression is typed has no `searchGo`: the expression itself is timed.
// ^S is left out of every key string: the pty may take it for flow control.
struct PeerKeys {
    const char* name;        // what --peers calls it
    const char* command;     // default command line
    const char* lastKeys;    // go to the last line
    const char* quitKeys;    // quit an unmodified file
    const char* searchOpen;  // opens a regular-expression search prompt; null: no search
    const char* regex;       // the expression, matching only the last line, in its syntax
    const char* searchArm;   // sent after the expression, untimed
    const char* searchGo;    // starts the search; timed
};

// The brackets keep the prompt's echo of the expression from looking like the marker.
const PeerKeys KnownPeers[] = {
    {"vim", "vim -u NONE -N {file}", "G", "\x1b:qa!\r", "/", "ZIBBENCH-LAST-L[I]NE", "", "\r"},
    {"joe", "joe {file}", "\x0b" "v", "\x03", "\x0b" "f", "ZIBBENCH-LAST-L\\[I]NE", "\r", "\r"},
    {"ne", "ne {file}", "\x1b" "e", "\x1b" "q", "\x1f", "ZIBBENCH-LAST-L[I]NE", "", "\r"},
    {"nano", "nano {file}", "\x1b/", "\x18", "\x17\x1bR", "ZIBBENCH-LAST-L[I]NE", "", "\r"},
    {"mg", "mg {file}", "\x1b>", "\x18\x03", "\x1bxre-search-forward\r", "ZIBBENCH-LAST-L[I]NE", "", "\r"},
    {"micro", "micro {file}", "\x1b[1;5F", "\x11", "\x06", "ZIBBENCH-LAST-L[I]NE", "", ""},
};

// One editor of the comparison with its figures (medians over the rounds).
struct PeerEntry {
    PeerKeys keys{};                     // how to drive it
    std::string command;                 // command line with {file}
    bool isZib = false;                  // the editor under test
    std::vector<double> utf8, sjis, euc, last, search, peak;  // per round
    bool sjisJapanese = false, eucJapanese = false;           // the Japanese marker was drawn
    std::string failure;                 // the first failure seen, for the report
    std::map<std::string, double> bytes;  // term_bytes figures by name
};

std::vector<std::string> splitCommand(const std::string& command, const std::string& file) {
    std::vector<std::string> args;
    size_t i = 0;
    while (i < command.size()) {
        while (i < command.size() && command[i] == ' ') i++;
        size_t j = command.find(' ', i);
        if (j == std::string::npos) j = command.size();
        if (j > i) {
            std::string word = command.substr(i, j - i);
            size_t at = word.find("{file}");
            if (at != std::string::npos) word.replace(at, 6, file);
            args.push_back(word);
        }
        i = j;
    }
    return args;
}

// The EUC-JP copy of the UTF-8 file, converted once and kept beside it.
bool makeEucCopy(const TestFiles& files, std::string& eucPath) {
    eucPath = files.utf8Path.substr(0, files.utf8Path.size() - 9) + ".eucjp.txt";
    if (fs::exists(eucPath)) return true;
    iconv_t cd = iconv_open("EUC-JP", "UTF-8");
    if (cd == iconv_t(-1)) return false;
    FILE* in = std::fopen(files.utf8Path.c_str(), "rb");
    std::string tmp = eucPath + ".tmp";
    FILE* out = std::fopen(tmp.c_str(), "wb");
    bool ok = in && out;
    char line[65536];
    std::string converted;
    while (ok && std::fgets(line, sizeof line, in)) {
        ok = convertLine(cd, line, converted) &&
             std::fwrite(converted.data(), 1, converted.size(), out) == converted.size();
    }
    iconv_close(cd);
    if (in) std::fclose(in);
    if (out) ok = std::fclose(out) == 0 && ok;
    std::error_code ec;
    if (ok) fs::rename(tmp, eucPath, ec);
    else fs::remove(tmp, ec);
    return ok && !ec;
}

// Loads `file` to its first screen and goes to the last line; records the figures.
void runPeerLoad(const Options& opt, PeerEntry& p, const std::string& file,
                 std::vector<double>& first, bool* japanese, bool withLast) {
    std::vector<std::string> args = splitCommand(p.command, "{file}");
    // runEditor appends the file; the word that names it is dropped here.
    args.erase(std::remove(args.begin(), args.end(), std::string("{file}")), args.end());
    EditorRun r = runEditor(opt, args, file, p.keys.lastKeys, p.keys.quitKeys);
    first.push_back(r.ok ? r.firstSec : NAN);
    if (japanese && r.ok) *japanese = r.japaneseShown;
    if (withLast) {
        p.last.push_back(r.ok ? r.lastSec : NAN);
        p.peak.push_back(r.ok ? double(r.peakKiB) / 1024.0 : NAN);
    }
    if (!r.ok && p.failure.empty()) p.failure = r.failure;
}

// Regular-expression search from line 1 to the last line; NAN when the editor has no search
// the benchmark can drive or it failed.
double runPeerSearch(const Options& opt, PeerEntry& p, const std::string& file) {
    if (!p.keys.searchOpen) return NAN;
    std::string home = opt.dir + "/home";
    std::error_code ec;
    fs::remove_all(home, ec);
    fs::create_directories(home, ec);
    PtySession s;
    if (!spawnInPty(s, splitCommand(p.command, file), editorEnv(home), opt)) return NAN;
    if (!waitForText(s, FirstMarker, opt.timeoutSec)) {
        if (p.failure.empty()) p.failure = stopReason(s, "the first screen (search)");
        return NAN;
    }
    pump(s, 300);
    sendBytes(s, p.keys.searchOpen);
    pump(s, 300);
    bool incremental = !*p.keys.searchGo;
    auto t0 = Clock::now();
    sendBytes(s, p.keys.regex);
    if (!incremental) {
        pump(s, 200);
        sendBytes(s, p.keys.searchArm);
        pump(s, 200);
        t0 = Clock::now();
        sendBytes(s, p.keys.searchGo);
    }
    if (!waitForText(s, LastMarker, opt.timeoutSec)) {
        if (p.failure.empty()) p.failure = stopReason(s, "the last match");
        return NAN;
    }
    double sec = since(t0);
    endSession(s, p.keys.quitKeys);
    return sec;
}

// The terminal-output figures of term_bytes for one editor, by name ("typed_char" ...).
void runTermBytes(const std::string& tool, PeerEntry& p, const std::string& file) {
    std::string out;
    std::string cmd = p.command;
    if (timeCommand({tool, "--file", file, "--cmd", cmd}, &out) < 0) return;
    size_t i = 0;
    while (i < out.size()) {
        size_t j = out.find('\n', i);
        if (j == std::string::npos) j = out.size();
        std::string line = out.substr(i, j - i);
        size_t sp = line.find(' ');
        if (sp != std::string::npos) {
            char* end = nullptr;
            double v = std::strtod(line.c_str() + sp + 1, &end);
            if (end && end != line.c_str() + sp + 1) p.bytes[line.substr(0, sp)] = v;
        }
        i = j + 1;
    }
}

int runPeersMode(const Options& opt, const TestFiles& files) {
    std::string eucPath;
    if (!makeEucCopy(files, eucPath)) {
        std::fprintf(stderr, "open_big: cannot make the EUC-JP copy\n");
        return 1;
    }
    std::printf("       %s  %.1f MB EUC-JP LF\n", eucPath.c_str(),
                double(fs::file_size(eucPath)) / 1e6);

    std::vector<PeerEntry> eds;
    PeerEntry zib;
    zib.isZib = true;
    zib.keys = {"zib", "", "\x11" "c", "\x1b" "Q", "\x11" "f", "ZIBBENCH-LAST-L[I]NE", "\r",
                "\x03"};
    zib.command = opt.zib + " -D SearchReg=on -D NoCase=off {file}";
    eds.push_back(zib);
    for (const std::string& spec : opt.peers) {
        size_t eq = spec.find('=');
        std::string name = spec.substr(0, eq);
        PeerEntry p;
        bool known = false;
        for (const PeerKeys& k : KnownPeers)
            if (name == k.name) {
                p.keys = k;
                p.command = k.command;
                known = true;
            }
        if (!known) {
            std::printf("unknown peer %s: it needs keys this benchmark does not know\n",
                        name.c_str());
            continue;
        }
        if (eq != std::string::npos) p.command = spec.substr(eq + 1);
        std::vector<std::string> args = splitCommand(p.command, "x");
        std::string exe = args.empty() ? "" : args[0];
        if (exe.find('/') == std::string::npos)
            for (const char* dir : {"/usr/bin/", "/bin/", "/usr/local/bin/"})
                if (executable(dir + exe)) exe = dir + exe;
        if (!executable(exe)) {
            std::printf("peer %s: %s not found, left out\n", name.c_str(), exe.c_str());
            continue;
        }
        args[0] = exe;
        p.command.replace(0, p.command.find(' '), exe);
        eds.push_back(p);
    }
    bool haveTermBytes = executable(opt.termBytes);
    if (!haveTermBytes)
        std::printf("no term_bytes at %s: the byte rows read n/a\n", opt.termBytes.c_str());

    std::vector<double> iconvSjis, iconvEuc;
    timeCommand({"cat", files.utf8Path});
    timeCommand({"cat", files.sjisPath});
    timeCommand({"cat", eucPath});
    for (int round = 0; round < opt.runs; round++) {
        std::printf("round %d/%d\n", round + 1, opt.runs);
        std::fflush(stdout);
        iconvSjis.push_back(timeCommand({"iconv", "-f", "CP932", "-t", "UTF-8", files.sjisPath}));
        iconvEuc.push_back(timeCommand({"iconv", "-f", "EUC-JP", "-t", "UTF-8", eucPath}));
        for (PeerEntry& p : eds) {
            runPeerLoad(opt, p, files.utf8Path, p.utf8, nullptr, true);
            runPeerLoad(opt, p, files.sjisPath, p.sjis, &p.sjisJapanese, false);
            runPeerLoad(opt, p, eucPath, p.euc, &p.eucJapanese, false);
            p.search.push_back(runPeerSearch(opt, p, files.utf8Path));
        }
    }
    // Terminal output is counted, not timed: one pass is enough.
    if (haveTermBytes)
        for (PeerEntry& p : eds) {
            runTermBytes(opt.termBytes, p, files.utf8Path);
            auto shown = p.bytes.find("first_line_shown");
            if (shown != p.bytes.end() && shown->second <= 0)
                std::printf("%s: the first screen did not show the file's text (its first "
                            "line, and its Japanese as characters); its byte rows are not "
                            "measured\n",
                            p.keys.name);
        }

    // One row per figure: every editor's median, zib against the best peer, the target.
    struct Row {
        const char* label;     // what is measured
        const char* unit;      // "s", "ms", "MiB" or "B"
        std::function<double(const PeerEntry&)> value;  // the figure, NAN when missing
        std::string target;    // the target, as text
        bool ranked = true;    // fewer is better, so zib is compared with the best peer
    };
    auto med = [](const std::vector<double>& v) { return median(v); };
    auto bytesOf = [&](const char* name) {
        return [name, haveTermBytes](const PeerEntry& p) {
            // term_bytes gives -1 for what was no redraw of the file, and says when the
            // first screen never showed it: those figures are not measured, and never the
            // best peer's.
            auto it = p.bytes.find(name);
            auto shown = p.bytes.find("first_line_shown");
            bool real = haveTermBytes && it != p.bytes.end() && it->second >= 0 &&
                        (shown == p.bytes.end() || shown->second > 0);
            return real ? it->second : NAN;
        };
    };
    double iconvS = median(iconvSjis), iconvE = median(iconvEuc);
    std::vector<Row> rows = {
        {"load UTF-8, first screen", "s", [&](const PeerEntry& p) { return med(p.utf8); }, ""},
        {"load Shift_JIS", "s", [&](const PeerEntry& p) { return med(p.sjis); },
         "<= 1.0x iconv (" + fmtSec(iconvS) + ")"},
        {"load EUC-JP", "s", [&](const PeerEntry& p) { return med(p.euc); },
         "<= 1.0x iconv (" + fmtSec(iconvE) + ")"},
        {"go to the last line", "ms", [&](const PeerEntry& p) { return med(p.last) * 1000; }, ""},
        {"regex search to last line", "s", [&](const PeerEntry& p) { return med(p.search); },
         "<= 0.25 s"},
        {"peak memory, UTF-8", "MiB", [&](const PeerEntry& p) { return med(p.peak); },
         "< vim"},
        {"bytes, first screen", "B", bytesOf("first_screen"), "<= 2000"},
        {"bytes, typed character", "B", bytesOf("typed_char"), "<= 30"},
        {"bytes, one-line scroll", "B", bytesOf("scroll_line"), "<= 70"},
        {"bytes, page down", "B", bytesOf("page_down"), "<= 1450"},
        // Editors page by different amounts: these two rows compare the same work.
        {"page down, rows in", "rows", bytesOf("page_rows"), "", false},
        {"page down, B per row in", "B",
         [&](const PeerEntry& p) {
             double b = bytesOf("page_down")(p), r = bytesOf("page_rows")(p);
             return r > 0 ? b / r : NAN;
         },
         ""},
    };

    std::printf("\nmedians of %d runs, %dx%d pty\n", opt.runs, opt.cols, opt.rows);
    std::printf("%-27s", "");
    for (const PeerEntry& p : eds) std::printf("%9s", p.keys.name);
    std::printf("  %9s  %s\n", "zib/best", "target");
    for (const Row& r : rows) {
        std::printf("%-27s", (std::string(r.label) + " (" + r.unit + ")").c_str());
        double zibV = NAN, best = NAN;
        for (const PeerEntry& p : eds) {
            double v = r.value(p);
            if (std::isnan(v)) std::printf("%9s", "n/a");
            else if (std::strcmp(r.unit, "s") == 0) std::printf("%9.3f", v);
            else std::printf("%9.1f", v);
            if (p.isZib) zibV = v;
            else if (!std::isnan(v) && (std::isnan(best) || v < best)) best = v;
        }
        if (!r.ranked) std::printf("  %9s", "");
        else if (std::isnan(zibV) || std::isnan(best) || best <= 0) std::printf("  %9s", "n/a");
        else std::printf("  %8.2fx", zibV / best);
        std::printf("  %s\n", r.target.c_str());
    }
    std::printf("%-27s", "Japanese shown, SJIS/EUC");
    for (const PeerEntry& p : eds)
        std::printf("%9s", p.sjisJapanese && p.eucJapanese ? "yes" :
                           p.sjisJapanese ? "SJIS" : p.eucJapanese ? "EUC" : "no");
    std::printf("\n");

    std::printf("\ntargets\n");
    auto zibOf = [&](const Row& r) { return r.value(eds[0]); };
    auto check = [](const char* what, double v, double limit, const char* unit) {
        if (std::isnan(v)) std::printf("  %-34s %10s  (target <= %g%s): not measured\n", what,
                                       "n/a", limit, unit);
        else std::printf("  %-34s %10.3f  (target <= %g%s): %s\n", what, v, limit, unit,
                         v <= limit ? "met" : "MISSED");
    };
    check("bytes, typed character", zibOf(rows[7]), 30, " B");
    check("bytes, one-line scroll", zibOf(rows[8]), 70, " B");
    check("bytes, page down", zibOf(rows[9]), 1450, " B");
    check("bytes, first screen", zibOf(rows[6]), 2000, " B");
    check("regex search to last line", zibOf(rows[4]), 0.25, " s");
    check("Shift_JIS load / iconv", zibOf(rows[1]) / iconvS, 1.0, "x");
    check("EUC-JP load / iconv", zibOf(rows[2]) / iconvE, 1.0, "x");
    double vimPeak = NAN;
    for (const PeerEntry& p : eds)
        if (std::strcmp(p.keys.name, "vim") == 0) vimPeak = rows[5].value(p);
    check("peak memory / vim's", zibOf(rows[5]) / vimPeak, 1.0, "x (below)");

    for (const PeerEntry& p : eds)
        if (!p.failure.empty()) std::printf("\n%s failed once: %s\n", p.keys.name, p.failure.c_str());
    return eds[0].utf8.empty() || std::isnan(med(eds[0].utf8)) ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options opt;
    if (!parseOptions(argc, argv, opt)) return 2;
    std::signal(SIGPIPE, SIG_IGN);
    TestFiles files;
    if (!generateFiles(opt, files)) return 1;
    std::printf("files: %s  %.1f MB UTF-8 LF, %ld lines\n", files.utf8Path.c_str(),
                double(files.utf8Bytes) / 1e6, opt.lineCount);
    std::printf("       %s  %.1f MB Shift_JIS CRLF\n", files.sjisPath.c_str(),
                double(files.sjisBytes) / 1e6);
    if (opt.searchMode) return runSearchMode(opt, files);
    if (opt.peersMode) return runPeersMode(opt, files);

    bool haveZib = executable(opt.zib);
    bool haveVim = executable(opt.vim);
    if (!haveZib) std::printf("no editor at %s (give --zib PATH)\n", opt.zib.c_str());
    if (!haveVim) std::printf("no vim at %s: its column stays empty\n", opt.vim.c_str());

    const char* zibLast = "\x11" "c";       // ^Q C: go to the last line
    const char* zibQuit = "\x1b" "Q";       // Escape Q: quit
    EditorSummary zibUtf8, zibSjis, zibEuc, vimUtf8;
    zibUtf8.label = "zib, UTF-8 LF";
    zibSjis.label = "zib, Shift_JIS CRLF";
    zibEuc.label = "zib, EUC-JP LF";
    vimUtf8.label = "vim -u NONE -N, UTF-8";
    zibUtf8.measured = zibSjis.measured = zibEuc.measured = haveZib;
    vimUtf8.measured = haveVim;
    std::vector<double> catUtf8, catSjis, iconvSjis, iconvEuc;

    // Warm the page cache so no one pays for the disk.
    timeCommand({"cat", files.utf8Path});
    timeCommand({"cat", files.sjisPath});
    timeCommand({"cat", files.eucPath});

    // Rounds interleave every measurement, so a slow spell of the machine hits all of them.
    for (int round = 0; round < opt.runs; round++) {
        std::printf("round %d/%d\n", round + 1, opt.runs);
        std::fflush(stdout);
        catUtf8.push_back(timeCommand({"cat", files.utf8Path}));
        catSjis.push_back(timeCommand({"cat", files.sjisPath}));
        iconvSjis.push_back(timeCommand({"iconv", "-f", "CP932", "-t", "UTF-8", files.sjisPath}));
        iconvEuc.push_back(timeCommand({"iconv", "-f", "EUC-JP", "-t", "UTF-8", files.eucPath}));
        if (haveZib) {
            zibUtf8.runs.push_back(runEditor(opt, {opt.zib}, files.utf8Path, zibLast, zibQuit));
            zibSjis.runs.push_back(runEditor(opt, {opt.zib}, files.sjisPath, zibLast, zibQuit));
            zibEuc.runs.push_back(runEditor(opt, {opt.zib}, files.eucPath, zibLast, zibQuit));
        }
        if (haveVim)
            vimUtf8.runs.push_back(
                runEditor(opt, {opt.vim, "-u", "NONE", "-N"}, files.utf8Path, "G", "\x1b:qa!\r"));
    }
    for (EditorSummary* e : {&zibUtf8, &zibSjis, &zibEuc, &vimUtf8}) e->summarise();

    std::printf("\nmedians of %d runs, %dx%d pty\n", opt.runs, opt.cols, opt.rows);
    std::printf("  %-26s %12s %12s %12s\n", "", "first screen", "last line", "peak memory");
    printEditorRow(zibUtf8, opt.runs);
    printEditorRow(zibSjis, opt.runs);
    printEditorRow(zibEuc, opt.runs);
    printEditorRow(vimUtf8, opt.runs);
    printCommandRow("iconv CP932 to UTF-8", median(iconvSjis));
    printCommandRow("iconv EUC-JP to UTF-8", median(iconvEuc));
    printCommandRow("cat, UTF-8 file", median(catUtf8));
    printCommandRow("cat, Shift_JIS file", median(catSjis));

    double utf8MiB = double(files.utf8Bytes) / (1024.0 * 1024.0);
    std::printf("\ntargets\n");
    printTarget("UTF-8 open / vim open", zibUtf8.firstSec / vimUtf8.firstSec, 0.5, "vim");
    printTarget("Shift_JIS open / iconv", zibSjis.firstSec / median(iconvSjis), 1.0, "iconv");
    printTarget("EUC-JP open / iconv", zibEuc.firstSec / median(iconvEuc), 1.0, "iconv");
    printTarget("peak memory, UTF-8 file", zibUtf8.peakMiB / utf8MiB, 1.2, "UTF-8 size");
    printTarget("peak memory, Shift_JIS file", zibSjis.peakMiB / utf8MiB, 1.2, "UTF-8 size");
    std::printf("  %-34s %s (UTF-8), %s (Shift_JIS)\n", "last line", fmtMs(zibUtf8.lastSec).c_str(),
                fmtMs(zibSjis.lastSec).c_str());

    std::printf("\ncorrectness\n");
    auto japaneseCheck = [](const EditorSummary& e) {
        if (!e.measured || e.okRuns == 0) return "not measured";
        return e.japaneseAlways ? "shown" : "NOT SHOWN";
    };
    std::printf("  %-34s %s\n", "Japanese marker, Shift_JIS file", japaneseCheck(zibSjis));
    std::printf("  %-34s %s\n", "Japanese marker, EUC-JP file", japaneseCheck(zibEuc));
    std::printf("  %-34s %s\n", "Japanese marker, UTF-8 file", japaneseCheck(zibUtf8));
    std::printf("  %-34s %s\n", "quit with Escape Q", [&] {
        int clean = 0, total = 0;
        for (auto* e : {&zibUtf8, &zibSjis})
            for (auto& r : e->runs)
                if (r.ok) {
                    total++;
                    clean += r.quitClean;
                }
        return total == 0 ? "not measured" : clean == total ? "clean" : "needed a signal";
    }());

    bool zibOk = haveZib && zibUtf8.okRuns > 0 && zibSjis.okRuns > 0 && zibSjis.japaneseAlways;
    return zibOk ? 0 : 1;
}
