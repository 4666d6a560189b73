// Copy, move and delete on small temporary trees with scripted answers: a failing system call
// at every step of a copy, a move (also across file systems) and a delete leaves the source
// and the old destination byte for byte as they were, with a message naming what failed;
// entries onto or into themselves are refused before anything happens; links are never
// followed; files the display filters hide are still copied, moved and deleted; the collision
// and read-only choices hold for the whole run; files open in the editor are left alone;
// renaming never replaces; a sparse 5 GiB file copies whole and stays sparse.
#include "filer/fileops.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "config/settings.h"
#include "filer/listing.h"
#include "filer/window.h"
#include "platform/platform.h"
#include "text/lines.h"

namespace fs = std::filesystem;

namespace {

// Scripted answers and what was shown.
std::deque<int> collisionAnswers, readOnlyAnswers, errorAnswers;
std::deque<std::string> nameAnswers;
std::vector<std::string> notices;
int collisionAsked = 0, errorAsked = 0, readOnlyAsked = 0;
// The checkpoint: how often it was asked, and at which call (from 1) it says stop; 0 never.
int checkpoints = 0, stopAtCheckpoint = 0;
std::vector<FileOperation> seenAtCheckpoint; // the operation as each checkpoint saw it

int pop(std::deque<int>& q, int fallback) {
    if (q.empty()) return fallback;
    int v = q.front();
    q.pop_front();
    return v;
}

const FileOpPrompts scripted = {
    [] { return collisionAsked++, pop(collisionAnswers, -1); },
    [] { return readOnlyAsked++, pop(readOnlyAnswers, -1); },
    [] { return errorAsked++, pop(errorAnswers, 0); },
    [](std::string& name) {
        if (nameAnswers.empty()) return false;
        name = nameAnswers.front();
        nameAnswers.pop_front();
        return true;
    },
    [](const std::string& text, bool) {
        notices.push_back(text);
        return true;
    },
    nullptr,
    [](const FileOperation& op) {
        seenAtCheckpoint.push_back(op);
        return ++checkpoints == stopAtCheckpoint;
    },
};

// English messages while it lives.
struct English {
    int saved = settings.Japanese;
    English() { settings.Japanese = 0; }
    ~English() { settings.Japanese = saved; }
};

std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeFile(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

class FileOpsTest : public ::testing::Test {
  protected:
    fs::path root;
    FileOpPrompts saved{};
    void SetUp() override {
        root = fs::temp_directory_path() /
               ("zib-fileops-" +
                std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
                std::to_string(std::random_device{}()));
        fs::remove_all(root);
        fs::create_directories(root / "src");
        fs::create_directories(root / "dst");
        saved = filerState.opPrompts;
        filerState.sortOrder = SortName;
        filerState.opPrompts = scripted;
        collisionAnswers.clear();
        readOnlyAnswers.clear();
        errorAnswers.clear();
        nameAnswers.clear();
        notices.clear();
        collisionAsked = errorAsked = readOnlyAsked = 0;
        checkpoints = stopAtCheckpoint = 0;
        seenAtCheckpoint.clear();
        for (EditSlot& s : editor.slots)
            s.file.name[0] = 0;
    }
    void TearDown() override {
        plat::setFaultPlan(nullptr);
        filerState.opPrompts = saved;
        for (EditSlot& s : editor.slots)
            s.file.name[0] = 0;
        fs::permissions(root, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(root);
    }
    std::string dir(const char* sub) { return (root / sub).string() + "/"; }
    int run(FileOpKind kind, const char* name, const char* dest = "dst",
            FileOperation* out = nullptr) {
        FileOperation op = beginFileOperation(kind);
        int r = walkEntry(op, dir("src"), name, dest ? dir(dest) : "");
        if (out) *out = op;
        return r;
    }
    // Entries of a directory other than the ones named (temporary files left behind).
    std::vector<std::string> strays(const char* sub, std::vector<std::string> known) {
        std::vector<std::string> out;
        for (auto& e : fs::directory_iterator(root / sub)) {
            std::string n = e.path().filename().string();
            if (std::find(known.begin(), known.end(), n) == known.end()) out.push_back(n);
        }
        return out;
    }
};

// ---- Copy ------------------------------------------------------------------------------------

TEST_F(FileOpsTest, CopyKeepsContentModeAndTimesAndWalksEverythingWithoutFollowingLinks) {
    writeFile(root / "src/tree/a.txt", "alpha\n");
    writeFile(root / "src/tree/old.bak", "hidden by HideExt\n");
    writeFile(root / "src/tree/deep/b.exe", std::string("\0\1\2", 3));
    writeFile(root / "outside/keep.txt", "outside\n");
    fs::create_directory_symlink(root / "outside", root / "src/tree/link");
    fs::permissions(root / "src/tree/a.txt", fs::perms(0640));
    auto when = fs::file_time_type::clock::now() - std::chrono::hours(48);
    fs::last_write_time(root / "src/tree/a.txt", when);

    FileOperation op;
    EXPECT_EQ(run(FileOpKind::Copy, "tree", "dst", &op), 0);
    EXPECT_EQ(readAll(root / "dst/tree/a.txt"), "alpha\n");
    EXPECT_EQ(readAll(root / "dst/tree/old.bak"), "hidden by HideExt\n");
    EXPECT_EQ(readAll(root / "dst/tree/deep/b.exe"), std::string("\0\1\2", 3));
    ASSERT_TRUE(fs::is_symlink(root / "dst/tree/link"));
    EXPECT_EQ(fs::read_symlink(root / "dst/tree/link"), root / "outside");
    EXPECT_EQ(fs::status(root / "dst/tree/a.txt").permissions() & fs::perms::all, fs::perms(0640));
    EXPECT_EQ(fs::last_write_time(root / "dst/tree/a.txt"), when);
    // tree, deep: two directories; a.txt, old.bak, b.exe, link: four files.
    EXPECT_EQ(op.processed, 6);
    EXPECT_TRUE(notices.empty());
}

// A failure at each step of copying over an existing destination, then Abort: both files as
// they were, no temporary file left, the message names the copy and the reason.
TEST_F(FileOpsTest, CopyFailingAtAnyStepLeavesSourceAndOldDestinationIntact) {
    std::string big(3 << 20, 'x'); // three blocks: the second read and write fail mid-file
    for (size_t i = 0; i < big.size(); i += 4093)
        big[i] = char('a' + i % 26);
    const char* plans[] = {
        "open@f.txt:1:EACCES", // the source
        "open@f.txt:2:EROFS",  // the temporary file beside the destination
        "read@f.txt:2:EIO",    "write@f.txt:2:ENOSPC", "fsync@f.txt:1:EIO",
        "close@f.txt:1:EIO",   "rename@f.txt:1:EXDEV",
    };
    for (const char* plan : plans) {
        SCOPED_TRACE(plan);
        writeFile(root / "src/f.txt", big);
        writeFile(root / "dst/f.txt", "old destination\n");
        notices.clear();
        collisionAnswers = {1}; // overwrite all
        errorAnswers = {0};     // abort
        ASSERT_TRUE(plat::setFaultPlan(plan));
        FileOperation op;
        EXPECT_EQ(run(FileOpKind::Copy, "f.txt", "dst", &op), -1);
        plat::setFaultPlan(nullptr);
        EXPECT_EQ(readAll(root / "src/f.txt"), big);
        EXPECT_EQ(readAll(root / "dst/f.txt"), "old destination\n");
        EXPECT_EQ(strays("dst", {"f.txt"}), std::vector<std::string>{});
        EXPECT_EQ(op.processed, 0);
        ASSERT_EQ(notices.size(), 1u);
        EXPECT_NE(notices[0].find("f.txt"), std::string::npos) << notices[0];
        EXPECT_NE(notices[0].find('('), std::string::npos) << notices[0];
    }
}

TEST_F(FileOpsTest, RetryAfterAFailureCopiesAndContinueGoesOnWithTheNextEntry) {
    writeFile(root / "src/d/a.txt", "a");
    writeFile(root / "src/d/b.txt", "b");
    errorAnswers = {1}; // retry
    ASSERT_TRUE(plat::setFaultPlan("write@a.txt:1:EIO"));
    FileOperation op;
    EXPECT_EQ(run(FileOpKind::Copy, "d", "dst", &op), 0);
    EXPECT_EQ(readAll(root / "dst/d/a.txt"), "a");
    EXPECT_EQ(op.processed, 3);

    fs::remove_all(root / "dst/d");
    errorAnswers = {2}; // continue
    ASSERT_TRUE(plat::setFaultPlan("write@a.txt:1:EIO"));
    EXPECT_EQ(run(FileOpKind::Copy, "d", "dst", &op), 0);
    EXPECT_FALSE(fs::exists(root / "dst/d/a.txt"));
    EXPECT_EQ(readAll(root / "dst/d/b.txt"), "b");
    EXPECT_EQ(op.processed, 2);
}

TEST_F(FileOpsTest, RefusesADirectoryIntoItselfAndAFileOntoItselfThroughALink) {
    writeFile(root / "src/tree/sub/x.txt", "x");
    FileOperation op = beginFileOperation(FileOpKind::Copy);
    EXPECT_NE(checkFileOperation(op, dir("src"), {"tree"}, dir("src/tree/sub")), "");
    EXPECT_NE(checkFileOperation(op, dir("src"), {"tree"}, dir("src/tree")), "");
    op.kind = FileOpKind::Move;
    EXPECT_NE(checkFileOperation(op, dir("src"), {"tree"}, dir("src/tree/sub")), "");
    EXPECT_EQ(checkFileOperation(op, dir("src"), {"tree"}, dir("dst")), "");
    EXPECT_EQ(strays("src/tree/sub", {"x.txt"}), std::vector<std::string>{});

    // The same directory under another name: refused before the start, and by the file step
    // should it be reached anyway.
    writeFile(root / "src/f.txt", "precious\n");
    fs::create_directory_symlink(root / "src", root / "alias");
    op.kind = FileOpKind::Copy;
    EXPECT_NE(checkFileOperation(op, dir("src"), {"f.txt"}, dir("alias")), "");
    EXPECT_NE(checkFileOperation(op, dir("src"), {"f.txt"}, dir("src/tree/..")), "");
    collisionAnswers = {1};
    EXPECT_EQ(walkEntry(op, dir("src"), "f.txt", dir("alias")), 0);
    EXPECT_EQ(readAll(root / "src/f.txt"), "precious\n");
    EXPECT_EQ(collisionAsked, 0);
    ASSERT_EQ(notices.size(), 1u);
}

// ---- Collisions and read-only files ----------------------------------------------------------

TEST_F(FileOpsTest, CollisionChoicesHoldForTheWholeRun) {
    auto old = fs::file_time_type::clock::now() - std::chrono::hours(10);
    auto recent = fs::file_time_type::clock::now() - std::chrono::hours(1);
    struct Case {
        const char* what;
        std::vector<int> answers;
        std::vector<std::string> names;
        const char* a; // dst/d/a.txt afterwards (older than the source)
        const char* b; // dst/d/b.txt afterwards (newer than the source)
        int asked;     // collision questions
        int processed; // files copied (the existing directory is merged into, not made)
    } cases[] = {
        {"overwrite all", {1}, {}, "new a", "new b", 1, 2},
        {"newer date", {2}, {}, "new a", "old b", 1, 1},
        {"skip existing", {3}, {}, "old a", "old b", 1, 0},
        {"rename asks again", {4, 4}, {"a2.txt", "b2.txt"}, "old a", "old b", 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(root / "dst");
        fs::remove_all(root / "src");
        writeFile(root / "src/d/a.txt", "new a");
        writeFile(root / "src/d/b.txt", "new b");
        writeFile(root / "dst/d/a.txt", "old a");
        writeFile(root / "dst/d/b.txt", "old b");
        fs::last_write_time(root / "src/d/a.txt", recent);
        fs::last_write_time(root / "src/d/b.txt", recent);
        fs::last_write_time(root / "dst/d/a.txt", old);
        fs::last_write_time(root / "dst/d/b.txt", fs::file_time_type::clock::now());
        collisionAnswers.assign(c.answers.begin(), c.answers.end());
        nameAnswers.assign(c.names.begin(), c.names.end());
        collisionAsked = 0;
        FileOperation op;
        EXPECT_EQ(run(FileOpKind::Copy, "d", "dst", &op), 0);
        EXPECT_EQ(readAll(root / "dst/d/a.txt"), c.a);
        EXPECT_EQ(readAll(root / "dst/d/b.txt"), c.b);
        EXPECT_EQ(collisionAsked, c.asked);
        EXPECT_EQ(op.processed, c.processed);
        if (!c.names.empty()) {
            EXPECT_EQ(readAll(root / "dst/d/a2.txt"), "new a");
            EXPECT_EQ(readAll(root / "dst/d/b2.txt"), "new b");
        }
    }
}

TEST_F(FileOpsTest, EscapeAtTheCollisionQuestionStopsEverything) {
    writeFile(root / "src/d/a.txt", "new");
    writeFile(root / "src/d/b.txt", "new");
    writeFile(root / "dst/d/a.txt", "old");
    collisionAnswers = {-1};
    EXPECT_EQ(run(FileOpKind::Copy, "d"), 1);
    EXPECT_EQ(readAll(root / "dst/d/a.txt"), "old");
    EXPECT_FALSE(fs::exists(root / "dst/d/b.txt"));
}

TEST_F(FileOpsTest, ReadOnlyQuestionForDeleteAndOverwrite) {
    for (const char* n : {"r1", "r2", "r3"}) {
        writeFile(root / "src/d" / n, n);
        fs::permissions(root / "src/d" / n, fs::perms(0444));
    }
    readOnlyAnswers = {1, 3}; // no, then none after this
    errorAnswers = {2};       // the directory still holds them: continue
    FileOperation op;
    EXPECT_EQ(run(FileOpKind::Delete, "d", nullptr, &op), 0);
    EXPECT_EQ(readOnlyAsked, 2);
    EXPECT_TRUE(fs::exists(root / "src/d/r1"));
    EXPECT_TRUE(fs::exists(root / "src/d/r3"));
    EXPECT_EQ(op.processed, 0);

    readOnlyAnswers = {2}; // all after this
    readOnlyAsked = 0;
    EXPECT_EQ(run(FileOpKind::Delete, "d", nullptr, &op), 0);
    EXPECT_EQ(readOnlyAsked, 1);
    EXPECT_FALSE(fs::exists(root / "src/d"));
    EXPECT_EQ(op.processed, 4);

    writeFile(root / "src/f", "new");
    writeFile(root / "dst/f", "old");
    fs::permissions(root / "dst/f", fs::perms(0444));
    collisionAnswers = {1};
    readOnlyAnswers = {1};
    EXPECT_EQ(run(FileOpKind::Copy, "f"), 0);
    EXPECT_EQ(readAll(root / "dst/f"), "old");
}

// ---- Move ------------------------------------------------------------------------------------

TEST_F(FileOpsTest, MoveRenamesWithinAFileSystemAndNeverReplacesUnasked) {
    writeFile(root / "src/tree/a.txt", "a");
    writeFile(root / "src/tree/.hidden.bak", "h");
    writeFile(root / "src/f.txt", "f");
    FileOperation op;
    EXPECT_EQ(run(FileOpKind::Move, "tree", "dst", &op), 0);
    EXPECT_EQ(readAll(root / "dst/tree/.hidden.bak"), "h");
    EXPECT_FALSE(fs::exists(root / "src/tree"));
    EXPECT_EQ(op.processed, 1); // moved whole: one entry

    ASSERT_TRUE(plat::setFaultPlan("rename:1:EIO"));
    errorAnswers = {0};
    EXPECT_EQ(run(FileOpKind::Move, "f.txt", "dst", &op), -1);
    EXPECT_EQ(readAll(root / "src/f.txt"), "f");
    EXPECT_FALSE(fs::exists(root / "dst/f.txt"));
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_NE(notices[0].find("f.txt"), std::string::npos);
}

// Across file systems (the rename refused with EXDEV): a whole, flushed copy with the mode and
// times, and only then the source removed; a failure at any step keeps both files.
TEST_F(FileOpsTest, MoveAcrossFileSystemsCopiesThenRemovesAndFailsSafely) {
    auto when = fs::file_time_type::clock::now() - std::chrono::hours(30);
    struct Case {
        const char* plan;
        bool moved;      // the destination holds the new content afterwards
        bool sourceLeft; // the source still exists
    } cases[] = {
        {"rename:1:EXDEV", true, false},
        {"rename:1:EXDEV,read@f.txt:1:EIO", false, true},
        {"rename:1:EXDEV,write@f.txt:1:ENOSPC", false, true},
        {"rename:1:EXDEV,fsync@f.txt:1:EIO", false, true},
        {"rename:1:EXDEV,rename:1:EIO", false, true}, // the second rename: the temporary file's
        {"rename:1:EXDEV,unlink@f.txt:1:EPERM", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.plan);
        writeFile(root / "src/f.txt", "moving content");
        fs::permissions(root / "src/f.txt", fs::perms(0604));
        fs::last_write_time(root / "src/f.txt", when);
        writeFile(root / "dst/f.txt", "old destination");
        collisionAnswers = {1};
        errorAnswers = {0};
        notices.clear();
        ASSERT_TRUE(plat::setFaultPlan(c.plan));
        FileOperation op;
        int r = run(FileOpKind::Move, "f.txt", "dst", &op);
        plat::setFaultPlan(nullptr);
        EXPECT_EQ(r, c.moved && !c.sourceLeft ? 0 : -1);
        EXPECT_EQ(readAll(root / "dst/f.txt"), c.moved ? "moving content" : "old destination");
        EXPECT_EQ(fs::exists(root / "src/f.txt"), c.sourceLeft);
        if (c.sourceLeft) {
            EXPECT_EQ(readAll(root / "src/f.txt"), "moving content");
        }
        if (c.moved) {
            EXPECT_EQ(fs::status(root / "dst/f.txt").permissions() & fs::perms::all,
                      fs::perms(0604));
            EXPECT_EQ(fs::last_write_time(root / "dst/f.txt"), when);
        }
        EXPECT_EQ(op.processed, r == 0 ? 1 : 0);
        EXPECT_EQ(strays("dst", {"f.txt"}), std::vector<std::string>{});
        EXPECT_EQ(notices.size(), r == 0 ? 0u : 1u);
    }
}

TEST_F(FileOpsTest, MoveOfADirectoryAcrossFileSystemsMovesEveryEntryAndTheLinkAsALink) {
    writeFile(root / "src/tree/a.txt", "a");
    writeFile(root / "src/tree/x.bak", "b");
    writeFile(root / "outside/keep.txt", "k");
    fs::create_directory_symlink(root / "outside", root / "src/tree/link");
    // Each entry's own rename refused; the copies' renames of their temporary files pass.
    ASSERT_TRUE(plat::setFaultPlan(
        "rename@tree:1:EXDEV,rename@a.txt:1:EXDEV,rename@x.bak:1:EXDEV,rename@link:1:EXDEV"));
    FileOperation op;
    EXPECT_EQ(run(FileOpKind::Move, "tree", "dst", &op), 0);
    plat::setFaultPlan(nullptr);
    EXPECT_EQ(readAll(root / "dst/tree/a.txt"), "a");
    EXPECT_EQ(readAll(root / "dst/tree/x.bak"), "b");
    EXPECT_TRUE(fs::is_symlink(root / "dst/tree/link"));
    EXPECT_FALSE(fs::exists(root / "src/tree"));
    EXPECT_EQ(readAll(root / "outside/keep.txt"), "k");
    EXPECT_EQ(op.processed, 4); // the directory made and three entries
}

// ---- Delete ----------------------------------------------------------------------------------

TEST_F(FileOpsTest, DeleteRemovesALinkNeverWhatItLeadsTo) {
    writeFile(root / "src/tree/a.txt", "a");
    writeFile(root / "src/tree/b.bak", "hidden");
    writeFile(root / "outside/keep.txt", "keep");
    fs::create_directory_symlink(root / "outside", root / "src/tree/link");
    FileOperation op;
    EXPECT_EQ(run(FileOpKind::Delete, "tree", nullptr, &op), 0);
    EXPECT_FALSE(fs::exists(fs::symlink_status(root / "src/tree")));
    EXPECT_EQ(readAll(root / "outside/keep.txt"), "keep");
    EXPECT_EQ(op.processed, 4);
    EXPECT_EQ(errorAsked, 0);
}

TEST_F(FileOpsTest, DeleteFailingAsksAndAbortKeepsTheRest) {
    writeFile(root / "src/tree/a.txt", "a");
    writeFile(root / "src/tree/b.txt", "b");
    ASSERT_TRUE(plat::setFaultPlan("unlink@a.txt:1:EIO"));
    errorAnswers = {0};
    FileOperation op;
    EXPECT_EQ(run(FileOpKind::Delete, "tree", nullptr, &op), -1);
    EXPECT_EQ(readAll(root / "src/tree/a.txt"), "a");
    EXPECT_EQ(readAll(root / "src/tree/b.txt"), "b");
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_NE(notices[0].find("a.txt"), std::string::npos);

    // Continue: the other file goes, the directory cannot and is asked about again.
    ASSERT_TRUE(plat::setFaultPlan("unlink@a.txt:1:EIO"));
    errorAnswers = {2, 2};
    errorAsked = 0;
    EXPECT_EQ(run(FileOpKind::Delete, "tree", nullptr, &op), 0);
    EXPECT_EQ(errorAsked, 2);
    EXPECT_TRUE(fs::exists(root / "src/tree/a.txt"));
    EXPECT_FALSE(fs::exists(root / "src/tree/b.txt"));
    EXPECT_EQ(op.processed, 1);
}

// ---- Files open in the editor ----------------------------------------------------------------

TEST_F(FileOpsTest, FilesOpenInTheEditorAreNotMovedDeletedOrRenamed) {
    writeFile(root / "src/open.txt", "edited");
    writeFile(root / "src/tree/inner.txt", "edited too");
    writeFile(root / "src/tree/other.txt", "free");
    std::strcpy(editor.slots[0].file.name, (root / "src/open.txt").c_str());
    std::strcpy(editor.slots[1].file.name, (root / "src/tree/inner.txt").c_str());
    for (FileOpKind kind : {FileOpKind::Move, FileOpKind::Delete}) {
        notices.clear();
        errorAnswers = {2};
        EXPECT_EQ(run(kind, "open.txt", kind == FileOpKind::Move ? "dst" : nullptr), 0);
        EXPECT_EQ(readAll(root / "src/open.txt"), "edited");
        ASSERT_EQ(notices.size(), 1u);
        EXPECT_NE(notices[0].find("open.txt"), std::string::npos);
    }
    // A directory holding an open file is not renamed away whole; its other entries move.
    FileOperation op;
    EXPECT_EQ(run(FileOpKind::Move, "tree", "dst", &op), 0);
    EXPECT_EQ(readAll(root / "src/tree/inner.txt"), "edited too");
    EXPECT_EQ(readAll(root / "dst/tree/other.txt"), "free");
    EXPECT_FALSE(fs::exists(root / "src/tree/other.txt"));

    std::string newName;
    op = beginFileOperation(FileOpKind::Move);
    EXPECT_NE(renameEntryIn(op, dir("src"), "open.txt", "moved.txt", newName), "");
    EXPECT_NE(renameEntryIn(op, dir("src"), "tree", "tree2", newName), "");
    EXPECT_TRUE(fs::exists(root / "src/open.txt"));
}

// ---- Rename ----------------------------------------------------------------------------------

TEST_F(FileOpsTest, RenameNeverReplacesAndReportsFailures) {
    writeFile(root / "src/a.txt", "a");
    writeFile(root / "src/b.txt", "b");
    FileOperation op = beginFileOperation(FileOpKind::Move);
    std::string newName;
    EXPECT_NE(renameEntryIn(op, dir("src"), "a.txt", "b.txt", newName), "");
    EXPECT_EQ(readAll(root / "src/a.txt"), "a");
    EXPECT_EQ(readAll(root / "src/b.txt"), "b");
    EXPECT_EQ(renameEntryIn(op, dir("src"), "a.txt", "c.txt", newName), "");
    EXPECT_EQ(newName, "c.txt");
    EXPECT_EQ(readAll(root / "src/c.txt"), "a");
    ASSERT_TRUE(plat::setFaultPlan("rename:1:EACCES"));
    std::string problem = renameEntryIn(op, dir("src"), "c.txt", "d.txt", newName);
    EXPECT_NE(problem.find("c.txt"), std::string::npos) << problem;
    EXPECT_TRUE(fs::exists(root / "src/c.txt"));
}

// ---- Limits ----------------------------------------------------------------------------------

TEST_F(FileOpsTest, APathGrowingPastTheLimitStopsThatEntryWithAMessage) {
    std::string deep = "dst";
    while (deep.size() + root.string().size() < 2020)
        deep += "/" + std::string(60, 'd');
    fs::create_directories(root / deep);
    writeFile(root / "src/tree/a-name-that-makes-the-destination-path-too-long.txt", "x");
    writeFile(root / "src/tree/b", "y");
    FileOperation op = beginFileOperation(FileOpKind::Copy);
    EXPECT_EQ(walkEntry(op, dir("src"), "tree", (root / deep).string() + "/"), 0);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_NE(notices[0].find("a-name-that"), std::string::npos);
    EXPECT_EQ(readAll(root / deep / "tree/b"), "y");
}

TEST_F(FileOpsTest, ASparseFiveGibibyteFileCopiesWholeAndStaysSparse) {
    const int64_t size = int64_t(5) << 30;
    const std::vector<int64_t> marks = {0, int64_t(1) << 30, (int64_t(4) << 30) + 12345, size - 7};
    {
        std::ofstream out(root / "src/big.img", std::ios::binary);
        for (int64_t at : marks) {
            out.seekp(at);
            out << "MARK";
        }
    }
    fs::resize_file(root / "src/big.img", uintmax_t(size));
    FileOperation op;
    EXPECT_EQ(run(FileOpKind::Copy, "big.img", "dst", &op), 0);
    ASSERT_EQ(fs::file_size(root / "dst/big.img"), uintmax_t(size));
    struct stat sb;
    ASSERT_EQ(::stat((root / "dst/big.img").c_str(), &sb), 0);
    EXPECT_LT(int64_t(sb.st_blocks) * 512, int64_t(64) << 20); // still sparse
    // Content: every block of both files compared, and a checksum of the copy.
    std::ifstream a(root / "src/big.img", std::ios::binary),
        b(root / "dst/big.img", std::ios::binary);
    std::vector<char> ba(size_t(8) << 20), bb(ba.size());
    uint64_t sumA = 0, sumB = 0;
    for (int64_t at = 0; at < size; at += int64_t(ba.size())) {
        a.read(ba.data(), std::streamsize(ba.size()));
        b.read(bb.data(), std::streamsize(bb.size()));
        ASSERT_EQ(a.gcount(), b.gcount());
        ASSERT_EQ(std::memcmp(ba.data(), bb.data(), size_t(a.gcount())), 0) << "at " << at;
        if (std::memchr(bb.data(), 'M', size_t(b.gcount()))) {
            for (std::streamsize i = 0; i < b.gcount(); i++)
                sumA = sumA * 31 + uint8_t(ba[size_t(i)]),
                sumB = sumB * 31 + uint8_t(bb[size_t(i)]);
        }
    }
    EXPECT_EQ(sumA, sumB);
    EXPECT_NE(sumB, 0u);
}

// ---- Special files ---------------------------------------------------------------------------

// FIFOs and sockets are skipped by a copy without a question or a notice (a FIFO would block
// the copy), and counted for the result message; a move that has to copy leaves them in place.
TEST_F(FileOpsTest, SpecialFilesAreSkippedWithoutAQuestionAndCounted) {
    English english;
    writeFile(root / "src/d/a.txt", "a");
    ASSERT_EQ(::mkfifo((root / "src/d/fifo").c_str(), 0644), 0);
    ASSERT_EQ(::mkfifo((root / "src/d/pipe2").c_str(), 0644), 0);
    FileOperation op;
    EXPECT_EQ(run(FileOpKind::Copy, "d", "dst", &op), 0);
    EXPECT_EQ(readAll(root / "dst/d/a.txt"), "a");
    EXPECT_EQ(strays("dst/d", {"a.txt"}), std::vector<std::string>{});
    EXPECT_EQ(op.processed, 2); // the directory and a.txt
    EXPECT_EQ(op.specialSkipped, 2);
    EXPECT_TRUE(notices.empty());
    EXPECT_EQ(collisionAsked + errorAsked + readOnlyAsked, 0);
    EXPECT_EQ(resultText(op), "2 file(s) copied. 2 special file(s) skipped.");

    // A device, too.
    op = beginFileOperation(FileOpKind::Copy);
    EXPECT_EQ(walkEntry(op, "/dev/", "null", dir("dst")), 0);
    EXPECT_EQ(op.specialSkipped, 1);
    EXPECT_FALSE(fs::exists(fs::symlink_status(root / "dst/null")));

    // Across file systems the move copies, which a FIFO cannot be: it stays, unasked.
    ASSERT_TRUE(plat::setFaultPlan("rename@fifo:1:EXDEV"));
    EXPECT_EQ(run(FileOpKind::Move, "d/fifo", "dst", &op), 0);
    EXPECT_TRUE(fs::is_fifo(root / "src/d/fifo"));
    EXPECT_EQ(op.specialSkipped, 1);
    EXPECT_EQ(errorAsked, 0);
    // Within one it is renamed like any entry, and a delete removes it.
    EXPECT_EQ(run(FileOpKind::Move, "d/pipe2", "dst", &op), 0);
    EXPECT_TRUE(fs::is_fifo(root / "dst/d/pipe2"));
    EXPECT_EQ(run(FileOpKind::Delete, "d/fifo", nullptr, &op), 0);
    EXPECT_FALSE(fs::exists(fs::symlink_status(root / "src/d/fifo")));
}

// ---- Stopping --------------------------------------------------------------------------------

// Escape at any question or notice ends the whole operation (1), not only that entry: the
// entries after it are left alone.
TEST_F(FileOpsTest, EscapeAtAnyQuestionStopsTheWholeOperation) {
    struct Case {
        const char* what;
        FileOpKind kind;
        std::vector<int> collision, readOnly; // answers; -1 is Escape
        bool escapeAtNotice;
    } cases[] = {
        {"read-only question", FileOpKind::Delete, {}, {-1}, false},
        {"new name", FileOpKind::Copy, {4}, {}, false},
        {"notice", FileOpKind::Move, {}, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(root / "src");
        fs::remove_all(root / "dst");
        writeFile(root / "src/d/a.txt", "a");
        writeFile(root / "src/d/b.txt", "b");
        writeFile(root / "dst/d/a.txt", "old");
        fs::permissions(root / "src/d/a.txt", fs::perms(0444));
        for (EditSlot& slot : editor.slots)
            slot.file.name[0] = 0;
        if (c.escapeAtNotice) std::strcpy(editor.slots[0].file.name, (root / "src/d/a.txt").c_str());
        collisionAnswers.assign(c.collision.begin(), c.collision.end());
        readOnlyAnswers.assign(c.readOnly.begin(), c.readOnly.end());
        nameAnswers.clear(); // the name input cancelled
        notices.clear();
        auto saved = filerState.opPrompts.notice;
        if (c.escapeAtNotice)
            filerState.opPrompts.notice = [](const std::string& text, bool) {
                notices.push_back(text);
                return false;
            };
        FileOperation op;
        EXPECT_EQ(run(c.kind, "d", c.kind == FileOpKind::Delete ? nullptr : "dst", &op), 1);
        filerState.opPrompts.notice = saved;
        EXPECT_TRUE(fs::exists(root / "src/d/b.txt"));
        EXPECT_EQ(fs::exists(root / "dst/d/b.txt"), false);
        EXPECT_FALSE(op.stopped); // the user answered: no "stopped" message
    }
    for (EditSlot& slot : editor.slots)
        slot.file.name[0] = 0;
}

// The checkpoint before each entry stops a copy, move or delete between files: what was done
// stays, the rest is left, and the count says how many were done.
TEST_F(FileOpsTest, ACheckpointStopsARunBetweenFiles) {
    for (FileOpKind kind : {FileOpKind::Copy, FileOpKind::Move, FileOpKind::Delete}) {
        SCOPED_TRACE(int(kind));
        fs::remove_all(root / "src");
        fs::remove_all(root / "dst");
        fs::create_directories(root / "dst");
        for (const char* n : {"a", "b", "c", "d"})
            writeFile(root / "src/tree" / n, n);
        // Move across file systems, so that it walks file by file.
        if (kind == FileOpKind::Move) {
            ASSERT_TRUE(
                plat::setFaultPlan("rename@tree:1:EXDEV,rename@a:1:EXDEV,rename@b:1:EXDEV"));
        }
        checkpoints = 0;
        stopAtCheckpoint = 4; // tree, a, b, then stop before c
        seenAtCheckpoint.clear();
        FileOperation op;
        EXPECT_EQ(run(kind, "tree", kind == FileOpKind::Delete ? nullptr : "dst", &op), 1);
        plat::setFaultPlan(nullptr);
        EXPECT_TRUE(op.stopped);
        EXPECT_EQ(op.processed, kind == FileOpKind::Delete ? 2 : 3); // (tree made,) a, b
        EXPECT_EQ(fs::exists(root / "src/tree/a"), kind == FileOpKind::Copy);
        EXPECT_EQ(readAll(root / "src/tree/c"), "c");
        if (kind != FileOpKind::Delete) {
            EXPECT_EQ(readAll(root / "dst/tree/b"), "b");
            EXPECT_EQ(strays("dst/tree", {"a", "b"}), std::vector<std::string>{});
        }
        ASSERT_EQ(seenAtCheckpoint.size(), 4u);
        EXPECT_EQ(seenAtCheckpoint[3].visited, 2);
        EXPECT_TRUE(notices.empty());
    }
}

// Between the chunks of a big file: the copy stops with its temporary file removed, the old
// destination (or none) as it was; the checkpoint saw how far the file had got. The same
// for a move that copies across file systems, which leaves the source in place.
TEST_F(FileOpsTest, ACheckpointStopsABigFileBetweenChunksLeavingNoTemporaryFile) {
    English english;
    std::string big(3 << 20, 'b');
    for (bool move : {false, true}) {
        for (bool old : {false, true}) {
            SCOPED_TRACE(std::string(move ? "move" : "copy") + (old ? " over old" : ""));
            writeFile(root / "src/big.bin", big);
            fs::remove(root / "dst/big.bin");
            if (old) writeFile(root / "dst/big.bin", "old");
            collisionAnswers = {1};
            checkpoints = 0;
            stopAtCheckpoint = 2; // before the file, then after its first megabyte
            seenAtCheckpoint.clear();
            ASSERT_TRUE(plat::setFaultPlan(move ? "rename@big.bin:1:EXDEV" : ""));
            FileOperation op;
            EXPECT_EQ(run(move ? FileOpKind::Move : FileOpKind::Copy, "big.bin", "dst", &op), 1);
            plat::setFaultPlan(nullptr);
            EXPECT_TRUE(op.stopped);
            EXPECT_EQ(op.processed, 0);
            EXPECT_EQ(readAll(root / "src/big.bin"), big);
            if (old) {
                EXPECT_EQ(readAll(root / "dst/big.bin"), "old");
            }
            EXPECT_EQ(strays("dst", old ? std::vector<std::string>{"big.bin"}
                                        : std::vector<std::string>{}),
                      std::vector<std::string>{});
            ASSERT_EQ(seenAtCheckpoint.size(), 2u);
            EXPECT_EQ(seenAtCheckpoint[1].fileBytesDone, 1 << 20);
            EXPECT_EQ(seenAtCheckpoint[1].fileBytes, 3 << 20);
            EXPECT_EQ(progressText(seenAtCheckpoint[1]),
                      std::string(move ? "Moving" : "Copying") +
                          " 0 / 0 file(s)  this file 33%  Esc stops");
            EXPECT_EQ(resultText(op),
                      move ? "Stopped: 0 file(s) moved." : "Stopped: 0 file(s) copied.");
        }
    }
}

// The count before a run: every entry below the chosen ones, a directory a move renames whole
// as one; the run visits as many. A checkpoint can stop the count itself.
TEST_F(FileOpsTest, TheCountBeforeARunMatchesWhatTheRunVisits) {
    English english;
    writeFile(root / "src/tree/a", "a");
    writeFile(root / "src/tree/.hidden.bak", "h");
    writeFile(root / "src/tree/sub/b", "b");
    writeFile(root / "src/f", "f");
    std::vector<std::string> names = {"tree", "f"};
    FileOperation op = beginFileOperation(FileOpKind::Copy);
    EXPECT_TRUE(countFileOperation(op, dir("src"), names, dir("dst")));
    EXPECT_EQ(op.total, 6);
    for (const std::string& n : names)
        EXPECT_EQ(walkEntry(op, dir("src"), n, dir("dst")), 0);
    EXPECT_EQ(op.visited, op.total);
    EXPECT_EQ(progressText(op), "Copying 6 / 6 file(s)  Esc stops");

    op = beginFileOperation(FileOpKind::Move);
    EXPECT_TRUE(countFileOperation(op, dir("src"), names, dir("dst")));
    EXPECT_EQ(op.total, 2); // the same file system: renamed whole
    op = beginFileOperation(FileOpKind::Delete);
    EXPECT_TRUE(countFileOperation(op, dir("src"), names, ""));
    EXPECT_EQ(op.total, 6);

    checkpoints = 0;
    stopAtCheckpoint = 3;
    seenAtCheckpoint.clear();
    op = beginFileOperation(FileOpKind::Delete);
    EXPECT_FALSE(countFileOperation(op, dir("src"), names, ""));
    EXPECT_TRUE(op.stopped);
    EXPECT_FALSE(op.counting);
    ASSERT_EQ(seenAtCheckpoint.size(), 3u);
    EXPECT_TRUE(seenAtCheckpoint[2].counting);
    EXPECT_EQ(progressText(seenAtCheckpoint[2]), "Counting files: 2  Esc stops");
    EXPECT_TRUE(fs::exists(root / "src/tree/a"));
}

// ---- Messages --------------------------------------------------------------------------------

// A path too long for the message line loses its middle, never a part of a character, and
// the reason after it stays whole.
TEST_F(FileOpsTest, APathInAMessageIsShortenedInTheMiddleToKeepTheReason) {
    English english;
    struct Case {
        std::string text;
        int cols;
        std::string want;
    } cases[] = {
        {"/short/path", 20, "/short/path"},
        {"/home/user/a/very/long/path/name.txt", 20, "/home...ath/name.txt"},
        {"/home/user/a/very/long/path/name.txt", 21, "/home/...ath/name.txt"},
        // Two columns a character: the room left where one does not fit stays empty.
        {"日本語のとても長いパス名前.txt", 16, "日本...名前.txt"},
        {"日本語のとても長いパス名前.txt", 17, "日本...ス名前.txt"},
        // A control counts as its visible "^A" (two columns) and is kept or dropped whole.
        {"ab" + std::string(1, '\x01') + "cdefghijklmnop", 12, "ab...jklmnop"},
        {"a" + std::string(1, '\x01') + "bcdefghijklmnop", 12,
         "a" + std::string(1, '\x01') + "...klmnop"},
        {"abcdef", 3, "..."},
        {"abcdef", 2, ".."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text + " in " + std::to_string(c.cols));
        std::string got = shortenMiddle(c.text, c.cols);
        EXPECT_EQ(got, c.want);
    }

    // A path keeps its last component whole while that fits beside "...".
    EXPECT_EQ(shortenPath("/home/user/a/very/long/path/name.txt", 20), "/home/us.../name.txt");
    EXPECT_EQ(shortenPath("/home/user/a/very/long/path/", 20), "/home/user/.../path/");
    EXPECT_EQ(shortenPath("/home/user/a/very/long/path/name.txt", 12), ".../name.txt");
    EXPECT_EQ(shortenPath("/home/user/a/very/long/path/name.txt", 11), "/h...me.txt");
    EXPECT_EQ(shortenPath("/日本語/のパス/名前.txt", 16), "/日.../名前.txt");

    // In a message the reason after the path stays whole.
    std::string path = "/tmp/zib-e2e-abcdef/" + std::string(40, 'd') + "/" + std::string(30, 'e') +
                       "/the-file-name.txt";
    std::string text = pathMessage(MsgCopyFailed, path, "No space left on device", 79);
    EXPECT_EQ(text, "Cannot copy /tmp/zib-e2e-abcdef/.../the-file-name.txt (No space left on "
                    "device)");
    EXPECT_EQ(pathMessage(MsgCopyFailed, "/a/b.txt", "Input/output error", 79),
              "Cannot copy /a/b.txt (Input/output error)");
}

} // namespace
