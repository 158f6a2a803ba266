# cmake -DDIR=<data folder> -P ClaimDataFolder.cmake: the build's data folder is generated
# whole; one made before the data program marked its folders is removed, so the program
# takes it over instead of refusing it.
if(EXISTS "${DIR}" AND NOT EXISTS "${DIR}/.databuild")
  file(REMOVE_RECURSE "${DIR}")
endif()
