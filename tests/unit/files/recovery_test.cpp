// The recovery files' info format and names: what is written reads back, and anything else
// (another format, a cut file, a bad field) is refused rather than offered.
#include "files/recovery.h"

#include <gtest/gtest.h>

TEST(RecoveryInfo, WrittenInfoReadsBack) {
    RecoveryInfo in;
    in.path = "/home/u/日本語 dir/a=b.txt";
    in.time = 1781234567;
    in.encoding = 2;
    std::string text = formatRecoveryInfo(in);
    EXPECT_EQ(text, "zib recovery 1\npath=/home/u/日本語 dir/a=b.txt\ntime=1781234567\n"
                    "encoding=2 ShiftJIS\n");
    RecoveryInfo out;
    ASSERT_TRUE(parseRecoveryInfo(text, out));
    EXPECT_EQ(out.path, in.path);
    EXPECT_EQ(out.time, in.time);
    EXPECT_EQ(out.encoding, in.encoding);
}

TEST(RecoveryInfo, MalformedInfoIsRefused) {
    const char* bad[] = {
        "",
        "zib recovery 2\npath=/a\ntime=1\nencoding=3 UTF-8\n", // another format
        "zib recovery 1\npath=/a\ntime=1\n",                   // cut short
        "zib recovery 1\npath=/a\ntime=1\nencoding=3 UTF-8",   // last line unended
        "zib recovery 1\npath=\ntime=1\nencoding=3 UTF-8\n",   // no path
        "zib recovery 1\npath=/a\ntime=x\nencoding=3 UTF-8\n", // time not a number
        "zib recovery 1\npath=/a\ntime=1\nencoding=7 ?\n",     // no such encoding
        "zib recovery 1\npath=/a\ntime=1\nencoding=-1 ?\n",
        "zib recovery 1\ntime=1\npath=/a\nencoding=3 UTF-8\n",        // fields out of order
        "zib recovery 1\npath=/a\ntime=1\nencoding=3 UTF-8\nextra\n", // trailing text
    };
    for (const char* text : bad) {
        RecoveryInfo info;
        EXPECT_FALSE(parseRecoveryInfo(text, info)) << text;
    }
}

TEST(RecoveryInfo, NamesDependOnTheWholePath) {
    EXPECT_EQ(recoveryKey("/a/b.txt").size(), 16u);
    EXPECT_EQ(recoveryKey("/a/b.txt"), recoveryKey("/a/b.txt"));
    EXPECT_NE(recoveryKey("/a/b.txt"), recoveryKey("/a/b.txT"));
    EXPECT_EQ(recoveryTextPath("/h/.zib/recovery", "/a/b.txt"),
              "/h/.zib/recovery/" + recoveryKey("/a/b.txt") + ".txt");
    EXPECT_EQ(recoveryInfoPath("/h/.zib/recovery", "/a/b.txt"),
              "/h/.zib/recovery/" + recoveryKey("/a/b.txt") + ".info");
}

// The writing editor's id follows the encoding; files without it (older editors') still read,
// with no owner.
TEST(RecoveryInfo, TheOwnerLineIsOptional) {
    RecoveryInfo in;
    in.path = "/a";
    in.time = 5;
    in.encoding = 3;
    in.owner = "4242-1781234567";
    std::string text = formatRecoveryInfo(in);
    EXPECT_EQ(text, "zib recovery 1\npath=/a\ntime=5\nencoding=3 UTF-8\nowner=4242-1781234567\n");
    RecoveryInfo out;
    ASSERT_TRUE(parseRecoveryInfo(text, out));
    EXPECT_EQ(out.owner, in.owner);
    out.owner = "stale";
    ASSERT_TRUE(parseRecoveryInfo("zib recovery 1\npath=/a\ntime=5\nencoding=3 UTF-8\n", out));
    EXPECT_EQ(out.owner, "");
    for (const char* bad : {"zib recovery 1\npath=/a\ntime=5\nencoding=3 UTF-8\nowner=\n",
                            "zib recovery 1\npath=/a\ntime=5\nencoding=3 UTF-8\nowner=1-2",
                            "zib recovery 1\npath=/a\ntime=5\nencoding=3 UTF-8\nowner=1-2\nx\n"})
        EXPECT_FALSE(parseRecoveryInfo(bad, out)) << bad;
}
