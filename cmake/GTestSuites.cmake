# torva_add_gtest_suites(<target> [PER_CASE <suite regex>] [PROPERTIES <name> <value>...])
# Registers a GoogleTest program with CTest as one test per suite (`Suite.*`, run with
# --gtest_filter=Suite.*), not one per test case: a process start of a large program, with
# its static set-up and, under the sanitizers, its shadow memory and leak scan, costs more
# than most of our cases. A failure is still reported per suite with gtest's own list of the
# failed cases. The suites are listed when ctest runs (from --gtest_list_tests, again only
# when the program is newer than the list), like gtest_discover_tests' PRE_TEST mode.
# The suites that PER_CASE matches (with their trailing '.') keep one test per case: cases that
# each run for seconds, which then spread over the cores.
function(torva_add_gtest_suites target)
  cmake_parse_arguments(ARG "" "PER_CASE" "PROPERTIES" ${ARGN})
  set(base ${CMAKE_CURRENT_BINARY_DIR}/${target})
  set(include_file ${base}_suites_include.cmake)
  set(tests_file ${base}_suites.cmake)
  set(lister ${PROJECT_SOURCE_DIR}/cmake/GTestSuitesList.cmake)
  file(GENERATE OUTPUT ${include_file} CONTENT
"set(program [==[$<TARGET_FILE:${target}>]==])
if(EXISTS \"\${program}\")
  if(NOT EXISTS [==[${tests_file}]==] OR
     NOT [==[${tests_file}]==] IS_NEWER_THAN \"\${program}\" OR
     NOT [==[${tests_file}]==] IS_NEWER_THAN \"\${CMAKE_CURRENT_LIST_FILE}\" OR
     NOT [==[${tests_file}]==] IS_NEWER_THAN [==[${lister}]==])
    include([==[${lister}]==])
    torva_list_gtest_suites(\"\${program}\" [==[${CMAKE_CURRENT_BINARY_DIR}]==] [==[${tests_file}]==]
                            [==[${ARG_PROPERTIES}]==] [==[${ARG_PER_CASE}]==])
  endif()
  include([==[${tests_file}]==])
else()
  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)
endif()
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()
