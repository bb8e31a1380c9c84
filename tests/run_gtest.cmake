# Runs a GoogleTest binary (the arguments after "--": the binary and its own
# arguments) for ctest, and fails when the binary ended before all its tests
# had run, whatever its exit status: code under test that calls exit(0), or a
# main that returns early, no longer counts as a pass. GoogleTest removes the
# file TEST_PREMATURE_EXIT_FILE names once its tests have all run (a death
# test's child leaves it alone); the file is made here first, so that a binary
# that never reached its tests leaves it too. MARK: that file's path, one per
# test.
set(command "")
set(after_dashes FALSE)
math(EXPR last "${CMAKE_ARGC} - 1")
foreach(i RANGE ${last})
  if(after_dashes)
    list(APPEND command "${CMAKE_ARGV${i}}")
  elseif(CMAKE_ARGV${i} STREQUAL "--")
    set(after_dashes TRUE)
  endif()
endforeach()
if(NOT command OR NOT MARK)
  message(FATAL_ERROR "usage: cmake -DMARK=FILE -P run_gtest.cmake -- BINARY [ARGUMENTS...]")
endif()

file(WRITE "${MARK}" "")
set(ENV{TEST_PREMATURE_EXIT_FILE} "${MARK}")
execute_process(COMMAND ${command} RESULT_VARIABLE status)
if(EXISTS "${MARK}")
  file(REMOVE "${MARK}")
  message(FATAL_ERROR "ended before all its tests ran (exit status ${status}): ${command}")
endif()
if(NOT status EQUAL 0)
  message(FATAL_ERROR "failed (exit status ${status}): ${command}")
endif()
