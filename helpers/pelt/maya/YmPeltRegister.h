#pragma once
// Registration of the helper library's pelt command, node and draw override under the calling
// plug-in. Calls are counted: only the first initialisation registers and only the
// uninitialisation that brings the count back to 0 deregisters, so several plug-ins may share
// the library.

#include <maya/MApiNamespace.h>
#include <maya/MObject.h>
#include <maya/MStatus.h>

MStatus initializePlugin_pelt(MObject obj, MFnPlugin& plugin);
MStatus uninitializePlugin_pelt(MObject obj, MFnPlugin& plugin);
