// The command line: file and directory names, a line to go to, options to override and a few
// switches, processed once at start-up.
#pragma once

#include <string>

// Returns true when at least one file was opened.
bool processCommandLine(int argc, char** argv);

// The directory named on the command line (the filer starts there), or empty.
extern std::string startDirectory;
