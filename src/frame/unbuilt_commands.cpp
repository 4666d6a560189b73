// Handlers of commands whose subsystems are not built yet. Each does nothing; a row leaves
// this file when its command is implemented in its own subsystem.
#include "frame/commands.h"

void op_opt_kanji() {}
void op_opt_retmode() {}
void op_opt_tab() {}
void op_misc_exec() {}
void op_menu_opt() {}
void op_menu_file() {}
void op_file_insert() {}
void op_file_undo() {}
void op_file_rename() {}
void op_file_duplicate() {}
