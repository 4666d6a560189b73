// Asking the terminal how wide it draws East Asian ambiguous characters and the emoji that the
// width rules can count as two columns, so that the editor measures text as the terminal
// draws it when the rc file leaves `Ambiguous` open.
#pragma once

// Longest wait for each of the terminal's answers.
constexpr int WidthProbeTimeoutMs = 150;

// The `Ambiguous` value for the columns the terminal gave an ambiguous character and an emoji
// of the emoji set (-1: no answer): "Emoji2" when both were two columns, "2" when the ambiguous
// character was, "1" when it was one; null when the terminal did not answer.
const char* ambiguousFromColumns(int ambiguousCols, int emojiCols);

// At start-up, before anything is drawn: unless the rc file set `Ambiguous` or ZIB_TERM names
// the terminal, measures "○" and "☀" on the terminal's first row and sets `Ambiguous` from
// the answers; without an answer the default stays.
void probeAmbiguousWidth();
