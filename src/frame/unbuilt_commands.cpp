// Handlers of commands whose subsystems are not built yet. Each does nothing; a row leaves
// this file when its command is implemented in its own subsystem.
#include "frame/commands.h"

void op_menu_file() {}
void op_file_insert() {}
void op_file_undo() {}
void op_file_rename() {}
void op_file_duplicate() {}
