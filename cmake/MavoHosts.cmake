# The host products the deliverables build against: for each one either its real SDK, named at
# configure time, or the host layer under platform/ that stands in for it. Either way the
# deliverables link the same target names (OpenMaya, ai, usd_sdf, Alembic ...), so their link
# lines, install rules and the Maya module come out the same.

# The one release each host layer follows. A real SDK must be of the same release: the system's
# code is written against exactly these APIs.
set(MAVO_MAYA_RELEASE 2022)    # MAYA_API_VERSION / 10000 (maya/MTypes.h)
set(MAVO_ARNOLD_RELEASE 7.2)   # AI_VERSION_ARCH_NUM.AI_VERSION_MAJOR_NUM (ai_version.h)
set(MAVO_USD_RELEASE 2108)     # PXR_VERSION (pxr/pxr.h)
set(MAVO_ALEMBIC_RELEASE 1.8)  # ALEMBIC_LIBRARY_VERSION major.minor (Alembic/Util/Config.h)

set(MAYA_LOCATION "" CACHE PATH
  "Maya devkit (include/maya, lib/libOpenMaya.so ...) to build against; empty for the host layer")
set(ARNOLD_ROOT "" CACHE PATH "Arnold SDK (include/ai.h, bin/libai.so); empty for the host layer")
set(MTOA_ROOT "" CACHE PATH "MtoA extension API (include, lib/libmtoa_api.so); empty for the host layer")
set(MAYAUSD_LOCATION "" CACHE PATH "maya-usd (include, lib/libmayaUsd.so); empty for the host layer")
# pxr_DIR (an installed USD's pxrConfig.cmake) and Alembic_DIR (Alembic's package config) are
# find_package's own variables.

# The USD libraries the layer builds under their real names; with a real USD each of these that its
# package exports is reached through the same usd_<name> target.
set(MAVO_USD_LIBRARIES tf gf vt js plug ar pcp sdf ndr sdr usd usdGeom usdShade usdRender usdLux
  usdUtils hd hf usdImaging)

# mavo_header_define(<out> <header> <macro>): the text a header gives a #define, empty if none.
function(mavo_header_define out header macro)
  set(_value "")
  if(EXISTS "${header}")
    file(STRINGS "${header}" _lines REGEX "^[ \t]*#[ \t]*define[ \t]+${macro}[ \t]")
    if(_lines)
      list(GET _lines 0 _line)
      string(REGEX REPLACE "^[ \t]*#[ \t]*define[ \t]+${macro}[ \t]+" "" _value "${_line}")
      string(REGEX REPLACE "[ \t]*//.*$" "" _value "${_value}")
      string(STRIP "${_value}" _value)
      string(REPLACE "\"" "" _value "${_value}")
    endif()
  endif()
  set(${out} "${_value}" PARENT_SCOPE)
endfunction()

# mavo_host_release(<out> <host> <include dir>): the release an SDK's headers declare, in the form
# of MAVO_<HOST>_RELEASE; empty when the headers do not say.
function(mavo_host_release out host include)
  set(_release "")
  if(host STREQUAL "maya")
    mavo_header_define(_v "${include}/maya/MTypes.h" MAYA_API_VERSION)
    if(_v MATCHES "^[0-9]+$")
      math(EXPR _release "${_v} / 10000")
    endif()
  elseif(host STREQUAL "arnold")
    mavo_header_define(_arch "${include}/ai_version.h" AI_VERSION_ARCH_NUM)
    mavo_header_define(_major "${include}/ai_version.h" AI_VERSION_MAJOR_NUM)
    if(_arch MATCHES "^[0-9]+$" AND _major MATCHES "^[0-9]+$")
      set(_release "${_arch}.${_major}")
    endif()
  elseif(host STREQUAL "usd")
    mavo_header_define(_release "${include}/pxr/pxr.h" PXR_VERSION)
  elseif(host STREQUAL "alembic")
    # Alembic writes its version as an expression (1 * 10000 + 8 * 100 + 3) or as a number (10803).
    mavo_header_define(_v "${include}/Alembic/Util/Config.h" ALEMBIC_LIBRARY_VERSION)
    if(_v MATCHES "^[0-9 \t*+()]+$")
      math(EXPR _n "${_v}")
      math(EXPR _maj "${_n} / 10000")
      math(EXPR _min "(${_n} / 100) % 100")
      set(_release "${_maj}.${_min}")
    endif()
  endif()
  set(${out} "${_release}" PARENT_SCOPE)
