// Terminal output buffer: collects the bytes of one screen flush or mode switch and sends
// them to the platform in as few writes as possible.
#include "console/output.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/platform.h"

OutputState terminalOutput;

void outWrite(const char* bytes, size_t n) { terminalOutput.pending.append(bytes, n); }

void outText(const char* text) { terminalOutput.pending.append(text); }

void outPrintf(const char* format, ...) {
    char buf[512];
    va_list ap;
    va_start(ap, format);
    int n = vsnprintf(buf, sizeof buf, format, ap);
    va_end(ap);
    if (n < 0) return;
    if (static_cast<size_t>(n) < sizeof buf) {
        terminalOutput.pending.append(buf, n);
        return;
    }
    std::string big(n + 1, '\0');
    va_start(ap, format);
    vsnprintf(big.data(), big.size(), format, ap);
    va_end(ap);
    terminalOutput.pending.append(big.data(), n);
}

void outFlush() {
    if (terminalOutput.pending.empty()) return;
    if (terminalOutput.sink)
        terminalOutput.sink(terminalOutput.pending.data(), terminalOutput.pending.size());
    else
        plat::consoleWrite(terminalOutput.pending.data(), terminalOutput.pending.size());
    terminalOutput.pending.clear();
}

void ringBell() {
    outWrite("\a", 1);
    outFlush();
}

void setOutputSink(OutputSink s) { terminalOutput.sink = s; }
