# cmake -DRULE=<DataFolderRule.cmake> -DTOOL=<torva_databuild> -DWORK=<scratch folder>
#       -DGENERATOR=<generator> -DMAKE_PROGRAM=<its program> -P DataFolderRuleTest.cmake
#
# The data folder's build step in a project of its own: after a source is renamed, in the case
# of its name only (a rename keeps the file's time, so no source is newer than the last build),
# the next build leaves exactly the new name's output and rewrites nothing else; after a source
# is removed its output goes; a build or a configure with nothing changed runs nothing.
cmake_minimum_required(VERSION 3.25)
foreach(name RULE TOOL WORK GENERATOR MAKE_PROGRAM)
  if(NOT ${name})
    message(FATAL_ERROR "${name} not given")
  endif()
endforeach()

set(project ${WORK}/project)
set(build ${WORK}/build)
set(data ${build}/data)
file(REMOVE_RECURSE ${WORK})
file(WRITE ${project}/CMakeLists.txt "cmake_minimum_required(VERSION 3.25)
project(DataFolderRuleTest NONE)
include([==[${RULE}]==])
torva_add_data_folder(data SOURCES \${CMAKE_CURRENT_SOURCE_DIR}/data-src OUTPUT \${CMAKE_BINARY_DIR}/data
                      TOOL [==[${TOOL}]==] STAMP \${CMAKE_BINARY_DIR}/data.stamp)
")
file(WRITE ${project}/data-src/keep.tdf "Keep = 1;\n")
file(WRITE ${project}/data-src/media/Logo.tdf "Logo = 1;\n")

function(run_step what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${what} failed:\n${out}")
  endif()
  set(output "${out}" PARENT_SCOPE)
endfunction()

function(build_data what)
  run_step("${what}" ${CMAKE_COMMAND} --build ${build})
  set(output "${output}" PARENT_SCOPE)
endfunction()

# Every file of the data folder, relative to it.
function(expect_data what)
  file(GLOB_RECURSE found RELATIVE ${data} ${data}/*)
  list(SORT found)
  set(expected ${ARGN})
  list(SORT expected)
  if(NOT found STREQUAL expected)
    message(FATAL_ERROR "${what}: the data folder holds\n  ${found}\nnot\n  ${expected}")
  endif()
endfunction()

function(expect_output what text)
  string(FIND "${output}" "${text}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${what}: the build did not say \"${text}\":\n${output}")
  endif()
endfunction()

# The step says this whenever it runs.
set(step_runs "Building the game data folder")
function(expect_step_not_run what)
  string(FIND "${output}" "${step_runs}" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "${what}: the data step ran again:\n${output}")
  endif()
endfunction()

run_step("configure" ${CMAKE_COMMAND} -S ${project} -B ${build} -G ${GENERATOR} -DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM})
build_data("first build")
expect_output("first build" "${step_runs}")
expect_data("first build" .databuild keep.tdf media/Logo.tdf)

build_data("build with nothing changed")
expect_step_not_run("build with nothing changed")

file(RENAME ${project}/data-src/media/Logo.tdf ${project}/data-src/media/logo.tdf)
build_data("build after the rename")
expect_data("build after the rename" .databuild keep.tdf media/logo.tdf)
expect_output("build after the rename" "0 built, 1 copied, 1 unchanged, 0 failed")

# A removed source leaves no newer one either.
file(REMOVE ${project}/data-src/media/logo.tdf)
build_data("build after the removal")
expect_data("build after the removal" .databuild keep.tdf)

run_step("configure again" ${CMAKE_COMMAND} ${build})
build_data("build after a configure with nothing changed")
expect_step_not_run("build after a configure with nothing changed")

file(REMOVE_RECURSE ${WORK})
