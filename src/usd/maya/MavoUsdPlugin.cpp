// The plug-in's entry points: they register the command "MavoUsdToMavo" and load the main plug-in.
// The prim writers, readers and chasers register with maya-usd in registry functions of their own
// source files, which USD runs when maya-usd first subscribes to each registry.
#include <maya/MFnPlugin.h>
#include <maya/MGlobal.h>
#include <maya/MObject.h>
#include <maya/MStatus.h>

#include <cstdio>

#include "MavoUsdToMavoCmd.h"
#include "YMMapManager.h"
#include "utils/MavoUtils.h"
#include "ymMavoBuildInfo.h"

MStatus initializePlugin(MObject obj) {
    // Grooms pass between this plug-in's copy of the groom code and ymMavo's: both must take their
    // storage from the heap, as ymMavo selects at its load, so that either copy can free what the
    // other allocated.
    YMMapManager::useWhichAllocator() = 0;
    MavoUtils::UseHeapStorage();
    char versionText[128];
    std::snprintf(versionText, sizeof versionText, "%s (build %s %s)", "ymMavoUsd " MAVO_USD_PRODUCT_VERSION,
                  __DATE__, __TIME__);
    MStatus status;
    MFnPlugin plugin(obj, kYmMavoVendor, versionText, "Any", &status);
    if (!status) return status;
    const MStatus registered =
        plugin.registerCommand(MavoUsdToMavoCmd::cmdString, MavoUsdToMavoCmd::creator, MavoUsdToMavoCmd::syntaxCreator);
    // The load status stays the command registration's; a main plug-in that cannot be loaded is
    // said, since none of its nodes can then be exported or imported.
    if (!MGlobal::executeCommand("loadPlugin -qt ymMavo", false, false))
        MGlobal::displayWarning("ymMavoUsd: the main plug-in ymMavo could not be loaded; its nodes cannot be "
                                "exported or imported until it is");
    return registered;
}

MStatus uninitializePlugin(MObject obj) {
    MFnPlugin plugin(obj, "Unknown", "Unknown", "Any");
    return plugin.deregisterCommand(MavoUsdToMavoCmd::cmdString);
}
