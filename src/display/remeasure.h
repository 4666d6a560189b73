// Taking over a changed window size.
#pragma once

// Measures the window again and lays the screen, the panes and the current line out for it;
// the caller then tells the filer and clears the screen for a full repaint.
void remeasureScreen();
