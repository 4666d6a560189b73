// PLACEHOLDER until the real character metrics land: rough widths only.
#include "text/metrics.h"

#include <cstring>

int leadLength(unsigned char b) { return b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1; }
uint32_t packChar(const char* p) {
    int n = leadLength(static_cast<unsigned char>(p[0]));
    uint32_t v = 0;
    for (int i = 0; i < n && p[i]; i++) v = (v << 8) | static_cast<unsigned char>(p[i]);
    return v;
}
int clusterLength(const char* p) {
    if (!*p) return 0;
    int n = leadLength(static_cast<unsigned char>(*p));
    for (int i = 1; i < n; i++)
        if (!p[i]) return i;
    return n;
}
int isNarrow(uint32_t v) { return v < 0xE1 || (v < 0xE10000 && v < 0xE28080); }
int clusterWidth(const char* p, int column) {
    if (!*p) return 0;
    if (*p == '\t' && column >= 0) return 8 - column % 8;
    unsigned char b = *p;
    if (b < 0x20 || b == 0x7F) return 2;
    if (b < 0xC0) return 1;
    return isNarrow(packChar(p)) ? 1 : 2;
}
int textWidth(const char* s) {
    int w = 0;
    while (*s) { w += clusterWidth(s, -1); s += clusterLength(s); }
    return w;
}
int snapColumn(int col, const char* s) { (void)s; return col; }
int byteAtColumn(int col, const char* s) {
    int c = 0, i = 0;
    while (s[i] && c < col) { c += clusterWidth(s + i, c); i += clusterLength(s + i); }
    return i;
}
int fitText(char* dst, const char* src, int maxBytes, int maxCols, int pad) {
    (void)pad; int n = 0, c = 0;
    while (src[n] && n < maxBytes && c < maxCols) { dst[n] = src[n]; n++; c++; }
    dst[n] = 0; return c;
}
int copyColumns(char* dst, const char* src, int cols) {
    int n = 0; while (src[n] && n < cols) { dst[n] = src[n]; n++; } dst[n] = 0; return n;
}
int nextWordStart(const char* s, int pos, int) { return pos < (int)strlen(s) ? pos + 1 : pos; }
int prevWordStart(const char*, int pos, int) { return pos > 0 ? pos - 1 : 0; }
int asciiClass(unsigned char b) { return b == 0 ? 0 : b <= ' ' ? 1 : 2; }
int multibyteClass(uint32_t) { return 64; }
int metricsTabStop() { return 8; }
