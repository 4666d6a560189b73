// Console setup: the terminal-level modes the editor switches (keypad transmit, screen mode
// with its enter and exit strings, colour) and giving the console back at exit.
#pragma once

// console.termFlags bits.
enum : int {
    TermKeypad = 1,     // keypad transmit mode
    TermScreen = 2,     // the editor owns the screen
    TermEnterExit = 4,  // send the enter and exit strings with screen mode
    TermColour = 8,     // colour output
    TermColour256 = 16, // 256 colours instead of the eight ANSI colours
};

// Puts the console into raw input and remembers its state (start-up). False without a terminal.
bool setupConsole();
// Compares flags with console.termFlags, sends what changed and stores flags.
void setScreenMode(int flags);
// Leaves screen mode and gives the console back as it was found.
void restoreConsole();
// Turns mouse-wheel reporting on (input mode 0x98) or off (0x08).
void setConsoleInputMode(int mode);
