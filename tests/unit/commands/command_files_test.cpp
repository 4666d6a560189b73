// Every editor command's handler is defined in a file of src/commands/, and the README's table
// from command to file says which; ZIB_README_UPDATE=1 rewrites the table.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "frame/commands.h"

namespace fs = std::filesystem;

namespace {

const std::string CommandsDir = ZIB_TEST_DATA "/../../src/commands";
const std::string Readme = ZIB_TEST_DATA "/../../README.md";

std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The file of src/commands/ that defines the handler; empty when none does.
std::string definingFile(const std::string& name) {
    // The definition is found as plain text: at the start of a line, with no parameters and the
    // brace on the same line, so a handler written any other way counts as undefined; the first
    // matching file in directory order wins.
    std::string definition = "\nvoid " + name + "() {";
    for (const auto& entry : fs::directory_iterator(CommandsDir)) {
        if (entry.path().extension() != ".cpp") continue;
        if (readText(entry.path().string()).find(definition) != std::string::npos)
            return "src/commands/" + entry.path().filename().string();
    }
    return "";
}

} // namespace

TEST(CommandFiles, EveryHandlerLivesInTheCommandsFolderAsTheReadmeSays) {
    std::string table = "| command | file |\n|---|---|\n";
    // Rows follow the order of the codes in command table 0.
    for (int code = 0; code < commandCount(0); code++) {
        std::string name = commandTable[0][code].name;
        std::string file = definingFile(name);
        // A missing handler still gets a row, with an empty file, so the table lists every
        // command.
        EXPECT_FALSE(file.empty()) << name << " is not defined in src/commands/";
        table += "| `" + name + "` | `" + file + "` |\n";
    }
    std::string readme = readText(Readme);
    const std::string begin = "<!-- command files -->\n", end = "<!-- end command files -->";
    size_t a = readme.find(begin), b = readme.find(end);
    ASSERT_TRUE(a != std::string::npos && b != std::string::npos && a < b)
        << "README.md has no command table";
    // The span runs from after the begin marker's newline to just before the end marker, so both
    // markers survive a rewrite.
    a += begin.size();
    // Update mode writes the new table into the README and skips the comparison.
    if (std::getenv("ZIB_README_UPDATE")) {
        readme.replace(a, b - a, table);
        std::ofstream(Readme, std::ios::binary) << readme;
        return;
    }
    EXPECT_EQ(readme.substr(a, b - a), table)
        << "the command table of README.md is out of date: run with ZIB_README_UPDATE=1";
}
