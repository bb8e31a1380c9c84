# Builds the sample game directory that the test binaries and the scripted runs
# copy (ctest's "sample_game" fixture):
#   cmake -DMKDATA=<mkdata> -DDIR=<folder> -P make_sample_game.cmake
# The folder is made anew, so no file of an older build is left in it. The
# files the tool wrote, in its order, are listed in <folder>.written, one a line.
file(REMOVE_RECURSE "${DIR}")
file(REMOVE "${DIR}.written")
execute_process(COMMAND "${MKDATA}" "${DIR}" RESULT_VARIABLE result OUTPUT_FILE "${DIR}.written"
                ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  file(REMOVE_RECURSE "${DIR}")
  file(REMOVE "${DIR}.written")
  message(FATAL_ERROR "mkdata ${DIR} failed (${result}): ${errors}")
endif()
