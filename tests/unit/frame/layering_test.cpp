// The folders of src/ are layers: an #include may point only within its own folder or down
// the list below, so there is no cycle between folders; and only the platform layer includes
// the operating system's headers. The README's include table is drawn
// from the same reading of the sources; ZIB_README_UPDATE=1 rewrites it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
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
// ---------------------------------------------------------------------------------------------
// Process state: every mutable variable with static storage outside the platform layer is a
// record (a struct with reset(), one instance at namespace scope, reset by resetEditorState) or
// lives in one. The scanner below reads a source file the way the include checks do, without a
// compiler: it blanks comments, literals and preprocessor lines, follows the braces (namespace,
// class, function body, initializer) and looks at every declaration with static storage.

// One variable with static storage that is not a constant.
struct StaticVariable {
    int line;         // where its declaration starts
    std::string name; // the variable
    std::string type; // the last name of its type, or "" for a pointer, array or function pointer
    bool local;       // a static local of a function or a static data member of a class
};

struct SourceScan {
    std::vector<StaticVariable> variables;
    std::set<std::string> resettable; // structs that declare a member function reset()
};

// The text with comments, string and character literals and preprocessor lines turned into
// spaces (a literal keeps its quotes), newlines kept so that lines keep their numbers.
static std::string codeOnly(const std::string& text) {
    std::string out = text;
    size_t i = 0, n = text.size();
    bool lineStart = true;
    auto blank = [&](size_t from, size_t to) {
        for (size_t k = from; k < to && k < n; k++)
            if (out[k] != '\n') out[k] = ' ';
    };
    while (i < n) {
        char c = text[i];
        if (c == '\n') {
            lineStart = true;
            i++;
            continue;
        }
        if (lineStart && c == '#') { // a directive, with its continuation lines
            size_t e = i;
            while (e < n && (text[e] != '\n' || (e > 0 && text[e - 1] == '\\')))
                e++;
            blank(i, e);
            i = e;
            continue;
        }
        if (c != ' ' && c != '\t') lineStart = false;
        if (c == '/' && i + 1 < n && text[i + 1] == '/') {
            size_t e = text.find('\n', i);
            e = e == std::string::npos ? n : e;
            blank(i, e);
            i = e;
        } else if (c == '/' && i + 1 < n && text[i + 1] == '*') {
            size_t e = text.find("*/", i + 2);
            e = e == std::string::npos ? n : e + 2;
            blank(i, e);
            i = e;
        } else if (c == '"' ||
                   (c == '\'' && !(i > 0 && std::isxdigit((unsigned char)text[i - 1])))) {
            size_t e = i + 1;
            while (e < n && text[e] != c) {
                if (text[e] == '\\') e++;
                e++;
            }
            blank(i + 1, e);
            i = e + 1;
        } else {
            i++;
        }
    }
    return out;
}

struct Token {
    std::string text;
    int line;
};

static std::vector<Token> tokenize(const std::string& code) {
    std::vector<Token> tokens;
    int line = 1;
    for (size_t i = 0; i < code.size();) {
        char c = code[i];
        if (c == '\n') line++;
        if (std::isspace((unsigned char)c)) {
            i++;
            continue;
        }
        size_t e = i + 1;
        if (std::isalnum((unsigned char)c) || c == '_') {
            while (e < code.size() && (std::isalnum((unsigned char)code[e]) || code[e] == '_'))
                e++;
        } else if (c == '"' || c == '\'') {
            e = code.find(c, i + 1) + 1; // blanked by codeOnly: the closing quote is the next
        } else if (code.compare(i, 2, "::") == 0 || code.compare(i, 2, "->") == 0) {
            e = i + 2;
        }
        tokens.push_back({code.substr(i, e - i), line});
        i = e;
    }
    return tokens;
}

static bool isName(const std::string& t) {
    return !t.empty() && (std::isalpha((unsigned char)t[0]) || t[0] == '_');
}

static const std::set<std::string> Specifiers = {"static",  "inline",   "thread_local", "extern",
                                                 "mutable", "volatile", "alignas"};

// The declaration tokens without a leading template header or attribute.
static std::vector<Token> withoutTemplate(const std::vector<Token>& s) {
    const char* open = nullptr;
    const char* close = nullptr;
    if (!s.empty() && s[0].text == "template")
        open = "<", close = ">";
    else if (s.size() > 1 && s[0].text == "[" && s[1].text == "[")
        open = "[", close = "]";
    if (!open) return s;
    size_t i = 0;
    int depth = 0;
    for (; i < s.size(); i++) {
        if (s[i].text == open) depth++;
        if (s[i].text == close && --depth == 0) break;
    }
    return withoutTemplate(
        std::vector<Token>(s.begin() + std::ptrdiff_t(std::min(i + 1, s.size())), s.end()));
}

