// Path names: normalising and completing in both flavours, making directories on a real file
// system, listing, and copying text without cutting a character.
#include "config/paths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// A null base means the path is taken against the current directory.
struct NormaliseRow {
    const char* base;
    const char* path;
    const char* result;
};

TEST(AbsoluteName, Table) {
    // The rows show the rules. Drive names and "//" names are kept, with the drive letter
    // upper-cased and backslashes turned into slashes. A leading "./" or ".\" is dropped before
    // joining. Other names are joined to dir with one slash. A leading "/" under a drive directory
    // takes that drive. ".." is left in place and not resolved.
    const struct {
        const char* name;
        const char* dir;
        const char* want;
    } cases[] = {
        {"c:\\work\\a.txt", "/home/u", "C:/work/a.txt"}, // drive: upper-cased, slashes turned
        {"d:rel.txt", "/home/u", "D:rel.txt"},           // any drive form stays as it is
        {"//server/share/a", "/home/u", "//server/share/a"},
        {"./a.txt", "/home/u", "/home/u/a.txt"},
        {".\\a.txt", "/home/u", "/home/u/a.txt"},
        {"/etc/hosts", "/home/u", "/etc/hosts"}, // absolute on POSIX
        {"/a.txt", "D:/work", "D:/a.txt"},       // takes the directory's drive
        {"a.txt", "/home/u", "/home/u/a.txt"},
        {"sub\\b.txt", "/home/u", "/home/u/sub/b.txt"},
        {"", "/home/u", "/home/u/"}, // an empty answer names the directory
        {"a.txt", "/", "/a.txt"},    // no "//a.txt" from the root
        {"", "/", "/"},
        {"a.txt", "C:/", "C:/a.txt"},
        {"../up.txt", "/home/u", "/home/u/../up.txt"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(absoluteName(c.name, c.dir), c.want) << c.name << " in " << c.dir;
}

TEST(NormalisePath, Win32) {
    // Every result ends in '/', the drive letter is upper-cased, and ".", ".." and doubled slashes
    // are removed. A path that has its own drive or "//" ignores the base, and an empty path stays
    // empty.
    NormaliseRow rows[] = {
        {nullptr, "//server/share/a/../b", "//server/share/b/"},
        {nullptr, "D:/", "D:/"},
        {nullptr, "C:/..", "/"}, // ".." takes the drive component with it
        {nullptr, "C:/work/src/../doc", "C:/work/doc/"},
        {nullptr, "C:/work//src/./x/", "C:/work/src/x/"},
        {nullptr, "c:/work", "C:/work/"},
        {"C:/work", "a/../b", "C:/work/b/"},
        {"C:/work", "../../../x", "x/"},
        {"C:/work/", "sub", "C:/work/sub/"},
        {"C:/base", "D:/other", "D:/other/"},
        {"C:/base", "", ""},
        {nullptr, "C:\\Users\\u\\Temp\\..\\x", "C:/Users/u/x/"}, // the system's own form
        {"C:\\work", "a\\b", "C:/work/a/b/"},
    };
    for (const NormaliseRow& r : rows) {
        std::string s = r.path;
        normalisePath(r.base, s, PathFlavour::Win32);
        EXPECT_EQ(s, r.result) << (r.base ? r.base : "-") << " + " << r.path;
    }
}

TEST(NormalisePath, Posix) {
    // In this flavour "//" is one slash, "C:" is an ordinary name and ".." at the root stays at
    // the root.
    NormaliseRow rows[] = {
        {nullptr, "/a/./b/../c", "/a/c/"},
        {nullptr, "/", "/"},
        {nullptr, "/..", "/"}, // no way above the root
        {nullptr, "/../../etc", "/etc/"},
        {nullptr, "//a//b", "/a/b/"}, // no network paths here
        {nullptr, "/a/b/..", "/a/"},
        {"/home/u", "src/../doc", "/home/u/doc/"},
        {"/home/u", "../..", "/"},
        {"/", "x", "/x/"},
        {"/home/u", "C:/x", "/home/u/C:/x/"}, // no drives here
    };
    for (const NormaliseRow& r : rows) {
        std::string s = r.path;
        normalisePath(r.base, s, PathFlavour::Posix);
        EXPECT_EQ(s, r.result) << (r.base ? r.base : "-") << " + " << r.path;
    }
}

TEST(NormalisePath, WithoutBaseUsesTheCurrentDirectory) {
    std::string cwd = currentDirectory();
    ASSERT_FALSE(cwd.empty());
    // The expected value is the current directory put through the same normaliser, so the trailing
    // slash matches. "a/../b" then leaves only "b/" after it.
    std::string expected = cwd;
    normalisePath(nullptr, expected);
    std::string s = "a/../b";
    normalisePath(nullptr, s);
    EXPECT_EQ(s, expected + "b/");
}

TEST(NormalisePath, TooLongToJoinStaysRelative) {
    // The base is PathLimit-2 bytes long. Joining "/abc/" to it would reach PathLimit+3 bytes, so
    // the join is skipped and only the relative name is normalised.
    std::string base = "/" + std::string(PathLimit - 3, 'b');
    std::string s = "abc";
    normalisePath(base.c_str(), s, PathFlavour::Posix);
    EXPECT_EQ(s, "abc/");
}

TEST(NormalisePath, CharBuffer) {
    char buf[16] = "/a/../b";
    // The char-buffer form works in place and returns true when the result fits. "/home/user/x/"
    // needs 14 bytes with its terminator, more than the 8 of small, so it returns false.
    EXPECT_TRUE(normalisePath(nullptr, buf, sizeof buf, PathFlavour::Posix));
    EXPECT_STREQ(buf, "/b/");
    char small[8] = "x";
    EXPECT_FALSE(normalisePath("/home/user", small, sizeof small, PathFlavour::Posix));
    EXPECT_STREQ(small, "x"); // unchanged when the result does not fit
}

TEST(FullPath, BothFlavours) {
    // Unlike normalisePath, fullPath adds no trailing slash unless the name ends in one ("dir/").
    // In the Win32 flavour backslashes are separators; in the Posix flavour they are ordinary
    // characters.
    struct Row {
        PathFlavour flavour;
        const char* base;
        const char* name;
        const char* result;
    } rows[] = {
        {PathFlavour::Win32, "C:/work", "a.txt", "C:/work/a.txt"},
        {PathFlavour::Win32, "C:/work", "C:/x/../y/a.txt", "C:/y/a.txt"},
        {PathFlavour::Win32, "C:/work", "src/../a.txt", "C:/work/a.txt"},
        {PathFlavour::Win32, "C:/work", "//srv/sh/a.txt", "//srv/sh/a.txt"},
        {PathFlavour::Win32, "C:/", "a.txt", "C:/a.txt"},
        // A name from the system ("\\" separators) keeps its directory, not the current one.
        {PathFlavour::Win32, "C:/work", "c:\\Temp\\zib\\a.txt", "C:/Temp/zib/a.txt"},
        {PathFlavour::Win32, "C:/work", "sub\\a.txt", "C:/work/sub/a.txt"},
        {PathFlavour::Posix, "/home/u", "a\\b.txt", "/home/u/a\\b.txt"}, // a name, not a path
        {PathFlavour::Posix, "/home/u", "a.txt", "/home/u/a.txt"},
        {PathFlavour::Posix, "/home/u", "/a.txt", "/a.txt"},
        {PathFlavour::Posix, "/home/u", "/etc/./x/../passwd", "/etc/passwd"},
        {PathFlavour::Posix, "/home/u", "../v/a.txt", "/home/v/a.txt"},
        {PathFlavour::Posix, "/home/u", "dir/", "/home/u/dir/"},
        {PathFlavour::Posix, "/", "a.txt", "/a.txt"}, // not "//a.txt"
    };
    for (const Row& r : rows) {
        std::string s = r.name;
        fullPath(s, r.base, r.flavour);
        EXPECT_EQ(s, r.result) << r.base << " + " << r.name;
    }
    // The buffer form behaves the same way within 64 bytes.
    char buf[64] = "b/../c.txt";
    EXPECT_TRUE(fullPath(buf, sizeof buf, "/x", PathFlavour::Posix));
    EXPECT_STREQ(buf, "/x/c.txt");
}

// A scratch directory under the system's temporary directory, removed afterwards.
class TempDir : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "zib-paths-XXXXXX").string();
        // mkdtemp replaces the XXXXXX in place, which is why it is given the string's own buffer.
        // It returns null on failure, and the test then stops before it uses root.
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        root = tmpl;
    }
    void TearDown() override {
        // Owner permissions are given back to every entry first, so the directory locked by
        // UnreadableDirectoryGivesOnlyTheWayUp can be removed. Errors go to ec, so teardown does
        // not throw.
        std::error_code ec;
        fs::permissions(root, fs::perms::owner_all, fs::perm_options::add, ec);
        for (auto& e : fs::recursive_directory_iterator(root, ec))
            fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(root, ec);
    }
    void touch(const std::string& path) { std::ofstream(path) << "x"; }
    std::string root;
};

