// File helpers for the lock file: cutting an open stream to a length, and removing lines from
// a file on the signal path with async-signal-safe calls only.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "platform/platform.h"

namespace plat {

bool fsTruncate(FILE* f, int64_t length) { return ftruncate(fileno(f), length) == 0; }

void removeLinesSignalSafe(const char* path, const char* const* lines, int count) {
    static char buf[1 << 16];
    static char out[1 << 16];
    int fd = open(path, O_RDWR | O_CLOEXEC);
    if (fd < 0) return;
    // Another editor may be inside a transaction; a short, bounded wait is all the signal path
    // can afford.
    for (int tries = 0; flock(fd, LOCK_EX | LOCK_NB) != 0; tries++) {
        if (tries >= 20) {
            close(fd);
            return;
        }
        usleep(5000);
    }
    // The lock is worth something only on the file the name still stands for.
    struct stat held, named;
    if (fstat(fd, &held) != 0 || stat(path, &named) != 0 || held.st_ino != named.st_ino ||
        held.st_dev != named.st_dev) {
        close(fd);
        return;
    }
    ssize_t n = 0, r;
    while (n < ssize_t(sizeof buf) && (r = read(fd, buf + n, sizeof buf - n)) > 0) n += r;
    if (n >= ssize_t(sizeof buf)) {  // too large to rewrite safely here: leave it alone
        close(fd);
        return;
    }
    ssize_t o = 0;
    for (ssize_t start = 0; start < n;) {
        ssize_t end = start;
        while (end < n && buf[end] != '\n') end++;
        ssize_t len = end - start;
        if (len > 0 && buf[start + len - 1] == '\r') len--;
        bool drop = false;
        for (int i = 0; i < count && !drop; i++)
            drop = strlen(lines[i]) == size_t(len) && memcmp(lines[i], buf + start, len) == 0;
        if (!drop) {
            ssize_t keep = end - start + (end < n ? 1 : 0);
            memcpy(out + o, buf + start, keep);
            o += keep;
        }
        start = end + 1;
    }
    if (o == 0) {
        unlink(path);
    } else {
        lseek(fd, 0, SEEK_SET);
        if (write(fd, out, o) == o) (void)!ftruncate(fd, o);
    }
    close(fd);
}

}  // namespace plat
