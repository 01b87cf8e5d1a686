#ifndef MAVOUSD_MAVOINTERSECTORQUERY_H
#define MAVOUSD_MAVOINTERSECTORQUERY_H

#include <pxr/base/gf/matrix4d.h>
#include <pxr/usd/usd/prim.h>
#include <pxr/usd/usd/timeCode.h>

#include <cstddef>
#include <vector>

#include "procedural/MavoFurGeoQuery.h"

class YMavoSubd;

/// The meshes a fur node clips its strands against (`mavoFur:intersectors`), collected once when
/// the procedural is built: the qualifying prims (active meshes, in target order) and one
/// fur-geometry query per prim at the same index. The caller owns the surfaces it updates.
class MavoIntersectorQuery {
public:
    explicit MavoIntersectorQuery(const jentra::MavoUsdFurNode& furNode);

    static void InitializeIntersectors(std::vector<PXR_NS::UsdPrim>& prims,
                                       std::vector<MavoFurGeoQuery>& queries,
                                       const jentra::MavoUsdFurNode& furNode);

    std::size_t getNumIntersectors() const { return intersectorPrims.size(); }

    /// Brings `surface` to intersector `index` at `time`, in the fur's local space (`furWorldXform`
    /// is the fur's world transform). A surface without faces first gets the mesh's default-time
    /// topology. False when the index is out of range or the topology does not read (the surface is
    /// then left without faces), or when the points, fewer than the topology's vertices, or the
    /// transform do not read (the surface keeps its topology and no new positions).
    bool updateInputIntersector(YMavoSubd& surface, std::size_t index, PXR_NS::UsdTimeCode time,
                                const PXR_NS::GfMatrix4d& furWorldXform) const;

    std::vector<PXR_NS::UsdPrim> intersectorPrims;
    std::vector<MavoFurGeoQuery> intersectorQueries;
};

#endif
