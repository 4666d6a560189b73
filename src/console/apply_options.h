// Applying the options: the settings derived from the option store, then the console modes
// they choose (mouse-wheel input, colour mode, cursor shape) and the colours read in the colour
// mode now in force.
#pragma once

// Re-derives every Settings value from the option store; also switches the console's
// mouse-wheel mode and colour mode and sends the cursor shape while the editor owns the screen.
void ApplyOptions();
// Sets key to value, or toggles it between "true" and "false" when value is null, then runs
// ApplyOptions. A null key only runs ApplyOptions.
void SetOption(const char* key, const char* value);