// makeDirectories returns 1 when every level exists afterwards, including when all of them were
// already there. It also returns 1 for a trailing slash, for an empty path and for the root.
TEST_F(TempDir, MakeDirectoriesCreatesEveryLevel) {
    std::string path = root + "/a/b/c";
    EXPECT_EQ(makeDirectories(path.c_str()), 1);
    EXPECT_TRUE(fs::is_directory(path));
    EXPECT_EQ(makeDirectories(path.c_str()), 1); // all there already
    std::string slashed = root + "/a/d/";
    EXPECT_EQ(makeDirectories(slashed.c_str()), 1);
    EXPECT_TRUE(fs::is_directory(root + "/a/d"));
    EXPECT_EQ(makeDirectories(""), 1);
    EXPECT_EQ(makeDirectories("/"), 1);
}

TEST_F(TempDir, MakeDirectoriesStopsAtAFile) {
    // A file where a directory is needed gives 0, and nothing is created below it.
    touch(root + "/a");
    std::string path = root + "/a/b/c";
    EXPECT_EQ(makeDirectories(path.c_str()), 0);
    EXPECT_EQ(makeDirectories((root + "/a").c_str()), 0); // the whole path is a file
    EXPECT_FALSE(fs::exists(root + "/a/b"));
}

TEST_F(TempDir, ReadDirectory) {
    touch(root + "/f.txt");
    fs::create_directory(root + "/sub");
    // The listing holds ".." but not ".". Sorting puts ".." first because '.' sorts before
    // letters.
    std::vector<std::string> names = readDirectory(root.c_str());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"..", "f.txt", "sub"}));
}

