// The recently-used lists and the history file "zibfile" in the configuration directory: the
// file section ("path,line" per line, most recent first), then "#dir" and the directories.
//
// Reading takes whole lines whatever their length and cuts a file line at its last comma, so
// a path that itself holds a comma comes back whole. Writing leaves out a text holding a line
// end (it could not be read back as one entry) and replaces the file only once all of it is
// written, so a failed write keeps the previous history.
#include "config/history.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "config/options.h"
#include "config/settings.h"
#include "platform/platform.h"
#include "platform/safewrite.h"

HistoryState history;

std::vector<HistoryEntry>& historyList(int list) {
    return history.lists[list];
}

static int findEntry(const std::string& text, int list) {
    auto& l = history.lists[list];
    for (size_t i = 0; i < l.size(); i++)
        if (sameIgnoringCase(l[i].text.c_str(), text.c_str())) return int(i);
    return -1;
}

int touchHistory(const std::string& text, int list) {
    if (text.empty()) return 1;
    auto& l = history.lists[list];
    int i = findEntry(text, list);
    if (i < 0) {
        l.push_back({text, 1});
        return 1;
    }
    HistoryEntry e = l[size_t(i)];
    l.erase(l.begin() + i);
    l.push_back(e);
    return e.value;
}

void appendHistory(const std::string& text, int list) {
    history.lists[list].push_back({text, 1});
}

void setHistoryValue(const std::string& text, int list, int value) {
    int i = findEntry(text, list);
    if (i >= 0) history.lists[list][size_t(i)].value = value;
}

std::string mostRecentFile() {
    const auto& files = history.lists[HistFiles];
    return files.empty() ? "" : files.back().text;
}

void clearHistory() {
    for (auto& l : history.lists)
        l.clear();
    history.keepHistoryFile = false;
}

static std::string historyPath() {
    return options.ConfigDir + "/zibfile";
}

// Reads one line without its line end (LF or CR LF); false at the end of the file.
static bool readLine(FILE* f, std::string& line) {
    line.clear();
    int c;
    bool any = false;
    while ((c = getc(f)) != EOF) {
        any = true;
        if (c == '\n') break;
        line += char(c);
    }
    while (!line.empty() && line.back() == '\r') line.pop_back();
    return any;
}

// A file line "path,number": the path up to the last comma and a number that begins with a
// digit right after it. False for any other line.
static bool parseFileLine(const std::string& line, std::string& path, int& lineNo) {
    size_t comma = line.rfind(',');
    if (comma == std::string::npos || comma == 0) return false;
    const char* digits = line.c_str() + comma + 1;
    if (*digits < '0' || *digits > '9') return false;
    long long n = strtoll(digits, nullptr, 10);
    lineNo = n > INT_MAX ? INT_MAX : int(n);
    path.assign(line, 0, comma);
    return true;
}

void readHistory() {
    FILE* f = plat::fsOpen(historyPath().c_str(), "rb");
    if (!f) {
        history.keepHistoryFile = plat::fsAccess(historyPath().c_str(), 0);
        return;
    }
    // The file lists the most recent entry first; the lists keep it last. Entries are
    // appended as read, and the new part is turned round and put in front at the end (one
    // pass, where inserting each in front would take time growing with the square).
    size_t filesBefore = history.lists[HistFiles].size();
    size_t dirsBefore = history.lists[HistDirs].size();
    std::string line, path;
    bool dirs = false;
    while (readLine(f, line)) {
        if (line.compare(0, 4, "#dir") == 0) {
            dirs = true;
            continue;
        }
        if (dirs) {
            if (!line.empty()) history.lists[HistDirs].push_back({line, 1});
            continue;
        }
        int lineNo = 0;
        if (parseFileLine(line, path, lineNo)) history.lists[HistFiles].push_back({path, lineNo});
    }
    if (ferror(f)) history.keepHistoryFile = true;
    fclose(f);
    for (auto [list, before] :
         {std::pair{HistFiles, filesBefore}, std::pair{HistDirs, dirsBefore}}) {
        auto& l = history.lists[list];
        std::reverse(l.begin() + long(before), l.end());
        std::rotate(l.begin(), l.begin() + long(before), l.end());  // in front of what was there
    }
}

static bool holdsLineEnd(const std::string& s) { return s.find_first_of("\r\n") != std::string::npos; }

void writeHistory() {
    if (history.keepHistoryFile) return;
    std::string out;
    auto& files = history.lists[HistFiles];
    int n = 0;
    for (auto it = files.rbegin(); it != files.rend() && n < settings.FileHistoryCount; ++it) {
        if (holdsLineEnd(it->text)) continue;
        out += it->text + "," + std::to_string(it->value) + "\n";
        n++;
    }
    auto& dirs = history.lists[HistDirs];
    if (!dirs.empty()) {
        out += "#dir\n";
        n = 0;
        for (auto it = dirs.rbegin(); it != dirs.rend() && n < settings.DirHistoryCount; ++it) {
            if (holdsLineEnd(it->text)) continue;
            out += it->text + "\n";
            n++;
        }
    }
    plat::SafeWriter w;
    if (!plat::safeWriteBegin(w, historyPath().c_str(), "")) return;
    if (!plat::safeWriteData(w, out.data(), out.size())) {
        plat::safeWriteAbort(w);
        return;
    }
    plat::safeWriteCommit(w);
}
