# Compiler flags shared by every target of the tree.
add_compile_options(-Wall -Wextra)
# GCC 12's interprocedural mod/ref analysis took a caller that wrote a point and then handed it by value to
# a function calling cartesianize() on its copy as never reading that point, and dropped the writes (at
# -O2 a comb step blended strands towards stack garbage). Without that analysis the stores stay, in any
# function of the shape and at every optimisation level a build is made at.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_compile_options(-fno-ipa-modref)
endif()

if(MAVO_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
if(MAVO_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

# The checked builds keep line tables only: their reports still name file and line, and the
# full debug information of four build folders would not fit a CI disk (the address-checked
# build alone took 11 GB with it).
if(MAVO_SANITIZE OR MAVO_TSAN OR MAVO_BUILD_FUZZERS)
  add_compile_options(-g1)
endif()

find_package(Threads REQUIRED)

# mavo_add_library(<name> [SHARED] SOURCES ... [PUBLIC_INCLUDE dirs] [LINK libs])
# A static, position-independent library per subsystem.
function(mavo_add_static name)
  cmake_parse_arguments(A "" "" "SOURCES;PUBLIC_INCLUDE;PUBLIC_LINK;PRIVATE_LINK" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  if(A_PUBLIC_INCLUDE)
    target_include_directories(${name} PUBLIC ${A_PUBLIC_INCLUDE})
  endif()
  if(A_PUBLIC_LINK)
    target_link_libraries(${name} PUBLIC ${A_PUBLIC_LINK})
  endif()
  if(A_PRIVATE_LINK)
    target_link_libraries(${name} PRIVATE ${A_PRIVATE_LINK})
  endif()
endfunction()

if(MAVO_BUILD_FUZZERS)
  # Every library of the fuzz build carries coverage and address checks; the fuzz targets
  # themselves add the libFuzzer driver.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
  # The checks in each lane keep clang from vectorising the loops marked `omp simd` for speed, and it
  # says so for every one; in this build those loops only have to be right, not fast.
  add_compile_options(-Wno-pass-failed)
endif()
