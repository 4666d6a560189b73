// Reading a directory for the filer and ordering its entries. The comparison is a strict weak
// order under every sort order (only the exact name ".." is put first, sizes and times compare
// as 64-bit values, ties fall back to the name), so the standard sort can rely on it.
#include "filer/listing.h"

#include <algorithm>
#include <cstring>

#include "config/masks.h"
#include "config/paths.h"
#include "platform/platform.h"

static int asciiLower(int c) {
    return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c;
}

// Byte comparison with ASCII letters folded to lower case.
static int compareNoCase(const char* a, const char* b) {
    for (;; a++, b++) {
        int ca = asciiLower(static_cast<unsigned char>(*a));
        int cb = asciiLower(static_cast<unsigned char>(*b));
        if (ca != cb || ca == 0) return ca - cb;
    }
}

int sortOrderFromText(const char* text) {
    if (!text) return SortNone;
    static const struct {
        const char* name;
        int order;
    } names[] = {{"file", SortName}, {"filename", SortName}, {"ext", SortExt},    {"new", SortNew},
                 {"old", SortOld},   {"large", SortLarge},   {"small", SortSmall}};
    for (auto& n : names)
        if (compareNoCase(text, n.name) == 0) return n.order;
    return SortNone;
}

size_t extensionOffset(const std::string& name) {
    if (name == "..") return name.size();
    size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) return name.size();
    return dot + 1;
}

FilerEntry makeEntry(const std::string& dir, const std::string& name) {
    FilerEntry e;
    e.name = name;
    e.extension = extensionOffset(name);
    std::string path = dir + name;
    if (name == "..") normalisePath(nullptr, path);
    plat::FileStat st;
    if (plat::fsStat(path.c_str(), st) || plat::fsLinkStat(path.c_str(), st)) {
        e.statusKnown = true;
        e.isDir = st.isDir;
        e.size = st.size < 0 ? 0 : st.size;
        e.mtime = st.mtime;
    }
    if (name == "..") e.isDir = true; // the way up, whatever its status says
    return e;
}

std::vector<FilerEntry> readListing(const std::string& dir) {
    std::vector<FilerEntry> out;
    std::vector<std::string> names = readDirectory(dir.c_str());
    FilterScope scope; // the masks' expressions are compiled once for the whole read
    for (const std::string& name : names) {
        if (name != ".." && !filterEntry(name.c_str(), dir.c_str())) continue;
        out.push_back(makeEntry(dir, name));
    }
    return out;
}

static const char* extOf(const FilerEntry& e) {
    return e.name.c_str() + e.extension;
}

static int byName(const FilerEntry& a, const FilerEntry& b) {
    int c = compareNoCase(a.name.c_str(), b.name.c_str());
    if (c == 0) c = compareNoCase(extOf(a), extOf(b));
    if (c == 0) c = std::strcmp(a.name.c_str(), b.name.c_str());
    return c;
}

template <typename T> static int threeWay(T a, T b) {
    return a < b ? -1 : b < a ? 1 : 0;
}

int compareEntries(const FilerEntry& a, const FilerEntry& b, int order) {
    bool aUp = a.name == "..", bUp = b.name == "..";
    if (aUp != bUp) return aUp ? -1 : 1;
    if (aUp) return 0;
    if (a.isDir != b.isDir) return a.isDir ? -1 : 1;
    bool aDot = a.name[0] == '.', bDot = b.name[0] == '.';
    if (aDot != bDot) return aDot ? -1 : 1;
    if (a.isDir && (order == SortLarge || order == SortSmall)) order = SortName;
    int c = 0;
    switch (order) {
    case SortName:
        return byName(a, b);
    case SortExt:
        c = compareNoCase(extOf(a), extOf(b));
        break;
    case SortNew:
        c = threeWay(b.mtime, a.mtime);
        break;
    case SortOld:
        c = threeWay(a.mtime, b.mtime);
        break;
    case SortLarge:
        c = threeWay(b.size, a.size);
        break;
    case SortSmall:
        c = threeWay(a.size, b.size);
        break;
    default:
        return 0; // no order: the stable sort keeps the directory's own order
    }
    return c != 0 ? c : byName(a, b);
}

void sortEntries(std::vector<const FilerEntry*>& entries, int order) {
    std::stable_sort(entries.begin(), entries.end(),
                     [order](const FilerEntry* a, const FilerEntry* b) {
                         return compareEntries(*a, *b, order) < 0;
                     });
}
