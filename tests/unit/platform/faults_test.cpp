// The fault switch: which plans parse, which call of a rule fails and with what error, rules
// bound to a file name, streams whose reads and writes fail part-way, and the safe writer
// under each kind of failure (the old file stays, no temporary file is left). Also the refusal
// of pipes, which must never block.
#include "platform/platform.h"
#include "platform/safewrite.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

class Faults : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "zib-faults-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        root = tmpl;
    }
    void TearDown() override {
        plat::setFaultPlan(nullptr);
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    std::string path(const char* name) const { return root + "/" + name; }
    void write(const char* name, const std::string& bytes) const {
        std::ofstream(path(name), std::ios::binary) << bytes;
    }
    std::string read(const char* name) const {
        std::ifstream in(path(name), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(root))
            out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }
    std::string root;
};

TEST_F(Faults, PlansParseOrAreRefusedWhole) {
    struct Case {
        const char* plan;
        bool ok;
    } cases[] = {
        {"read:1:EIO", true},
        {"read@big.txt:3:EIO,rename:1:ENOSPC", true},
        {"write:2+:ENOSPC", true},
        {"fsync:1:5", true},
        {"open:1:EACCES,unlink:1:EPERM,truncate:1:EDQUOT,close:1:EIO", true},
        {"", true},
        {"read:0:EIO", false},   // calls count from 1
        {"seek:1:EIO", false},   // no such call
        {"read:1:EWHAT", false}, // no such error
        {"read:1", false},       // no error
        {"read:x:EIO", false},
        {"read@:1:EIO", false},    // empty name
        {"read@a/b:1:EIO", false}, // a name, not a path
        {"read:1:EIO,", false},    // empty rule
        {"read:1:EIO:x", false},
        {"read@big.bin:1+:DELAY50", true},
        {"read:1:DELAY", false},  // no time
        {"read:1:DELAYx", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(plat::setFaultPlan(c.plan), c.ok) << c.plan;
        // A refused plan leaves none behind: the next rename goes through.
        if (!c.ok) {
            write("a", "x");
            EXPECT_TRUE(plat::fsRename(path("a").c_str(), path("b").c_str())) << c.plan;
            fs::remove(path("b"));
        }
    }
}

TEST_F(Faults, TheNthMatchingCallFailsOnceOrFromThereOn) {
    write("a", "x");
    ASSERT_TRUE(plat::setFaultPlan("rename:2:EXDEV,unlink@gone:1+:EPERM"));
    EXPECT_TRUE(plat::fsRename(path("a").c_str(), path("b").c_str()));
    errno = 0;
    EXPECT_FALSE(plat::fsRename(path("b").c_str(), path("a").c_str()));
    EXPECT_EQ(errno, EXDEV);
    EXPECT_TRUE(fs::exists(path("b"))); // the failed call was not made
    EXPECT_TRUE(plat::fsRename(path("b").c_str(), path("a").c_str()));
    // A rule bound to a name counts only calls on that name, and "+" keeps failing.
    write("gone", "x");
    EXPECT_FALSE(plat::fsRemove(path("gone").c_str()));
    EXPECT_EQ(errno, EPERM);
    EXPECT_FALSE(plat::fsRemove(path("gone").c_str()));
    EXPECT_TRUE(plat::fsRemove(path("a").c_str()));
    EXPECT_EQ(plat::faultsInjected(), 3);
    plat::setFaultPlan(nullptr);
    EXPECT_TRUE(plat::fsRemove(path("gone").c_str()));
}

// A delay rule makes its calls wait and then go ahead; it injects no failure.
TEST_F(Faults, ADelayRuleSlowsTheCallsWithoutFailingThem) {
    write("a", "x");
    ASSERT_TRUE(plat::setFaultPlan("rename:2+:DELAY100"));
    auto timed = [&](const char* from, const char* to) {
        auto start = std::chrono::steady_clock::now();
        EXPECT_TRUE(plat::fsRename(path(from).c_str(), path(to).c_str()));
        return std::chrono::steady_clock::now() - start;
    };
    EXPECT_LT(timed("a", "b"), std::chrono::milliseconds(100));
    EXPECT_GE(timed("b", "c"), std::chrono::milliseconds(100));
    EXPECT_GE(timed("c", "d"), std::chrono::milliseconds(100));
    EXPECT_EQ(read("d"), "x");
    EXPECT_EQ(plat::faultsInjected(), 0);
}

TEST_F(Faults, StreamReadFailsPartWayAndWriteFailureIsSeen) {
    if (!plat::hostIsPosix) GTEST_SKIP() << "no hook into a stream's reads and writes here";
    std::string big(3 << 20, 'a');
    write("big.txt", big);
    ASSERT_TRUE(plat::setFaultPlan("read@big.txt:2:EIO"));
    FILE* f = plat::fsOpen(path("big.txt").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    // One read call per megabyte, also when the caller reads less at a time.
    std::vector<char> buf(1 << 19);
    EXPECT_EQ(fread(buf.data(), 1, buf.size(), f), buf.size());
    EXPECT_EQ(fread(buf.data(), 1, buf.size(), f), buf.size());
    EXPECT_FALSE(ferror(f));
    EXPECT_EQ(fread(buf.data(), 1, buf.size(), f), 0u);
    EXPECT_TRUE(ferror(f));
    fclose(f);

    ASSERT_TRUE(plat::setFaultPlan("write@out:1:ENOSPC"));
    f = plat::fsOpen(path("out").c_str(), "w");
    ASSERT_NE(f, nullptr);
    fputs("hello", f);
    EXPECT_NE(fflush(f), 0);
    EXPECT_TRUE(ferror(f));
    fclose(f);
    // Writes at an offset report the failure too, and truncation is covered.
    ASSERT_TRUE(plat::setFaultPlan("write@out:1:ENOSPC,truncate@out:1:EIO"));
    f = plat::fsOpen(path("out").c_str(), "r+");
    ASSERT_NE(f, nullptr);
    EXPECT_FALSE(plat::fsWriteAt(f, 0, "abc", 3));
    EXPECT_TRUE(plat::fsWriteAt(f, 0, "abc", 3));
    EXPECT_FALSE(plat::fsTruncate(f, 1));
    EXPECT_TRUE(plat::fsTruncate(f, 2));
    fclose(f);
    EXPECT_EQ(read("out"), "ab");
}

TEST_F(Faults, OpenRefusesPipesAndDirectoriesWithoutWaiting) {
    if (!plat::hostIsPosix) GTEST_SKIP() << "no named pipes in the file system here";
    ASSERT_EQ(mkfifo(path("fifo").c_str(), 0600), 0);
    for (const char* mode : {"rb", "r+", "w", "a"})
        EXPECT_EQ(plat::fsOpen(path("fifo").c_str(), mode), nullptr) << mode;
    fs::create_directory(path("dir"));
    EXPECT_EQ(plat::fsOpen(path("dir").c_str(), "rb"), nullptr);
    EXPECT_EQ(errno, EISDIR);
    plat::NamedLock lock;
    EXPECT_FALSE(plat::lockTry(path("fifo").c_str(), lock));
    EXPECT_FALSE(lock.busy);
    // The safe writer refuses the pipe and a link to it, and leaves both in place.
    fs::create_symlink(path("fifo"), path("link"));
    for (const char* target : {"fifo", "link"}) {
        plat::SafeWriter w;
        EXPECT_FALSE(plat::safeWriteBegin(w, path(target).c_str(), "")) << target;
        EXPECT_EQ(w.error, EINVAL) << target;
    }
    EXPECT_TRUE(fs::is_fifo(path("fifo")));
    EXPECT_TRUE(fs::is_symlink(path("link")));
    EXPECT_EQ(names(), (std::vector<std::string>{"dir", "fifo", "link"}));
}

// Every step of a replacement that can fail, failing: the old content stays under the name,
// the backup (when asked for) is made, the error is the injected one and nothing else is left.
TEST_F(Faults, SafeWriterFailureAtEachStepKeepsTheOldFile) {
    struct Case {
        const char* plan;
        int error;
        bool backup; // the backup is made before the failing step
    } cases[] = {
        {"open@t.txt:1:ENOSPC", ENOSPC, false},
        {"open@t.txt:1+:EACCES", EACCES, true}, // no temporary file, and not in place either
        {"write@t.txt:1:ENOSPC", ENOSPC, true},
        {"write@t.txt:2:ENOSPC", ENOSPC, true},
        {"fsync@t.txt:1:EIO", EIO, true},
        {"close@t.txt:1:EIO", EIO, true},
        {"rename@t.txt:1:EXDEV", EXDEV, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.plan);
        write("t.txt", "old\n");
        fs::remove(path("t.txt.bak"));
        ASSERT_TRUE(plat::setFaultPlan(c.plan));
        plat::SafeWriter w;
        bool ok = plat::safeWriteBegin(w, path("t.txt").c_str(), path("t.txt.bak").c_str()) &&
                  plat::safeWriteData(w, "new\n", 4) && plat::safeWriteData(w, "more\n", 5) &&
                  plat::safeWriteCommit(w);
        if (!ok) plat::safeWriteAbort(w);
        EXPECT_FALSE(ok);
        EXPECT_EQ(w.error, c.error);
        EXPECT_GE(plat::faultsInjected(), 1);
        EXPECT_EQ(read("t.txt"), "old\n");
        if (c.backup) {
            EXPECT_EQ(read("t.txt.bak"), "old\n");
            EXPECT_EQ(names(), (std::vector<std::string>{"t.txt", "t.txt.bak"}));
        } else {
            EXPECT_EQ(names(), std::vector<std::string>{"t.txt"});
        }
    }
    // In place (the file has a second name), a failed write is reported too.
    fs::create_hard_link(path("t.txt"), path("second"));
    ASSERT_TRUE(plat::setFaultPlan("write@t.txt:1:ENOSPC"));
    plat::SafeWriter w;
    ASSERT_TRUE(plat::safeWriteBegin(w, path("t.txt").c_str(), ""));
    EXPECT_TRUE(w.inPlace);
    EXPECT_FALSE(plat::safeWriteData(w, "new\n", 4));
    EXPECT_EQ(w.error, ENOSPC);
    plat::safeWriteAbort(w);
}

} // namespace
