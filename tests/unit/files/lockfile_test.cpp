// The lock file: entries added and removed under the platform lock, the file deleted with its
// last entry, other editors' entries left alone by removals, shut-down and the signal path,
// and the messages when the lock is held elsewhere or the file cannot be opened.
#include "console/state.h"
#include "files/lockfile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include "config/options.h"
#include "config/settings.h"
#include "console/keyinput.h"
#include "console/output.h"
#include "console/vscreen.h"
#include "commands/file_open.h"
#include "display/messages.h"
#include "platform/platform.h"
#include "text/lines.h"

namespace fs = std::filesystem;

namespace {

int keysRead = 0;
std::string output;

int oneKey(plat::ConsoleEvent* out, int) {
    keysRead++;
    out[0] = plat::ConsoleEvent{};
    out[0].ch = ' ';
    return 1;
}
bool nothingPending() { return false; }
void capture(const char* b, size_t n) { output.append(b, n); }

class LockFile : public ::testing::Test {
protected:
    fs::path dir;
    std::string savedConfig;

    void SetUp() override {
        settings = Settings{};
        settings.Japanese = 0;
        console.screenCols = 80;
        console.screenRows = 24;
        allocScreen();
        dir = fs::temp_directory_path() / ("zib-lock-" + std::to_string(std::random_device{}()));
        fs::create_directories(dir);
        savedConfig = options.ConfigDir;
        options.ConfigDir = dir.string();
        keysRead = 0;
        output.clear();
        resetKeyInput();
        setConsoleEventSource(oneKey, nothingPending);
        setOutputSink(capture);
        takeLockTrouble();  // nothing left over from an earlier test
    }
    void TearDown() override {
        plat::setFaultPlan(nullptr);
        removeOwnLockEntries();
        setConsoleEventSource(nullptr, nullptr);
        resetKeyInput();
        setOutputSink(nullptr);
        options.ConfigDir = savedConfig;
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    std::string lockPath() { return (dir / "ziblock").string(); }
    std::string contents() {
        std::ifstream f(lockPath(), std::ios::binary);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }
    void write(const std::string& text) { std::ofstream(lockPath(), std::ios::binary) << text; }
    bool exists() { return fs::exists(lockPath()); }
};

}  // namespace

TEST_F(LockFile, PathIsInTheConfigurationDirectory) { EXPECT_EQ(lockFilePath(), dir.string() + "/ziblock"); }

TEST_F(LockFile, AddCreatesTheFileAndRefusesARegisteredPath) {
    EXPECT_FALSE(exists());
    EXPECT_EQ(lockAdd("/w/a.txt"), LockAdd::Registered);
    EXPECT_EQ(contents(), "/w/a.txt\n");
    EXPECT_EQ(lockAdd("/w/b.txt"), LockAdd::Registered);
    EXPECT_EQ(lockAdd("/w/a.txt"), LockAdd::Refused);  // already registered, also by this editor
    EXPECT_EQ(lockAdd("/w/A.txt"), LockAdd::Registered);  // another letter case is another path
    EXPECT_EQ(contents(), "/w/a.txt\n/w/b.txt\n/w/A.txt\n");
    EXPECT_EQ(ownLockEntryCount(), 3);
    EXPECT_EQ(takeLockTrouble(), LockTrouble::None);
}

TEST_F(LockFile, RemoveKeepsTheOthersAndDeletesTheFileWithTheLastEntry) {
    lockAdd("/w/a.txt");
    lockAdd("/w/b.txt");
    lockAdd("/w/c.txt");
    EXPECT_EQ(lockRemove("/w/b.txt"), 1);
    EXPECT_EQ(contents(), "/w/a.txt\n/w/c.txt\n");  // and not a byte longer
    EXPECT_EQ(lockRemove("/w/a.txt"), 1);
    EXPECT_EQ(lockRemove("/w/c.txt"), 0);
    EXPECT_FALSE(exists());
    EXPECT_EQ(ownLockEntryCount(), 0);
}

TEST_F(LockFile, OtherEditorsEntriesSurvive) {
    write("/other/x.txt\n");
    // An entry written by an editor that keeps no file of its own: refused all the same.
    EXPECT_EQ(lockAdd("/other/x.txt"), LockAdd::RefusedUnlisted);
    EXPECT_EQ(lockAdd("/w/mine.txt"), LockAdd::Registered);
    EXPECT_EQ(lockAdd("/w/two.txt"), LockAdd::Registered);
    // Removing a path this editor did not register leaves the file alone.
    EXPECT_EQ(lockRemove("/other/x.txt"), 1);
    EXPECT_EQ(contents(), "/other/x.txt\n/w/mine.txt\n/w/two.txt\n");
    // Another editor registers after us; shut-down removes only our own entries.
    write(contents() + "/other/y.txt\n");
    removeOwnLockEntries();
    EXPECT_EQ(contents(), "/other/x.txt\n/other/y.txt\n");
    EXPECT_EQ(ownLockEntryCount(), 0);
}

TEST_F(LockFile, ShutDownDeletesTheFileWhenOnlyOwnEntriesWereLeft) {
    lockAdd("/w/a.txt");
    lockAdd("/w/b.txt");
    removeOwnLockEntries();
    EXPECT_FALSE(exists());
}

TEST_F(LockFile, SignalPathRemovesOnlyOwnEntries) {
    lockAdd("/w/a.txt");
    write(contents() + "/other/x.txt\r\n");  // a CR LF entry of a Windows editor stays intact
    lockAdd("/w/b.txt");
    closeHandlerCleanup();
    EXPECT_EQ(contents(), "/other/x.txt\r\n");
    removeOwnLockEntries();  // nothing of ours is in the file any more
    EXPECT_EQ(contents(), "/other/x.txt\r\n");

    lockAdd("/w/c.txt");
    fs::remove(lockPath());
    write("/w/c.txt\n");
    closeHandlerCleanup();
    EXPECT_FALSE(exists());  // the last entry went: the file goes
}

// Editors ended together (a closed terminal hangs up on all of them): while one holds the
// lock, it replaces the file with its entry removed; the other's signal path waits, finds
// the name standing for a new file, and takes its entry out of that one.
TEST_F(LockFile, SignalPathFollowsAFileReplacedWhileItWaited) {
    lockAdd("/w/a.txt");
    write(contents() + "/other/x.txt\n/other/y.txt\n");
    plat::NamedLock other;
    ASSERT_TRUE(plat::lockTry(lockPath().c_str(), other));
    std::thread otherEditor([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
        std::ofstream((dir / "new").string(), std::ios::binary) << "/w/a.txt\n/other/x.txt\n";
        fs::rename(dir / "new", lockPath());
        plat::lockRelease(other);
    });
    closeHandlerCleanup();
    otherEditor.join();
    EXPECT_EQ(contents(), "/other/x.txt\n");
}

TEST_F(LockFile, HeldLockSkipsTheTransactionWithAMessage) {
    lockAdd("/w/a.txt");
    plat::NamedLock other;  // another editor inside a transaction
    ASSERT_TRUE(plat::lockTry(lockPath().c_str(), other));
    EXPECT_EQ(lockAdd("/w/b.txt"), LockAdd::Registered);  // reported as success ...
    EXPECT_EQ(contents(), "/w/a.txt\n");  // ... without touching the file
    reportLockTrouble();                  // the command tells of it
    EXPECT_EQ(keysRead, 1);
    EXPECT_NE(output.find('\a'), std::string::npos);
    EXPECT_EQ(currentMessage(), "Lock file is locked");
    EXPECT_EQ(takeLockTrouble(), LockTrouble::None);  // told once
    EXPECT_EQ(lockRemove("/w/a.txt"), 1);
    EXPECT_EQ(takeLockTrouble(), LockTrouble::Locked);
    EXPECT_EQ(contents(), "/w/a.txt\n");
    plat::lockRelease(other);
    // b was never registered, so it is not ours to remove later; a could not be removed, so
    // it stays ours: this editor may open it again, and shut-down removes it.
    EXPECT_EQ(ownLockEntryCount(), 1);
    EXPECT_EQ(lockAdd("/w/a.txt"), LockAdd::Registered);
    EXPECT_EQ(contents(), "/w/a.txt\n");
    removeOwnLockEntries();
    EXPECT_FALSE(exists());
}

TEST_F(LockFile, UnusableFileIsReportedAsSuccess) {
    options.ConfigDir = (dir / "missing" / "deeper").string();
    EXPECT_EQ(lockAdd("/w/a.txt"), LockAdd::Registered);
    EXPECT_EQ(takeLockTrouble(), LockTrouble::UnableToOpen);
    EXPECT_EQ(ownLockEntryCount(), 0);
}

// A pipe in the lock file's place: nothing waits on it, registering is reported as not
// possible, and the signal path leaves it alone.
TEST_F(LockFile, APipeInPlaceOfTheFileNeverBlocks) {
    if (!plat::hostIsPosix) GTEST_SKIP() << "no named pipes in the file system here";
    ASSERT_EQ(mkfifo(lockPath().c_str(), 0600), 0);
    EXPECT_EQ(lockAdd("/w/a.txt"), LockAdd::Registered);
    EXPECT_EQ(takeLockTrouble(), LockTrouble::UnableToOpen);
    EXPECT_EQ(ownLockEntryCount(), 0);
    const char* own[] = {"/w/a.txt"};
    plat::removeLinesSignalSafe(lockPath().c_str(), own, 1);
    EXPECT_TRUE(fs::is_fifo(lockPath()));
}

// Full disks and failing disks, injected through the fault switch: another editor's entries
// are never dropped, an entry that could not be written is not taken as registered, and an
// entry of ours that could not be removed stays ours until a later removal succeeds.
TEST_F(LockFile, DiskFailuresNeverDropOtherEditorsEntries) {
    write("/other/x.txt\n");
    ASSERT_EQ(lockAdd("/w/a.txt"), LockAdd::Registered);
    const std::string before = "/other/x.txt\n/w/a.txt\n";

    ASSERT_TRUE(plat::setFaultPlan("write@ziblock:1+:ENOSPC"));
    EXPECT_EQ(lockAdd("/w/b.txt"), LockAdd::Registered);
    EXPECT_EQ(contents(), before);
    EXPECT_EQ(takeLockTrouble(), LockTrouble::UnableToOpen);
    EXPECT_EQ(ownLockEntryCount(), 1);

    for (const char* plan : {"write@ziblock:1+:ENOSPC", "fsync@ziblock:1+:EIO",
                             "rename@ziblock:1+:ENOSPC", "read@ziblock:1+:EIO"}) {
        SCOPED_TRACE(plan);
        ASSERT_TRUE(plat::setFaultPlan(plan));
        EXPECT_EQ(lockRemove("/w/a.txt"), 1);
        EXPECT_EQ(contents(), before);
        EXPECT_EQ(takeLockTrouble(), LockTrouble::UnableToOpen);
        removeOwnLockEntries();
        EXPECT_EQ(contents(), before);
        EXPECT_EQ(ownLockEntryCount(), 1);
    }
    // The lock is had, but the file cannot be opened: nothing is created over it.
    ASSERT_TRUE(plat::setFaultPlan("open@ziblock:2:EIO"));
    EXPECT_EQ(lockAdd("/w/c.txt"), LockAdd::Registered);
    EXPECT_EQ(contents(), before);
    EXPECT_EQ(ownLockEntryCount(), 1);
    // A read error while registering refuses nothing by mistake and adds nothing.
    ASSERT_TRUE(plat::setFaultPlan("read@ziblock:1:EIO"));
    EXPECT_EQ(lockAdd("/w/c.txt"), LockAdd::Registered);
    EXPECT_EQ(contents(), before);
    EXPECT_EQ(ownLockEntryCount(), 1);

    plat::setFaultPlan(nullptr);
    removeOwnLockEntries();
    EXPECT_EQ(contents(), "/other/x.txt\n");
    EXPECT_EQ(ownLockEntryCount(), 0);
    // No temporary file of a failed rewrite stays beside the lock file.
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"ziblock"});
}

