// Lock-file transactions: adding and removing entries under the platform lock, the record of
// this editor's own entries, and their removal at shut-down and on the signal path; this
// editor's file in ziblock.d, and the dead editors' entries swept out or taken over.
#include "files/lockfile.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <set>
#include <string>
#include <vector>

#include "config/options.h"
#include "platform/platform.h"
#include "platform/safewrite.h"
#include "text/lines.h"

LockState lockState;

const char* lockFilePath() {
    snprintf(lockState.lockPath, sizeof lockState.lockPath, "%s/ziblock",
             options.ConfigDir.c_str());
    return lockState.lockPath;
}

int ownLockEntryCount() {
    return lockState.ownCount;
}

const char* editorId() {
    char* id = lockState.id;
    if (!id[0])
        snprintf(id, sizeof lockState.id, "%ld-%lld", plat::processId(),
                 static_cast<long long>(std::time(nullptr)));
    return id;
}

std::string editorFilesDirectory() { return options.ConfigDir + "/ziblock.d"; }

// An id as editorId makes them: digits, one '-', digits (nothing that could leave the directory).
static bool wellFormedId(const std::string& id) {
    size_t dash = id.find('-');
    if (id.empty() || id.size() > 40 || dash == 0 || dash == std::string::npos || dash + 1 == id.size())
        return false;
    for (size_t i = 0; i < id.size(); i++)
        if (i != dash && (id[i] < '0' || id[i] > '9')) return false;
    return true;
}

bool editorAlive(const std::string& id) {
    return wellFormedId(id) && plat::fileLockHeld((editorFilesDirectory() + "/" + id).c_str());
}

LockTrouble takeLockTrouble() {
    LockTrouble t = lockState.trouble;
    lockState.trouble = LockTrouble::None;
    return t;
}

static int findOwn(const char* path) {
    for (int i = 0; i < lockState.ownCount; i++)
        if (strcmp(lockState.ownPaths[i], path) == 0) return i;
    return -1;
}

static void rememberOwn(const char* path) {
    if (lockState.ownCount >= LockOwnCapacity || strlen(path) >= FileNameSize) return;
    snprintf(lockState.ownPaths[lockState.ownCount], FileNameSize, "%s", path);
    lockState.ownStale[lockState.ownCount] = false;
    lockState.ownCount = lockState.ownCount + 1;
}

