# Shared compiler settings and the helpers every folder uses.

find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  # Paths relative to the source root, so a clone in another folder (as CI makes) hits the
  # cache that the developer's own builds filled.
  set(CMAKE_CXX_COMPILER_LAUNCHER env CCACHE_BASEDIR=${PROJECT_SOURCE_DIR} CCACHE_NOHASHDIR=1
      ${CCACHE_PROGRAM})
  set(CMAKE_C_COMPILER_LAUNCHER ${CMAKE_CXX_COMPILER_LAUNCHER})
endif()

# mold links the test, tool and fuzz programs in a fraction of the default linker's time.
find_program(MOLD_PROGRAM mold)
if(MOLD_PROGRAM)
  add_link_options(-fuse-ld=mold)
endif()

# Line tables and function names are what a crash's stack, a sanitizer report and a profile
# need; full debug information nearly doubles the optimised build's compile time. A Debug
# tree has the full information for stepping through the code.
set(CMAKE_CXX_FLAGS_RELWITHDEBINFO "-O2 -g1 -DNDEBUG")
set(CMAKE_C_FLAGS_RELWITHDEBINFO "-O2 -g1 -DNDEBUG")

if(TORVA_SANITIZE AND TORVA_TSAN)
  message(FATAL_ERROR "TORVA_SANITIZE and TORVA_TSAN cannot be combined")
endif()

add_library(torva_options INTERFACE)
target_compile_options(torva_options INTERFACE -Wall -Wextra)
# Every multiply and add rounds as written. On a target with fused multiply-add each
# compiler fuses different expressions (GCC across statements, clang within one), so a
# point on the edge two triangles share could land outside both, and a trace would hit
# a wall in one build and slip through it in the other. Without fusion the edge tests
# are exact mirror images of each other and the point lies in one of the two.
target_compile_options(torva_options INTERFACE -ffp-contract=off)
target_include_directories(torva_options INTERFACE ${PROJECT_SOURCE_DIR}/Libs/Torva ${PROJECT_SOURCE_DIR})
find_package(Threads REQUIRED)
target_link_libraries(torva_options INTERFACE Threads::Threads)
# The test programs' own sources (targets with TORVA_TEST_CODE set) are mostly assertions:
# -O1 compiles them in three quarters of -O2's time and keeps the warnings that need the
# optimiser's flow analysis. The code under test keeps the configuration's level.
if(NOT TORVA_SANITIZE)
  target_compile_options(torva_options INTERFACE
    $<$<AND:$<CONFIG:RelWithDebInfo,Release>,$<BOOL:$<TARGET_PROPERTY:TORVA_TEST_CODE>>>:-O1>)
endif()

if(TORVA_SANITIZE)
  # -O1: the instrumented tests run several times faster than unoptimised, for about the same
  # build time, and the reports' stacks stay whole. The test programs' own sources (targets
  # with TORVA_TEST_CODE set) are mostly assertions: unoptimised they compile in a third of
  # the time, run as fast as makes no difference, and are checked the same.
  set(TORVA_SANITIZER_FLAGS -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined
      $<IF:$<BOOL:$<TARGET_PROPERTY:TORVA_TEST_CODE>>,-O0,-O1>)
elseif(TORVA_TSAN)
  set(TORVA_SANITIZER_FLAGS -fsanitize=thread -fno-omit-frame-pointer)
endif()
if(TORVA_FUZZ)
  # Coverage for libFuzzer in every library, not only in the fuzz programs. The test
  # programs' own sources (TORVA_TEST_CODE) are never fuzzed: without the counters they
  # compile in less time.
  target_compile_options(torva_options INTERFACE
    $<$<NOT:$<BOOL:$<TARGET_PROPERTY:TORVA_TEST_CODE>>>:-fsanitize=fuzzer-no-link>)
  # The coverage callbacks' runtime, for the programs that are not fuzzers (the data tools).
  target_link_options(torva_options INTERFACE -fsanitize=fuzzer-no-link)
endif()
if(TORVA_SANITIZER_FLAGS)
  # Line tables are all a sanitizer report needs; full debug information only slows the build.
  target_compile_options(torva_options INTERFACE ${TORVA_SANITIZER_FLAGS} -g1)
  target_link_options(torva_options INTERFACE ${TORVA_SANITIZER_FLAGS})
  # The engine allocator steps aside so the sanitizer sees every heap block.
  target_compile_definitions(torva_options INTERFACE TORVA_ENGINE_NEW=0)
