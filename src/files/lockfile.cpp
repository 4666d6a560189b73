// Lock-file transactions.
#include "files/lockfile.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "config/options.h"
#include "console/keyinput.h"
#include "console/output.h"
#include "display/messages.h"
#include "platform/platform.h"
#include "text/lines.h"

static char lockPath[2100];  // kept in static memory so the signal path can read it

const char* lockFilePath() {
    snprintf(lockPath, sizeof lockPath, "%s/ziblock", ConfigDir.c_str());
    return lockPath;
}

static void lockFailure(MsgId id) {
    ringBell();
    showMessage(msg(id));
    readKeyCode();
}

// Reads the entries of the lock file (one path per line; a CR before the LF is dropped).
static std::vector<std::string> readEntries(FILE* f) {
    std::vector<std::string> out;
    char buf[2100];
    while (fgets(buf, sizeof buf, f)) {
        size_t n = strlen(buf);
        while (n && (buf[n - 1] == '\n' || buf[n - 1] == '\r')) buf[--n] = 0;
        out.push_back(buf);
    }
    return out;
}

// Runs one transaction on the lock file under the platform lock; returns op's result, or 1
// when the file could not be used.
template <typename Op>
static int transaction(Op op) {
    const char* path = lockFilePath();
    plat::NamedLock lock;
    if (!plat::lockTry(path, lock)) {
        lockFailure(MsgLockLocked);
        return 1;
    }
    FILE* f = plat::fsOpen(path, "r+");
    if (!f) f = plat::fsOpen(path, "w+");
    if (!f) {
        plat::lockRelease(lock);
        lockFailure(MsgLockUnableOpen);
        return 1;
    }
    int result = op(f);
    fclose(f);
    plat::lockRelease(lock);
    return result;
}

int lockAdd(const char* path) {
    return transaction([&](FILE* f) {
        for (const std::string& e : readEntries(f))
            if (e == path) return 0;
        fseek(f, 0, SEEK_END);
        fprintf(f, "%s\n", path);
        return 1;
    });
}

static int removeEntries(FILE* f, const std::vector<std::string>& paths) {
    std::string kept;
    for (const std::string& e : readEntries(f)) {
        bool drop = false;
        for (const std::string& p : paths) drop |= e == p;
        if (!drop) kept += e + "\n";
    }
    rewind(f);
    fwrite(kept.data(), 1, kept.size(), f);
    fflush(f);
    plat::fsTruncate(f, int64_t(kept.size()));
    return kept.empty() ? 0 : 1;
}

int lockRemove(const char* path) {
    return transaction([&](FILE* f) { return removeEntries(f, {path}); });
}

void lockDeleteFile() { plat::fsRemove(lockFilePath()); }

void lockDeleteAll() { plat::fsRemove(lockFilePath()); }

void removeOwnLockEntries() {
    std::vector<std::string> own;
    for (auto& s : slots)
        if (s.fileName[0]) own.push_back(s.fileName);
    if (own.empty()) return;
    int left = transaction([&](FILE* f) { return removeEntries(f, own); });
    if (left == 0) lockDeleteFile();
}

void closeHandlerCleanup() {
    const char* own[SlotCount];
    int n = 0;
    for (auto& s : slots)
        if (s.fileName[0]) own[n++] = s.fileName;
    if (lockPath[0] && n) plat::removeLinesSignalSafe(lockPath, own, n);
}