// Drops entry i by moving the last one into its place (order does not matter).
static void forgetOwn(int i) {
    int last = lockState.ownCount - 1;
    if (i != last) {
        memcpy(lockState.ownPaths[i], lockState.ownPaths[last], FileNameSize);
        lockState.ownStale[i] = lockState.ownStale[last];
    }
    lockState.ownCount = last;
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

// ---- The editors' files ----------------------------------------------------------------------

// Writes this editor's entries into its file.
static void writeOwnFile() {
    if (lockState.ownFile.fd < 0) return;
    std::string text;
    for (int i = 0; i < lockState.ownCount; i++)
        text += std::string(lockState.ownPaths[i]) + "\n";
    plat::heldFileWrite(lockState.ownFile, text.data(), text.size());
}

// Makes and locks this editor's file when it has none (under the transaction, so that no other
// editor looks at the file before it is locked). Without it the editor works as before: its
// entries are then ones no editor's file lists.
static void openOwnFile() {
    if (lockState.ownFile.fd >= 0) return;
    snprintf(lockState.editorsDir, sizeof lockState.editorsDir, "%s",
             editorFilesDirectory().c_str());
    std::string path = std::string(lockState.editorsDir) + "/" + editorId();
    // Another editor leaving removes the directory when its file was the last in it: made again.
    for (int tries = 0; tries < 3 && lockState.ownFile.fd < 0; tries++) {
        plat::fsMakeDir(lockState.editorsDir);
        plat::heldFileOpen(path.c_str(), lockState.ownFile);
    }
    writeOwnFile();
}

// Deletes this editor's file and its directory when that is left empty.
static void dropOwnFile() {
    plat::heldFileRemove(lockState.ownFile, lockState.editorsDir);
    lockState.sweptOnce = false;
}

// Another editor's file: whether that editor runs, and the paths it lists.
struct EditorFile {
    std::string path;
    bool alive = false;
    std::set<std::string> paths;
};

static std::vector<EditorFile> otherEditorFiles() {
    std::vector<EditorFile> files;
    std::string dir = editorFilesDirectory();
    std::vector<std::string> names;
    if (!plat::fsListDir(dir.c_str(), names)) return files;
    for (const std::string& name : names) {
        if (!wellFormedId(name) || name == editorId()) continue;
        EditorFile e;
        e.path = dir + "/" + name;
        e.alive = plat::fileLockHeld(e.path.c_str());
        FILE* f = plat::fsOpen(e.path.c_str(), "rb");
        if (!f) continue;
        std::vector<std::string> lines;
        bool whole = readLines(f, lines);
        fclose(f);
        // A dead editor's file that could not be read whole is left for a later sweep.
        if (!whole && !e.alive) continue;
        for (const std::string& l : lines) e.paths.insert(entryPath(l));
        files.push_back(e);
    }
    return files;
}

// One transaction under way.
struct Transaction {
    FILE* f = nullptr;          // the open lock file
    LockTrouble failure = LockTrouble::None;  // what went wrong, kept for takeLockTrouble
};

// Runs one transaction on the lock file under the platform lock, with the close signals held
// back so that the signal path never finds this editor half-way through one (or its record of
// its own entries half-changed). op runs in any case, with t.f null when the file could not be
// used, so that it can keep that record right; its result is returned. A failure is kept for
// takeLockTrouble.
template <typename Op>
static auto transaction(Op op) {
    Transaction t;
    plat::holdCloseSignals();
    const char* path = lockFilePath();
    plat::NamedLock lock;
    if (!plat::lockTry(path, lock)) {
        t.failure = lock.busy ? LockTrouble::Locked : LockTrouble::UnableToOpen;
    } else {
        // Taking the lock has created the file when it was missing; opening it to truncate
        // ("w+") when this open fails for another reason would drop every entry in it.
        t.f = plat::fsOpen(path, "r+");
        if (!t.f) t.failure = LockTrouble::UnableToOpen;
    }
    auto result = op(t);
    if (t.f) fclose(t.f);
    plat::lockRelease(lock);
    plat::releaseCloseSignals();
    if (t.failure != LockTrouble::None) lockState.trouble = t.failure;
    return result;
}

// Replaces the lock file with the kept lines, or deletes it when none is left (while the lock
// is held, so no other editor adds an entry in between). The lines replace the file only when
// they were written whole: a full disk leaves it as it was. False on failure.
static bool replaceLockFile(const std::string& kept) {
    if (kept.empty()) return plat::fsRemove(lockState.lockPath);
    plat::SafeWriter w;
    bool ok = plat::safeWriteBegin(w, lockState.lockPath, "") &&
              plat::safeWriteData(w, kept.data(), kept.size()) && plat::safeWriteCommit(w);
    if (!ok) plat::safeWriteAbort(w);
    return ok;
}

// The paths dead editors registered that neither a live editor nor this one lists, but keep.
static std::set<std::string> deadPaths(const std::vector<EditorFile>& files, const char* keep) {
    std::set<std::string> dead, held;
    for (const EditorFile& e : files) (e.alive ? held : dead).insert(e.paths.begin(), e.paths.end());
    for (int i = 0; i < lockState.ownCount; i++)
        held.insert(lockState.ownPaths[i]);
    if (keep) held.insert(keep);
    for (const std::string& p : held) dead.erase(p);
    return dead;
}

// Takes the dead editors' entries (but keep) out of the lock file whose lines were read, adds
// entry at its end when given, and deletes the dead editors' files once they hold nothing of
// use. dropped tells whether the file was rewritten. False when it could not be rewritten.
static bool sweepDead(const std::vector<std::string>& lines, const std::vector<EditorFile>& files,
                      const char* keep, const char* entry, bool& dropped) {
    std::set<std::string> dead = deadPaths(files, keep);
    std::string kept;
    dropped = false;
    for (const std::string& line : lines) {
        if (dead.count(entryPath(line))) dropped = true;
        else kept += line + "\n";
    }
    if (dropped) {
        if (entry) kept += std::string(entry) + "\n";
        if (!replaceLockFile(kept)) return false;
    }
    // Every dead editor's entry is out of the lock file, or listed by a running editor: their
    // files hold nothing of use any more.
    for (const EditorFile& e : files)
        if (!e.alive) plat::fsRemove(e.path.c_str());
    return true;
}

// Appends path to the open lock file; a part written on a full disk is cut off again, so the
// next entry starts on a line of its own. False on failure.
static bool appendEntry(Transaction& t, const char* path) {
    if (fseek(t.f, 0, SEEK_END) != 0) return false;
    long end = ftell(t.f);
    std::string entry = std::string(path) + "\n";
    if (end >= 0 && plat::fsWriteAt(t.f, end, entry.data(), entry.size())) return true;
    if (end >= 0) plat::fsTruncate(t.f, end);
    return false;
}

// Registers path in the lock file whose lines were read. The first transaction also sweeps out
// the entries of dead editors, and an entry that only dead editors list is taken over.
static LockAdd addEntry(Transaction& t, const char* path, const std::vector<std::string>& lines) {
    openOwnFile();
    bool sweep = !lockState.sweptOnce;
    lockState.sweptOnce = true;
    bool registered = false;
    for (const std::string& line : lines) registered |= entryPath(line) == path;
    std::vector<EditorFile> files;
    if (sweep || registered) files = otherEditorFiles();
    bool dropped = false;
    bool takeOver = false;
    if (registered) {
        // This editor's own entry, registered again, is refused, unless it could not be
        // removed when its file was closed: then it is taken up again.
        int own = findOwn(path);
        if (own >= 0) {
            if (sweep) sweepDead(lines, files, nullptr, nullptr, dropped);
            if (!lockState.ownStale[own]) return LockAdd::Refused;
            lockState.ownStale[own] = false;
            return LockAdd::Registered;
        }
        bool live = false, dead = false;
        for (const EditorFile& e : files)
            if (e.paths.count(path)) (e.alive ? live : dead) = true;
        if (!dead || live) {
            if (sweep) sweepDead(lines, files, nullptr, nullptr, dropped);
            return live ? LockAdd::Refused : LockAdd::RefusedUnlisted;
        }
        takeOver = true;
    }
    // Listed in this editor's file before it is in the lock file: an editor that dies in
    // between leaves a listed path that is not registered, which blocks nothing.
    int own = findOwn(path);
    if (own < 0) rememberOwn(path);
    else
        lockState.ownStale[own] = false;
    writeOwnFile();

    bool ok = true;
    if (sweep || takeOver) ok = sweepDead(lines, files, path, registered ? nullptr : path, dropped);
    // Without a rewrite the new entry is appended.
    if (ok && !dropped && !registered) ok = appendEntry(t, path);
    if (!ok) {
        t.failure = LockTrouble::UnableToOpen;
        if (!registered) {
            // The file then opens without being registered.
            int mine = findOwn(path);
            if (mine >= 0) forgetOwn(mine);
            writeOwnFile();
            return LockAdd::Registered;
        }
    }
    return takeOver ? LockAdd::TookOver : LockAdd::Registered;
}

LockAdd lockAdd(const char* path) {
    return transaction([&](Transaction& t) {
        if (!t.f) return LockAdd::Registered;
        std::vector<std::string> lines;
        if (!readLines(t.f, lines)) {
            t.failure = LockTrouble::UnableToOpen;
            return LockAdd::Registered;
        }
        return addEntry(t, path, lines);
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
        t.failure = LockTrouble::UnableToOpen;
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
    removed = !dropped || replaceLockFile(kept);
    if (!removed) t.failure = LockTrouble::UnableToOpen;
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
            else
                lockState.ownStale[own] = true;
        }
        if (removed) writeOwnFile();  // taken out of this editor's file after the lock file
        return left;
    });
}

void lockDeleteAll() { plat::fsRemove(lockFilePath()); }

void removeOwnLockEntries() {
    if (lockState.ownCount == 0) {
        dropOwnFile();
        return;
    }
    std::vector<std::string> own;
    for (int i = 0; i < lockState.ownCount; i++)
        own.push_back(lockState.ownPaths[i]);
    transaction([&](Transaction& t) {
        bool removed = false;
        int left = removeEntries(t, own, removed);
        // Entries that stay keep this editor's file, unlocked once it ends: the next editor
        // that meets them takes them over.
        if (removed) {
            lockState.ownCount = 0;
            dropOwnFile();
        }
        return left;
    });
}

void LockState::reset() {
    removeOwnLockEntries();
    lockState.trouble = LockTrouble::None;
}

void closeHandlerCleanup() {
    const char* own[LockOwnCapacity];
    int n = lockState.ownCount;
    for (int i = 0; i < n; i++)
        own[i] = lockState.ownPaths[i];
    bool gone =
        n == 0 || !lockState.lockPath[0] || plat::removeLinesSignalSafe(lockState.lockPath, own, n);
    if (gone) plat::heldFileRemove(lockState.ownFile, lockState.editorsDir);
}