endfunction()

# mavo_check_host_release(<host> <label> <include dir> <where>): stops the configure when the headers
# in <include dir> declare another release than the one the layers follow.
function(mavo_check_host_release host label include where)
  string(TOUPPER "${host}" _h)
  set(_expected "${MAVO_${_h}_RELEASE}")
  mavo_host_release(_found ${host} "${include}")
  if(_found STREQUAL "")
    message(FATAL_ERROR "${label} at ${where}: its headers under ${include} declare no release "
      "(the system is written against ${label} ${_expected})")
  endif()
  if(NOT _found VERSION_EQUAL _expected)
    message(FATAL_ERROR "${label} at ${where} is release ${_found}, but the system is written "
      "against ${label} ${_expected}: point the build at a ${label} ${_expected} SDK")
  endif()
endfunction()

# mavo_imported_shared(<target> <library file> <include dir> [DEPENDS targets...]): a real SDK's
# library under the name the deliverables link.
function(mavo_imported_shared target file include)
  cmake_parse_arguments(A "" "" "DEPENDS;DEFINES" ${ARGN})
  if(NOT EXISTS "${file}")
    message(FATAL_ERROR "${target}: ${file} does not exist")
  endif()
  add_library(${target} SHARED IMPORTED GLOBAL)
  set_target_properties(${target} PROPERTIES IMPORTED_LOCATION "${file}"
    INTERFACE_INCLUDE_DIRECTORIES "${include}")
  if(A_DEPENDS)
    set_property(TARGET ${target} PROPERTY INTERFACE_LINK_LIBRARIES ${A_DEPENDS})
  endif()
  if(A_DEFINES)
    set_property(TARGET ${target} PROPERTY INTERFACE_COMPILE_DEFINITIONS ${A_DEFINES})
  endif()
endfunction()

# mavo_use_real_maya(): the devkit's OpenMaya libraries under their own names.
function(mavo_use_real_maya)
  set(_inc "${MAYA_LOCATION}/include")
  mavo_check_host_release(maya "Maya" "${_inc}" "${MAYA_LOCATION}")
  # The devkit's own build defines these for every plug-in on Linux.
  set(_defs LINUX _BOOL REQUIRE_IOSTREAM)
  mavo_imported_shared(Foundation "${MAYA_LOCATION}/lib/libFoundation.so" "${_inc}" DEFINES ${_defs})
  mavo_imported_shared(OpenMaya "${MAYA_LOCATION}/lib/libOpenMaya.so" "${_inc}" DEPENDS Foundation)
  foreach(_lib OpenMayaUI OpenMayaAnim OpenMayaRender OpenMayaFX)
    if(EXISTS "${MAYA_LOCATION}/lib/lib${_lib}.so")
      mavo_imported_shared(${_lib} "${MAYA_LOCATION}/lib/lib${_lib}.so" "${_inc}" DEPENDS OpenMaya)
    endif()
  endforeach()
  # Viewport 2.0 overrides draw through OpenGL, which Maya's process provides.
  find_package(OpenGL REQUIRED COMPONENTS OpenGL GLX)
  if(TARGET OpenMayaRender)
    set_property(TARGET OpenMayaRender APPEND PROPERTY INTERFACE_LINK_LIBRARIES OpenGL::GL)
  endif()
endfunction()

function(mavo_use_real_arnold)
  mavo_check_host_release(arnold "Arnold" "${ARNOLD_ROOT}/include" "${ARNOLD_ROOT}")
  mavo_imported_shared(ai "${ARNOLD_ROOT}/bin/libai.so" "${ARNOLD_ROOT}/include")
endfunction()

