// Running a command on the terminal: handing the terminal to a command line or an interactive
// shell and taking it back afterwards, for the shell escape and the filer's command execution.
#pragma once

#include <string>

// Runs command (an empty one starts the interactive shell $SHELL, "/bin/sh" when unset) in the
// directory dir (empty: the current one) with the terminal given back to it: the editor's
// screen is left for the terminal's own, the terminal's modes are those the editor found at
// start-up, and the command line is echoed first with its control characters made visible.
// After a command "Hit Return Key" waits for one key on the terminal's own screen; a command
// that could not be started is reported there first. Then the editor takes the terminal back:
// raw input, mouse and keypad modes, its own screen, the window size measured afresh and
// everything repainted at the next flush.
void runCommandInTerminal(const std::string& command, const std::string& dir);

// The text as it may be written to the terminal: control characters in their visible form
// ("^A", "^?", "?" for C1 controls) and every byte that is not part of valid UTF-8 as "?".
std::string terminalSafeText(const std::string& text);