TEST_F(LockFile, LastEntryThatCannotBeDeletedStaysOurs) {
    ASSERT_EQ(lockAdd("/w/a.txt"), LockAdd::Registered);
    ASSERT_TRUE(plat::setFaultPlan("unlink@ziblock:1+:EIO"));
    EXPECT_EQ(lockRemove("/w/a.txt"), 1);
    EXPECT_EQ(contents(), "/w/a.txt\n");
    EXPECT_EQ(ownLockEntryCount(), 1);
    plat::setFaultPlan(nullptr);
    removeOwnLockEntries();
    EXPECT_FALSE(exists());
}

TEST_F(LockFile, DeleteAllRemovesEveryEntry) {
    write("/other/x.txt\n");
    lockAdd("/w/a.txt");
    lockDeleteAll();
    EXPECT_FALSE(exists());
}

// ---- Live and dead editors ----------------------------------------------------------------------
//
// Other editors are played by files in ziblock.d: one this process holds locked (as a running
// editor holds its own) is a live editor's; one nobody holds is a dead editor's.

namespace {

class Editors : public LockFile {
protected:
    std::vector<plat::HeldFile> live;
    void TearDown() override {
        for (plat::HeldFile& h : live) plat::heldFileRemove(h, nullptr);
        LockFile::TearDown();
    }
    fs::path editors() { return dir / "ziblock.d"; }
    std::string ownFile() { return (editors() / editorId()).string(); }
    std::string read(const fs::path& p) {
        std::ifstream f(p, std::ios::binary);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }
    void deadEditor(const std::string& id, const std::string& listing) {
        fs::create_directories(editors());
        std::ofstream(editors() / id, std::ios::binary) << listing;
    }
    void liveEditor(const std::string& id, const std::string& listing) {
        fs::create_directories(editors());
        live.emplace_back();
        ASSERT_TRUE(plat::heldFileOpen((editors() / id).string().c_str(), live.back()));
        ASSERT_TRUE(plat::heldFileWrite(live.back(), listing.data(), listing.size()));
    }
};

}  // namespace

