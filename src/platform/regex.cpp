// Loading the regular-expression library and calling it. The library's records are declared
// here by hand, as they are laid out by the library's own POSIX-style interface; no system
// regex header may be mixed in, because the C library's records and flag values differ.
#include "platform/regex.h"

#include <cstddef>
#include <cstdlib>

#include "platform/dynlib.h"

int regexAvailable = 0;

int64_t regexCompileCount = 0;

// The library's compiled-expression record.
struct OnigRegexRecord {
    void* onig;         // the library's compiled program
    size_t re_nsub;     // number of subexpressions
    int comp_options;   // options it was compiled with
};
// One match position: two 32-bit offsets, -1 when absent.
struct OnigMatchRecord {
    int32_t rm_so;
    int32_t rm_eo;
};
static_assert(sizeof(OnigRegexRecord) <= sizeof(RegexHandle::record),
              "the handle must hold the library's record");
static_assert(alignof(OnigRegexRecord) <= 8, "the handle's record is aligned to 8");

using RegcompFn = int (*)(OnigRegexRecord*, const char*, int);
using RegexecFn = int (*)(OnigRegexRecord*, const char*, size_t, OnigMatchRecord*, int);
using RegfreeFn = void (*)(OnigRegexRecord*);
using RegerrorFn = size_t (*)(int, const OnigRegexRecord*, char*, size_t);
using RegSetEncodingFn = void (*)(int);

// UTF-8 in the library's encoding numbering.
constexpr int LibraryEncodingUtf8 = 3;

static RegcompFn libRegcomp = nullptr;
static RegexecFn libRegexec = nullptr;
static RegfreeFn libRegfree = nullptr;
static RegerrorFn libRegerror = nullptr;  // looked up so a library without it is refused; unused
static bool libraryReady = false;         // all five found and the encoding selected

static OnigRegexRecord* recordOf(RegexHandle& h) {
    return reinterpret_cast<OnigRegexRecord*>(h.record);
}

void loadRegexLibrary() {
    if (std::getenv("ZIB_NO_REGEX")) return;
    if (libraryReady) {
        regexAvailable = 1;
        return;
    }
    void* lib = plat::libraryOpen("libonig.so.5");
    if (!lib) return;
    auto comp = reinterpret_cast<RegcompFn>(plat::librarySymbol(lib, "regcomp"));
    auto exec = reinterpret_cast<RegexecFn>(plat::librarySymbol(lib, "regexec"));
    auto rfree = reinterpret_cast<RegfreeFn>(plat::librarySymbol(lib, "regfree"));
    auto rerror = reinterpret_cast<RegerrorFn>(plat::librarySymbol(lib, "regerror"));
    auto setEnc = reinterpret_cast<RegSetEncodingFn>(plat::librarySymbol(lib, "reg_set_encoding"));
    if (!comp || !exec || !rfree || !rerror || !setEnc) return;
    setEnc(LibraryEncodingUtf8);
    libRegcomp = comp;
    libRegexec = exec;
    libRegfree = rfree;
    libRegerror = rerror;
    libraryReady = true;
    regexAvailable = 1;
}

bool regexCompile(const char* pattern, int flags, RegexHandle& handle) {
    regexFree(handle);
    if (!regexAvailable || !libraryReady || !pattern) return false;
    regexCompileCount++;
    if (libRegcomp(recordOf(handle), pattern, flags) != 0) return false;
    handle.compiled = 1;
    return true;
}

bool regexExec(const RegexHandle& handle, const char* text, int flags, RegexSpan* span) {
    if (!handle.compiled || !libraryReady || !text) return false;
    // The library's execute takes a non-const record but does not change it.
    auto* rec = const_cast<OnigRegexRecord*>(reinterpret_cast<const OnigRegexRecord*>(handle.record));
    OnigMatchRecord m{-1, -1};
    if (libRegexec(rec, text, span ? 1 : 0, span ? &m : nullptr, flags) != 0) return false;
    if (span) {
        span->start = m.rm_so;
        span->end = m.rm_eo;
    }
    return true;
}

void regexFree(RegexHandle& handle) {
    if (!handle.compiled) return;
    if (libraryReady) libRegfree(recordOf(handle));
    handle.compiled = 0;
}
