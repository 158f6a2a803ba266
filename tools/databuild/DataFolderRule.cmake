# torva_add_data_folder(<target> SOURCES <folder> OUTPUT <folder> TOOL <program> STAMP <file>)
# The build step that runs `<program> <sources> <output>` (the data program) and the target
# that builds it with everything.
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/WriteIfChanged.cmake)

function(torva_add_data_folder target)
  cmake_parse_arguments(ARG "" "SOURCES;OUTPUT;TOOL;STAMP" "" ${ARGN})
  set(claim ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/ClaimDataFolder.cmake)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${ARG_SOURCES}/*)
  # A source removed, renamed or moved in with an old time (a rename keeps the time, even one
  # that changes only the case of the name) leaves no source newer than the last build: only
  # the list of names changes, so the list is an input of its own. The glob above configures
  # again when it changes; the list is written only then, so a configure alone runs nothing.
  set(names ${CMAKE_CURRENT_BINARY_DIR}/${target}_sources.txt)
  string(REPLACE ";" "\n" lines "${sources}")
  torva_write_if_changed(${names} "${lines}")
  add_custom_command(
    OUTPUT ${ARG_STAMP}
    COMMAND ${CMAKE_COMMAND} -DDIR=${ARG_OUTPUT} -P ${claim}
    COMMAND ${ARG_TOOL} ${ARG_SOURCES} ${ARG_OUTPUT}
    COMMAND ${CMAKE_COMMAND} -E touch ${ARG_STAMP}
    DEPENDS ${ARG_TOOL} ${sources} ${names} ${claim}
    COMMENT "Building the game data folder"
    VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${ARG_STAMP})
endfunction()