// Looks at one declaration (its tokens up to the ';', initializers included) with static
// storage and adds its variables that are not constants.
static void declaration(const std::vector<Token>& all, bool local, SourceScan& scan) {
    std::vector<Token> s = withoutTemplate(all);
    if (s.empty()) return;
    static const std::set<std::string> NotVariables = {
        "using", "typedef", "static_assert", "namespace", "friend", "return", "enum"};
    if (NotVariables.count(s[0].text)) return;
    for (const Token& t : s)
        if (t.text == "extern" || t.text == "constexpr" || t.text == "operator") return;
    // A struct, class or union: only a variable when a name follows its body.
    size_t start = 0;
    std::string bodyType;
    if (s[0].text == "struct" || s[0].text == "class" || s[0].text == "union") {
        size_t close = 0;
        for (size_t i = 0; i < s.size(); i++)
            if (s[i].text == "}") close = i;
        if (close == 0) return; // a forward declaration
        if (s.size() > 1 && isName(s[1].text)) bodyType = s[1].text;
        start = close + 1;
        if (start >= s.size()) return;
    }
    // Split at the top-level commas before any initializer; the first part carries the type.
    std::vector<std::vector<Token>> parts(1);
    int depth = 0;
    bool inInit = false;
    for (size_t i = start; i < s.size(); i++) {
        const std::string& t = s[i].text;
        if (t == "(" || t == "[" || t == "{" || (!inInit && t == "<")) depth++;
        if (t == ")" || t == "]" || t == "}" || (!inInit && t == ">")) depth--;
        if (depth == 0 && t == "=") inInit = true;
        if (depth == 0 && t == ",") {
            parts.emplace_back();
            inInit = false;
            continue;
        }
        parts.back().push_back(s[i]);
    }
    // The specifiers and the type: the first part's tokens up to its declarator.
    std::vector<Token>& first = parts[0];
    // A function's declaration: a name followed by '(' before any '='; a function pointer
    // is "(*name)".
    for (size_t i = 0; i + 1 < first.size(); i++) {
        if (first[i].text == "=" || first[i].text == "{" || first[i].text == "[") break;
        if (first[i + 1].text != "(" || !isName(first[i].text)) continue;
        if (i + 2 < first.size() && (first[i + 2].text == "*" || first[i + 2].text == "&")) break;
        return;
    }
    // Where the declarator's name is: the last name before '=', '[', '{', '(' or the end,
    // except in "(*name)".
    auto nameIndex = [](const std::vector<Token>& p) -> long {
        long at = -1;
        for (size_t i = 0; i < p.size(); i++) {
            const std::string& t = p[i].text;
            if (t == "(" && i + 1 < p.size() && p[i + 1].text == "*") {
                for (size_t k = i + 2; k < p.size() && p[k].text != ")"; k++)
                    if (isName(p[k].text) && p[k].text != "const") at = long(k);
                return at;
            }
            if (t == "=" || t == "[" || t == "{" || t == "(") break;
            if (isName(t) && !Specifiers.count(t) && t != "const") at = long(i);
        }
        return at;
    };
    long firstName = nameIndex(first);
    if (firstName < 0 || (firstName == 0 && bodyType.empty())) return;
    // Where the type ends: the first '*', '&' or '(' before the name and outside template
    // arguments, or the name. Its constness and last name are read outside them too.
    size_t typeEnd = size_t(firstName);
    bool typeConst = false;
    std::string typeName;
    int angle = 0;
    for (size_t i = 0; i < size_t(firstName); i++) {
        const std::string& t = first[i].text;
        if (t == "<") angle++;
        if (t == ">") angle--;
        if (angle > 0 || t == ">") continue;
        if (t == "*" || t == "&" || t == "(") {
            typeEnd = i;
            break;
        }
        if (t == "const")
            typeConst = true;
        else if (isName(t) && !Specifiers.count(t))
            typeName = t;
    }
    if (!bodyType.empty()) typeName = bodyType;
    for (size_t p = 0; p < parts.size(); p++) {
        const std::vector<Token>& part = parts[p];
        long at = p == 0 ? firstName : nameIndex(part);
        if (at < 0) continue;
        size_t from = p == 0 ? typeEnd : 0;
        // The declarator: '*', '&' and "const" before the name; an array after it.
        bool pointer = false, reference = false, constAfterPointer = false;
        for (size_t i = from; i < size_t(at); i++) {
            if (part[i].text == "*") pointer = true, constAfterPointer = false;
            if (part[i].text == "&") reference = true;
            if (part[i].text == "const") constAfterPointer = true;
        }
        bool array = size_t(at) + 1 < part.size() && part[size_t(at) + 1].text == "[";
        if (reference) continue; // an alias of storage declared elsewhere
        if (pointer ? constAfterPointer : typeConst) continue;
        bool plain = !pointer && !array;
        scan.variables.push_back(
            {part[size_t(at)].line, part[size_t(at)].text, plain ? typeName : "", local});
    }
}

