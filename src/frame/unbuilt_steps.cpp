// Interim versions of frame steps whose subsystems are not built yet.
#include "frame/startup.h"

void initSharedLists() {}

#include "files/writer.h"
// Until the writer lands, nothing can be saved: a save reports failure and keeps the slot.
int saveFile(const char*, int) { return 0; }
