# Width tables of the character metrics, generated from the Unicode East_Asian_Width data in
# data/ by the host tool tools/gen_widths.cpp; regenerated when the data or the tool changes.
set(ZIB_WIDTH_DATA ${CMAKE_SOURCE_DIR}/data/EastAsianWidth-16.0.0.txt)
set(ZIB_WIDTH_TABLES ${ZIB_GENERATED_DIR}/width_tables.cpp)

zib_host_tool(gen_widths)

add_custom_command(
  OUTPUT ${ZIB_WIDTH_TABLES}
  COMMAND ${ZIB_TOOL_gen_widths} ${ZIB_WIDTH_DATA} ${ZIB_WIDTH_TABLES}
  DEPENDS ${ZIB_TOOL_gen_widths_DEPENDS} ${ZIB_WIDTH_DATA}
  COMMENT "Generating width tables from EastAsianWidth-16.0.0.txt"
  VERBATIM)

list(APPEND ZIB_GENERATED_SOURCES ${ZIB_WIDTH_TABLES})
