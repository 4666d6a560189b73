// Paste benchmark of the whole editor: runs the real zib binary in a pseudo-terminal on an
// empty file, sends about 1 MiB of text as one bracketed paste followed by the save key, and
// times how long it takes until the saved file holds exactly the pasted text. The text has
// 20000 lines of mixed length with tabs and indents, and a few lines longer than the line
// limit.
//
// This is a tool, not editor code: it talks to the OS directly and needs nothing of zib_core.
//
//     build/paste_big [--zib PATH] [--dir D] [--runs N]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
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

std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Reads and drops what the editor wrote, for up to waitMs.
void drain(int fd, int waitMs) {
    char buf[65536];
    struct pollfd p = {fd, POLLIN, 0};
    while (poll(&p, 1, waitMs) > 0) {
        if (read(fd, buf, sizeof buf) <= 0) return;
        waitMs = 0;
    }
}

// Writes all bytes to the pty, reading the editor's output meanwhile so that neither side
// blocks the other.
void sendAll(int fd, const std::string& s) {
    size_t done = 0;
    while (done < s.size()) {
        struct pollfd p = {fd, POLLIN | POLLOUT, 0};
        poll(&p, 1, 100);
        if (p.revents & POLLIN) drain(fd, 0);
        if (p.revents & POLLOUT) {
            ssize_t w = write(fd, s.data() + done, std::min<size_t>(4096, s.size() - done));
            if (w > 0) done += size_t(w);
        }
    }
}

// One run: seconds from the first pasted byte to the saved file, or -1 on failure.
double runOnce(const std::string& zib, const fs::path& dir, const std::string& text) {
    fs::path file = dir / "paste.txt";
    std::ofstream(file, std::ios::binary).close();
    int master = -1;
    struct winsize ws = {25, 80, 0, 0};
    pid_t pid = forkpty(&master, nullptr, nullptr, &ws);
    if (pid < 0) return -1;
    if (pid == 0) {
        setenv("HOME", dir.c_str(), 1);
        setenv("TERM", "xterm-256color", 1);
        execl(zib.c_str(), zib.c_str(), "-e", "-D", "AskSave=off", file.c_str(), (char*)nullptr);
        _exit(127);
    }
    drain(master, 1000);
    std::string expected = text;
    auto start = Clock::now();
    sendAll(master, "\x1b[200~" + text + "\x1b[201~\x1bS");
    double seconds = -1;
    while (std::chrono::duration<double>(Clock::now() - start).count() < 60) {
        drain(master, 10);
        if (fs::file_size(file) >= expected.size() && readAll(file) == expected) {
            seconds = std::chrono::duration<double>(Clock::now() - start).count();
            break;
        }
    }
    kill(pid, SIGTERM);
    drain(master, 200);
    waitpid(pid, nullptr, 0);
    close(master);
    return seconds;
}

}  // namespace

int main(int argc, char** argv) {
    std::string zib = (fs::path(argv[0]).parent_path() / "zib").string();
    fs::path dir = "bench/out";
    int runs = 3;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string a = argv[i];
        if (a == "--zib") zib = argv[i + 1];
        else if (a == "--dir") dir = argv[i + 1];
        else if (a == "--runs") runs = atoi(argv[i + 1]);
    }
    fs::create_directories(dir);
    std::string text;
    for (int i = 0; text.size() < (size_t(1) << 20); i++) {
        if (i % 5000 == 4999) text += std::string(5000, 'L');
        else if (i % 3 == 0) text += "\tvalue\t" + std::to_string(i) + " some words of text here";
        else text += "    indented line " + std::to_string(i);
        text += '\n';
    }
    std::printf("pasting %zu bytes in %d lines\n", text.size(), 0 + int(std::count(text.begin(), text.end(), '\n')));
    for (int r = 0; r < runs; r++) {
        double s = runOnce(zib, dir, text);
        if (s < 0) std::printf("run %d: failed (file never matched)\n", r + 1);
        else std::printf("run %d: %.3f s from paste to saved file\n", r + 1, s);
    }
    return 0;
}
