// Directory listing for the filer: reading a directory into entries (name, extension and what
// the entry's status tells), the masks' filter, and the order the entries are shown in.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct FilerEntry {
    std::string name;         // the entry's file name
    size_t extension = 0;     // offset of the extension (after the last '.', not a leading one)
                              // inside name; name.size() when there is none
    bool isDir = false;       // a directory (a link to one counts as one)
    bool statusKnown = false; // false: nothing could be read about it (removed meanwhile)
    int64_t size = 0;         // bytes; 0 when unknown
    int64_t mtime = 0;        // modification time, seconds since the epoch; 0 when unknown
};

// The filer's order of entries: 0 name, 1 extension, 2 newest first, 3 oldest first,
// 4 largest first, 5 smallest first, 6 no order beyond "..", directories and dot-names first.
enum SortOrderValue : int {
    SortName = 0,
    SortExt = 1,
    SortNew = 2,
    SortOld = 3,
    SortLarge = 4,
    SortSmall = 5,
    SortNone = 6,
};

// The sort order an option text names ("file"/"filename", "ext", "new", "old", "large",
// "small"; anything else is no order), ASCII case ignored.
int sortOrderFromText(const char* text);

// Offset of a name's extension: just after its last '.', unless that '.' is the first byte;
// name.size() when there is none. ".." has none.
size_t extensionOffset(const std::string& name);

// Reads one entry's status: the target's when it can be followed, else the link's own
// (a dangling link), else nothing (statusKnown false).
FilerEntry makeEntry(const std::string& dir, const std::string& name);

// The entries of a directory (dir ends in '/') that the masks let through, in the order the
// system gives them; ".." is always among them when the directory cannot be read.
std::vector<FilerEntry> readListing(const std::string& dir);

// Orders two entries: negative when a goes first. A strict weak order for every sort order:
// exactly ".." first, then directories, then names beginning with '.', then the order's key
// (compared as 64-bit values), ties broken by the name.
int compareEntries(const FilerEntry& a, const FilerEntry& b, int order);
// Sorts pointers to entries by compareEntries.
void sortEntries(std::vector<const FilerEntry*>& entries, int order);
