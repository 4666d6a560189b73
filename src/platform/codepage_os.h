// The two primitives each system's code-page converter provides to codepage.cpp, which holds
// the entry points of platform.h around them: one line of Shift_JIS or EUC-JP bytes into
// UTF-8, and back. ISO-2022-JP never reaches them: it goes through the transcoder of
// jis2022.h to EUC-JP first.
#pragma once

#include <cstddef>
#include <string>

#include "platform/platform.h"

namespace plat::os {

// U+30FB KATAKANA MIDDLE DOT, what an undecodable character reads as.
inline constexpr char DecodeReplacement[] = "\xE3\x83\xBB";

// Decodes Shift_JIS or EUC-JP bytes into out (appending) without stopping early: an
// unreadable character becomes DecodeReplacement. Returns how many were replaced.
int decodeBytes(CodePage cp, const char* in, size_t n, std::string& out);

// Encodes UTF-8 into Shift_JIS or EUC-JP (appending) without stopping early: a character the
// code page cannot hold becomes '?'. Returns how many were replaced.
int encodeBytes(CodePage cp, const char* in, size_t n, std::string& out);

} // namespace plat::os
