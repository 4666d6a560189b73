// The Win32 file layer where it differs from the POSIX one: UTF-8 names through the wide
// calls, paths with drive letters, the safe save through ReplaceFileW/MoveFileExW and its
// failures through the fault switch, streams that a removal or a rename does not stop, the
// named lock, the drive list and the command processor.
#include "platform/platform.h"
#include "platform/safewrite.h"
#include "platform/win32/wide.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

class Win32Files : public ::testing::Test {
  protected:
    void SetUp() override {
        static unsigned counter = 0;
        wchar_t buf[MAX_PATH + 1];
        ASSERT_GT(GetTempPathW(MAX_PATH + 1, buf), 0u);
        std::wstring dir;
        for (int tries = 0; tries < 100 && dir.empty(); tries++) {
            dir = std::wstring(buf) + L"zib-win32-" + std::to_wstring(GetTickCount()) + L"-" +
                  std::to_wstring(counter++);
            if (!CreateDirectoryW(dir.c_str(), nullptr)) dir.clear();
        }
        ASSERT_FALSE(dir.empty());
        root = plat::editorPathOf(dir);
    }
    void TearDown() override {
        plat::setFaultPlan(nullptr);
        std::error_code ec;
        fs::remove_all(fs::path(plat::widen(root)), ec);
    }
    std::string path(const std::string& name) const { return root + "/" + name; }
    void write(const std::string& name, const std::string& bytes) const {
        FILE* f = _wfopen(plat::widePath(path(name).c_str()).c_str(), L"wb");
        ASSERT_NE(f, nullptr) << name;
        fwrite(bytes.data(), 1, bytes.size(), f);
        fclose(f);
    }
    std::string read(const std::string& name) const {
        FILE* f = _wfopen(plat::widePath(path(name).c_str()).c_str(), L"rb");
        if (!f) return "<missing>";
        std::string out;
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, f)) > 0)
            out.append(buf, n);
        fclose(f);
        return out;
    }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        plat::fsListDir(root.c_str(), out);
        out.erase(std::remove(out.begin(), out.end(), ".."), out.end());
        std::sort(out.begin(), out.end());
        return out;
    }
    bool save(const std::string& name, const std::string& bytes, const char* backup = "",
              int* error = nullptr) const {
        plat::SafeWriter w;
        bool ok = plat::safeWriteBegin(w, path(name).c_str(), backup) &&
                  plat::safeWriteData(w, bytes.data(), bytes.size()) && plat::safeWriteCommit(w);
        if (!ok) plat::safeWriteAbort(w);
        if (error) *error = w.error;
        return ok;
    }
    std::string root;
};

TEST_F(Win32Files, PathsHaveForwardSlashesAndAnUpperCaseDrive) {
    for (const std::string& p :
         {root, plat::currentDirectory(), plat::programDirectory(), plat::userProfileDirectory()}) {
        ASSERT_GE(p.size(), 3u) << p;
        EXPECT_TRUE(p[0] >= 'A' && p[0] <= 'Z' && p[1] == ':' && p[2] == '/') << p;
        EXPECT_EQ(p.find('\\'), std::string::npos) << p;
    }
    // The current directory goes where it is told, with either separator.
    std::string before = plat::currentDirectory();
    std::string dotted = root;
    std::replace(dotted.begin(), dotted.end(), '/', '\\');
    ASSERT_TRUE(plat::changeDirectory(dotted.c_str()));
    EXPECT_EQ(plat::currentDirectory(), root);
    ASSERT_TRUE(plat::changeDirectory(before.c_str()));
}

TEST_F(Win32Files, TheProfileIsHomeAndDrivesComeFirst) {
    std::string profile;
    ASSERT_TRUE(plat::envGet("USERPROFILE", profile));
    std::replace(profile.begin(), profile.end(), '\\', '/');
    EXPECT_EQ(plat::userProfileDirectory(), profile);
    std::vector<std::string> roots = plat::fsDriveRoots();
    ASSERT_GE(roots.size(), 2u);
    EXPECT_NE(std::find(roots.begin(), roots.end(), "C:"), roots.end());
    EXPECT_EQ(roots.back(), profile);
    EXPECT_EQ(plat::pathListSeparator(), ';');
}

