// Confirmation prompts: questions on the message line answered with one key, without the key
// maps. Full-width y and n typed through an input method count as answers.
#pragma once

#include <string>

// Shows the prompt and returns the answer: 'y', 'n', 13, 10, ' ' or 27.
int askKey(const std::string& prompt);
// Shows the prompt and returns the lower-case letter of the answer, one of the lower-case
// letters (either case typed), or 27 for Escape.
int askChoice(const std::string& prompt, const char* letters);
// Waits for one whole key and drops it: the pause after a refusal or a failure whose message
// the user should see. A window-size change does not end it.
void waitForKey();
// "%s ? (Y/N) ": 1 for yes, 0 otherwise.
int askYesNo(const std::string& question);
// "%s ? (Y/N) ": 1 yes, 0 no, -1 cancel (Escape); clears the message line afterwards.
int askYesNoCancel(const std::string& question);

// The input-method switch around a wait for one key (prefix keys, prompts, menus): with
// IMEControl on and a terminal known to understand it (console.takesImeSequences), tells the
// terminal to save and close its input method, and afterwards to restore it.
void imeSuspend();
void imeRestore();
