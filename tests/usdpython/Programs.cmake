# The programs the module scripts run beside the interpreter. Included here and, in a build against
# a real USD (which leaves tests/ out), by scripts/realsdk, so that the scripts run against it too.
include_guard(GLOBAL)
# The same commands called from C++, for the scripts to compare with.
add_executable(usdpython_authorCommands ${CMAKE_CURRENT_LIST_DIR}/authorCommands.cpp)
target_link_libraries(usdpython_authorCommands PRIVATE YmavoUsd)
target_include_directories(usdpython_authorCommands PRIVATE ${PROJECT_SOURCE_DIR}/braids)
# The allocation functions of mavotest/AllocationLimit.h as a library to preload into a program
# that does not link them (the interpreter), limited through the environment
# (AllocationLimitPreload.cpp).
set(_support ${PROJECT_SOURCE_DIR}/tests/support)
add_library(mavoAllocationLimitPreload SHARED ${_support}/AllocationLimit.cpp ${_support}/AllocationLimitPreload.cpp)
target_include_directories(mavoAllocationLimitPreload PRIVATE ${_support})
# The tests' read-back check of a written layer (mavotest/ReadBack.h) as a program, for the scripts
# to read what the commands wrote; a build against a real USD has it from scripts/realsdk already,
# over the real readers.
if(NOT TARGET mavoReadBackArchive)
  add_executable(mavoReadBackArchive ${PROJECT_SOURCE_DIR}/scripts/realsdk/ReadBackArchive.cpp)
  target_link_libraries(mavoReadBackArchive PRIVATE mavoReadBack)
endif()
