// Definitions of the frame's process-wide values.
#include "frame/globals.h"

int screenCols = 80;
int screenRows = 25;
int startCursorRow = 0;