function(mavo_use_real_mtoa)
  # The extension API's headers at their MtoA paths; the release is the one that pairs with the
  # Maya and Arnold releases above (platform/mtoa/HOST_BEHAVIOURS.md names it).
  if(NOT EXISTS "${MTOA_ROOT}/include/extension/Extension.h")
    message(FATAL_ERROR "MtoA at ${MTOA_ROOT}: no include/extension/Extension.h, so it is not MtoA's extension API")
  endif()
  mavo_imported_shared(mtoa_api "${MTOA_ROOT}/lib/libmtoa_api.so" "${MTOA_ROOT}/include" DEPENDS ai OpenMaya)
endfunction()

function(mavo_use_real_mayausd)
  # maya-usd's headers at their paths; the release is the one that pairs with the Maya and USD
  # releases above (platform/mayausd/HOST_BEHAVIOURS.md names it).
  if(NOT EXISTS "${MAYAUSD_LOCATION}/include/mayaUsd/fileio/primWriter.h")
    message(FATAL_ERROR "maya-usd at ${MAYAUSD_LOCATION}: no include/mayaUsd/fileio/primWriter.h, so it is not maya-usd's development kit")
  endif()
  mavo_imported_shared(mayaUsd "${MAYAUSD_LOCATION}/lib/libmayaUsd.so" "${MAYAUSD_LOCATION}/include"
    DEPENDS OpenMaya usd_usd)
endfunction()

# mavo_folder_holding(<out> <file> <folders...>): the last of the folders that holds the file, or empty.
function(mavo_folder_holding out file)
  set(_found "")
  foreach(_d ${ARGN})
    if(EXISTS "${_d}/${file}")
      set(_found "${_d}")
    endif()
  endforeach()
  set(${out} "${_found}" PARENT_SCOPE)
endfunction()

# mavo_check_usd_features(<include dir> <where>): stops the configure when the USD lacks what the
# system builds on: imaging (its Hydra prim adapters) and Python support (its script modules and
# their registration), naming each that is missing.
function(mavo_check_usd_features include where)
  # Each feature: the targets and headers a build with it installs, and how to build it.
  set(_imaging_targets hd usdImaging)
  set(_imaging_headers pxr/usdImaging/usdImaging/primAdapter.h)
  set(_imaging_how "build USD with PXR_BUILD_IMAGING and PXR_BUILD_USD_IMAGING on")
  set(_imaging_label "imaging")
  set(_python_targets "")
  set(_python_headers pxr/base/tf/pyModule.h)
  set(_python_how "build USD with PXR_ENABLE_PYTHON_SUPPORT on")
  set(_python_label "Python support")
  set(_missing "")
  foreach(_f imaging python)
    set(_lacks "")
    if(_f STREQUAL "python")
      file(STRINGS "${include}/pxr/pxr.h" _define REGEX "^[ \t]*#[ \t]*define[ \t]+PXR_PYTHON_SUPPORT_ENABLED")
      if(NOT _define)
        list(APPEND _lacks "PXR_PYTHON_SUPPORT_ENABLED in pxr/pxr.h")
      endif()
    endif()
    foreach(_lib ${_${_f}_targets})
      if(NOT TARGET ${_lib})
        list(APPEND _lacks ${_lib})
      endif()
    endforeach()
    foreach(_header ${_${_f}_headers})
      if(NOT EXISTS "${include}/${_header}")
        list(APPEND _lacks ${_header})
      endif()
    endforeach()
    if(_lacks)
      list(JOIN _lacks ", " _what)
      list(APPEND _missing "${_${_f}_label} (no ${_what}: ${_${_f}_how})")
    endif()
  endforeach()
  if(_missing)
    list(JOIN _missing "; and " _what)
    message(FATAL_ERROR "USD at ${where} lacks what the system needs: ${_what}")
  endif()
endfunction()

