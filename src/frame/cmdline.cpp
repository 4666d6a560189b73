// processCommandLine.
#include "frame/cmdline.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "config/option_keys.h"
#include "config/keywords.h"
#include "config/options.h"
#include "display/panes.h"
#include "files/history.h"
#include "files/lockfile.h"
#include "files/slots.h"
#include "frame/paths.h"
#include "input/lineinput.h"
#include "platform/platform.h"
#include "text/cursor.h"
#include "text/lines.h"

std::string startDirectory;

bool processCommandLine(int argc, char** argv) {
    // Switches first, so that "-e", "-j" and "-D key=value" take effect before any file opens
    // and its messages are shown.
    std::vector<std::string> names;
    bool reopenRecent = false;
    int lineNumber = 0;
    for (int i = 1; i < argc; i++) {
        const char* a = argv[i];
        if (a[0] == '-') {
            switch (a[1]) {
            case 'D':
                if (i + 1 < argc) {
                    const char* kv = argv[++i];
                    const char* eq = strchr(kv, '=');
                    if (eq) storeOption(std::string(kv, eq - kv).c_str(), eq + 1);
                }
                break;
            case 'c': lockDeleteAll(); break;
            case 'e': storeOption("japanese", "false"); break;
            case 'j': storeOption("japanese", "true"); break;
            case 'r': reopenRecent = true; break;
            default: break;
            }
        } else if (a[0] == '+') {
            // Held to the int range: a longer number asks for the last line, no digits for none.
            lineNumber = readBoundedNumber(a + 1, 0, INT_MAX, 0);
        } else {
            names.push_back(a);
        }
    }
    ApplyOptions();
    buildKeywordSets();
    if (argc < 2) return false;

    bool opened = false;
    std::string cwd = plat::currentDirectory();
    for (std::string name : names) {
        if (name.size() >= 2 && name[0] == '.' && (name[1] == '/' || name[1] == '\\')) name.erase(0, 2);
        std::string full = absoluteName(name, cwd);
        if (openFile(full.c_str(), 0) == OpenOk) {
            opened = true;
        } else {
            plat::FileStat st;
            if (plat::fsStat(full.c_str(), st) && st.isDir) startDirectory = full;
        }
    }
    if (reopenRecent) {
        std::string recent = mostRecentFile();
        if (!recent.empty() && openFile(recent.c_str(), 0) == OpenOk) opened = true;
    }
    if (!opened) return false;
    if (lineNumber > 0) {
        int r = slotPaneRows();
        int h = std::min(lineNumber, r / 2 + 1);
        // From line 1 on the top row, whatever row the history put the cursor on.
        gotoLine(1);
        cur().cursorRow = 1;
        gotoLine(lineNumber - h + 1);
        setRow(h);
    }
    return true;
}
