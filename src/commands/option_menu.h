// The option menu and the option commands that change how text is shown or written: the
// menu of seventeen options with their current values (op_menu_opt), the line-number and
// tab-width toggles and the current file's encoding and line-end mode (op_opt_linenum,
// op_opt_tab, op_opt_kanji, op_opt_retmode; declared with the command table).
#pragma once

#include <string>
#include <vector>

// Entries of the option menu.
constexpr int OptionMenuEntries = 17;

// The menu's entry texts in the current language, each a label padded to 25 columns followed
// by the option's current value.
std::vector<std::string> optionMenuTexts();

// Carries out menu entry `entry` (0..16) as if it had been chosen.
void chooseOptionEntry(int entry);

// After a change of how text is laid out (tab width, ambiguous character width, line numbers):
// every open file's line buffer takes its new text width and its cursor's screen column is
// computed again (the horizontal scroll moves only when the cursor would leave the view), and
// vertical moves keep the new column.
void refitCursorColumns();
