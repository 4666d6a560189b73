// The regular-expression library: loaded at start-up when present, otherwise every
// regular-expression feature is off. This file owns the loading and thin wrappers around the
// library's POSIX-style entry points (compile, execute, free) that the matching engine and the
// file masks use; nothing else talks to the library.
#pragma once

#include <cstdint>

// 1 once the library is loaded and all its entry points were found; 0 otherwise. Until then
// the settings read SearchReg and MaskReg as off and file masks are wildcard lists.
extern int regexAvailable;

// Flag values the library takes (its own numbering, not the C library's).
enum : int {
    RegIcase = 1,      // compile: ignore case (Unicode case folding)
    RegNewline = 2,    // compile: "." and "[^...]" do not match a line end
    RegNotBol = 4,     // execute: the text does not start a line, "^" does not match at its start
    RegNotEol = 8,     // execute: the text does not end a line
    RegExtended = 16,  // compile: extended syntax
    RegNoSub = 32,     // compile: only whether it matches, no positions
};
// Flags for search patterns and keyword expressions (plus RegIcase when ignoring case).
constexpr int RegexSearchFlags = RegExtended;
// Flags for file-mask expressions: 50.
constexpr int RegexMaskFlags = RegExtended | RegNewline | RegNoSub;

// One compiled expression, held by the caller. The library's record lives inside it.
struct RegexHandle {
    alignas(8) unsigned char record[48];  // the library's compiled-expression record
    int compiled = 0;                     // 1 between a successful regexCompile and regexFree
};

// Where a match lies: byte offsets from the text passed, end exclusive; -1 when absent.
struct RegexSpan {
    int32_t start;
    int32_t end;
};

// Loads the library ("libonig.so.5") and looks up its five entry points; only when all are
// found selects UTF-8 and sets regexAvailable to 1. Any failure leaves it at 0 and reports
// nothing. With the environment variable ZIB_NO_REGEX set (any value) the library is not
// loaded. Safe to call again.
void loadRegexLibrary();

// Compiles pattern with the flags above into handle (freeing what it held before). False when
// the library is absent or the pattern is not a valid expression; the handle is then empty.
bool regexCompile(const char* pattern, int flags, RegexHandle& handle);
// Runs a compiled expression on NUL-terminated text with execute flags (0 or RegNotBol). With
// span given, asks for the position of the whole match; with span null, only whether it
// matches (for RegNoSub expressions). True on a match.
bool regexExec(const RegexHandle& handle, const char* text, int flags, RegexSpan* span);
// Releases a compiled expression; an empty handle is left alone.
void regexFree(RegexHandle& handle);

// How many times regexCompile asked the library to compile (valid or not), for tests that
// check the compiled-pattern cache.
extern int64_t regexCompileCount;
