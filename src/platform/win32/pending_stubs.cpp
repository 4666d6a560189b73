// Stand-ins for the Win32 console, clipboard and code-page functions until their own files
// arrive: no console (consoleOpen is false, so the editor refuses to start full-screen), no
// clipboard, and code-page conversion that keeps ASCII and reports every other byte as
// replaced. Holding the close events is a plain counter while no control handler exists.
#include "platform/platform.h"

#include <cstdio>

namespace plat {

bool consoleOpen() {
    return false;
}

void consoleRestore() {}

bool consoleSize(int& cols, int& rows) {
    cols = 80;
    rows = 25;
    return false;
}

void consoleWrite(const char* bytes, size_t n) {
    fwrite(bytes, 1, n, stdout);
    fflush(stdout);
}

int consoleRead(ConsoleEvent*, int) {
    return -1;
}

bool consolePending() {
    return false;
}

int consoleMeasureText(const char*, int) {
    return -1;
}

void consoleSetMouse(bool) {}

void consoleSetEmergencyReset(const char*) {}

void onConsoleClose(void (*)()) {}

void onConsoleCloseInFlow(void (*)()) {}

static int holdDepth = 0; // nesting of holdCloseSignals

void holdCloseSignals() {
    holdDepth++;
}

void releaseCloseSignals() {
    if (holdDepth > 0) holdDepth--;
}

bool clipboardSetText(const char*, size_t) {
    return false;
}

// Keeps ASCII and stands `replacement` in for every other byte; false when anything was
// replaced.
static bool asciiOnly(const char* in, size_t n, std::string& out, const char* replacement,
                      int* replaced) {
    out.clear();
    int count = 0;
    for (size_t i = 0; i < n; i++) {
        if (static_cast<unsigned char>(in[i]) < 0x80) {
            out += in[i];
        } else {
            out += replacement;
            count++;
        }
    }
    if (replaced) *replaced = count;
    return count == 0;
}

bool codePageToUtf8(CodePage, const char* in, size_t n, std::string& out, int* replaced) {
    return asciiOnly(in, n, out, "\xE3\x83\xBB", replaced);
}

bool utf8ToCodePage(CodePage, const char* in, size_t n, std::string& out, int* replaced) {
    return asciiOnly(in, n, out, "?", replaced);
}

} // namespace plat
