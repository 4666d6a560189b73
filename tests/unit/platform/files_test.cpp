// The file layer, where it adds to the system calls: locks that conflict inside one process,
// held files whose lock dies with their process,
// directory listings without "." but with "..", and shell exit statuses.
#include "platform/platform.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

class Files : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "zib-files-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        root = tmpl;
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    std::string root;
};

TEST_F(Files, LockConflictsUntilReleased) {
    std::string path = root + "/ziblock";
    plat::NamedLock first, second;
    ASSERT_TRUE(plat::lockTry(path.c_str(), first));
    EXPECT_TRUE(fs::exists(path));
    EXPECT_FALSE(plat::lockTry(path.c_str(), second));
    EXPECT_EQ(second.fd, -1);
    EXPECT_TRUE(plat::lockTry(path.c_str(), first)); // held already: still ours
    plat::lockRelease(first);
    EXPECT_EQ(first.fd, -1);
    EXPECT_TRUE(plat::lockTry(path.c_str(), second));
    plat::lockRelease(second);
    plat::lockRelease(second); // releasing twice is harmless
    EXPECT_FALSE(plat::lockTry((root + "/no/such/dir").c_str(), first));
}

#ifndef _WIN32
// A held file's lock lasts as long as its process: a process killed outright (no clean-up of
// its own) leaves the file, unlocked, for another to take.
TEST_F(Files, HeldFileIsFreedWhenItsProcessDies) {
    std::string path = root + "/d/1-1";
    fs::create_directory(root + "/d");
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        plat::HeldFile h;
        bool ok = plat::heldFileOpen(path.c_str(), h) && plat::heldFileWrite(h, "/a\n/b\n", 6) &&
                  plat::heldFileWrite(h, "/a\n", 3);
        char c = ok ? 'y' : 'n';
        if (write(ready[1], &c, 1) != 1) _exit(1);
        for (;;) pause();
    }
    close(ready[1]);
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    close(ready[0]);
    EXPECT_EQ(c, 'y');
    EXPECT_TRUE(plat::fileLockHeld(path.c_str()));
    std::ifstream in(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "/a\n");  // replaced in place, cut to the new length
    plat::HeldFile mine;
    EXPECT_FALSE(plat::heldFileOpen(path.c_str(), mine));

    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(fs::exists(path));
    EXPECT_FALSE(plat::fileLockHeld(path.c_str()));
    ASSERT_TRUE(plat::heldFileOpen(path.c_str(), mine));
    EXPECT_TRUE(plat::fileLockHeld(path.c_str()));  // this process's own lock counts too
    plat::heldFileRemove(mine, (root + "/d").c_str());
    EXPECT_EQ(mine.fd, -1);
    EXPECT_FALSE(fs::exists(root + "/d"));  // the file, and the directory it left empty
    EXPECT_FALSE(plat::fileLockHeld(path.c_str()));
}
#endif

TEST_F(Files, ListDirLeavesOutDotButKeepsDotDot) {
    std::ofstream(root + "/a.txt") << "x";
    fs::create_directory(root + "/sub");
    std::vector<std::string> names{"stale"};
    ASSERT_TRUE(plat::fsListDir(root.c_str(), names));
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"..", "a.txt", "sub"}));
    EXPECT_FALSE(plat::fsListDir((root + "/missing").c_str(), names));
    EXPECT_FALSE(plat::fsListDir((root + "/a.txt").c_str(), names));

    // What the listing tells of each entry: a directory, never a link to one.
    std::error_code refused; // Windows may refuse an unprivileged link; the rest still holds
    fs::create_directory_symlink(root + "/sub", root + "/link", refused);
    std::vector<int8_t> kinds;
    ASSERT_TRUE(plat::fsListDir(root.c_str(), names, &kinds));
    ASSERT_EQ(kinds.size(), names.size());
    for (size_t i = 0; i < names.size(); i++) {
        SCOPED_TRACE(names[i]);
        bool dir = names[i] == ".." || names[i] == "sub";
        if (kinds[i] != -1) {
            EXPECT_EQ(kinds[i], dir ? 1 : 0);
        }
    }
}

TEST_F(Files, StatAndRemove) {
    std::string file = root + "/f";
    std::ofstream(file) << "hello";
    plat::FileStat st;
    ASSERT_TRUE(plat::fsStat(file.c_str(), st));
    EXPECT_TRUE(st.exists && st.isRegular && !st.isDir);
    EXPECT_EQ(st.size, 5);
    EXPECT_FALSE(plat::fsStat((root + "/none").c_str(), st));
    EXPECT_FALSE(st.exists);
    // Removing a file never takes a directory with it.
    fs::create_directory(root + "/d");
    EXPECT_FALSE(plat::fsRemove((root + "/d").c_str()));
    EXPECT_TRUE(fs::is_directory(root + "/d"));
    EXPECT_TRUE(plat::fsRemove(file.c_str()));
}

TEST(Shell, ExitStatus) {
    EXPECT_EQ(plat::runShell("exit 0"), 0);
    EXPECT_EQ(plat::runShell("exit 3"), 3);
    // A command ended by a signal (there are none on Windows).
    if (plat::hostIsPosix) {
        EXPECT_EQ(plat::runShell("kill -TERM $$"), 128 + 15);
    }
}

TEST(Directories, ProgramAndProfile) {
    std::string dir = plat::programDirectory();
    ASSERT_FALSE(dir.empty());
    EXPECT_TRUE(fs::is_directory(dir));
    EXPECT_NE(dir.back(), '/');
    EXPECT_FALSE(plat::userProfileDirectory().empty());
}

} // namespace
