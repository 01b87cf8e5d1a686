#ifndef MAVOUSD_MAVOSKINNINGQUERY_H
#define MAVOUSD_MAVOSKINNINGQUERY_H

#include <pxr/base/gf/matrix4d.h>
#include <pxr/usd/sdf/path.h>
#include <pxr/usd/usd/attribute.h>
#include <pxr/usd/usd/attributeQuery.h>
#include <pxr/usd/usd/timeCode.h>

#include <memory>
#include <string>
#include <vector>

#include "procedural/MavoXformQuery.h"

class YMavoFur;

namespace YMavoSkinning {
class ControllerInterface;
}

namespace jentra {
class MavoUsdFurNode;
class MavoUsdSkinningCages;
class MavoUsdSkinningCurves;
class MavoUsdSkinningSurfaces;
}  // namespace jentra

/// One skinning prim tied to one skinning controller: handles of its binding and control
/// attributes, a query on its points and its transform stack. Bindings are read at the Default
/// time; controls and the pose at the evaluation time.
class MavoSkinningNodeQuery {
public:
    virtual ~MavoSkinningNodeQuery();
    /// Binds the groom's strands to the controller from the packed guide primitives; false, with the
    /// class's message on standard error and the controller untouched, when they do not read or do
    /// not fit together.
    virtual bool updateBindings(YMavoSkinning::ControllerInterface& controller, YMavoFur& fur) const;
    /// The control points at `time`, relative to `reference` (the fur geometry's world transform);
    /// false, with the reason in `why` and the controller untouched, while the controller is
    /// unbound or when the points (fewer than its control points, or one of them not finite) or
    /// the transform do not read.
    bool updatePose(YMavoSkinning::ControllerInterface& controller, PXR_NS::UsdTimeCode time,
                    const PXR_NS::GfMatrix4d& reference, std::string* why = nullptr) const;
    /// Envelope and profile when they read; cling power, wetness bias and re-root ratio (0 unread).
    bool updateControls(YMavoSkinning::ControllerInterface& controller, PXR_NS::UsdTimeCode time) const;

    PXR_NS::UsdAttribute bindPosePointsAttr;
    PXR_NS::UsdAttribute guidePrimClumpIdsAttr;
    PXR_NS::UsdAttribute clumpRegionAttr;
    PXR_NS::UsdAttribute envelopeAttr;
    PXR_NS::UsdAttribute clingPowerAttr;
    PXR_NS::UsdAttribute wetnessBiasAttr;
    PXR_NS::UsdAttribute guidesRerootRatioAttr;
    PXR_NS::UsdAttribute profileAttr;
    PXR_NS::UsdAttributeQuery pointsQuery;
    MavoXformQuery xformStack;

protected:
    template <class Schema>
    explicit MavoSkinningNodeQuery(const Schema& schema);
};

class MavoSkinningCurvesQuery : public MavoSkinningNodeQuery {
public:
    explicit MavoSkinningCurvesQuery(const jentra::MavoUsdSkinningCurves& schema);
    bool updateBindings(YMavoSkinning::ControllerInterface& controller, YMavoFur& fur) const override;
    PXR_NS::UsdAttribute curveVertexCountsAttr;
    PXR_NS::UsdAttribute degreeAttr;
};

class MavoSkinningSurfacesQuery : public MavoSkinningNodeQuery {
public:
    explicit MavoSkinningSurfacesQuery(const jentra::MavoUsdSkinningSurfaces& schema);
    bool updateBindings(YMavoSkinning::ControllerInterface& controller, YMavoFur& fur) const override;
    PXR_NS::UsdAttribute faceVertexCountsAttr;
    PXR_NS::UsdAttribute faceVertexIndicesAttr;
    PXR_NS::UsdAttribute guidePrimFaceCountsAttr;

protected:
    explicit MavoSkinningSurfacesQuery(const jentra::MavoUsdSkinningCages& schema);
};

class MavoSkinningCagesQuery : public MavoSkinningSurfacesQuery {
public:
    explicit MavoSkinningCagesQuery(const jentra::MavoUsdSkinningCages& schema);
    bool updateBindings(YMavoSkinning::ControllerInterface& controller, YMavoFur& fur) const override;
};

/// One skinning prim of a fur node: its query, the controller it drives (both owned) and its path.
struct MavoSkinningCacheEntry {
    MavoSkinningCacheEntry(MavoSkinningNodeQuery* q, YMavoSkinning::ControllerInterface* c,
                           const PXR_NS::SdfPath& p);
    MavoSkinningCacheEntry(MavoSkinningCacheEntry&& other) noexcept;
    MavoSkinningCacheEntry& operator=(MavoSkinningCacheEntry&&) = delete;
    ~MavoSkinningCacheEntry();

    MavoSkinningNodeQuery* query = nullptr;
    YMavoSkinning::ControllerInterface* controller = nullptr;
    PXR_NS::SdfPath primPath;
};

/// One entry per active skinning prim of the fur node (curves, then cages, then surfaces decide the
/// kind), in target order; targets with no prim or without a skinning kind are skipped.
void InitializeSkinningCache(std::vector<MavoSkinningCacheEntry>& cache,
                             const jentra::MavoUsdFurNode& furNode);

#endif
