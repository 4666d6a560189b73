// The last error of the filer's file operations, kept here for both systems' fileops.cpp: each
// operation records the C error number it ended with (0 after a success), and fsLastError
// gives it back.
#pragma once

namespace plat::os {

// Records error as the last error of a file operation.
void setFsLastError(int error);

} // namespace plat::os
