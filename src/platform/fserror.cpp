// The error side of the filer's file operations on every system: the last error number and
// what it means. Both systems report C error numbers (the Win32 layer maps its own codes to
// them), so the same tests and texts serve.
#include "platform/fserror.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/platform.h"

namespace plat {

// The error number the last file operation ended with, 0 after a success.
static int lastError = 0;

void os::setFsLastError(int error) {
    lastError = error;
}

int fsLastError() {
    return lastError;
}

bool fsErrorIsCrossDevice(int error) {
    return error == EXDEV;
}

bool fsErrorIsExists(int error) {
    return error == EEXIST || error == ENOTEMPTY;
}

bool fsErrorIsCancelled(int error) {
    return error == ECANCELED;
}

std::string fsErrorText(int error) {
    return std::strerror(error);
}

} // namespace plat
