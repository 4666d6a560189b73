// Pop-up menus and the list widget under them: a framed, scrollable list of text items drawn
// through a pane, answered with Return, a hot key (the item's first letter) or Escape. The
// filer's windows are lists of the same kind.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "display/panes.h"

struct MenuItem {
    std::string text;     // the first byte is the item's hot key
    uint16_t normalColour;
    uint16_t cursorColour;
    int mark = 0;         // non-zero: "*" in the mark column
};

struct MenuList {
    std::vector<MenuItem> items;
    std::string title;
    std::string footer;
    int inactive = 0;     // no cursor item is highlighted
    int top = 0;          // first visible item
    int cursor = 0;       // row of the cursor item among the visible rows
    Pane pane;
    bool popup = false;   // sized as a pop-up menu (ShowMenu) rather than a list
};

void initList(MenuList& list);
// Clears the list, makes n items and lets fill write each (it may change colours and marks);
// then sizes the pane and registers it.
void fillList(MenuList& list, int n, void (*fill)(int index, MenuItem& item, void* data), void* data);
void placeListCursor(MenuList& list, int index);
bool firstLetterSearch(MenuList& list, int ch);
void clearList(MenuList& list);
// Runs the menu loop; returns the chosen index or -1 for Escape. Removes the list's pane.
int runList(MenuList& list);
// Shows a pop-up menu of the texts at (column, row); -1 keeps the default (0, 1). Returns the
// chosen index or -1. initial is the item the cursor starts on.
int ShowMenu(const char* title, int column, int row, const std::vector<std::string>& texts,
             int initial = 0);

// Top or bottom border of a frame W columns wide with a title (menus and input boxes).
std::string frameBorder(int width, const std::string& text, bool top);
// The frame's side character ("|", " " or "║").
const char* frameSide();
// Double-width frames: FrameChar "frame" with two-column ambiguous characters.
bool doubleFrames();