TEST_F(Win32Files, NamesTravelAsUtf8) {
    const std::string name = "\xE6\x97\xA5\xE6\x9C\xAC \xE8\xAA\x9E.txt"; // "日本 語.txt"
    plat::FileStat st;
    ASSERT_TRUE(save(name, "abc"));
    EXPECT_EQ(names(), std::vector<std::string>{name});
    ASSERT_TRUE(plat::fsStat(path(name).c_str(), st));
    EXPECT_TRUE(st.exists && st.isRegular && !st.isDir);
    EXPECT_EQ(st.size, 3);
    EXPECT_TRUE(plat::fsAccess(path(name).c_str(), 6));
    FILE* f = plat::fsOpen(path(name).c_str(), "r");
    ASSERT_NE(f, nullptr);
    fclose(f);
    ASSERT_TRUE(plat::fsMakeDir(path("\xE3\x83\x95").c_str()));
    ASSERT_TRUE(plat::fsStat(path("\xE3\x83\x95").c_str(), st));
    EXPECT_TRUE(st.isDir);
    // The environment as well.
    ASSERT_TRUE(SetEnvironmentVariableW(L"ZIB_WIN32_TEST", L"\u65E5\u672C"));
    std::string value;
    ASSERT_TRUE(plat::envGet("ZIB_WIN32_TEST", value));
    EXPECT_EQ(value, "\xE6\x97\xA5\xE6\x9C\xAC");
    SetEnvironmentVariableW(L"ZIB_WIN32_TEST", nullptr);
    EXPECT_FALSE(plat::envGet("ZIB_WIN32_TEST", value));
}

// Streams are binary, refuse devices and directories, and never stand in the way of removing
// or replacing their file (the lock file is rewritten and deleted while it is open).
TEST_F(Win32Files, StreamsAreBinaryAndShareTheirFile) {
    FILE* f = plat::fsOpen(path("t").c_str(), "w");
    ASSERT_NE(f, nullptr);
    fputs("a\nb\n", f);
    fclose(f);
    EXPECT_EQ(read("t"), "a\nb\n");

    EXPECT_EQ(plat::fsOpen("NUL", "r"), nullptr);
    EXPECT_EQ(errno, EINVAL);
    EXPECT_EQ(plat::fsOpen(root.c_str(), "r"), nullptr);
    EXPECT_EQ(errno, EISDIR);
    EXPECT_EQ(plat::fsOpen(path("missing").c_str(), "r+"), nullptr);
    EXPECT_EQ(errno, ENOENT);

    f = plat::fsOpen(path("t").c_str(), "r+");
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(save("t", "new"));
    fclose(f);
    EXPECT_EQ(read("t"), "new");
    f = plat::fsOpen(path("t").c_str(), "r+");
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(plat::fsRemove(path("t").c_str()));
    fclose(f);
    EXPECT_EQ(names(), std::vector<std::string>{});
}

// A write at an offset leaves the stream where it was; the plan's names reach it too.
TEST_F(Win32Files, WriteAtKeepsTheStreamPosition) {
    write("out", "0123456789");
    FILE* f = plat::fsOpen(path("out").c_str(), "r+");
    ASSERT_NE(f, nullptr);
    char buf[4] = {};
    ASSERT_EQ(fread(buf, 1, 2, f), 2u);
    EXPECT_TRUE(plat::fsWriteAt(f, 8, "xy", 2));
    ASSERT_EQ(fread(buf, 1, 2, f), 2u);
    EXPECT_EQ(std::string(buf, 2), "23");
    EXPECT_TRUE(plat::fsTruncate(f, 9));
    fclose(f);
    EXPECT_EQ(read("out"), "01234567x");

    ASSERT_TRUE(plat::setFaultPlan("write@out:1:ENOSPC,truncate@out:1:EIO"));
    f = plat::fsOpen(path("out").c_str(), "r+");
    ASSERT_NE(f, nullptr);
    EXPECT_FALSE(plat::fsWriteAt(f, 0, "abc", 3));
    EXPECT_EQ(errno, ENOSPC);
    EXPECT_TRUE(plat::fsWriteAt(f, 0, "abc", 3));
    EXPECT_FALSE(plat::fsTruncate(f, 1));
    EXPECT_TRUE(plat::fsTruncate(f, 2));
    fclose(f);
    EXPECT_EQ(read("out"), "ab");
}

