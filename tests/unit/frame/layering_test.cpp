// The folders of src/ are layers: an #include may point only within its own folder or down
// the list below, so there is no cycle between folders; and only the platform layer includes
// the operating system's headers. The README's include table is drawn
// from the same reading of the sources; ZIB_README_UPDATE=1 rewrites it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const std::string SourceRoot = ZIB_TEST_DATA "/../../src";
const std::string Readme = ZIB_TEST_DATA "/../../README.md";

// Top to bottom.
const std::vector<std::string> Layers = {"frame",  "commands", "filer",    "input",
                                         "display", "files",   "search",   "console",
                                         "config", "text",     "platform", "unicode"};

int rank(const std::string& folder) {
    auto it = std::find(Layers.begin(), Layers.end(), folder);
    return it == Layers.end() ? -1 : int(it - Layers.begin());
}

std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// One include of a folder of src/ by a file of another: from, to, and the including file.
struct Edge {
    std::string from, to, file, header;
};

std::vector<Edge> folderEdges() {
    std::vector<Edge> edges;
    const std::regex include("^\\s*#\\s*include\\s+\"([a-z_]+)/[^\"]+\"");
    for (const auto& entry : fs::recursive_directory_iterator(SourceRoot)) {
        if (!entry.is_regular_file()) continue;
        std::string ext = entry.path().extension().string();
        if (ext != ".cpp" && ext != ".h" && ext != ".def") continue;
        std::string rel = fs::relative(entry.path(), SourceRoot).generic_string();
        std::string from = rel.substr(0, rel.find('/'));
        std::istringstream lines(readText(entry.path().string()));
        std::string line;
        std::smatch m;
        while (std::getline(lines, line)) {
            if (!std::regex_search(line, m, include)) continue;
            if (m[1] != from) edges.push_back({from, m[1], rel, line});
        }
    }
    return edges;
}

// The README table: one row per folder with the folders it includes, top layer first.
std::string includeTable(const std::vector<Edge>& edges) {
    std::map<std::string, std::set<std::string>> uses;
    for (const Edge& e : edges)
        uses[e.from].insert(e.to);
    std::string out = "| folder | includes |\n|---|---|\n";
    for (const std::string& folder : Layers) {
        if (!fs::exists(SourceRoot + "/" + folder)) continue;
        std::vector<std::string> below(uses[folder].begin(), uses[folder].end());
        std::sort(below.begin(), below.end(),
                  [](const std::string& a, const std::string& b) { return rank(a) < rank(b); });
        std::string list;
        for (const std::string& b : below)
            list += (list.empty() ? "`" : ", `") + b + "`";
        out += "| `" + folder + "` | " + (list.empty() ? "nothing" : list) + " |\n";
    }
    return out;
}

} // namespace

TEST(Layering, EveryFolderIsALayer) {
    for (const auto& entry : fs::directory_iterator(SourceRoot)) {
        if (!entry.is_directory()) continue;
        EXPECT_GE(rank(entry.path().filename().string()), 0)
            << entry.path().filename() << " has no place in the layers";
    }
}

TEST(Layering, IncludesPointOnlyDown) {
    std::vector<Edge> edges = folderEdges();
    ASSERT_FALSE(edges.empty());
    for (const Edge& e : edges)
        EXPECT_LT(rank(e.from), rank(e.to)) << e.file << " reaches up: " << e.header;
}

TEST(Layering, TheReadmeTableIsTheIncludeGraph) {
    std::string table = includeTable(folderEdges());
    std::string readme = readText(Readme);
    const std::string begin = "<!-- include graph -->\n", end = "<!-- end include graph -->";
    size_t a = readme.find(begin), b = readme.find(end);
    ASSERT_TRUE(a != std::string::npos && b != std::string::npos && a < b)
        << "README.md has no include graph section";
    a += begin.size();
    if (std::getenv("ZIB_README_UPDATE")) {
        readme.replace(a, b - a, table);
        std::ofstream(Readme, std::ios::binary) << readme;
        return;
    }
    EXPECT_EQ(readme.substr(a, b - a), table)
        << "the include table of README.md is out of date: run with ZIB_README_UPDATE=1";
}

// Every line of the sources outside the platform layer that matches pattern, as "file: line".
static std::vector<std::string> linesOutsidePlatform(const std::regex& pattern) {
    std::vector<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(SourceRoot)) {
        if (!entry.is_regular_file()) continue;
        std::string rel = fs::relative(entry.path(), SourceRoot).generic_string();
        if (rel.rfind("platform/", 0) == 0) continue;
        std::istringstream lines(readText(entry.path().string()));
        std::string line;
        while (std::getline(lines, line))
            if (std::regex_search(line, pattern)) found.push_back(rel + ": " + line);
    }
    return found;
}

TEST(Layering, OnlyThePlatformLayerIncludesOperatingSystemHeaders) {
    const std::regex osHeader(
        "^\\s*#\\s*include\\s+<(sys/[a-z_/]+|unistd|termios|strings|fcntl|signal|dirent|pwd|"
        "dlfcn|poll|pthread|iconv|langinfo|glob|fnmatch|windows|io|direct|process|conio)\\.h>");
    for (const std::string& line : linesOutsidePlatform(osHeader))
        ADD_FAILURE() << line;
}

// The editor above the platform layer is one code path on every system: what differs is a
// constant or a function of platform.h, never a conditional on the system's macros.
TEST(Layering, OnlyThePlatformLayerAsksWhichSystemItIs) {
    const std::regex osConditional("^\\s*#\\s*(if|ifdef|ifndef|elif)\\b.*\\b(_WIN32|_WIN64|"
                                   "__linux__|__unix__|__APPLE__|__MINGW32__|__MINGW64__|"
                                   "_MSC_VER|__CYGWIN__)\\b");
    for (const std::string& line : linesOutsidePlatform(osConditional))
        ADD_FAILURE() << line;
    // The pattern itself finds what it is for.
    EXPECT_TRUE(std::regex_search("#ifdef _WIN32", osConditional));
    EXPECT_TRUE(std::regex_search("  # if defined(__linux__) && X", osConditional));
    EXPECT_FALSE(std::regex_search("#ifdef ZIB_WIN32_NAMES", osConditional));
}
