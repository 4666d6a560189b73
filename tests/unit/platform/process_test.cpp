// Running a program on the terminal: exit statuses, the working directory, programs that
// cannot be started, and the signal handling the child starts with and the caller keeps.
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

class RunInTerminal : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "zib-process-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        root = tmpl;
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    std::string read(const std::string& name) {
        std::ifstream in(root + "/" + name);
        std::string s;
        std::getline(in, s);
        return s;
    }
    std::string root;
};

TEST_F(RunInTerminal, CommandRunsInTheDirectoryWithItsStatus) {
    plat::ChildResult r = plat::runInTerminal("pwd > here; exit 3", "/bin/sh", root.c_str());
    EXPECT_TRUE(r.started);
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(fs::canonical(read("here")), fs::canonical(root));
}

TEST_F(RunInTerminal, FailuresToStartAreReportedNotRun) {
    plat::ChildResult r = plat::runInTerminal("exit 0", "/bin/sh", (root + "/none").c_str());
    EXPECT_FALSE(r.started);
    EXPECT_EQ(r.failedStep, 2);
    EXPECT_FALSE(r.error.empty());

    r = plat::runInTerminal(nullptr, (root + "/no-shell").c_str(), "");
    EXPECT_FALSE(r.started);
    EXPECT_EQ(r.failedStep, 3);
    EXPECT_FALSE(r.error.empty());

    // A command the processor cannot find is the processor's to report: it runs.
    r = plat::runInTerminal("no-such-command-zib 2>/dev/null", "/bin/sh", "");
    EXPECT_TRUE(r.started);
    EXPECT_EQ(r.status, 127);
}

TEST_F(RunInTerminal, InteractiveShellIsTheGivenProgram) {
    std::string script = root + "/shell";
    {
        std::ofstream out(script);
        out << "#!/bin/sh\necho \"$0\" > " << root << "/name\nexit 5\n";
    }
    fs::permissions(script, fs::perms::owner_all);
    plat::ChildResult r = plat::runInTerminal(nullptr, script.c_str(), "");
    EXPECT_TRUE(r.started);
    EXPECT_EQ(r.status, 5);
    EXPECT_EQ(read("name"), script);
}

// An interrupt reaches the child with its default effect even when the caller ignores it, and
// the caller's own handling is as it was afterwards.
TEST_F(RunInTerminal, ChildGetsDefaultSignalsCallerKeepsItsOwn) {
    struct sigaction ignore = {}, before = {}, after = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ASSERT_EQ(sigaction(SIGINT, &ignore, &before), 0);

    plat::ChildResult r = plat::runInTerminal("kill -INT $$; exit 0", "/bin/sh", "");
    EXPECT_TRUE(r.started);
    EXPECT_EQ(r.status, 128 + SIGINT);
    plat::ChildResult q = plat::runInTerminal("kill -QUIT $$; exit 0", "/bin/sh", "");
    EXPECT_EQ(q.status, 128 + SIGQUIT);

    ASSERT_EQ(sigaction(SIGINT, &before, &after), 0);
    EXPECT_EQ(after.sa_handler, SIG_IGN);
}

} // namespace
