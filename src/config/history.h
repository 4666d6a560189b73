// The file and directory history, and the recently-used lists of the line input: each list
// runs from the least to the most recently used entry. Lists 0 (files with the line the cursor
// was on) and 6 (directories) are read from "zibfile" at start-up and written back at exit.
#pragma once

#include <string>
#include <vector>

enum HistoryList : int {
    HistFiles = 0,
    HistSearch = 1,
    HistOutput = 2,
    HistShell = 3,
    HistDeleted = 4,
    HistFilerPath = 5,
    HistDirs = 6,
    HistListCount = 7,
};

struct HistoryEntry {
    std::string text;
    int value = 1;  // list 0: the remembered line number; 1 elsewhere
};

// Every list, and what reading the history file found: one record for the whole program.
struct HistoryState {
    std::vector<HistoryEntry> lists[HistListCount]; // by HistoryList, least recent first
    // The history file exists but could not be read whole (a read error, no permission, not a
    // regular file): what the lists hold is not all of it, so exiting leaves the file as it is.
    bool keepHistoryFile = false;

    void reset() { *this = HistoryState{}; }
};
extern HistoryState history;

// The entries of a list, least recent first.
std::vector<HistoryEntry>& historyList(int list);

// Finds the first entry equal to text ignoring ASCII case (creating one with value 1), makes
// it the most recent, and returns its value. An empty text returns 1 and changes nothing.
int touchHistory(const std::string& text, int list);
// Appends text as the newest entry without looking for an equal one (line-input answers).
void appendHistory(const std::string& text, int list);
// Sets the value of the first entry equal to text ignoring case, without moving it.
void setHistoryValue(const std::string& text, int list, int value);
// The most recent file of the file history, or empty.
std::string mostRecentFile();

void readHistory();
// Writes lists 0 and 6 back; a history file that exists but could not be read whole at
// start-up is left as it is, so that a failed read never shortens it.
void writeHistory();
// Empties every list (tests).
void clearHistory();
