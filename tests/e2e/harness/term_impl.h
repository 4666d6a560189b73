// The inside of a Term: the pty, the child process and the libvterm instance fed with its
// output. Shared by term.cpp (process, input and output, waiting) and term_screen.cpp (reading
// the screen back, modes, termios).
#pragma once

#include "term.h"

#include <vterm.h>

#include <chrono>
#include <string>

namespace e2e {

using Clock = std::chrono::steady_clock;

struct Term::Impl {
    VTerm* vt = nullptr;               // the emulator
    VTermScreen* screen = nullptr;     // its screen layer (cells, alternate screen)
    VTermState* state = nullptr;       // its state layer (cursor, pen)
    int masterFd = -1;                 // our side of the pty, non-blocking
    int slaveFd = -1;                  // the program's side, kept open so termios outlives it
    int pidFd = -1;                    // pidfd of the child (readable at exit), -1 if unsupported
    int childPid = -1;                 // the program; leader of its own session and group
    bool reaped = false;               // waitpid has collected the child
    int exitResult = 0;                // exit code, or minus the signal, once reaped
    bool masterClosed = false;         // reading the master gave EOF or EIO
    std::string outQueue;              // bytes waiting to be written to the program
    bool probing = false;              // libvterm output goes to probeBuf, not to the program
    std::string probeBuf;              // keyboard bytes captured while probing modes
    bool positionReports = true;       // answer ESC [ 6 n
    std::u32string reportWide;         // characters the position report counts as two columns
    std::string received;              // everything the program wrote
    int bellCount = 0;                 // BEL received
    std::string titleText;             // last OSC title
    bool cursorVisible = true;         // ?25, from libvterm's property callback
    bool altScreen = false;            // alternate screen, likewise
    bool reverseScreen = false;        // DECSCNM, likewise
    int mouseMode = 0;                 // VTERM_PROP_MOUSE_*, likewise
    termios initialTermios{};          // slave termios before the program started
    Millis timeoutBase{5000};          // deadline of each wait before scaling
    Millis quiet{50};                  // flicker check after a match; 0 = off

    ~Impl();

    // I/O and process (term.cpp)
    size_t readAvailable();                      // feeds all pending output; bytes read
    void flushOut();                             // writes what the master accepts now
    size_t step(Clock::time_point until);        // one poll round; bytes read
    void checkExit();                            // reaps the child if it has ended
    void killAndReap();                          // SIGKILL to the group, then reap
    void sendQueued();                           // waits until outQueue is written
    Clock::time_point deadline() const;

    // Screen (term_screen.cpp)
    std::string renderRow(int row, bool marked) const;
    std::string dump() const;
    TermModes modes();
    std::string probe(void (*fn)(VTerm*));
};

} // namespace e2e
