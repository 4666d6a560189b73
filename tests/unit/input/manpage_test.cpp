// The key table of the manual page (man/zib.1) and the usage text follow the default key map:
// the table is rendered from the built-in bindings and must equal the page's; with
// ZIB_MAN_UPDATE=1 the page is rewritten with the rendered table.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "console/sequences.h"
#include "frame/cmdline.h"
#include "input/keymap.h"

namespace {

const char* const ManPage = ZIB_TEST_DATA "/../../man/zib.1";
const char* const TableBegin = ".\\\" BEGIN KEY TABLE\n";
const char* const TableEnd = ".\\\" END KEY TABLE\n";

// A text as roff shows it literally: backslashes escaped, no control line.
std::string roff(const std::string& text) {
    std::string out;
    for (char c : text) out += c == '\\' ? std::string("\\e") : std::string(1, c);
    if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out.insert(0, "\\&");
    return out;
}

// One sub-section per map; per command (in table order) its keys.
std::string renderedTable() {
    static const struct {
        int map;
        const char* title;
    } maps[] = {{MapEditor, "Editing"}, {MapSys, "Line input and menus"}, {MapFiler, "File list"}};
    std::string t;
    for (const auto& m : maps) {
        t += ".SS " + std::string(m.title) + "\n";
        std::vector<DefaultBinding> all = defaultBindings(m.map);
        std::vector<std::string> done;
        for (const DefaultBinding& b : all) {
            bool seen = false;
            for (const std::string& d : done) seen = seen || d == b.command;
            if (seen) continue;
            done.push_back(b.command);
            std::string keys;
            for (const DefaultBinding& o : all) {
                if (strcmp(o.command, b.command) != 0) continue;
                if (!keys.empty()) keys += ", ";
                keys += o.keys;
            }
            t += ".TP\n.B " + roff(b.command) + "\n" + roff(keys) + "\n";
        }
    }
    return t;
}

class ManPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        keys.reset();
        clearSequences();
    }
    void TearDown() override {
        keys.reset();
        clearSequences();
    }
};

TEST_F(ManPageTest, KeyTableMatchesTheDefaultKeyMap) {
    std::ifstream in(ManPage, std::ios::binary);
    ASSERT_TRUE(in) << ManPage;
    std::stringstream ss;
    ss << in.rdbuf();
    std::string page = ss.str();
    size_t begin = page.find(TableBegin);
    size_t end = page.find(TableEnd);
    ASSERT_NE(begin, std::string::npos);
    ASSERT_NE(end, std::string::npos);
    ASSERT_LT(begin, end);
    begin += strlen(TableBegin);
    std::string want = renderedTable();
    const char* update = std::getenv("ZIB_MAN_UPDATE");
    if (update && strcmp(update, "1") == 0 && page.substr(begin, end - begin) != want) {
        page.replace(begin, end - begin, want);
        std::ofstream(ManPage, std::ios::binary) << page;
        return;
    }
    EXPECT_EQ(page.substr(begin, end - begin), want)
        << "the key table of man/zib.1 is out of date: run this test with ZIB_MAN_UPDATE=1";
}

TEST_F(ManPageTest, DefaultBindingsAreWhatInstallingBinds) {
    // Every listed binding is bound to its command, and nothing else is bound: a key the
    // table names twice appears once, with its first command.
    installKeyMaps();
    for (int map : {MapEditor, MapSys, MapFiler}) {
        std::vector<DefaultBinding> listed = defaultBindings(map);
        EXPECT_EQ(int(listed.size()), keys.maps[map].count) << map;
        for (const DefaultBinding& b : listed) {
            int32_t keys[2];
            ASSERT_NE(parseKeyName(b.keys, 2, keys), 0) << b.keys;
            int status = 0;
            EXPECT_NE(findBinding(map, keys[0], keys[1], &status), nullptr) << b.keys;
        }
    }
    bool sawSup = false, sawPup = false;
    for (const DefaultBinding& b : defaultBindings(MapEditor)) {
        if (strcmp(b.keys, "\\[UP]") != 0) continue;
        sawSup = sawSup || strcmp(b.command, "cursor_sup") == 0;
        sawPup = sawPup || strcmp(b.command, "cursor_pup") == 0;
    }
    EXPECT_TRUE(sawPup);
    EXPECT_FALSE(sawSup);
}

// A command typed at the shell escape runs as "/bin/sh -c command" (the platform layer's
// runInTerminal); $SHELL is only the interactive shell of an empty command line. The page's
// SHELL entry must say so and not that $SHELL runs the commands.
TEST_F(ManPageTest, ShellEntrySaysHowCommandsRun) {
    std::ifstream in(ManPage, std::ios::binary);
    ASSERT_TRUE(in) << ManPage;
    std::stringstream ss;
    ss << in.rdbuf();
    std::string page = ss.str();
    size_t at = page.find(".B SHELL\n");
    ASSERT_NE(at, std::string::npos);
    std::string entry = page.substr(at, page.find(".TP", at) - at);
    EXPECT_NE(entry.find("\\fB/bin/sh \\-c\\fR \\fIcommand\\fR"), std::string::npos) << entry;
    EXPECT_NE(entry.find("interactive shell"), std::string::npos) << entry;
    EXPECT_EQ(entry.find("The shell that runs commands"), std::string::npos) << entry;
}

TEST_F(ManPageTest, UsageNamesTheMainKeysOfTheKeyMap) {
    std::string usage = usageText();
    // Keys come from the default map, so a changed default changes the usage with it.
    EXPECT_NE(usage.find("[ESC]S"), std::string::npos) << usage;
    EXPECT_NE(usage.find("[ESC]Q"), std::string::npos);
    EXPECT_NE(usage.find("^QF, [F06]"), std::string::npos);
    EXPECT_NE(usage.find("--version"), std::string::npos);
    EXPECT_NE(usage.find("+LINE"), std::string::npos);
    EXPECT_EQ(usage.find('\x1b'), std::string::npos);
}

}  // namespace
