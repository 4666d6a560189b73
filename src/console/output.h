// Terminal output: every byte zib sends to the terminal goes through this buffer, which the
// screen flush and the mode switches fill and outFlush hands to the platform in one write.
// Tests install a sink to capture exactly what would have been sent.
#pragma once

#include <cstddef>
#include <string>

void outWrite(const char* bytes, size_t n);
void outText(const char* text);                                   // NUL-terminated
void outPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void outFlush();                                                  // sends what is buffered
// The bell: the byte 7, sent at once.
void ringBell();

using OutputSink = void (*)(const char* bytes, size_t n);
// Replaces the destination of outFlush (the terminal by default); nullptr restores it.
void setOutputSink(OutputSink sink);

// The output buffer's state.
struct OutputState {
    std::string pending;        // bytes not yet sent
    // Where outFlush sends them: a test's capture, or nullptr for the terminal. Wiring rather
    // than state: reset() leaves it, and setOutputSink(nullptr) gives the terminal back.
    OutputSink sink = nullptr;

    // Drops the bytes not yet sent.
    void reset() { pending.clear(); }
};
extern OutputState terminalOutput;
