#pragma once
// Registration of the helper library's vertex-copy command and node under the calling plug-in.
// Calls are counted: only the first initialisation registers and only the uninitialisation that
// brings the count back to 0 deregisters, so several plug-ins may share the library.

#include <maya/MApiNamespace.h>
#include <maya/MObject.h>
#include <maya/MStatus.h>

MStatus initializePlugin_vertcopy(MObject obj, MFnPlugin& plugin);
MStatus uninitializePlugin_vertcopy(MObject obj, MFnPlugin& plugin);

namespace ymVertCopy {

/// The MEL block that makes the two weight maps paintable on NURBS surfaces and meshes.
extern const char* const kPaintSetupScript;

/// Raises a soft stack limit below 64 MiB to 64 MiB, or to the hard limit when that is lower.
void raiseStackLimit();

}  // namespace ymVertCopy