TEST_F(TempDir, UnreadableDirectoryGivesOnlyTheWayUp) {
    std::vector<std::string> up{".."};
    // A missing directory, a plain file and an unreadable directory each give just "..".
    EXPECT_EQ(readDirectory((root + "/missing").c_str()), up);
    touch(root + "/file");
    EXPECT_EQ(readDirectory((root + "/file").c_str()), up);
    std::string locked = root + "/locked";
    fs::create_directory(locked);
    touch(locked + "/inside");
    fs::permissions(locked, fs::perms::none);
    // The superuser reads it all the same; then there is nothing to check.
    if (!fs::exists(locked + "/inside")) {
        EXPECT_EQ(readDirectory(locked.c_str()), up);
    }
}

TEST_F(TempDir, OpenAndRemove) {
    // A non-ASCII name checks that the file is created under exactly those UTF-8 bytes, which
    // fs::file_size then finds.
    std::string name = root + "/\xE6\x97\xA5\xE6\x9C\xAC.txt"; // 日本.txt
    FILE* f = openFileUtf8(name.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("abc", f);
    std::fclose(f);
    EXPECT_EQ(fs::file_size(name), 3u);
    EXPECT_EQ(openFileUtf8((root + "/none").c_str(), "rb"), nullptr);
    std::string dir = root + "/d";
    fs::create_directory(dir);
    // Removing the directory gives 0, and removing it again once it is gone gives -1.
    EXPECT_EQ(removeDirectory(dir.c_str()), 0);
    EXPECT_EQ(removeDirectory(dir.c_str()), -1);
}

TEST(CopyCharacters, WholeCharactersOnly) {
    // n is the byte limit without the terminator. For "aあい" with n=3, 'a' fits and あ would need 4
    // bytes, so only "a" is copied. With n=7 all 7 bytes fit.
    struct Row {
        const char* src;
        size_t n;
        const char* result;
    } rows[] = {
        {"a\xE3\x81\x82\xE3\x81\x84", 4, "a\xE3\x81\x82"}, // aあい, 4 bytes: aあ
        {"a\xE3\x81\x82\xE3\x81\x84", 6, "a\xE3\x81\x82"},
        {"a\xE3\x81\x82\xE3\x81\x84", 7, "a\xE3\x81\x82\xE3\x81\x84"},
        {"a\xE3\x81\x82\xE3\x81\x84", 3, "a"},
        {"abc", 0, ""},
        {"", 0, ""},
        {"\xF0\x9F\x98\x80x", 3, ""},
    };
    for (const Row& r : rows) {
        char dst[16];
        // Filling the buffer with 'Z' shows that a terminator is always written, even when nothing
        // is copied.
        std::memset(dst, 'Z', sizeof dst);
        EXPECT_EQ(copyCharacters(dst, r.src, r.n), std::strlen(r.result)) << r.src << " " << r.n;
        EXPECT_STREQ(dst, r.result);
    }
}

} // namespace
