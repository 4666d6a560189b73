// Lock-file transactions: adding and removing entries under the platform lock, the record of
// this editor's own entries, and their removal at shut-down and on the signal path.
#include "files/lockfile.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "config/options.h"
#include "console/keyinput.h"
#include "console/output.h"
#include "display/messages.h"
#include "input/prompts.h"
#include "platform/platform.h"
#include "platform/safewrite.h"
#include "text/lines.h"

static char lockPath[2100];  // kept in static memory so the signal path can read it

// The entries this editor wrote and has not removed. Plain arrays, filled before the count
// grows, so that the signal path can read them at any moment.
constexpr int OwnCapacity = 4 * SlotCount;
static char ownPaths[OwnCapacity][FileNameSize];
static bool ownStale[OwnCapacity];  // its file was closed, but the entry could not be removed
static volatile int ownCount = 0;

const char* lockFilePath() {
    snprintf(lockPath, sizeof lockPath, "%s/ziblock", options.ConfigDir.c_str());
    return lockPath;
}

int ownLockEntryCount() { return ownCount; }

static int findOwn(const char* path) {
    for (int i = 0; i < ownCount; i++)
        if (strcmp(ownPaths[i], path) == 0) return i;
    return -1;
}

static void rememberOwn(const char* path) {
    if (ownCount >= OwnCapacity || strlen(path) >= FileNameSize) return;
    snprintf(ownPaths[ownCount], FileNameSize, "%s", path);
    ownStale[ownCount] = false;
    ownCount = ownCount + 1;
}

// Drops entry i by moving the last one into its place (order does not matter).
static void forgetOwn(int i) {
    int last = ownCount - 1;
    if (i != last) {
        memcpy(ownPaths[i], ownPaths[last], FileNameSize);
        ownStale[i] = ownStale[last];
    }
    ownCount = last;
}

static void lockFailure(MsgId id) {
    ringBell();
    showMessage(msg(id));
    waitForKey();
}

// Reads the lines of the lock file without their LF, as they are (a CR of an entry written on
// Windows stays, so that an entry kept is written back unchanged). False when a read failed:
// the lines read are then not the whole file.
static bool readLines(FILE* f, std::vector<std::string>& out) {
    out.clear();
    rewind(f);
    std::string line;
    char buf[2100];
    while (fgets(buf, sizeof buf, f)) {
        line += buf;
        if (line.back() != '\n' && !feof(f)) continue;  // a longer line goes on
        if (line.back() == '\n') line.pop_back();
        out.push_back(line);
        line.clear();
    }
    if (!line.empty()) out.push_back(line);
    return !ferror(f);
}

// The path an entry names: its line without a trailing CR.
static std::string entryPath(const std::string& line) {
    return !line.empty() && line.back() == '\r' ? line.substr(0, line.size() - 1) : line;
}

// One transaction under way.
struct Transaction {
    FILE* f = nullptr;          // the open lock file
    MsgId failure = MsgCount;   // what to report once the lock is let go; MsgCount for nothing
};

// Runs one transaction on the lock file under the platform lock, with the close signals held
// back so that the signal path never finds this editor half-way through one (or its record of
// its own entries half-changed). op runs in any case, with t.f null when the file could not be
// used, so that it can keep that record right; its result is returned. Failures are reported
// after the lock and the signals are let go.
template <typename Op>
static int transaction(Op op) {
    Transaction t;
    plat::holdCloseSignals();
    const char* path = lockFilePath();
    plat::NamedLock lock;
    if (!plat::lockTry(path, lock)) {
        t.failure = lock.busy ? MsgLockLocked : MsgLockUnableOpen;
    } else {
        // Taking the lock has created the file when it was missing; opening it to truncate
        // ("w+") when this open fails for another reason would drop every entry in it.
        t.f = plat::fsOpen(path, "r+");
        if (!t.f) t.failure = MsgLockUnableOpen;
    }
    int result = op(t);
    if (t.f) fclose(t.f);
    plat::lockRelease(lock);
    plat::releaseCloseSignals();
    if (t.failure != MsgCount) lockFailure(t.failure);
    return result;
}

