#pragma once

// Scene look-ups shared by the plug-in's nodes, commands and callbacks.

#include <maya/MObject.h>
#include <maya/MStatus.h>
#include <maya/MString.h>
#include <maya/MTypeId.h>

#include <cstdint>

namespace YmMavoHelpers {

/// The dependency node of type `id` named `name`, or the null object. A search that finds nothing
/// leaves success in `status`; a failing scene iterator is reported and leaves its status there.
MObject findDGNodeByNameAndTypeId(const MString& name, const MTypeId& id, MStatus& status);

/// A 32-bit stamp of a mesh's vertex, edge and polygon counts and its world-space points (CRC-32C of
/// the counts as little-endian 32-bit integers and each point as four little-endian doubles x, y, z,
/// w); 0 for the null object. Equal meshes give equal stamps, so a changed stamp means a changed mesh.
std::uint32_t meshStamp(MObject mesh);

}  // namespace YmMavoHelpers
