// Units of text: a count of bytes and a count of display columns are different things, and
// mixing them up (passing a byte offset where a column is meant) is the classic fault of code
// that handles wide characters. Bytes and Columns are small value types with explicit
// construction, so such a mix-up does not compile; `.n` reads the plain number back where an
// int is needed (an index into an array, printing it).
#pragma once

#include <compare>

// A count of bytes of UTF-8 text, or a byte offset into it.
struct Bytes {
    int n = 0; // the number of bytes
    constexpr Bytes() = default;
    explicit constexpr Bytes(int v) : n(v) {}
    friend constexpr bool operator==(Bytes a, Bytes b) = default;
    friend constexpr auto operator<=>(Bytes a, Bytes b) = default;
    friend constexpr Bytes operator+(Bytes a, Bytes b) { return Bytes(a.n + b.n); }
    friend constexpr Bytes operator-(Bytes a, Bytes b) { return Bytes(a.n - b.n); }
    constexpr Bytes& operator+=(Bytes b) { return n += b.n, *this; }
    constexpr Bytes& operator-=(Bytes b) { return n -= b.n, *this; }
};

// A count of display columns on the terminal, or a column position.
struct Columns {
    int n = 0; // the number of columns
    constexpr Columns() = default;
    explicit constexpr Columns(int v) : n(v) {}
    friend constexpr bool operator==(Columns a, Columns b) = default;
    friend constexpr auto operator<=>(Columns a, Columns b) = default;
    friend constexpr Columns operator+(Columns a, Columns b) { return Columns(a.n + b.n); }
    friend constexpr Columns operator-(Columns a, Columns b) { return Columns(a.n - b.n); }
    constexpr Columns& operator+=(Columns b) { return n += b.n, *this; }
    constexpr Columns& operator-=(Columns b) { return n -= b.n, *this; }
};
