// The option keys at work: the built-in defaults written into the option store before the rc
// file is read, ApplyOptions, which derives every Settings value from the store, and the
// run-time changes SetOption, op_opt_set and op_opt_linenum.
#pragma once

// Writes the built-in default of every option that has one into the store, in a fixed order.
void writeOptionDefaults();
// Re-derives every Settings value from the option store; also switches the console's
// mouse-wheel mode and colour mode and sends the cursor shape while the editor owns the screen.
void ApplyOptions();
// Sets key to value, or toggles it between "true" and "false" when value is null, then runs
// ApplyOptions. A null key only runs ApplyOptions.
void SetOption(const char* key, const char* value);
// True for "true" and "on" in any ASCII case.
bool optionIsOn(const char* text);