// Reads one source file: its variables with static storage that are not constants, and the
// structs it defines with a reset().
static void scanSource(const std::string& text, SourceScan& scan) {
    enum Kind { Namespace, Class, Function, Enum, Init };
    struct Scope {
        Kind kind;
        std::string className;        // for a class
        std::vector<Token> statement; // the statement this scope's '{' interrupted (Init)
    };
    std::vector<Scope> scopes{{Namespace, "", {}}};
    std::vector<Token> head; // the statement read so far in the innermost scope
    std::vector<Token> tokens = tokenize(codeOnly(text));
    auto has = [](const std::vector<Token>& s, const char* t) {
        for (const Token& k : s)
            if (k.text == t) return true;
        return false;
    };
    // A statement that ends in a class, a function or a block: a static member or local.
    auto finish = [&](bool atSemicolon) {
        Kind kind = scopes.back().kind;
        std::vector<Token> s = withoutTemplate(head);
        if (kind == Class && scopes.back().className.size()) {
            for (size_t i = 0; i + 1 < s.size(); i++)
                if (s[i].text == "reset" && s[i + 1].text == "(" &&
                    (i == 0 || s[i - 1].text != "."))
                    scan.resettable.insert(scopes.back().className);
        }
        if (kind == Namespace && atSemicolon) declaration(head, false, scan);
        if ((kind == Class || kind == Function) && !s.empty() && s[0].text == "static")
            declaration(s, true, scan);
        head.clear();
    };
    for (const Token& tok : tokens) {
        const std::string& t = tok.text;
        Kind kind = scopes.back().kind;
        if (kind == Init || kind == Enum) {
            if (t == "{") scopes.push_back({Init, "", {}});
            if (t == "}") {
                Scope done = scopes.back();
                scopes.pop_back();
                if (done.kind == Init && scopes.back().kind != Init && scopes.back().kind != Enum) {
                    head = done.statement;
                    head.push_back(tok);
                }
                if (done.kind == Enum) {
                    head = done.statement;
                    head.push_back(tok);
                }
            }
            continue;
        }
        if (t == ";") {
            finish(true);
            continue;
        }
        if (t == ":" && head.size() == 1 &&
            (head[0].text == "public" || head[0].text == "private" ||
             head[0].text == "protected")) {
            head.clear();
            continue;
        }
        if (t == "{") {
            std::vector<Token> s = withoutTemplate(head);
            Kind next = Function;
            std::string className;
            bool assigned = false, called = false;
            for (const Token& k : s) {
                assigned |= k.text == "=";
                called |= k.text == "(";
            }
            if (kind == Function || has(s, "operator"))
                next = Function;
            else if (!s.empty() && (s[0].text == "namespace" || s[0].text == "extern"))
                next = Namespace;
            else if (assigned)
                next = Init;
            else if (!s.empty() &&
                     (s[0].text == "struct" || s[0].text == "class" || s[0].text == "union")) {
                next = Class;
                for (size_t i = 1; i < s.size(); i++)
                    if (isName(s[i].text) && s[i].text != "alignas" && s[i].text != "final") {
                        className = s[i].text;
                        break;
                    }
            } else if (!s.empty() && s[0].text == "enum")
                next = Enum;
            else if (!called && !s.empty())
                next = Init;
            if (next == Init || next == Class || next == Enum) {
                head.push_back(tok);
                scopes.push_back({next, className, head});
                if (next == Class) head.clear();
                continue;
            }
            if (next == Function) {
                // A static's initializer in a function body ("static int t[] = {...}").
                if (kind == Function && !s.empty() && s[0].text == "static" && has(s, "=")) {
                    head.push_back(tok);
                    scopes.push_back({Init, "", head});
                    continue;
                }
                finish(false);
            } else {
                head.clear();
            }
            scopes.push_back({next, className, {}});
            continue;
        }
        if (t == "}") {
            if (scopes.size() > 1) {
                Scope done = scopes.back();
                scopes.pop_back();
                if (done.kind == Class) {
                    head = done.statement; // "struct X { ... } name;" goes on
                    head.push_back(tok);
                    continue;
                }
            }
            head.clear();
            continue;
        }
        head.push_back(tok);
    }
}

static SourceScan scanText(const std::string& text) {
    SourceScan scan;
    scanSource(text, scan);
    return scan;
}

// The names the scanner finds in a snippet, as "name:type" ("name:" for a pointer or an array,
// "name:type static" for a static local or member).
static std::string staticsOf(const std::string& text) {
    std::string out;
    for (const StaticVariable& v : scanText(text).variables)
        out += (out.empty() ? "" : " ") + v.name + ":" + v.type + (v.local ? " static" : "");
    return out;
}

