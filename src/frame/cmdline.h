// The command line: file and directory names, a line to go to, options to override and a few
// switches, processed once at start-up.
#pragma once

#include <string>

// "--help" or "--version" among the switches (before "--"): prints the usage or the version to
// standard output and returns the exit status (0); -1 when neither was given. Touches neither
// the terminal nor any file.
int runInfoSwitch(int argc, char** argv);
// The usage text "--help" prints; its key list comes from the default key map.
std::string usageText();

// Returns true when at least one file was opened. "--" ends the switches: every argument
// after it is a file name, even one starting with "-" or "+". startDirectory receives the
// directory named on the command line (the filer starts there), or stays empty.
bool processCommandLine(int argc, char** argv, std::string& startDirectory);
