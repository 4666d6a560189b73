// Shared helpers of the editor's end-to-end tests.
#pragma once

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

// Ends the editor with SIGTERM and checks that it gave the terminal back.
inline void terminate(Term& t) {
    t.kill(SIGTERM);
    EXPECT_EQ(t.waitExit(), -SIGTERM);
    EXPECT_TRUE(t.consoleRestored());
    EXPECT_TRUE(t.ptySettingsRestored());
}

}  // namespace e2e
