// ISO-2022-JP with half-width katakana (code page 50221) transcoded to and from EUC-JP, so that
// one EUC-JP converter serves both code pages. Each call handles one line, starting in ASCII;
// the result of eucToJis always ends in ASCII.
#pragma once

#include <cstddef>
#include <string>

namespace plat {

// Turns an ISO-2022-JP line into EUC-JP (replacing out). Reads the designations ESC ( B,
// ESC ( J (taken as ASCII), ESC ( I, ESC $ @, ESC $ B, ESC $ ( D, the shifts SO/SI and 8-bit
// kana. Controls and spaces pass in every set; an unknown escape passes through as text. What
// cannot be read becomes the EUC-JP bytes of U+30FB. Returns how many spots were replaced.
int jisToEuc(const unsigned char* p, size_t n, std::string& out);

// Turns an EUC-JP line (as a converter writes it) into ISO-2022-JP (replacing out): kana as
// ESC ( I, JIS X 0208 as ESC $ B, JIS X 0212 as ESC $ ( D, and the line always ends in ASCII.
void eucToJis(const unsigned char* p, size_t n, std::string& out);

} // namespace plat