int lockAdd(const char* path) {
    return transaction([&](Transaction& t) {
        if (!t.f) return 1;
        std::vector<std::string> lines;
        if (!readLines(t.f, lines)) {
            t.failure = MsgLockUnableOpen;
            return 1;
        }
        // A registered path is refused, unless this editor registered it itself and could
        // not remove it when the file was closed: then it is taken up again.
        for (const std::string& line : lines) {
            if (entryPath(line) != path) continue;
            int own = findOwn(path);
            if (own < 0 || !ownStale[own]) return 0;
            ownStale[own] = false;
            return 1;
        }
        if (fseek(t.f, 0, SEEK_END) != 0) {
            t.failure = MsgLockUnableOpen;
            return 1;
        }
        long end = ftell(t.f);
        std::string entry = std::string(path) + "\n";
        if (end < 0 || !plat::fsWriteAt(t.f, end, entry.data(), entry.size())) {
            // A part written on a full disk is cut off again, so the next entry starts on a
            // line of its own; the file then opens without being registered.
            if (end >= 0) plat::fsTruncate(t.f, end);
            t.failure = MsgLockUnableOpen;
            return 1;
        }
        int own = findOwn(path);
        if (own < 0) rememberOwn(path);
        else ownStale[own] = false;
        return 1;
    });
}

// Takes the given entries out of the file: the kept lines replace it only when they were
// written whole (a full disk leaves the file as it was), and the file is deleted when nothing
// is left. removed tells whether the entries are gone. Returns 0 when no entry remains.
static int removeEntries(Transaction& t, const std::vector<std::string>& paths, bool& removed) {
    removed = false;
    if (!t.f) return 1;
    std::vector<std::string> lines;
    if (!readLines(t.f, lines)) {
        t.failure = MsgLockUnableOpen;
        return 1;
    }
    std::string kept;
    bool dropped = false;
    for (const std::string& line : lines) {
        bool drop = false;
        for (const std::string& p : paths) drop |= entryPath(line) == p;
        if (drop) dropped = true;
        else kept += line + "\n";
    }
    if (!dropped) {
        removed = true;
    } else if (kept.empty()) {
        // Deleted while the lock is held, so no other editor adds an entry in between.
        removed = plat::fsRemove(lockPath);
    } else {
        plat::SafeWriter w;
        removed = plat::safeWriteBegin(w, lockPath, "") &&
                  plat::safeWriteData(w, kept.data(), kept.size()) && plat::safeWriteCommit(w);
        if (!removed) plat::safeWriteAbort(w);
    }
    if (!removed) t.failure = MsgLockUnableOpen;
    return kept.empty() && removed ? 0 : 1;
}

int lockRemove(const char* path) {
    if (findOwn(path) < 0) return 1;  // not registered by this editor: someone else's entry stays
    return transaction([&](Transaction& t) {
        bool removed = false;
        int left = removeEntries(t, {path}, removed);
        // An entry that could not be removed stays ours: shut-down and the signal path try
        // again, and opening the file again in this editor finds it as its own.
        int own = findOwn(path);
        if (own >= 0) {
            if (removed) forgetOwn(own);
            else ownStale[own] = true;
        }
        return left;
    });
}

void lockDeleteAll() { plat::fsRemove(lockFilePath()); }

void removeOwnLockEntries() {
    if (ownCount == 0) return;
    std::vector<std::string> own;
    for (int i = 0; i < ownCount; i++) own.push_back(ownPaths[i]);
    transaction([&](Transaction& t) {
        bool removed = false;
        int left = removeEntries(t, own, removed);
        if (removed) ownCount = 0;
        return left;
    });
}

void closeHandlerCleanup() {
    const char* own[OwnCapacity];
    int n = ownCount;
    for (int i = 0; i < n; i++) own[i] = ownPaths[i];
    if (lockPath[0] && n) plat::removeLinesSignalSafe(lockPath, own, n);
}
