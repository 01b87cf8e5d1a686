#ifndef MAVOUSD_MAVOUTILS_H
#define MAVOUSD_MAVOUTILS_H

#include <pxr/usd/usd/prim.h>
#include <pxr/usd/usdGeom/mesh.h>

#include <cstdint>
#include <vector>

class YMavoSubd;

/// Helpers the USD library's evaluation and commands share.
namespace MavoUtils {

/// The mesh's default-time topology as the surface takes it: false when either array does not
/// read at the Default time, a count or index is negative, or the counts' sum differs from the
/// number of indices.
bool ReadMeshTopology(const PXR_NS::UsdGeomMesh& mesh, std::vector<std::uint32_t>& counts,
                      std::vector<std::uint32_t>& indices);

/// Fills `subd` from a mesh prim: default-time topology, earliest-time points and the first indexed
/// UV set of "map1" and "st". False, with the surface untouched, when the prim is no mesh, its
/// topology does not read or is refused by the surface, or its points are fewer than the
/// topology's vertices; an unusable UV set is no failure.
bool UsdMeshToSubd(YMavoSubd& subd, const PXR_NS::UsdPrim& prim);

/// Merges the ascending `more` into the ascending `times`, each value once.
void MergeTimeSamples(std::vector<double>& times, const std::vector<double>& more);

}  // namespace MavoUtils

#endif
