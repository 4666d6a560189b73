// Running a program on the terminal on POSIX: a child process that becomes the terminal's
// foreground process group for as long as it runs, so that ^C, ^\ and ^Z signal it and not the
// editor, and that starts with every signal at its default. The editor ignores the keyboard's
// signals while it waits and takes the terminal and its modes back afterwards.
//
// A failure to change into the directory or to start the program is reported back through a
// close-on-exec pipe: the parent reads either nothing (the exec closed the pipe) or the step
// and errno of the failure.
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

#include "platform/platform.h"

namespace plat {

// What the child writes into the pipe when it cannot go on.
struct ChildFailure {
    int step;  // ChildResult::failedStep
    int error; // errno
};

// Signals the child must not inherit as the editor has them: handlers (reset by exec anyway,
// but a signal could arrive before it), and the ones the editor ignores.
static const int childDefaultSignals[] = {SIGINT,  SIGQUIT, SIGTSTP, SIGTTIN,  SIGTTOU, SIGPIPE,
                                          SIGCHLD, SIGHUP,  SIGTERM, SIGWINCH, SIGXFSZ};

// The child between fork and exec: only async-signal-safe calls (execvp searches PATH itself).
[[noreturn]] static void runChild(char* const* argv, const char* dir, bool ownGroup, int reportFd,
                                  const sigset_t& mask) {
    struct sigaction dfl;
    memset(&dfl, 0, sizeof dfl);
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    for (int sig : childDefaultSignals)
        sigaction(sig, &dfl, nullptr);
    if (ownGroup) {
        // Both sides do this, so the child is in front before it can read, whichever runs first.
        // SIGTTOU is still blocked here, so claiming the terminal from the background works.
        setpgid(0, 0);
        tcsetpgrp(STDIN_FILENO, getpid());
    }
    sigprocmask(SIG_SETMASK, &mask, nullptr);
    ChildFailure failure{0, 0};
    if (dir && *dir && chdir(dir) != 0) {
        failure = {2, errno};
    } else {
        execvp(argv[0], argv);
        failure = {3, errno};
    }
    (void)!write(reportFd, &failure, sizeof failure);
    _exit(127);
}

static int exitStatus(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

// The handling of the keyboard's signals (^C, ^\, ^Z) that ignoreKeyboardSignals replaced.
struct KeyboardSignals {
    struct sigaction intr, quit, tstp;
};

static void ignoreKeyboardSignals(KeyboardSignals& was) {
    struct sigaction ignore;
    memset(&ignore, 0, sizeof ignore);
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGINT, &ignore, &was.intr);
    sigaction(SIGQUIT, &ignore, &was.quit);
    sigaction(SIGTSTP, &ignore, &was.tstp);
}

static void restoreKeyboardSignals(const KeyboardSignals& was) {
    sigaction(SIGINT, &was.intr, nullptr);
    sigaction(SIGQUIT, &was.quit, nullptr);
    sigaction(SIGTSTP, &was.tstp, nullptr);
}

ChildResult runInTerminal(const char* command, const char* shell, const char* dir) {
    ChildResult result;

    // Everything the child needs is built before the fork.
    std::string program = command ? "/bin/sh" : (shell && *shell ? shell : "/bin/sh");
    std::string name = program.substr(program.rfind('/') + 1);
    std::vector<char*> argv;
    argv.push_back(name.data());
    std::string dashC = "-c";
    std::string text = command ? command : "";
    if (command) {
        argv[0] = program.data(); // "/bin/sh" itself: no PATH search for the processor
        argv.push_back(dashC.data());
        argv.push_back(text.data());
    } else if (program.find('/') != std::string::npos) {
        // An interactive shell sees its own name as argv[0]; execvp needs the path.
        argv[0] = program.data();
    }
    argv.push_back(nullptr);

    bool tty = isatty(STDIN_FILENO);
    struct termios modes;
    bool haveModes = tty && tcgetattr(STDIN_FILENO, &modes) == 0;
    // A job of its own only when the editor is the terminal's foreground job; otherwise the
    // child shares the editor's group (as system(3) runs it) and only the ignoring below holds.
    bool ownGroup = tty && tcgetpgrp(STDIN_FILENO) == getpgrp();

    KeyboardSignals keyboard;
    ignoreKeyboardSignals(keyboard);

    // No signal handler of the editor may run in the child: everything is blocked across the
    // fork, the child resets the handlers and then takes the editor's mask. The parent keeps
    // SIGTTOU blocked while it hands the terminal over and back from the background.
    sigset_t all, saved;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &saved);
    sigset_t waiting = saved;
    sigaddset(&waiting, SIGTTOU);

    int report[2] = {-1, -1};
    pid_t pid = -1;
    if (pipe2(report, O_CLOEXEC) == 0) {
        pid = fork();
        if (pid == 0) {
            close(report[0]);
            runChild(argv.data(), dir, ownGroup, report[1], saved);
        }
    }
    int forkError = errno;
    sigprocmask(SIG_SETMASK, &waiting, nullptr);

    if (pid < 0) {
        result.failedStep = 1;
        result.error = strerror(forkError);
        if (report[0] >= 0) close(report[0]);
        if (report[1] >= 0) close(report[1]);
    } else {
        close(report[1]);
        if (ownGroup) {
            setpgid(pid, pid);
            tcsetpgrp(STDIN_FILENO, pid);
        }
        ChildFailure failure{0, 0};
        ssize_t got;
        do {
            got = read(report[0], &failure, sizeof failure);
        } while (got < 0 && errno == EINTR);
        close(report[0]);

        int status = 0;
        for (;;) {
            pid_t w = waitpid(pid, &status, WUNTRACED);
            if (w < 0 && errno == EINTR) continue;
            if (w < 0) {
                status = -1;
                break;
            }
            // Stopped by the suspend key: the editor cannot go on while the child holds the
            // terminal, so the child goes on instead.
            if (WIFSTOPPED(status)) {
                kill(ownGroup ? -pid : pid, SIGCONT);
                continue;
            }
            break;
        }
        if (got == sizeof failure) {
            result.failedStep = failure.step;
            result.error = strerror(failure.error);
        } else {
            result.started = true;
            result.status = status == -1 ? -1 : exitStatus(status);
        }
        if (ownGroup) tcsetpgrp(STDIN_FILENO, getpgrp());
    }
    if (haveModes) tcsetattr(STDIN_FILENO, TCSADRAIN, &modes);

    sigprocmask(SIG_SETMASK, &saved, nullptr);
    restoreKeyboardSignals(keyboard);
    return result;
}

static bool holding = false; // holdKeyboardSignals(true) is in force
static KeyboardSignals held; // the handling it replaced

void holdKeyboardSignals(bool hold) {
    if (hold == holding) return;
    holding = hold;
    if (hold)
        ignoreKeyboardSignals(held);
    else
        restoreKeyboardSignals(held);
}

} // namespace plat
