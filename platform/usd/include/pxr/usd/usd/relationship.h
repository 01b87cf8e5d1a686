#ifndef PXR_USD_USD_RELATIONSHIP_H
#define PXR_USD_USD_RELATIONSHIP_H

#include "pxr/pxr.h"
#include "pxr/usd/sdf/path.h"
#include "pxr/usd/usd/api.h"
#include "pxr/usd/usd/common.h"
#include "pxr/usd/usd/property.h"

#include <vector>

PXR_NAMESPACE_OPEN_SCOPE

/// A property whose value is a list of paths to other prims and properties, composed from the
/// "targetPaths" list ops of the stage's layers.
class UsdRelationship : public UsdProperty {
public:
    UsdRelationship() = default;

    /// Adds the target to the edit target's list op at the given place; a relative path is
    /// anchored at the relationship's prim.
    USD_API bool AddTarget(const SdfPath &target, UsdListPosition position = UsdListPositionBackOfPrependList) const;
    /// Removes the target from the edit target's lists and records its deletion, so weaker
    /// layers' opinions of it are removed too.
    USD_API bool RemoveTarget(const SdfPath &target) const;
    /// Authors an explicit list of targets.
    USD_API bool SetTargets(const SdfPathVector &targets) const;
    /// Drops the edit target's target opinion; with removeSpec, the relationship spec too.
    USD_API bool ClearTargets(bool removeSpec) const;

    /// The composed targets (weakest layer's list op first, each stronger one applied on top).
    USD_API bool GetTargets(SdfPathVector *targets) const;
    /// The targets with every target that is itself a relationship replaced by that
    /// relationship's forwarded targets; a relationship already followed is not followed again
    /// (so cycles end) and repeats are kept once, at their first place.
    USD_API bool GetForwardedTargets(SdfPathVector *targets) const;
    USD_API bool HasAuthoredTargets() const;

private:
    friend class UsdPrim;
    friend class UsdStage;
    UsdRelationship(UsdStage *stage, const SdfPath &path) : UsdProperty(stage, path, SdfSpecTypeRelationship) {}
};

typedef std::vector<UsdRelationship> UsdRelationshipVector;

PXR_NAMESPACE_CLOSE_SCOPE

#endif
