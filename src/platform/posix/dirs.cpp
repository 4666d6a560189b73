// POSIX side of the filer's needs: the status of a directory entry without following a
// symbolic link, the roots offered as drives, shell quoting, and running a command line in a
// given directory without moving the editor's own working directory.
#include "platform/platform.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace plat {

bool fsLinkStat(const char* path, FileStat& st) {
    st = FileStat{};
    struct stat sb;
    if (::lstat(path, &sb) != 0) return false;
    st.exists = true;
    st.isDir = S_ISDIR(sb.st_mode);
    st.isRegular = S_ISREG(sb.st_mode);
    st.size = int64_t(sb.st_size);
    st.mtime = int64_t(sb.st_mtime);
    st.ctime = int64_t(sb.st_ctime);
    st.mode = uint32_t(sb.st_mode & 07777);
    return true;
}

std::vector<std::string> fsDriveRoots() {
    std::vector<std::string> roots{"/"};
    std::string home = userProfileDirectory();
    if (!home.empty() && home != "/") roots.push_back(home);
    return roots;
}

char pathListSeparator() {
    return ':';
}

std::string shellQuote(const std::string& text) {
    // Inside single quotes nothing is special except the closing quote itself, which is
    // written as quote, escaped quote, quote.
    std::string out = "'";
    for (char c : text) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    out += "'";
    return out;
}

int runShellIn(const char* command, const char* dir) {
    if (!command || !dir) return -1;
    // As system(3) does: the child gets the terminal's keyboard signals, the editor ignores
    // them while it waits.
    struct sigaction ignore {
    }, oldInt{}, oldQuit{};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGINT, &ignore, &oldInt);
    sigaction(SIGQUIT, &ignore, &oldQuit);
    pid_t pid = ::fork();
    if (pid == 0) {
        sigaction(SIGINT, &oldInt, nullptr);
        sigaction(SIGQUIT, &oldQuit, nullptr);
        if (::chdir(dir) != 0) _exit(127);
        ::execl("/bin/sh", "sh", "-c", command, static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = -1;
    if (pid > 0) {
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    sigaction(SIGINT, &oldInt, nullptr);
    sigaction(SIGQUIT, &oldQuit, nullptr);
    if (pid < 0 || status == -1) return -1;
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

} // namespace plat
