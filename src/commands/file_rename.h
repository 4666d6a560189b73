// Renaming the current slot (op_file_rename): the slot takes a new file name, which the lock
// file registers in place of the old one. Nothing on disk is moved: the next save writes the
// text under the new name.
#pragma once
