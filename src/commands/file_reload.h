// Reloading (op_file_undo): the edits of the current slot are thrown away and the file is read
// again, in the encoding the user chose since loading or, without such a choice, detected anew.
#pragma once
