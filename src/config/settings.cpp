// The one Settings record of the process.
#include "config/settings.h"

Settings settings;
