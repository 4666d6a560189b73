// Writing and saving files.
#pragma once

// Writes the current slot to target; 1 when written or the user chose not to save, 0 when
// cancelled or failed.
int saveFile(const char* target, int noQuestion);
