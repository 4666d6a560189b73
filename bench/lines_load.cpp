// Loading benchmark of the line store: 1.5 million lines of about 65 bytes (the size of the
// reference test file) through appendLines, against a plain list with two mallocs per line
// built in the same run, since the machines are too noisy to compare times across runs.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "text/lines.h"

namespace {

constexpr int LineTotal = 1500000;

struct Gen {
    int next = 0;
};

// Deterministic lines: half ASCII code-like, half Japanese.
void makeLine(char* buf, int i) {
    int n = 20 + int((unsigned(i) * 7919u) % 90u);
    if (i & 1) {
        for (int k = 0; k + 3 <= n; k += 3) memcpy(buf + k, "\xE3\x81\x82", 3);
        buf[n / 3 * 3] = 0;
    } else {
        for (int k = 0; k < n; k++) buf[k] = char('a' + (i + k) % 26);
        buf[n] = 0;
    }
}

void* genSource(char* buf, void* state, uint8_t* ending) {
    auto* g = static_cast<Gen*>(state);
    makeLine(buf, g->next++);
    *ending = EndLF;
    return g->next < LineTotal ? g : nullptr;
}

struct PlainLine {
    PlainLine* prev;
    PlainLine* next;
    char* text;
    size_t length;
};

double seconds(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

int main() {
    char buf[LineSourceBufferSize];

    auto t0 = std::chrono::steady_clock::now();
    size_t genBytes = 0;
    for (int i = 0; i < LineTotal; i++) {
        makeLine(buf, i);
        genBytes += strlen(buf);
    }
    double gen = seconds(t0);

    t0 = std::chrono::steady_clock::now();
    PlainLine head{};
    PlainLine* tail = &head;
    for (int i = 0; i < LineTotal; i++) {
        makeLine(buf, i);
        auto* l = static_cast<PlainLine*>(malloc(sizeof(PlainLine)));
        l->length = strlen(buf);
        l->text = static_cast<char*>(malloc(l->length + 1));
        memcpy(l->text, buf, l->length + 1);
        l->prev = tail;
        l->next = nullptr;
        tail->next = l;
        tail = l;
    }
    double plain = seconds(t0);

    editor.reset();
    editor.curSlot = 0;
    t0 = std::chrono::steady_clock::now();
    Gen g;
    appendLines(genSource, &g);
    double store = seconds(t0);

    t0 = std::chrono::steady_clock::now();
    long sum = 0;
    for (int n = 1; n <= cur().lineCount; n += 10000) sum += lineAt(n)->length;
    double walk = seconds(t0);

    t0 = std::chrono::steady_clock::now();
    freeLines();
    double release = seconds(t0);

    printf("lines %d\n", g.next);
    printf("making the lines:     %.3f s (%zu bytes)\n", gen, genBytes);
    printf("two mallocs per line: %.3f s\n", plain);
    printf("appendLines:          %.3f s (%.2fx)\n", store, store / plain);
    printf("150 far lineAt:       %.3f s (%ld)\n", walk, sum);
    printf("freeLines:            %.3f s\n", release);
    for (PlainLine* l = head.next; l;) {
        PlainLine* next = l->next;
        free(l->text);
        free(l);
        l = next;
    }
    return 0;
}
