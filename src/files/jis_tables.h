// Shift_JIS (code page 932) and EUC-JP (20932) converted by tables instead of a library call
// per line. The tables are generated at build time from the C library's iconv ("CP932",
// "EUC-JP"), and the handling of what iconv rejects is the editor's own: an undecodable
// character (a whole plausible pair or triple, else one byte) reads as U+30FB, except the
// codes the Windows tables map and iconv lacks (932: single bytes 80, A0, FD-FF; 20932: the
// user-defined rows F5-FE, as U+E000-E3AB), which read as those characters and are written
// back. A character the other code page reads in another form (932's U+2225 for 20932's
// U+2016, ...) is written as the code of its own form (codepage_bytes.h); a character that
// cannot be written becomes '?'.
#pragma once

#include <cstddef>
#include <string>

enum class JisTable { ShiftJis, Euc };

// Converts one line of the code page into UTF-8, replacing out. Returns the number of
// characters that read as U+30FB. With exact given, *exact tells whether every character
// read (none replaced) is written back as the bytes it came from, so that encoding the line
// again gives back its bytes (false for the codes with a twin, written as the other code).
int jisTableDecode(JisTable table, const char* in, size_t n, std::string& out,
                   bool* exact = nullptr);

// Converts one line of UTF-8 into the code page, replacing out. Returns the number of
// characters written as '?'.
int jisTableEncode(JisTable table, const char* in, size_t n, std::string& out);
