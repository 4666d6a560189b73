// Handing the terminal to a command and taking it back: the console is given back in its
// normal state, the command (or the user's shell) runs, and the editor's screen is set up and
// repainted afterwards.
#pragma once

#include <string>

// Runs a command line in dir with the terminal handed over; a non-empty command is printed
// first and followed by "Hit Return Key" and a wait for one key. An empty command starts the
// user's shell after "Type `exit' to return". The whole screen is repainted afterwards.
void runCommandInTerminal(const std::string& command, const std::string& dir);
