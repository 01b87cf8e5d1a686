#pragma once

// A mesh for painting per-strand values: the groom's surface control mesh with a share of the strand
// roots inserted as vertices, kept Delaunay, handed to Maya in world space.

#include <maya/MObject.h>

#include "YMavoMesh.h"

class YMavoFur;

namespace YmPaintMesh {

/// The triangulated control mesh of the groom's surface (limit positions of the control vertices)
/// with the roots of the first round(strands * fraction) strands inserted, in the groom's space.
/// False, with the mesh emptied, for a groom without a surface.
bool BuildPaintTriangles(const YMavoFur& groom, double fraction, YMavoMesh::Mesh& mesh);

/// The paint mesh made in Maya under `parent` (a new transform when null or the null object); the
/// null object for a groom without a surface.
MObject CreatePaintMeshFromStrandRoots(const YMavoFur& groom, double fraction, MObject* parent);

}  // namespace YmPaintMesh
