// Win32 side of the filer's needs: the present drive letters and the profile directory as the
// roots offered as drives, ';' between the directories of ZIB_PATH, and quoting for cmd.exe.
#include "platform/platform.h"
#include "platform/win32/wide.h"

namespace plat {

std::vector<std::string> fsDriveRoots() {
    std::vector<std::string> roots;
    DWORD drives = GetLogicalDrives();
    for (int i = 0; i < 26; i++)
        if (drives & (DWORD(1) << i)) roots.push_back(std::string(1, char('A' + i)) + ":");
    std::string home = userProfileDirectory();
    if (!home.empty()) roots.push_back(home);
    return roots;
}

char pathListSeparator() {
    return ';';
}

std::string shellQuote(const std::string& text) {
    // cmd.exe takes a double-quoted text as one argument; a double quote cannot appear inside
    // one, so it is doubled (what the C runtime's argument parser reads back as one quote).
    // '%' is outside the quotes' protection and is written as "%" between closing and reopening
    // the quotes, so that no variable expands; '^' and the rest are literal inside quotes.
    std::string out = "\"";
    for (char c : text) {
        if (c == '"')
            out += "\"\"";
        else if (c == '%')
            out += "\"%\"";
        else
            out += c;
    }
    out += "\"";
    return out;
}

} // namespace plat
