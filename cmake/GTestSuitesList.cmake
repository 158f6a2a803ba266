# Run by ctest (see GTestSuites.cmake): writes <tests-file> with one test per suite of the
# GoogleTest program, or one per case for the suites that <per-case> matches, each with the
# given test properties and <dir> as working directory.
function(torva_list_gtest_suites program dir tests_file properties per_case)
  get_filename_component(name ${program} NAME)
  execute_process(COMMAND ${program} --gtest_list_tests
                  WORKING_DIRECTORY ${dir}
                  TIMEOUT 120
                  OUTPUT_VARIABLE listing
                  ERROR_VARIABLE errors
                  RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    # Listed as a failing test that lists again, so the reason shows in the test output.
    file(WRITE ${tests_file}
         "add_test([==[${name}_NOT_LISTED]==] [==[${program}]==] --gtest_list_tests)\n"
         "set_tests_properties([==[${name}_NOT_LISTED]==] PROPERTIES WORKING_DIRECTORY [==[${dir}]==])\n")
    return()
  endif()

  set(property_text "WORKING_DIRECTORY [==[${dir}]==]")
  while(properties)
    list(POP_FRONT properties key value)
    string(APPEND property_text " ${key} [==[${value}]==]")
  endwhile()

  # A suite line has no indent and ends in '.'; its cases are the indented lines after it.
  # Parameterised ones are followed by a comment.
  string(REPLACE ";" "\\;" listing "${listing}")
  string(REPLACE "\n" ";" lines "${listing}")
  set(text "")
  set(split OFF)
  foreach(line IN LISTS lines)
    if(line MATCHES "^([^ #][^ ]*\\.)( .*)?$")
      set(suite "${CMAKE_MATCH_1}")
      set(split OFF)
      if(per_case AND suite MATCHES "${per_case}")
        set(split ON)
        continue()
      endif()
      set(test "${suite}*")
    elseif(split AND line MATCHES "^  ([^ #][^ ]*)( .*)?$")
      set(test "${suite}${CMAKE_MATCH_1}")
    else()
      continue()
    endif()
    string(APPEND text
           "add_test([==[${test}]==] [==[${program}]==] [==[--gtest_filter=${test}]==])\n"
           "set_tests_properties([==[${test}]==] PROPERTIES ${property_text})\n")
  endforeach()
  file(WRITE ${tests_file} "${text}")
endfunction()
