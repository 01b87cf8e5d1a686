# What `cmake --install` lays out under the prefix, for a studio to copy into place:
#
#   maya/ymMavo.mod, maya/ymMavo/{plug-ins,scripts,icons,documentation}   MAYA_MODULE_PATH=<prefix>/maya
#   lib/                                                   libymHelpers, libYmavoUsd
#   arnold/procedurals/                                    ARNOLD_PLUGIN_PATH=<prefix>/arnold/procedurals
#   mtoa/extensions/                                       MTOA_EXTENSIONS_PATH=<prefix>/mtoa/extensions
#   usd/plugInfo.json, usd/MavoUsd/resources/              PXR_PLUGINPATH_NAME=<prefix>/usd (libYmavoUsd)
#   python/                                                PYTHONPATH=<prefix>/python
#
# The hosts' own libraries are not installed: Maya, the renderer and USD bring them. A deliverable
# that is not built in this tree has no rule.
include(GNUInstallDirs)

set(MAVO_INSTALL_MODULE maya)
set(MAVO_INSTALL_PLUGINS ${MAVO_INSTALL_MODULE}/ymMavo/plug-ins)
set(MAVO_INSTALL_LIB lib)

# mavo_install_deliverable(<target> <destination> <rpath>): the rpath reaches the libraries of
# lib/ from where the deliverable is installed. Built against named SDKs, it also holds the folders
# of the SDK libraries it links (USD's lib/, Alembic's ...), so that a USD application or Python
# finds them without LD_LIBRARY_PATH, as in the build tree; over the layers, whose libraries are
# not installed, the host brings its own.
function(mavo_install_deliverable target destination rpath)
  if(NOT TARGET ${target})
    return()
  endif()
  set_target_properties(${target} PROPERTIES INSTALL_RPATH "${rpath}")
  if(MAVO_REAL_HOSTS)
    set_target_properties(${target} PROPERTIES INSTALL_RPATH_USE_LINK_PATH TRUE)
  endif()
  install(TARGETS ${target} LIBRARY DESTINATION ${destination} RUNTIME DESTINATION ${destination})
endfunction()

mavo_install_deliverable(ymHelpers ${MAVO_INSTALL_LIB} "$ORIGIN")
mavo_install_deliverable(YmavoUsd ${MAVO_INSTALL_LIB} "$ORIGIN")
mavo_install_deliverable(ymMavo ${MAVO_INSTALL_PLUGINS} "$ORIGIN/../../../lib")
mavo_install_deliverable(ymMavoUsd ${MAVO_INSTALL_PLUGINS} "$ORIGIN/../../../lib")
mavo_install_deliverable(MavoArnoldProcedural arnold/procedurals "$ORIGIN/../../lib")
mavo_install_deliverable(TrelixArnoldProcedural arnold/procedurals "$ORIGIN/../../lib")
mavo_install_deliverable(Mavo2Arnold mtoa/extensions "$ORIGIN/../../lib:$ORIGIN/../../maya/ymMavo/plug-ins")
mavo_install_deliverable(_MavoUsd python "$ORIGIN/../lib")
mavo_install_deliverable(_TrelixUsd python "$ORIGIN/../lib")

# The Maya module: the same description, scripts and icons folders as the build tree's module.
if(TARGET ymMavo)
  install(FILES ${MAVO_MODULE_DIR}/ymMavo.mod DESTINATION ${MAVO_INSTALL_MODULE})
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/src/maya/module/ DESTINATION ${MAVO_INSTALL_MODULE}/ymMavo)
  install(DIRECTORY DESTINATION ${MAVO_INSTALL_MODULE}/ymMavo/icons)
  # The command pages the build writes from the plug-in's help texts (tools/ymMavoDocs).
  if(TARGET ymMavoDocumentation)
    install(DIRECTORY ${MAVO_DOCUMENTATION_DIR}/ DESTINATION ${MAVO_INSTALL_MODULE}/ymMavo/documentation)
  endif()
endif()

# The USD plug-in folder: the build tree's own (src/usd/CMakeLists.txt), a top description that
# includes each plug-in's resources as USD's own plug-in folder does, and the library's description,
# whose paths reach lib/ from there.
if(TARGET YmavoUsd)
  install(FILES ${MAVO_USD_PLUGIN_ROOT}/plugInfo.json DESTINATION usd)
  install(DIRECTORY ${MAVO_USD_PLUGIN_DIR}/ DESTINATION usd/MavoUsd/resources)
endif()
