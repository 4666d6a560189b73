// processCommandLine.
#include "frame/cmdline.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "commands/file_open.h"
#include "config/option_keys.h"
#include "console/apply_options.h"
#include "config/keywords.h"
#include "console/vscreen.h"
#include "config/options.h"
#include "display/panes.h"
#include "config/history.h"
#include "files/lockfile.h"
#include "files/slots.h"
#include "config/paths.h"
#include "input/keymap.h"
#include "input/lineinput.h"
#include "platform/platform.h"
#include "text/cursor.h"
#include "text/lines.h"

#ifndef ZIB_VERSION
// Without a version from the build, "--version" prints "zib unknown".
#define ZIB_VERSION "unknown"
#endif

// The keys of a command in the editor's default map, joined by ", ".
static std::string keysOf(const std::vector<DefaultBinding>& map, const char* command) {
    // Gathers every binding of the command in map order, so a command with two keys lists both; an
    // unbound command gives an empty string and its row is left out of the usage.
    std::string keys;
    for (const DefaultBinding& b : map) {
        if (strcmp(b.command, command) != 0) continue;
        if (!keys.empty()) keys += ", ";
        keys += b.keys;
    }
    return keys;
}

std::string usageText() {
    std::string t =
        "Usage: zib [switches] [+LINE] [FILE|DIRECTORY]...\n"
        "A full-screen text editor for Japanese text (EUC-JP, ISO-2022-JP, Shift_JIS, UTF-8,\n"
        "UTF-8 with BOM, UTF-16LE, UTF-16BE). Without a file it starts in the file list.\n"
        "\n"
        "Switches:\n"
        "  -e              English messages\n"
        "  -j              Japanese messages\n"
        "  -c              delete the lock file before opening\n"
        "  -r              also open the most recent file of the history\n"
        "  -D KEY=VALUE    set an option as the rc file would\n"
        "  +LINE           go to line LINE of the last file opened\n"
        "  --              end of switches: the arguments after it are file names\n"
        "  --help          print this text and exit\n"
        "  --version       print the version and exit\n"
        "\n"
        "Files: ~/.zib/zibrc (options and keys), ~/.zib/zibfile (file and directory\n"
        "history), ~/.zib/ziblock (lock file), ~/.zib/term.NAME (terminal key sequences).\n"
        "\n"
        "Main keys:\n";
    // The rows of the key list appear in this order; each names a command of the default editor
    // map.
    static const struct {
        const char* command;  // op name in the default key map
        const char* what;     // what the key does
    } shown[] = {
        {"file_save", "save"},
        {"file_quit", "quit (asks to save)"},
        {"file_open", "open a file"},
        {"file_close", "close the file"},
        {"file_select", "list of open files"},
        {"menu_file", "file menu"},
        {"search_in", "search"},
        {"search_repl", "replace"},
        {"block_start", "start a block"},
        {"block_paste", "paste"},
        {"char_undo", "undo a deleted character"},
        {"line_undo", "undo the line"},
        {"menu_opt", "option menu"},
    };
    // The default map, not the rc file's keys: the usage is printed before any configuration is
    // read.
    std::vector<DefaultBinding> editor = defaultBindings(MapEditor);
    for (const auto& m : shown) {
        std::string keys = keysOf(editor, m.command);
        if (keys.empty()) continue;
        char line[160];
        // Keys are padded to 20 columns; a longer key list pushes its description to the right
        // instead of being cut.
        snprintf(line, sizeof line, "  %-20s %s\n", keys.c_str(), m.what);
        t += line;
    }
    t += "\nSee zib(1) for every key, the environment and the files.\n";
    return t;
}

int runInfoSwitch(int argc, char** argv) {
    // Stops at "--", so a file named "--help" after it is opened rather than answered; whichever
    // of the two switches comes first decides.
    for (int i = 1; i < argc; i++) {
        if (strcmp(argv[i], "--") == 0) break;
        if (strcmp(argv[i], "--help") == 0) {
            fputs(usageText().c_str(), stdout);
            // Exit status 1 when standard output could not be written.
            return fflush(stdout) == 0 ? 0 : 1;
        }
        if (strcmp(argv[i], "--version") == 0) {
            fputs("zib " ZIB_VERSION "\n", stdout);
            return fflush(stdout) == 0 ? 0 : 1;
        }
    }
    // -1 tells main to go on with start-up.
    return -1;
}

bool processCommandLine(int argc, char** argv, std::string& startDirectory) {
    // Switches first, so that "-e", "-j" and "-D key=value" take effect before any file opens
    // and its messages are shown.
    std::vector<std::string> names;
    bool reopenRecent = false;
    int lineNumber = 0;
    bool switches = true;
    // Names keep their command-line order, which is the order the files are opened in. Unknown
    // switches, and a lone "-", are ignored.
    for (int i = 1; i < argc; i++) {
        const char* a = argv[i];
        if (!switches) {
            names.push_back(a);
        } else if (strcmp(a, "--") == 0) {
            switches = false;
        } else if (a[0] == '-') {
            switch (a[1]) {
            // Only the following argument is read as KEY=VALUE; text joined to "-D" is ignored, as
            // are a missing value and one without '='.
            case 'D':
                if (i + 1 < argc) {
                    const char* kv = argv[++i];
                    const char* eq = strchr(kv, '=');
                    if (eq) storeOption(std::string(kv, eq - kv).c_str(), eq + 1);
                }
                break;
            // Takes effect at its place among the arguments, before any file is opened.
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
    // After every switch, so the options from "-D", "-e" and "-j" are in place before keywords and
    // files use them.
    ApplyOptions();
    buildKeywordSets(parseColour);
    // No arguments at all: nothing to open. Switches alone go on, so "-r" can still open a file.
    if (argc < 2) return false;

    bool opened = false;
    std::string cwd = plat::currentDirectory();
    // Copied by value, so stripping "./" leaves the collected names untouched.
    for (std::string name : names) {
        if (name.size() >= 2 && name[0] == '.' && (name[1] == '/' || name[1] == '\\')) name.erase(0, 2);
        std::string full = absoluteName(name, cwd);
        // A name that cannot be opened but is a directory becomes the filer's start; when several
        // are named, the last one wins.
        if (openFile(full.c_str()) == OpenOk) {
            opened = true;
        } else {
            plat::FileStat st;
            if (plat::fsStat(full.c_str(), st) && st.isDir) startDirectory = full;
        }
    }
    if (reopenRecent) {
        std::string recent = mostRecentFile();
        // Opened after the named files, so when it opens it is the current slot that "+LINE"
        // applies to.
        if (!recent.empty() && openFile(recent.c_str()) == OpenOk) opened = true;
    }
    if (!opened) return false;
    if (lineNumber > 0) {
        int r = slotPaneRows();
        int h = std::min(lineNumber, r / 2 + 1);
        // From line 1 on the top row, whatever row the history put the cursor on.
        gotoLine(cur(), 1);
        cur().view.cursorRow = 1;
        gotoLine(cur(), lineNumber - h + 1);
        setPaneRow(h);
    }
    return true;
}