TEST_F(Editors, OwnFileListsTheEntriesWhileTheyLastAndGoesWithThem) {
    EXPECT_EQ(lockAdd("/w/a.txt"), LockAdd::Registered);
    EXPECT_EQ(lockAdd("/w/b.txt"), LockAdd::Registered);
    EXPECT_EQ(read(ownFile()), "/w/a.txt\n/w/b.txt\n");
    EXPECT_TRUE(editorAlive(editorId()));
    EXPECT_EQ(lockRemove("/w/a.txt"), 1);
    EXPECT_EQ(read(ownFile()), "/w/b.txt\n");
    removeOwnLockEntries();
    EXPECT_FALSE(fs::exists(editors()));  // the file and its directory
    EXPECT_FALSE(editorAlive(editorId()));

    // The signal path removes it with the entries.
    EXPECT_EQ(lockAdd("/w/c.txt"), LockAdd::Registered);
    EXPECT_TRUE(fs::exists(ownFile()));
    closeHandlerCleanup();
    EXPECT_FALSE(exists());
    EXPECT_FALSE(fs::exists(editors()));
}

// Entries that shut-down could not remove keep this editor's file: once the editor has ended,
// the next editor meeting them takes them over.
TEST_F(Editors, EntriesLeftByAFailedShutDownStayListed) {
    write("/other/x.txt\n");
    ASSERT_EQ(lockAdd("/w/a.txt"), LockAdd::Registered);
    ASSERT_TRUE(plat::setFaultPlan("rename@ziblock:1+:ENOSPC"));
    removeOwnLockEntries();
    EXPECT_EQ(contents(), "/other/x.txt\n/w/a.txt\n");
    EXPECT_EQ(read(ownFile()), "/w/a.txt\n");
    EXPECT_TRUE(editorAlive(editorId()));
    plat::setFaultPlan(nullptr);
}

