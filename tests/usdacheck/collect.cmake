# Runs each test program (PROGRAMS: "<program>@<working folder>" items) with MAVO_KEEP_USDA=OUT, after
# emptying OUT, and fails if one of them fails.
file(REMOVE_RECURSE "${OUT}")
file(MAKE_DIRECTORY "${OUT}")
foreach(_item IN LISTS PROGRAMS)
  string(REPLACE "@" ";" _parts "${_item}")
  list(GET _parts 0 _program)
  list(GET _parts 1 _dir)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env MAVO_KEEP_USDA=${OUT} MAVO_SOURCE_DIR=${SOURCE} ${_program} --gtest_brief=1
    WORKING_DIRECTORY ${_dir}
    RESULT_VARIABLE _rc
    TIMEOUT 500)
  if(NOT _rc EQUAL 0)
    message(FATAL_ERROR "${_program} failed (${_rc}) while collecting usda files")
  endif()
endforeach()
file(GLOB _kept "${OUT}/*.usda")
list(LENGTH _kept _count)
message(STATUS "${_count} usda files kept in ${OUT}")
