// Shared helpers of the editor's end-to-end tests.
#pragma once

#include <dirent.h>

#include <algorithm>
#include <csignal>
#include <string>
#include <vector>

#include "sandbox.h"
#include "term.h"

namespace e2e {

// Starts the editor in a sandbox, 80x24 unless given.
inline Term zib(const Sandbox& box, const std::vector<std::string>& args, int cols = 80, int rows = 24,
                const std::vector<std::string>& env = {}) {
    return Term::spawn(ZIB_BINARY, args, box, cols, rows, env);
}

// Key bytes as a terminal sends them.
constexpr const char* Esc = "\x1b";
inline std::string ctrlKey(char c) { return std::string(1, char(c & 0x1F)); }

// Ends the editor with its quit command, answering the save question with `save` when asked,
// and checks that it gave the terminal back.
inline void quit(Term& t) {
    t.send("\x1bQ");
    t.expectText("(Y/N)");
    t.send("y");
    EXPECT_EQ(t.waitExit(), 0);
    EXPECT_TRUE(t.consoleRestored());
    EXPECT_TRUE(t.ptySettingsRestored());
}

// A two-key command: the prefix ^Q or ^K, then a letter.
inline void ctrlQ(Term& t, char letter) {
    t.send(ctrlKey('Q'));
    t.send(std::string(1, letter));
}
inline void ctrlK(Term& t, char letter) {
    t.send(ctrlKey('K'));
    t.send(std::string(1, letter));
}

// Saves the current file under the name the output box offers.
inline void save(Term& t) {
    t.send("\x1bS");
    t.expectText("Output");
    t.press(Key::Enter);
    t.expectText("Save success");
}

// Ends the editor whose text was changed without saving it: the save question answered no,
// the quit question yes; checks that the terminal was given back.
inline void quitDiscarding(Term& t) {
    t.send("\x1bQ");
    t.expectText("Save modified files");
    t.send("n");
    t.expectText("Quit from editor");
    t.send("y");
    EXPECT_EQ(t.waitExit(), 0);
    EXPECT_TRUE(t.consoleRestored());
    EXPECT_TRUE(t.ptySettingsRestored());
}

// The names in a directory of the sandbox (its top directory by default), sorted, "." and
// ".." left out.
inline std::vector<std::string> dirNames(const Sandbox& box, const std::string& sub = "") {
    std::vector<std::string> names;
    DIR* d = opendir(box.path(sub).c_str());
    if (!d) return names;
    while (dirent* e = readdir(d)) {
        std::string n = e->d_name;
        if (n != "." && n != "..") names.push_back(n);
    }
    closedir(d);
    std::sort(names.begin(), names.end());
    return names;
}

// Bytes written as hex pairs separated by blanks: "93 FA 0D 0A".
inline std::string hex(const char* pairs) {
    std::string out;
    for (const char* p = pairs; *p;) {
        if (*p == ' ') {
            p++;
            continue;
        }
        out += char(std::stoi(std::string(p, 2), nullptr, 16));
        p += 2;
    }
    return out;
}

// A whole screen for expectScreen: the rows given from the top, then `fill` rows down to the
// last row, which is `last` (the message line; a row of the pane while no message is shown).
inline std::vector<std::string> page(std::vector<std::string> top, const std::string& last = "~",
                                     int rows = 24, const std::string& fill = "~") {
    top.resize(static_cast<size_t>(rows - 1), fill);
    top.push_back(last);
    return top;
}

// A message on the last row of an 80-column screen that waits for a key, the cursor after it.
inline std::string waitingMessage(const std::string& text) {
    return text + std::string(79 - text.size(), ' ') + "^";
}

// Ends the editor with SIGTERM and checks that it gave the terminal back.
inline void terminate(Term& t) {
    t.kill(SIGTERM);
    EXPECT_EQ(t.waitExit(), -SIGTERM);
    EXPECT_TRUE(t.consoleRestored());
    EXPECT_TRUE(t.ptySettingsRestored());
}

}  // namespace e2e