# mavo_use_real_usd(): an installed USD's package; its libraries under the layer's usd_<name> names.
macro(mavo_use_real_usd)
  find_package(pxr CONFIG REQUIRED)
  mavo_folder_holding(_pxr_include pxr/pxr.h ${PXR_INCLUDE_DIRS})
  mavo_check_host_release(usd "USD" "${_pxr_include}" "${pxr_DIR}")
  mavo_check_usd_features("${_pxr_include}" "${pxr_DIR}")
  foreach(_lib ${MAVO_USD_LIBRARIES})
    if(TARGET ${_lib})
      add_library(usd_${_lib} INTERFACE IMPORTED GLOBAL)
      set_target_properties(usd_${_lib} PROPERTIES INTERFACE_LINK_LIBRARIES ${_lib})
    endif()
  endforeach()
endmacro()

macro(mavo_use_real_alembic)
  find_package(Alembic CONFIG REQUIRED)
  get_target_property(_abc_include Alembic::Alembic INTERFACE_INCLUDE_DIRECTORIES)
  mavo_folder_holding(_abc_config_include Alembic/Util/Config.h ${_abc_include})
  mavo_check_host_release(alembic "Alembic" "${_abc_config_include}" "${Alembic_DIR}")
  add_library(Alembic INTERFACE IMPORTED GLOBAL)
  set_target_properties(Alembic PROPERTIES INTERFACE_LINK_LIBRARIES Alembic::Alembic)
endmacro()

# mavo_select_hosts(): builds each host layer of platform/ whose real SDK was not named, and reaches
# the real SDK of the others. A layer builds under the real product's library names; tests drive it
# through its separate test-control headers, which system code never includes. MAVO_REAL_HOSTS
# lists the hosts given as real SDKs.
macro(mavo_select_hosts)
  set(MAVO_REAL_HOSTS "")
  # Folder under platform/, the variable naming its real SDK, and the product's name.
  set(_hosts maya MAYA_LOCATION Maya  arnold ARNOLD_ROOT Arnold  mtoa MTOA_ROOT MtoA
    usd pxr_DIR USD  alembic Alembic_DIR Alembic  mayausd MAYAUSD_LOCATION maya-usd)
  list(LENGTH _hosts _n)
  math(EXPR _last "${_n} - 1")
  foreach(_i RANGE 0 ${_last} 3)
    math(EXPR _j "${_i} + 1")
    math(EXPR _k "${_i} + 2")
    list(GET _hosts ${_i} _dir)
    list(GET _hosts ${_j} _var)
    list(GET _hosts ${_k} _label)
    if(${_var})
      message(STATUS "${_label}: the SDK at ${${_var}}")
      list(APPEND MAVO_REAL_HOSTS ${_dir})
      cmake_language(CALL mavo_use_real_${_dir})
    elseif(EXISTS ${PROJECT_SOURCE_DIR}/platform/${_dir}/CMakeLists.txt)
      add_subdirectory(${PROJECT_SOURCE_DIR}/platform/${_dir} ${PROJECT_BINARY_DIR}/platform/${_dir})
    endif()
  endforeach()
  # Layers of other products (none named above) build as they are.
  file(GLOB _platform_dirs LIST_DIRECTORIES true ${PROJECT_SOURCE_DIR}/platform/*)
  foreach(_d ${_platform_dirs})
    get_filename_component(_n ${_d} NAME)
    list(FIND _hosts ${_n} _known)
    if(_known EQUAL -1 AND IS_DIRECTORY ${_d} AND EXISTS ${_d}/CMakeLists.txt)
      add_subdirectory(${_d} ${PROJECT_BINARY_DIR}/platform/${_n})
    endif()
  endforeach()
  # The layers' own headers must declare the releases stated above, so that a layer and this file
  # cannot drift apart.
  foreach(_pair "maya;Maya;maya" "arnold;Arnold;arnold" "usd;USD;usd" "alembic;Alembic;alembic")
    list(GET _pair 0 _host)
    list(GET _pair 1 _label)
    if(NOT _host IN_LIST MAVO_REAL_HOSTS)
      mavo_check_host_release(${_host} "${_label}" ${PROJECT_SOURCE_DIR}/platform/${_host}/include
        "platform/${_host} (the host layer)")
    endif()
  endforeach()
endmacro()