TEST_F(Win32Files, SafeSaveReplacesTheFileAndKeepsABackup) {
    write("a.txt", "old");
    ASSERT_TRUE(SetFileAttributesW(plat::widePath(path("a.txt").c_str()).c_str(),
                                   FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN));
    ASSERT_TRUE(save("a.txt", "new content", path("a.bak").c_str()));
    EXPECT_EQ(read("a.txt"), "new content");
    EXPECT_EQ(read("a.bak"), "old");
    // Replacing keeps what belongs to the file itself.
    DWORD attrs = GetFileAttributesW(plat::widePath(path("a.txt").c_str()).c_str());
    EXPECT_TRUE(attrs & FILE_ATTRIBUTE_HIDDEN);
    // A new file, and an empty content.
    ASSERT_TRUE(save("b.txt", ""));
    EXPECT_EQ(read("b.txt"), "");
    EXPECT_EQ(names(), (std::vector<std::string>{"a.bak", "a.txt", "b.txt"}));
    // A directory in the target's place is refused.
    ASSERT_TRUE(plat::fsMakeDir(path("d").c_str()));
    int error = 0;
    EXPECT_FALSE(save("d", "x", "", &error));
    EXPECT_EQ(error, EISDIR);
}

// Each step of the save failing through the switch: the target keeps its old content and no
// temporary file is left behind.
TEST_F(Win32Files, SafeSaveFailuresLeaveTheTargetAlone) {
    struct Case {
        const char* plan;
        int error;
    } cases[] = {
        {"open@a.txt:1:ENOSPC", ENOSPC}, {"write@a.txt:1:ENOSPC", ENOSPC},
        {"fsync@a.txt:1:EIO", EIO},      {"close@a.txt:1:EIO", EIO},
        {"rename@a.txt:1:EXDEV", EXDEV},
    };
    write("a.txt", "old");
    for (const Case& c : cases) {
        ASSERT_TRUE(plat::setFaultPlan(c.plan));
        int error = 0;
        EXPECT_FALSE(save("a.txt", "new", "", &error)) << c.plan;
        EXPECT_EQ(error, c.error) << c.plan;
        EXPECT_EQ(plat::faultsInjected(), 1) << c.plan;
        EXPECT_EQ(read("a.txt"), "old") << c.plan;
        EXPECT_EQ(names(), std::vector<std::string>{"a.txt"}) << c.plan;
    }
    plat::setFaultPlan(nullptr);
    EXPECT_TRUE(save("a.txt", "new"));
    EXPECT_EQ(read("a.txt"), "new");
}

// A file with a second name is written in place, so both names see the new content.
TEST_F(Win32Files, SafeSaveWritesAHardLinkedFileInPlace) {
    write("a.txt", "old and long");
    ASSERT_TRUE(CreateHardLinkW(plat::widePath(path("b.txt").c_str()).c_str(),
                                plat::widePath(path("a.txt").c_str()).c_str(), nullptr));
    ASSERT_TRUE(save("a.txt", "new"));
    EXPECT_EQ(read("a.txt"), "new");
    EXPECT_EQ(read("b.txt"), "new");
}

TEST_F(Win32Files, NamedLockIsBusyForASecondHolder) {
    std::string lockPath = path("ziblock");
    plat::NamedLock first, second;
    ASSERT_TRUE(plat::lockTry(lockPath.c_str(), first));
    EXPECT_EQ(read("ziblock"), ""); // the file comes with the lock
    EXPECT_FALSE(plat::lockTry(lockPath.c_str(), second));
    EXPECT_TRUE(second.busy);
    // The same file under another spelling is the same lock.
    std::string other = lockPath;
    std::transform(other.begin(), other.end(), other.begin(), ::toupper);
    std::replace(other.begin(), other.end(), '/', '\\');
    EXPECT_FALSE(plat::lockTry(other.c_str(), second));
    EXPECT_TRUE(second.busy);
    plat::lockRelease(first);
    EXPECT_EQ(first.fd, -1);
    EXPECT_TRUE(plat::lockTry(lockPath.c_str(), second));
    EXPECT_FALSE(second.busy);
    plat::lockRelease(second);
    // No place for the file: not busy, just not possible.
    EXPECT_FALSE(plat::lockTry(path("no/such/dir/ziblock").c_str(), first));
    EXPECT_FALSE(first.busy);
}

// An editor's mark of life: locked against every other handle, readable, replaced in place,
// and removed with the directory it leaves empty.
TEST_F(Win32Files, HeldFileIsLockedReadableAndRemoved) {
    ASSERT_TRUE(CreateDirectoryW(plat::widePath(path("d").c_str()).c_str(), nullptr));
    std::string held = path("d/1-1");
    plat::HeldFile h, second;
    ASSERT_TRUE(plat::heldFileOpen(held.c_str(), h));
    ASSERT_TRUE(plat::heldFileWrite(h, "/a\n/b\n", 6));
    ASSERT_TRUE(plat::heldFileWrite(h, "/a\n", 3));
    EXPECT_EQ(read("d/1-1"), "/a\n");
    EXPECT_TRUE(plat::fileLockHeld(held.c_str()));
    EXPECT_FALSE(plat::heldFileOpen(held.c_str(), second));
    plat::heldFileRemove(h, path("d").c_str());
    EXPECT_EQ(h.fd, -1);
    EXPECT_FALSE(plat::fileLockHeld(held.c_str()));
    EXPECT_EQ(names(), std::vector<std::string>{});
}

