// Paths with drive letters on the system itself: the host flavour is Win32, names complete
// against the real current directory and its drive, and the line input's absolutiser turns
// what was typed with either separator into the editor's form.
#include "config/paths.h"
#include "input/lineinput.h"
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Win32Paths, TheHostFlavourHasDrives) {
    static_assert(hostPathFlavour == PathFlavour::Win32);
    std::string cwd = currentDirectory();
    ASSERT_GE(cwd.size(), 3u);
    EXPECT_EQ(cwd.substr(1, 2), ":/");

    // Relative names complete against the current directory, absolute ones keep their drive.
    std::string name = "sub/../a.txt";
    fullPath(name);
    std::string base = cwd.back() == '/' ? cwd : cwd + "/";
    EXPECT_EQ(name, base + "a.txt");
    std::string dir = "d:/work/src/../doc";
    normalisePath(nullptr, dir);
    EXPECT_EQ(dir, "D:/work/doc/");
    std::string net = "//server/share/x/../y";
    normalisePath(nullptr, net);
    EXPECT_EQ(net, "//server/share/y/");
}

TEST(Win32Paths, TypedNamesBecomeAbsolute) {
    struct Case {
        const char* name;
        const char* dir;
        const char* want;
    } cases[] = {
        {"c:\\x\\y.txt", "D:/w", "C:/x/y.txt"}, // a drive of its own, upper-cased
        {"\\top.txt", "D:/w", "D:/top.txt"},    // rooted: the directory's drive
        {"/top.txt", "D:/w", "D:/top.txt"},     {"sub\\a.txt", "D:/w", "D:/w/sub/a.txt"},
        {".\\a.txt", "C:/", "C:/a.txt"},        {"\\\\srv\\share\\f", "C:/", "//srv/share/f"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(absoluteName(c.name, c.dir), c.want) << c.name << " in " << c.dir;
}

} // namespace
