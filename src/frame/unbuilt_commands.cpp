// Handlers of commands whose subsystems are not built yet. Each does nothing; a row leaves
// this file when its command is implemented in its own subsystem.
#include "frame/commands.h"

void op_jump_before() {}
void op_jump_mark() {}
void op_jump_line() {}
void op_jump_tag() {}
void op_menu_file() {}
void op_block_start() {}
void op_block_cut() {}
void op_block_paste() {}
void op_block_yanc() {}
void op_block_copy() {}
void op_block_kill() {}
void op_block_dup() {}
void op_block_chlast() {}
void op_file_insert() {}
void op_file_undo() {}
void op_file_rename() {}
void op_file_duplicate() {}
