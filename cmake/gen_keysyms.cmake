# The key-name table: tools/gen_keysyms.cpp turns the X11 keysym definitions (keysymdef.h, from
# the x11proto-dev package) into keysym_table.cpp at build time.
find_file(ZIB_KEYSYMDEF_H keysymdef.h PATHS /usr/include/X11 PATH_SUFFIXES X11)
if(NOT ZIB_KEYSYMDEF_H)
  message(FATAL_ERROR "X11/keysymdef.h not found: install x11proto-dev (scripts/deps.sh)")
endif()

add_executable(gen_keysyms ${CMAKE_SOURCE_DIR}/tools/gen_keysyms.cpp)
# A plain host tool: no sanitizer or fuzzer instrumentation from the global flags.
set_property(TARGET gen_keysyms PROPERTY COMPILE_OPTIONS -Wall -Wextra $<$<BOOL:${ZIB_WERROR}>:-Werror>)
set_property(TARGET gen_keysyms PROPERTY LINK_OPTIONS "")

add_custom_command(
  OUTPUT ${ZIB_GENERATED_DIR}/keysym_table.cpp
  COMMAND gen_keysyms ${ZIB_KEYSYMDEF_H} ${ZIB_GENERATED_DIR}/keysym_table.cpp
  DEPENDS gen_keysyms ${ZIB_KEYSYMDEF_H}
  COMMENT "Generating the key-name table from keysymdef.h"
  VERBATIM)
list(APPEND ZIB_GENERATED_SOURCES ${ZIB_GENERATED_DIR}/keysym_table.cpp)
