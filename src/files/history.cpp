// The recently-used lists and the history file "zibfile".
#include "files/history.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "config/options.h"
#include "config/settings.h"
#include "platform/platform.h"

// One list per kind, each ordered oldest first: the newest entry is at the back, which is where
// mostRecentFile and the reverse loops of writeHistory read from.
static std::vector<HistoryEntry> lists[HistListCount];

std::vector<HistoryEntry>& historyList(int list) { return lists[list]; }

// Matching ignores ASCII case, so "A.txt" and "a.txt" are one entry; gives the first match's
// index, or -1.
static int findEntry(const std::string& text, int list) {
    auto& l = lists[list];
    for (size_t i = 0; i < l.size(); i++)
        if (strcasecmp(l[i].text.c_str(), text.c_str()) == 0) return int(i);
    return -1;
}

// A known entry moves to the back and its stored value is returned; unknown text is added with
// value 1; empty text is never stored but still gives 1.
int touchHistory(const std::string& text, int list) {
    if (text.empty()) return 1;
    auto& l = lists[list];
    int i = findEntry(text, list);
    if (i < 0) {
        l.push_back({text, 1});
        return 1;
    }
    HistoryEntry e = l[i];
    l.erase(l.begin() + i);
    l.push_back(e);
    return e.value;
}

// Adds without looking for a duplicate, unlike touchHistory.
void appendHistory(const std::string& text, int list) { lists[list].push_back({text, 1}); }

void setHistoryValue(const std::string& text, int list, int value) {
    int i = findEntry(text, list);
    if (i >= 0) lists[list][i].value = value;
}

std::string mostRecentFile() { return lists[HistFiles].empty() ? "" : lists[HistFiles].back().text; }

void clearHistory() {
    for (auto& l : lists) l.clear();
}

static std::string historyPath() { return ConfigDir + "/zibfile"; }

void readHistory() {
    FILE* f = plat::fsOpen(historyPath().c_str(), "r");
    if (!f) return;
    char buf[2048];
    bool dirs = false;
    while (fgets(buf, sizeof buf, f)) {
        size_t n = strlen(buf);
        // Lines end in LF here; a history file written on Windows has CR LF.
        while (n > 0 && (buf[n - 1] == '\n' || buf[n - 1] == '\r')) buf[--n] = 0;
        // Lines after "#dir" are directories; lines before it are "name,number" file entries.
        if (strncmp(buf, "#dir", 4) == 0) {
            dirs = true;
            continue;
        }
        if (dirs) {
            // Each line is put at the front, so the file's first line, written newest first, ends
            // up at the back as the newest.
            if (n > 0) lists[HistDirs].insert(lists[HistDirs].begin(), {buf, 1});
            continue;
        }
        char* comma = strchr(buf, ',');
        // The name ends at the first comma; a line with no digit after it, or with an empty name,
        // is skipped.
        if (!comma || !isdigit(static_cast<unsigned char>(comma[1]))) continue;
        *comma = 0;
        if (!buf[0]) continue;
        lists[HistFiles].insert(lists[HistFiles].begin(), {buf, atoi(comma + 1)});
    }
    fclose(f);
}

void writeHistory() {
    FILE* f = plat::fsOpen(historyPath().c_str(), "w");
    if (!f) return;
    auto& files = lists[HistFiles];
    int n = 0;
    // Newest first, at most FileHistoryCount entries, so readHistory restores the order.
    for (auto it = files.rbegin(); it != files.rend() && n < settings.FileHistoryCount; ++it, ++n)
        fprintf(f, "%s,%d\n", it->text.c_str(), it->value);
    auto& dirs = lists[HistDirs];
    if (!dirs.empty()) {
        fputs("#dir\n", f);
        n = 0;
        for (auto it = dirs.rbegin(); it != dirs.rend() && n < settings.DirHistoryCount; ++it, ++n)
            fprintf(f, "%s\n", it->text.c_str());
    }
    fclose(f);
}
