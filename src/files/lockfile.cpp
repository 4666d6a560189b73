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
#include "text/lines.h"

static char lockPath[2100];  // kept in static memory so the signal path can read it

// The entries this editor wrote and has not removed. Plain arrays, filled before the count
// grows, so that the signal path can read them at any moment.
constexpr int OwnCapacity = 4 * SlotCount;
static char ownPaths[OwnCapacity][FileNameSize];
static bool ownStale[OwnCapacity];  // its file was closed, but the entry could not be removed
static volatile int ownCount = 0;

const char* lockFilePath() {
    snprintf(lockPath, sizeof lockPath, "%s/ziblock", ConfigDir.c_str());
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
// Windows stays, so that an entry kept is written back unchanged).
static std::vector<std::string> readLines(FILE* f) {
    std::vector<std::string> out;
    std::string line;
    char buf[2100];
    while (fgets(buf, sizeof buf, f)) {
        line += buf;
        if (line.back() != '\n' && !feof(f)) continue;  // a longer line goes on
        if (line.back() == '\n') line.pop_back();
        out.push_back(line);
        line.clear();
    }
    return out;
}

// The path an entry names: its line without a trailing CR.
static std::string entryPath(const std::string& line) {
    return !line.empty() && line.back() == '\r' ? line.substr(0, line.size() - 1) : line;
}

// Runs one transaction on the lock file under the platform lock; returns op's result, or 1
// when the file could not be used (ran, when given, tells which). op gets the open stream and
// may ask for the file to be deleted before the lock is let go.
template <typename Op>
static int transaction(Op op, bool* ran = nullptr) {
    if (ran) *ran = false;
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
    bool deleteFile = false;
    int result = op(f, deleteFile);
    if (ran) *ran = true;
    fclose(f);
    // Deleted while the lock is held, so no other editor adds an entry in between.
    if (deleteFile) plat::fsRemove(path);
    plat::lockRelease(lock);
    return result;
}

int lockAdd(const char* path) {
    return transaction([&](FILE* f, bool&) {
        // A registered path is refused, unless this editor registered it itself and could
        // not remove it when the file was closed: then it is taken up again.
        for (const std::string& line : readLines(f)) {
            if (entryPath(line) != path) continue;
            int own = findOwn(path);
            if (own < 0 || !ownStale[own]) return 0;
            ownStale[own] = false;
            return 1;
        }
        fseek(f, 0, SEEK_END);
        fprintf(f, "%s\n", path);
        if (fflush(f) == 0) {
            int own = findOwn(path);
            if (own < 0) rememberOwn(path);
            else ownStale[own] = false;
        }
        return 1;
    });
}

// Rewrites the file without the given entries; 0 (and the file to be deleted) when nothing
// is left.
static int removeEntries(FILE* f, const std::vector<std::string>& paths, bool& deleteFile) {
    std::string kept;
    for (const std::string& line : readLines(f)) {
        bool drop = false;
        for (const std::string& p : paths) drop |= entryPath(line) == p;
        if (!drop) kept += line + "\n";
    }
    rewind(f);
    fwrite(kept.data(), 1, kept.size(), f);
    fflush(f);
    plat::fsTruncate(f, int64_t(kept.size()));
    deleteFile = kept.empty();
    return kept.empty() ? 0 : 1;
}

int lockRemove(const char* path) {
    int own = findOwn(path);
    if (own < 0) return 1;  // not registered by this editor: someone else's entry stays
    bool ran = false;
    int left = transaction([&](FILE* f, bool& deleteFile) { return removeEntries(f, {path}, deleteFile); }, &ran);
    // An entry that could not be removed stays ours: shut-down and the signal path try again,
    // and opening the file again in this editor finds it as its own.
    own = findOwn(path);
    if (own >= 0) {
        if (ran) forgetOwn(own);
        else ownStale[own] = true;
    }
    return left;
}

void lockDeleteAll() { plat::fsRemove(lockFilePath()); }

void removeOwnLockEntries() {
    if (ownCount == 0) return;
    std::vector<std::string> own;
    for (int i = 0; i < ownCount; i++) own.push_back(ownPaths[i]);
    bool ran = false;
    transaction([&](FILE* f, bool& deleteFile) { return removeEntries(f, own, deleteFile); }, &ran);
    if (ran) ownCount = 0;
}

void closeHandlerCleanup() {
    const char* own[OwnCapacity];
    int n = ownCount;
    for (int i = 0; i < n; i++) own[i] = ownPaths[i];
    if (lockPath[0] && n) plat::removeLinesSignalSafe(lockPath, own, n);
}
