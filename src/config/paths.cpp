// Path names and shared utilities: normalising and completing paths (pure string work in
// either flavour), and thin wrappers over the platform layer for listing, making, removing
// and opening.
#include "config/paths.h"

#include "platform/platform.h"
#include "text/metrics.h"
#include "config/options.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string_view>

// ---- Path strings ----------------------------------------------------------------------------

std::string currentDirectory() {
    return plat::currentDirectory();
}

static bool startsWith(std::string_view s, std::string_view prefix) {
    return s.substr(0, prefix.size()) == prefix;
}

// A drive prefix: "C:" at the start (any letter, any case).
static bool hasDrivePrefix(std::string_view path) {
    return path.size() >= 2 && path[1] == ':';
}

// A network prefix: "//" at the start (//server/share/...).
static bool hasNetworkPrefix(std::string_view path) {
    return startsWith(path, "//");
}

static bool isAbsolute(std::string_view path, PathFlavour flavour) {
    if (flavour == PathFlavour::Posix) return startsWith(path, "/");
    return hasNetworkPrefix(path) || hasDrivePrefix(path);
}

// True for //server and //server/share (a trailing "/" allowed): the top of a network path,
// which has no parent to go up to.
static bool isNetworkRoot(std::string_view path) {
    if (!hasNetworkPrefix(path)) return false;
    std::string_view rest = path.substr(2);
    while (!rest.empty() && rest.back() == '/')
        rest.remove_suffix(1);
    if (rest.empty()) return false;
    size_t slashes = 0;
    for (char ch : rest)
        slashes += ch == '/';
    return slashes < 2;
}

// On Win32 "\\" separates components as "/" does (and can be no part of a name): a path from
// the system, such as the temporary directory, comes with it, so it is made "/" first.
static void unifySeparators(std::string& path, PathFlavour flavour) {
    if (flavour == PathFlavour::Win32) std::replace(path.begin(), path.end(), '\\', '/');
}

void normalisePath(const char* base, std::string& path, PathFlavour flavour) {
    if (path.empty()) return;
    unifySeparators(path, flavour);
    if (!isAbsolute(path, flavour)) {
        std::string dir = base ? std::string(base) : currentDirectory();
        // Too long to join: the path stays relative rather than being cut.
        if (dir.size() + 1 + path.size() <= PathLimit) path = dir + "/" + path;
        unifySeparators(path, flavour);
    }
    bool network = flavour == PathFlavour::Win32 && hasNetworkPrefix(path);
    bool rooted = flavour == PathFlavour::Posix && startsWith(path, "/");

    std::vector<std::string_view> parts;
    std::string_view rest = path;
    while (!rest.empty()) {
        size_t slash = rest.find('/');
        std::string_view part = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
            continue;
        }
        parts.push_back(part);
    }

    // Nothing left is the root.
    std::string out(parts.empty() ? 1 : network ? 2 : rooted ? 1 : 0, '/');
    for (std::string_view part : parts) {
        out += part;
        out += '/';
    }
    if (flavour == PathFlavour::Win32 && hasDrivePrefix(out) && out[0] >= 'a' && out[0] <= 'z')
        out[0] = char(out[0] - 'a' + 'A');
    path = std::move(out);
}

std::string absoluteName(const std::string& name, const std::string& dir) {
    std::string n = name;
    std::replace(n.begin(), n.end(), '\\', '/');
    if (hasDrivePrefix(n)) {
        n[0] = char(toupper(static_cast<unsigned char>(n[0])));
        return n;
    }
    if (hasNetworkPrefix(n)) return n;
    // A directory that already ends in "/" (the root, a bare drive "C:/") takes no second
    // one, which would turn "/" + "x" into the network form "//x".
    std::string base = !dir.empty() && dir.back() == '/' ? dir : dir + "/";
    if (startsWith(n, "./")) return base + n.substr(2);
    if (startsWith(n, "/")) {
        // A drive path takes its drive; a POSIX path is already absolute.
        if (hasDrivePrefix(dir)) return dir.substr(0, 2) + n;
        return n;
    }
    return base + n;
}