// The first transaction sweeps out what dead editors registered, unless a running editor
// lists it too, and deletes their files; running editors' files and unlisted entries stay.
// The sweep runs whether the path is registered or refused.
TEST_F(Editors, FirstTransactionSweepsDeadEditorsEntries) {
    const struct {
        const char* path;
        LockAdd result;
        const char* after;
    } cases[] = {
        {"/w/mine", LockAdd::Registered, "/old/unlisted\n/x/shared\n/y/live\n/w/mine\n"},
        {"/y/live", LockAdd::Refused, "/old/unlisted\n/x/shared\n/y/live\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        write("/x/a\n/old/unlisted\n/x/shared\n/x/b\r\n/y/live\n");
        deadEditor("111-1", "/x/a\n/x/shared\n/x/b\n/x/gone\n");
        deadEditor("112-1", "/x/gone-too\n");  // nothing of it registered any more
        liveEditor("222-2", "/y/live\n/x/shared\n");
        EXPECT_EQ(lockAdd(c.path), c.result);
        EXPECT_EQ(contents(), c.after);
        EXPECT_FALSE(fs::exists(editors() / "111-1"));
        EXPECT_FALSE(fs::exists(editors() / "112-1"));
        EXPECT_TRUE(fs::exists(editors() / "222-2"));
        EXPECT_EQ(read(ownFile()), lockGranted(c.result) ? std::string(c.path) + "\n" : "");
        EXPECT_EQ(takeLockTrouble(), LockTrouble::None);
        removeOwnLockEntries();  // the next case starts afresh
        for (plat::HeldFile& h : live) plat::heldFileRemove(h, nullptr);
        live.clear();
    }
}

// A registered path: refused while a running editor lists it, refused with the hint on "-c"
// when no editor lists it, taken over when only dead editors do.
TEST_F(Editors, ARegisteredPathIsRefusedUnlessOnlyDeadEditorsListIt) {
    ASSERT_EQ(lockAdd("/w/first"), LockAdd::Registered);  // the start-up sweep is behind us
    write(contents() + "/x/a\n/x/b\n/x/theirs\n/x/unlisted\n");
    liveEditor("222-2", "/x/theirs\n");
    deadEditor("111-1", "/x/a\n/x/b\n/x/theirs\n");

    EXPECT_EQ(lockAdd("/x/theirs"), LockAdd::Refused);
    EXPECT_EQ(lockRefusalText(false), "It is already open");
    EXPECT_EQ(lockAdd("/x/unlisted"), LockAdd::RefusedUnlisted);
    EXPECT_EQ(lockRefusalText(true),
              "It is already open (with no other zib running, zib -c clears the lock file)");
    EXPECT_TRUE(fs::exists(editors() / "111-1"));

    EXPECT_EQ(lockAdd("/x/a"), LockAdd::TookOver);
    // The entry stays, now this editor's; the dead editor's other entry is swept out with its
    // file, and the running editor's entry stays.
    EXPECT_EQ(contents(), "/w/first\n/x/a\n/x/theirs\n/x/unlisted\n");
    EXPECT_EQ(read(ownFile()), "/w/first\n/x/a\n");
    EXPECT_FALSE(fs::exists(editors() / "111-1"));
    EXPECT_EQ(takeLockTrouble(), LockTrouble::None);

    EXPECT_EQ(lockAdd("/x/a"), LockAdd::Refused);  // ours now
    EXPECT_EQ(lockRemove("/x/a"), 1);
    EXPECT_EQ(contents(), "/w/first\n/x/theirs\n/x/unlisted\n");
}

// A full disk while a dead editor's entry is taken over: the entry is this editor's all the
// same (it is in the lock file and in this editor's file), the dead editor's file stays for a
// later sweep, and the failure is reported.
TEST_F(Editors, TakingOverOnAFullDiskKeepsTheDeadEditorsFile) {
    ASSERT_EQ(lockAdd("/w/first"), LockAdd::Registered);
    write(contents() + "/x/a\n/x/b\n");
    deadEditor("111-1", "/x/a\n/x/b\n");
    ASSERT_TRUE(plat::setFaultPlan("write@ziblock:1+:ENOSPC"));
    EXPECT_EQ(lockAdd("/x/a"), LockAdd::TookOver);
    EXPECT_EQ(takeLockTrouble(), LockTrouble::UnableToOpen);
    EXPECT_EQ(contents(), "/w/first\n/x/a\n/x/b\n");
    EXPECT_EQ(read(ownFile()), "/w/first\n/x/a\n");
    EXPECT_TRUE(fs::exists(editors() / "111-1"));
    plat::setFaultPlan(nullptr);
    removeOwnLockEntries();
    EXPECT_EQ(contents(), "/x/b\n");
}

TEST_F(Editors, AliveMeansAHeldFileOfAWellFormedId) {
    liveEditor("222-2", "");
    deadEditor("111-1", "");
    liveEditor("x-1", "");
    EXPECT_TRUE(editorAlive("222-2"));
    for (const char* id : {"111-1", "x-1", "", "222", "-2", "222-", "../ziblock.d/222-2", "333-3"})
        EXPECT_FALSE(editorAlive(id)) << id;
}
