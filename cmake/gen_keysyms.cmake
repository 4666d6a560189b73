# The key-name table: tools/gen_keysyms.cpp turns the X11 keysym definitions (keysymdef.h, from
# the x11proto-dev package) into keysym_table.cpp at build time.
find_file(ZIB_KEYSYMDEF_H keysymdef.h PATHS /usr/include/X11 PATH_SUFFIXES X11
          NO_CMAKE_FIND_ROOT_PATH)
if(NOT ZIB_KEYSYMDEF_H)
  message(FATAL_ERROR "X11/keysymdef.h not found: install x11proto-dev (scripts/deps.sh)")
endif()

zib_host_tool(gen_keysyms)

add_custom_command(
  OUTPUT ${ZIB_GENERATED_DIR}/keysym_table.cpp
  COMMAND ${ZIB_TOOL_gen_keysyms} ${ZIB_KEYSYMDEF_H} ${ZIB_GENERATED_DIR}/keysym_table.cpp
  DEPENDS ${ZIB_TOOL_gen_keysyms_DEPENDS} ${ZIB_KEYSYMDEF_H}
  COMMENT "Generating the key-name table from keysymdef.h"
  VERBATIM)
list(APPEND ZIB_GENERATED_SOURCES ${ZIB_GENERATED_DIR}/keysym_table.cpp)
