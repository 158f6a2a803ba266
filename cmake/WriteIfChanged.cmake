# torva_write_if_changed(<file> <text>): writes the text to the file only when the file does
# not hold it already, so that nothing that depends on the file runs again for nothing.
function(torva_write_if_changed file text)
  set(previous "")
  if(EXISTS "${file}")
    file(READ "${file}" previous)
  endif()
  if(NOT previous STREQUAL text)
    file(WRITE "${file}" "${text}")
  endif()
endfunction()
