#include "usd/BraidWindMotionQuery.h"

#include <pxr/base/gf/vec3d.h>
#include <pxr/base/gf/vec3f.h>
#include <pxr/base/vt/array.h>
#include <pxr/usd/usd/attribute.h>
#include <pxr/usd/usd/relationship.h>
#include <pxr/usd/usd/stage.h>

#include "core/BraidSet.h"
#include "schema/BraidCurves.h"
#include "schema/BraidWindMotion.h"
#include "utils/MavoUtils.h"

PXR_NAMESPACE_USING_DIRECTIVE

namespace orvo::trelix::usd {

struct BraidWindMotionQuery::Internals {
    UsdPrim windMotionPrim;
    UsdAttribute velocitiesAttr;

    /// The sixteen wind attributes in the order they are asked whether they vary.
    std::vector<UsdAttribute> windAttributes() const {
        const jentra::trelix::usd::BraidWindMotion w(windMotionPrim);
        return {w.GetWindDirectionAttr(),        w.GetWindMotionTimeAttr(),        w.GetWindMotionEnvelopeAttr(),
                w.GetWindRandomSeedAttr(),       w.GetWindBearingRangeAttr(),      w.GetWindPitchRangeAttr(),
                w.GetWindSpeedMinAttr(),         w.GetWindSpeedMaxAttr(),          w.GetWindSpeedDistrBalanceAttr(),
                w.GetWindSpeedDistrBiasAttr(),   w.GetWindChangeRateAttr(),        w.GetWindTurbulenceRatioAttr(),
                w.GetFiberStiffnessAttr(),       w.GetFiberSwayingAmplitudeAttr(), w.GetWindRelativeMotionScaleAttr(),
                w.GetWindSelfCollisionAvoidanceAttr()};
    }
};

namespace {

template <class T>
void ReadAt(const UsdAttribute& attr, UsdTimeCode time, T& field) {
    T value;
    if (attr && attr.Get(&value, time)) field = value;
}

}  // namespace

BraidWindMotionQuery::BraidWindMotionQuery(const jentra::trelix::usd::BraidCurves& curves)
    : internals(std::make_unique<Internals>()) {
    const UsdRelationship rel = curves.GetWindMotionNodeRel();
    SdfPathVector targets;
    if (rel && rel.GetForwardedTargets(&targets)) {
        const UsdStagePtr stage = rel.GetStage();
        for (const SdfPath& path : targets) {
            const UsdPrim prim = stage->GetPrimAtPath(path);
            if (prim && jentra::trelix::usd::BraidWindMotion(prim)) {
                internals->windMotionPrim = prim;
                break;
            }
        }
    }
    internals->velocitiesAttr = curves.GetVelocitiesAttr();
}

BraidWindMotionQuery::~BraidWindMotionQuery() = default;

bool BraidWindMotionQuery::windMotionIsTimeVarying() const {
    const Internals& in = *internals;
    if (!in.windMotionPrim) return false;
    if (in.velocitiesAttr && in.velocitiesAttr.ValueMightBeTimeVarying()) return true;
    for (const UsdAttribute& a : in.windAttributes())
        if (a && a.ValueMightBeTimeVarying()) return true;
    return false;
}

bool BraidWindMotionQuery::getWindMotionTimeSamples(std::vector<double>& times, const GfInterval& interval) const {
    const Internals& in = *internals;
    if (!in.windMotionPrim) return false;
    times.clear();
    if (in.velocitiesAttr && !in.velocitiesAttr.GetTimeSamplesInInterval(interval, &times)) times.clear();
    std::vector<double> scratch;
    for (const UsdAttribute& a : in.windAttributes()) {
        scratch.clear();
        if (a && a.GetTimeSamplesInInterval(interval, &scratch)) MavoUtils::MergeTimeSamples(times, scratch);
    }
    return true;
}

void BraidWindMotionQuery::updateInputWindMotionProperties(BraidSet& braids, UsdTimeCode time) const {
    const Internals& in = *internals;
    const std::size_t n = braids.getNumBraids();
    if (!in.windMotionPrim) {
        for (std::size_t i = 0; i < n; ++i)
            if (braids.getBraid(i)) static_cast<SingleBraidData&>(*braids.editBraidData(i)).windMotion.reset();
        return;
    }
    // Unreadable settings keep a new record's values, which are the library's wind defaults.
    WindMotionProperties p;
    const std::vector<UsdAttribute> a = in.windAttributes();
    GfVec3d direction(p.WindDirX, p.WindDirY, p.WindDirZ);
    ReadAt(a[0], time, direction);
    p.WindDirX = direction[0];
    p.WindDirY = direction[1];
    p.WindDirZ = direction[2];
    ReadAt(a[1], time, p.WindMotionTime);
    ReadAt(a[2], time, p.WindMotionEnvelope);
    int seed = p.WindRandomSeed;
    ReadAt(a[3], time, seed);
    p.WindRandomSeed = seed;
    ReadAt(a[4], time, p.WindBearingRange);
    ReadAt(a[5], time, p.WindPitchRange);
    ReadAt(a[6], time, p.WindSpeedMin);
    ReadAt(a[7], time, p.WindSpeedMax);
    ReadAt(a[8], time, p.WindSpeedDistrBalance);
    ReadAt(a[9], time, p.WindSpeedDistrBias);
    ReadAt(a[10], time, p.WindChangeRate);
    ReadAt(a[11], time, p.WindTurbulenceRatio);
    ReadAt(a[12], time, p.FiberStiffness);
    ReadAt(a[13], time, p.FiberSwayingAmplitude);
    ReadAt(a[14], time, p.WindRelativeMotionScale);
    ReadAt(a[15], time, p.WindSelfCollisionAvoidance);

    VtVec3fArray velocities;
    if (!in.velocitiesAttr || !in.velocitiesAttr.Get(&velocities, time)) velocities.clear();
    std::size_t offset = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (!braids.getBraid(i)) continue;
        // The slot holds a braid, so the input record is the braid's own.
        SingleBraidData& b = static_cast<SingleBraidData&>(*braids.editBraidData(i));
        if (!b.windMotion) b.windMotion = std::make_unique<WindMotionData>();
        b.windMotion->properties = p;
        // The velocities follow the prim's points: one per control point, in curve order.
        const std::size_t m = b.curve.cvs.size() / 4;
        std::vector<double>& v = b.windMotion->curveVelocities;
        if (offset + m > velocities.size()) {
            v.clear();
        } else {
            v.resize(3 * m);
            for (std::size_t j = 0; j < m; ++j)
                for (int k = 0; k < 3; ++k) v[3 * j + k] = velocities[offset + j][k];
        }
        offset += m;
    }
}

}  // namespace orvo::trelix::usd