// Copies a string result back into a caller's buffer when it fits with its terminator.
static bool storeInto(char* buf, size_t capacity, const std::string& s) {
    if (s.size() + 1 > capacity) return false;
    std::memcpy(buf, s.c_str(), s.size() + 1);
    return true;
}

bool normalisePath(const char* base, char* path, size_t capacity, PathFlavour flavour) {
    std::string s = path;
    normalisePath(base, s, flavour);
    return storeInto(path, capacity, s);
}

void fullPath(std::string& name, const char* base, PathFlavour flavour) {
    unifySeparators(name, flavour);
    size_t slash = name.rfind('/');
    std::string dir, file = name;
    if (slash != std::string::npos) {
        dir = slash == 0 ? std::string("/") : name.substr(0, slash);
        file = name.substr(slash + 1);
    }
    normalisePath(base, dir, flavour);
    if (dir.empty()) {
        // Normalised rather than given a "/" blindly, so the root directory does not
        // come out as "//".
        dir = base ? std::string(base) : currentDirectory();
        normalisePath(nullptr, dir, flavour);
    }
    name = dir + file;
}

bool fullPath(char* name, size_t capacity, const char* base, PathFlavour flavour) {
    std::string s = name;
    fullPath(s, base, flavour);
    return storeInto(name, capacity, s);
}

// ---- Directories and files -------------------------------------------------------------------

std::vector<std::string> readDirectory(const char* dir, PathFlavour flavour) {
    std::vector<std::string> names;
    if (!plat::fsListDir(dir, names)) return {".."};
    if (flavour == PathFlavour::Win32 && isNetworkRoot(dir)) std::erase(names, std::string(".."));
    return names;
}

// Prefixes makeDirectories takes as given: the root, a drive or one-letter name ("C:"), and
// the //server and //server/share heads of a network path.
static bool givenPrefix(std::string_view prefix, PathFlavour flavour) {
    if (flavour == PathFlavour::Posix) return prefix.find_first_not_of('/') == std::string::npos;
    if (prefix.size() <= 2) return true;
    return isNetworkRoot(prefix);
}

// Makes sure one prefix is a directory, creating it when it does not exist.
static bool ensureDirectory(const std::string& prefix) {
    plat::FileStat st;
    if (plat::fsStat(prefix.c_str(), st) && st.exists) return st.isDir;
    if (plat::fsMakeDir(prefix.c_str())) return true;
    // Someone else may have made it meanwhile.
    return plat::fsStat(prefix.c_str(), st) && st.isDir;
}

int makeDirectories(const char* path, PathFlavour flavour) {
    std::string p = path;
    if (p.empty() || p == "/") return 1;
    for (size_t i = 0; i <= p.size(); i++) {
        if (i < p.size() && p[i] != '/') continue;
        std::string prefix = p.substr(0, i);
        if (givenPrefix(prefix, flavour)) continue;
        if (!ensureDirectory(prefix)) return 0;
    }
    return 1;
}

FILE* openFileUtf8(const char* name, const char* mode) {
    return plat::fsOpen(name, mode);
}

int removeDirectory(const char* name) {
    return plat::fsRemoveDir(name) ? 0 : -1;
}

// ---- Text ------------------------------------------------------------------------------------

size_t copyCharacters(char* dst, const char* src, size_t n) {
    return copyUtf8Bounded(dst, src, n);
}

bool hasWildcard(const std::string& name) {
    return name.find_first_of("*?") != std::string::npos;
}

bool isDirectory(const std::string& path) {
    plat::FileStat st;
    return plat::fsStat(path.c_str(), st) && st.isDir;
}

bool namesForFiler(const std::string& input) {
    if (input.empty() || input.back() == '/' || hasWildcard(input)) return true;
    return isDirectory(input);
}

std::string directoryPart(const std::string& name) {
    size_t slash = name.rfind('/');
    if (slash == std::string::npos) return std::string();
    if (slash == 0) return std::string(1, '/');
    if (slash == 2 && name[1] == ':') return name.substr(0, 3);
    return name.substr(0, slash);
}