TEST(Layering, TheStateScannerFindsEveryKindOfStaticVariable) {
    const struct {
        const char* source;
        const char* found;
    } cases[] = {
        {"static int x;", "x:int"},
        {"int a = 1, b;\nstd::string s{\"x\"};", "a:int b:int s:string"},
        {"static std::unordered_map<const Key*, Line*> links;", "links:unordered_map"},
        {"static char path[2100];\nstatic const char* name = \"\";", "path: name:"},
        {"void (*hook)() = nullptr;", "hook:"},
        {"namespace {\nstd::string scratch;\n} // namespace", "scratch:string"},
        {"int f() {\n    if (1) { static std::string kept; }\n    return 0;\n}",
         "kept:string static"},
        {"struct S {\n    static int count;\n    int member = 0;\n};", "count:int static"},
        {"struct S { int a; } s;", "s:S"},
        {"static int t[] = {1, 2}, u;", "t: u:int"},
        // Constants, aliases, declarations and types are not variables.
        {"constexpr int X = 1;\nconst char* const names[] = {\"a\"};\nconst std::string s = "
         "\"a;\";\n"
         "static VirtualScreen& vs = console.vs;\nextern int y;\nint f(int a);\n"
         "void g() { static const int n = 1; static constexpr int m = 2; int k = 0; }\n"
         "struct T { static constexpr int N = 1; static int count(); void reset(); };\n"
         "enum class E : int { A = 1, B };\nusing P = int*;\n"
         "bool operator==(const T& a, const T& b) { return a.n == b.n; }\n"
         "template <class T> T pick(T a) { return a; }\n#define Z static int z;\n"
         "// static int commented;\nconst char* text = \"static int quoted;\";",
         "text:"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(staticsOf(c.source), c.found) << c.source;
    SourceScan scan = scanText("struct R {\n    int n;\n    void reset() { n = 0; }\n};\n"
                               "struct Q { void reset(); };\nstruct P { void resetAll(); };");
    EXPECT_EQ(scan.resettable, (std::set<std::string>{"Q", "R"}));
}

// Hooks that stay, each for a reason its declaration gives: relayoutAboveInput lets a wait
// inside a command lay the filer's windows out again for a new window size, since the wait
// cannot hand the size change up to the filer's loop.
static const std::set<std::string> HooksThatStay = {"relayoutAboveInput"};
// Records resetEditorState leaves alone: the option store, which start-up fills once, and the
// lock state, whose entries stand for files on disk.
static const std::set<std::string> KeptAcrossReset = {"options", "lockState"};

// The records resetEditorState resets: the names it calls reset() on.
static std::set<std::string> recordsReset() {
    std::string text = readText(SourceRoot + "/frame/editor_state.cpp");
    size_t at = text.find("void resetEditorState()");
    EXPECT_NE(at, std::string::npos) << "frame/editor_state.cpp defines no resetEditorState";
    std::set<std::string> names;
    if (at == std::string::npos) return names;
    std::string body = text.substr(at, text.find("\n}", at) - at);
    const std::regex call("\\b([A-Za-z_][A-Za-z_0-9]*)\\.reset\\(\\)");
    for (std::sregex_iterator it(body.begin(), body.end(), call), end; it != end; ++it)
        names.insert((*it)[1]);
    return names;
}

// Mutable state with static storage is a record: a variable at namespace scope whose type has a
// reset() and which resetEditorState resets. Anything else (a static local, a static member, a
// pointer, an array, a variable of any other type) fails.
TEST(Layering, ProcessStateLivesInRecords) {
    SourceScan all;
    std::map<std::string, SourceScan> byFile;
    for (const auto& entry : fs::recursive_directory_iterator(SourceRoot)) {
        if (!entry.is_regular_file()) continue;
        std::string ext = entry.path().extension().string();
        if (ext != ".cpp" && ext != ".h") continue;
        std::string rel = fs::relative(entry.path(), SourceRoot).generic_string();
        if (rel.rfind("platform/", 0) == 0) continue;
        SourceScan scan = scanText(readText(entry.path().string()));
        all.resettable.insert(scan.resettable.begin(), scan.resettable.end());
        byFile[rel] = scan;
    }
    std::set<std::string> reset = recordsReset();
    ASSERT_FALSE(reset.empty());
    for (const auto& [file, scan] : byFile)
        for (const StaticVariable& v : scan.variables) {
            if (HooksThatStay.count(v.name)) continue;
            bool record = !v.local && all.resettable.count(v.type) &&
                          (reset.count(v.name) || KeptAcrossReset.count(v.name));
            if (!record)
                ADD_FAILURE() << file << ":" << v.line << ": " << v.name
                              << " is mutable process state outside a record that "
                                 "resetEditorState resets";
        }
}
