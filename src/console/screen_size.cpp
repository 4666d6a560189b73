// The terminal window's size as the editor lays it out.
#include "console/screen_size.h"

int screenCols = 80;
int screenRows = 25;
int startCursorRow = 0;
