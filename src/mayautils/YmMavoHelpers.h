#pragma once

// Scene look-ups shared by the plug-in's nodes, commands and callbacks.

#include <maya/MObject.h>
#include <maya/MStatus.h>
#include <maya/MString.h>
#include <maya/MTypeId.h>

namespace YmMavoHelpers {

/// The dependency node of type `id` named `name`, or the null object. A search that finds nothing
/// leaves success in `status`; a failing scene iterator is reported and leaves its status there.
MObject findDGNodeByNameAndTypeId(const MString& name, const MTypeId& id, MStatus& status);

}  // namespace YmMavoHelpers
