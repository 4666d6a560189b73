// Interim versions of frame steps whose subsystems are not built yet.
#include "frame/startup.h"

void initSharedLists() {}