else()
  target_compile_definitions(torva_options INTERFACE TORVA_ENGINE_NEW=1)
endif()

# Most of a source file's compile time goes to parsing the headers it shares with its
# neighbours, so each folder's sources compile in groups: one generated file per group
# includes them by their path from the source root, the same text in every checkout, so the
# compiler cache serves clones. File-level names (anonymous namespaces, statics, macros) must
# therefore be unique within a folder.
option(TORVA_UNITY "Compile each folder's sources in groups" ON)
set(TORVA_UNITY_SIZE 8 CACHE STRING "Sources per group of a unity build")

# torva_unity_sources(<out-var> <name> <sources>...): the sources as groups, or as they are
# with TORVA_UNITY off. Sources outside the source tree stay as they are. A source's
# TORVA_UNITY_DEFINE property ("NAME=VALUE") is defined around its own text in the group only.
function(torva_unity_sources out name)
  if(NOT TORVA_UNITY OR TORVA_UNITY_SIZE LESS 2)
    set(${out} ${ARGN} PARENT_SCOPE)
    return()
  endif()
  set(kept)
  set(grouped)
  foreach(source IN LISTS ARGN)
    cmake_path(IS_PREFIX PROJECT_SOURCE_DIR "${source}" NORMALIZE inside)
    if(inside AND source MATCHES "\\.cpp$")
      list(APPEND grouped ${source})
    else()
      list(APPEND kept ${source})
    endif()
  endforeach()
  list(SORT grouped)
  list(LENGTH grouped count)
  set(index 0)
  set(position 0)
  set(content "")
  foreach(source IN LISTS grouped)
    file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${source})
    get_source_file_property(define ${source} TORVA_UNITY_DEFINE)
    if(define)
      string(REGEX REPLACE "=.*" "" macro "${define}")
      string(REGEX REPLACE "^[^=]*=" "" value "${define}")
      string(APPEND content "#define ${macro} ${value}\n#include \"${relative}\"\n#undef ${macro}\n")
    else()
      string(APPEND content "#include \"${relative}\"\n")
    endif()
    math(EXPR position "${position} + 1")
    math(EXPR left "${count} - ${position}")
    math(EXPR filled "${position} % ${TORVA_UNITY_SIZE}")
    if(filled EQUAL 0 OR left EQUAL 0)
      set(file ${CMAKE_CURRENT_BINARY_DIR}/unity/${name}_${index}.cpp)
      # Written only when its text changes, so a configure run rebuilds nothing.
      file(CONFIGURE OUTPUT ${file} CONTENT "// Generated: sources compiled as one.\n${content}")
      list(APPEND kept ${file})
      set(content "")
      math(EXPR index "${index} + 1")
    endif()
  endforeach()
  set(${out} ${kept} PARENT_SCOPE)
endfunction()

# torva_add_library(<target> [WHOLE] [NO_UNITY] [EXCLUDE <file>...] [DEPS <targets>...])
# Builds every source below the calling folder into one static library.
# NO_UNITY compiles each source on its own (a folder whose file-level names still clash).
# WHOLE marks a library whose classes register themselves from static initialisers:
# everything that links it takes every object file, so no registration is dropped.
function(torva_add_library name)
  cmake_parse_arguments(ARG "WHOLE;NO_UNITY" "" "DEPS;EXCLUDE" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(excluded IN LISTS ARG_EXCLUDE)
    list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${excluded})
  endforeach()
  torva_link_items(deps ${ARG_DEPS})
  if(sources)
    if(NOT ARG_NO_UNITY)
      torva_unity_sources(sources ${name} ${sources})
    endif()
    add_library(${name} STATIC ${sources})
    target_link_libraries(${name} PUBLIC torva_options ${deps})
    if(ARG_WHOLE)
      set_property(GLOBAL APPEND PROPERTY TORVA_WHOLE_LIBRARIES ${name})
    endif()
  else()
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE torva_options ${deps})
  endif()
endfunction()

# torva_link_items(<out-var> <targets>...): the targets as link items, whole-archive where marked.
function(torva_link_items out)
  get_property(whole GLOBAL PROPERTY TORVA_WHOLE_LIBRARIES)
  set(items)
  foreach(item IN LISTS ARGN)
    if(item IN_LIST whole)
      list(APPEND items "$<LINK_LIBRARY:WHOLE_ARCHIVE,${item}>")
    else()
      list(APPEND items ${item})
    endif()
  endforeach()
  set(${out} ${items} PARENT_SCOPE)
endfunction()
