// Key latency while a recovery file is written: runs the real zib binary in a pseudo-terminal
// on the 100 MB benchmark files (made by open_big), types one character (the file is then
// modified) and from then on sends a cursor key every few milliseconds (^S and ^D in turn:
// they change nothing, so the recovery write goes on), timing each key from its sending to
// the first byte the editor answers with. The keys are counted as "during the write" from
// RecoveryDelay after the typing until the recovery info file appears.
//
// This is a tool, not editor code: it talks to the OS directly and needs nothing of zib_core.
//
//     build/recovery_pause [--zib PATH] [--dir D] [--gap MS] [FILE...]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

double msSince(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// Reads what the editor wrote for up to waitMs; true when anything came.
bool drain(int fd, int waitMs, std::string* keep = nullptr) {
    char buf[65536];
    bool any = false;
    struct pollfd p = {fd, POLLIN, 0};
    while (poll(&p, 1, waitMs) > 0) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0) break;
        any = true;
        if (keep) keep->append(buf, size_t(n));
        waitMs = 0;
    }
    return any;
}

bool infoWritten(const fs::path& home) {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(home / ".zib" / "recovery", ec))
        if (e.path().extension() == ".info") return true;
    return false;
}

struct Figures {
    std::vector<double> before, during; // latencies in ms: no write under way, write under way
    double writeMs = -1;                // from the delay's end to the info file
    int unanswered = 0;
};

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5))];
}

// Sends one key and waits up to 2 s for the editor's answer; its latency in ms, -1 for none.
double timedKey(int fd, const char* key) {
    drain(fd, 0);
    auto sent = Clock::now();
    if (write(fd, key, strlen(key)) < 0) return -1;
    return drain(fd, 2000) ? msSince(sent) : -1;
}

bool runFile(const std::string& zib, const fs::path& dir, const std::string& file, int gapMs,
             Figures& f) {
    fs::path home = dir / "recovery-pause-home";
    fs::remove_all(home);
    fs::create_directories(home);
    int master = -1;
    struct winsize ws = {25, 80, 0, 0};
    pid_t pid = forkpty(&master, nullptr, nullptr, &ws);
    if (pid < 0) return false;
    if (pid == 0) {
        setenv("HOME", home.c_str(), 1);
        setenv("TERM", "xterm-256color", 1);
        execl(zib.c_str(), zib.c_str(), "-e", "-D", "RecoveryDelay=1", file.c_str(), (char*)nullptr);
        _exit(127);
    }
    // The first screen: the marker of line 1, then quiet.
    std::string seen;
    auto start = Clock::now();
    while (seen.find("ZIBBENCH-FIRST-LINE") == std::string::npos && msSince(start) < 120000)
        drain(master, 100, &seen);
    while (drain(master, 300)) {}
    const char* keys[2] = {"\x13", "\x04"}; // ^S left, ^D right
    int k = 0;
    for (int i = 0; i < 50; i++) {
        double ms = timedKey(master, keys[k ^= 1]);
        if (ms < 0) f.unanswered++;
        else f.before.push_back(ms);
        usleep(useconds_t(gapMs) * 1000);
    }
    if (write(master, "x", 1) < 0) return false;
    drain(master, 50);
    auto typed = Clock::now();
    bool done = false;
    while (msSince(typed) < 120000) {
        double ms = timedKey(master, keys[k ^= 1]);
        bool writing = msSince(typed) >= 1000;
        if (ms < 0) f.unanswered++;
        else if (writing) f.during.push_back(ms);
        if (writing && infoWritten(home)) {
            f.writeMs = msSince(typed) - 1000;
            done = true;
            break;
        }
        usleep(useconds_t(gapMs) * 1000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    close(master);
    fs::remove_all(home);
    return done;
}

}  // namespace

int main(int argc, char** argv) {
    std::string zib = (fs::path(argv[0]).parent_path() / "zib").string();
    fs::path dir = "bench/out";
    int gapMs = 5;
    std::vector<std::string> files;
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        if (a == "--zib" && i + 1 < argc) zib = argv[++i];
        else if (a == "--dir" && i + 1 < argc) dir = argv[++i];
        else if (a == "--gap" && i + 1 < argc) gapMs = atoi(argv[++i]);
        else files.push_back(a);
    }
    if (files.empty()) {
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(dir, ec)) {
            std::string n = e.path().filename().string();
            if (n.rfind("big-", 0) == 0 && (n.find(".utf8.txt") != std::string::npos ||
                                            n.find(".sjis.txt") != std::string::npos))
                files.push_back(e.path().string());
        }
        std::sort(files.begin(), files.end());
    }
    if (files.empty()) {
        std::fprintf(stderr, "no benchmark file: run open_big once (it makes them in %s)\n",
                     dir.c_str());
        return 1;
    }
    int status = 0;
    for (const std::string& file : files) {
        Figures f;
        bool ok = runFile(zib, dir, file, gapMs, f);
        std::printf("%s (%.0f MB)\n", file.c_str(), double(fs::file_size(file)) / 1e6);
        std::printf("  no write under way: %zu keys, median %.2f ms, longest %.2f ms\n",
                    f.before.size(), percentile(f.before, 0.5), percentile(f.before, 1));
        if (!ok) {
            std::printf("  the recovery file never appeared\n");
            status = 1;
            continue;
        }
        std::printf("  write under way (%.0f ms to the info file): %zu keys, median %.2f ms, "
                    "99th %.2f ms, longest %.2f ms\n",
                    f.writeMs, f.during.size(), percentile(f.during, 0.5),
                    percentile(f.during, 0.99), percentile(f.during, 1));
        if (f.unanswered) std::printf("  %d keys got no answer within 2 s\n", f.unanswered);
    }
    return status;
}