TEST_F(Win32Files, ClosingRemovesOnlyOurLines) {
    write("lock", "/a\r\n/b\n/c\n");
    const char* ours[] = {"/a", "/c"};
    plat::removeLinesSignalSafe(path("lock").c_str(), ours, 2);
    EXPECT_EQ(read("lock"), "/b\n");
    const char* last[] = {"/b"};
    plat::removeLinesSignalSafe(path("lock").c_str(), last, 1);
    EXPECT_EQ(names(), std::vector<std::string>{});
}

TEST_F(Win32Files, FileOperationsOfTheFiler) {
    write("a", "content");
    ASSERT_TRUE(plat::fsCopyFileSafely(path("a").c_str(), path("b").c_str()));
    EXPECT_EQ(read("b"), "content");
    plat::FsNode na, nb;
    ASSERT_TRUE(plat::fsNodeStat(path("a").c_str(), na, false));
    ASSERT_TRUE(plat::fsNodeStat(path("b").c_str(), nb, false));
    EXPECT_EQ(na.mtimeNs / 10000000, nb.mtimeNs / 10000000); // times kept (to the second)
    EXPECT_NE(na.inode, nb.inode);
    // Moving without replacing refuses an existing target.
    EXPECT_FALSE(plat::fsMoveEntry(path("a").c_str(), path("b").c_str(), false));
    EXPECT_TRUE(plat::fsErrorIsExists(plat::fsLastError()));
    EXPECT_TRUE(plat::fsMoveEntry(path("a").c_str(), path("b").c_str(), true));
    EXPECT_EQ(names(), std::vector<std::string>{"b"});
    // A failing copy leaves nothing behind.
    ASSERT_TRUE(plat::setFaultPlan("write@c:1:ENOSPC"));
    EXPECT_FALSE(plat::fsCopyFileSafely(path("b").c_str(), path("c").c_str()));
    EXPECT_EQ(plat::fsLastError(), ENOSPC);
    EXPECT_EQ(names(), std::vector<std::string>{"b"});
    plat::setFaultPlan(nullptr);
    ASSERT_TRUE(plat::fsCreateDirectory(path("d").c_str(), 0755));
    EXPECT_FALSE(plat::fsRemoveFile(path("d").c_str()));
    EXPECT_TRUE(plat::fsRemoveDirectory(path("d").c_str()));
    // Read-only is the one permission bit here.
    ASSERT_TRUE(plat::fsSetMode(path("b").c_str(), 0444));
    ASSERT_TRUE(plat::fsNodeStat(path("b").c_str(), nb, true));
    EXPECT_EQ(nb.mode & 0222, 0u);
    EXPECT_FALSE(plat::fsAccess(path("b").c_str(), 2));
    ASSERT_TRUE(plat::fsSetMode(path("b").c_str(), 0644));
    EXPECT_TRUE(plat::fsAccess(path("b").c_str(), 2));
}

// Commands go through the command processor, exit statuses come back, and a quoted text
// reaches it as one literal piece.
TEST_F(Win32Files, CommandProcessor) {
    EXPECT_EQ(plat::runShell("exit 0"), 0);
    EXPECT_EQ(plat::runShell("exit 3"), 3);
    std::string out = path("o u%PATH%.txt");
    std::replace(out.begin(), out.end(), '/', '\\');
    ASSERT_EQ(plat::runShell(("echo x>" + plat::shellQuote(out)).c_str()), 0);
    EXPECT_EQ(read("o u%PATH%.txt"), "x\r\n");
    EXPECT_EQ(plat::shellQuote("a \"b\" 100%"), "\"a \"\"b\"\" 100\"%\"\"");
    plat::ChildResult r = plat::runInTerminal("exit 4", nullptr, root.c_str());
    EXPECT_TRUE(r.started);
    EXPECT_EQ(r.status, 4);
    r = plat::runInTerminal("exit 0", nullptr, path("missing").c_str());
    EXPECT_FALSE(r.started);
    EXPECT_EQ(r.failedStep, 2);
}

} // namespace
