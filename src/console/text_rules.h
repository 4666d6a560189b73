// The width rules of what is on the screen now: the settings' choices with the tab stop of the
// current slot (the settings' TabStop while no file is current).
#pragma once

#include "config/settings.h"
#include "text/lines.h"

inline WidthRules currentWidthRules() { return widthRules(currentTabStop(settings.TabStop)); }
