// The filer's entry points. The file manager itself is not built yet: these say so, and the
// callers fall back to the open prompt.
#include "filer/filer.h"

#include "files/slots.h"
#include "frame/cmdline.h"
#include "platform/platform.h"
#include "text/lines.h"

bool filerAvailable() { return false; }

std::string runFilerFor(const std::string&) { return ""; }

void initFiler() {}

void startWithoutFile() {
    if (!startDirectory.empty()) plat::changeDirectory(startDirectory.c_str());
    openFilePromptAtStart();
}
