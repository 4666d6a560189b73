// The option keys at work: the built-in defaults written into the option store before the rc
// file is read, and the derivation of the Settings values from the store (the console applies
// them: console/apply_options.h).
#pragma once

// Writes the built-in default of every option that has one into the store, in a fixed order.
void writeOptionDefaults();
// True when the locale for messages (LC_ALL, then LC_MESSAGES, then LANG: the first one set and
// not empty) starts with "ja"; the default of the Japanese option.
bool localeWantsJapanese();
// Re-derives every Settings value from the option store but the colours, which are read by the
// console's colour mode; touches nothing outside the settings (and repairs numbers in the store).
void deriveSettings();
// Sets key to value, or toggles it between "true" and "false" when value is null; nothing for a
// null key.
void storeOrToggleOption(const char* key, const char* value);
// True for "true" and "on" in any ASCII case.
bool optionIsOn(const char* text);

// The leading decimal number of a text (after blanks and a sign) held to lo..hi; fallback when
// the text is null or has no digits. Any number of digits is read without overflow.
int readBoundedNumber(const char* text, int lo, int hi, int fallback);

// The range of the tab widths TabStop and CTabStop.
constexpr int TabStopMin = 1;
constexpr int TabStopMax = 64;
// The longest RecoveryDelay, in seconds (an hour).
constexpr int RecoveryDelayMax = 3600;
// The range of ExtLength, the width of the filer's extension column.
constexpr int ExtLengthMax = 64;
