/*
 * Runs the dirty-bit pipeline that keeps one braid set in step with its prims. Bits in dirtyFlags
 * carry the control: an input step calls its query, clears its own bit and marks the stages or
 * outputs that depend on it, and a stage step later in the same update consumes those marks. The
 * steps must therefore run in the order update gives them, inputs before stages. Output bits are
 * only set here, so they pile up across updates until whoever builds the arrays clears them. All
 * bits start set, so the first update runs every step whatever its time.
 */
#include "usd/BraidProcedural.h"

#include <pxr/base/tf/diagnostic.h>
#include <pxr/usd/usd/attribute.h>
#include <pxr/usd/usd/prim.h>

#include <cmath>
#include <limits>
#include <string>

#include "core/DebrisGenerator.h"
#include "core/FiberBundle.h"
#include "core/FibersGenerator.h"
#include "core/Strand.h"
#include "schema/BraidCurves.h"
#include "schema/BraidTokens.h"
#include "usd/Primvars.h"
#include "utils/MavoUtils.h"

PXR_NAMESPACE_USING_DIRECTIVE

namespace orvo::trelix::usd {

unsigned ReadRenderMode(const UsdPrim& prim) {
    const jentra::trelix::usd::TokensType& tk = *jentra::trelix::usd::Tokens;
    const UsdAttribute attr = prim.GetAttribute(tk.renderMode);
    TfToken mode;
    // A missing attribute or value gives strands, while a token outside the three known ones falls
    // through to the last line and disables rendering.
    if (!attr || !attr.Get(&mode, UsdTimeCode::Default())) return 1;
    if (mode == tk.renderModeDisabled) return 0;
    if (mode == tk.renderModeStrands) return 1;
    if (mode == tk.renderModeFibers) return 2;
    return 0;
}

// A mode of 0 to 2 wins over the prim, so 0 stays disabled even where the prim asks for fibers,
// while 3 or more reads the prim. The mask cuts the primvar flags to the 30 bits their field
// holds; the mode fits its 2 bits because ReadRenderMode returns at most 2.
BraidProcedural::BraidProcedural(const jentra::trelix::usd::BraidCurves& curves, unsigned mode,
                                 unsigned extraPrimvarFlags)
    : authoredPrimvars(GetAuthoredPrimvars(curves.GetPrim())),
      primvarFlags((extraPrimvarFlags | GetEnforcedPrimvars(curves.GetPrim())) & 0x3FFFFFFFu),
      renderMode(mode <= 2 ? mode : ReadRenderMode(curves.GetPrim())),
      curvesQuery(curves),
      debrisQuery(curves),
      deformerQuery(curves),
      windMotionQuery(curves),
      lastTime(std::numeric_limits<double>::quiet_NaN()) {}

BraidProcedural::~BraidProcedural() = default;

std::uint32_t BraidProcedural::identifyDirtyOutputFlags(std::uint32_t inputFlags) const {
    return IdentifyDirtyOutputFlags(inputFlags, braidSet.lockTopology);
}

// Asks the queries and not the braid set, the reference state included, so the answer does not
// depend on an update having filled the set.
std::uint32_t BraidProcedural::detectTimeVaryingProperties() const {
    std::uint32_t bits = 0;
    if (curvesQuery.pointsAreTimeVarying()) bits |= InputCurvesPoints;
    if (curvesQuery.samplesAreTimeVarying()) bits |= InputCurvesSamples;
    if (curvesQuery.xformIsTimeVarying()) bits |= InputWorldXform;
    if (deformerQuery.deformerIsTimeVarying()) bits |= InputDeformerPose;
    if (windMotionQuery.windMotionIsTimeVarying()) bits |= InputWindMotion;
    return bits | IdentifyDirtyOutputFlags(bits, curvesQuery.refCurvesAreValid());
}

// timeVaryingFlags starts at 0, so until this has been called a new time marks nothing dirty and
// update keeps the values it last read.
std::uint32_t BraidProcedural::updateTimeVaryingProperties() {
    timeVaryingFlags = detectTimeVaryingProperties();
    return timeVaryingFlags;
}

// A failed curve query empties the list, so entries the caller passed in do not survive as
// samples; deformer samples can still be merged into the emptied list.
void BraidProcedural::getCurveTimeSamples(std::vector<double>& times, const GfInterval& interval) const {
    if (!curvesQuery.getCurveTimeSamples(times, interval)) times.clear();
    std::vector<double> deformer;
    if (deformerQuery.getDeformerTimeSamples(deformer, interval) && !deformer.empty())
        MavoUtils::MergeTimeSamples(times, deformer);
}

void BraidProcedural::getXformTimeSamples(std::vector<double>& times, const GfInterval& interval) const {
    if (!curvesQuery.getXformTimeSamples(times, interval)) times.clear();
}

bool BraidProcedural::update(UsdTimeCode time) {
    // The default time code is NaN here; USD refuses to hand out its value.
    const double t = time.IsDefault() ? std::numeric_limits<double>::quiet_NaN() : time.GetValue();
    // Default time codes are NaN and equal one another here; numbers compare exactly.
    const bool same = (std::isnan(t) && std::isnan(lastTime)) || t == lastTime;
    // With only the curve points varying, going from time 1 to time 2 sets InputCurvesPoints
    // again, which leads through StageStrandsPoints to the strands. Repeating time 2 adds nothing,
    // and only bits set in between are worked off.
    if (!same) {
        dirtyFlags |= timeVaryingFlags;
        lastTime = t;
    }
    // Each step returns true even when it had nothing to do, so the chain runs to its end. The
    // world transform comes before the deformer apply, which reads worldXform, and the strands
    // come before the debris and the deformer bindings.
    return updateStaticAttributes() && updateCurvesPoints(time) && updateCurvesSamples(time) &&
           updateDeformerPose(time) && updateWindMotionProperties(time) && updateWorldXform(time) && updateStrands() &&
           updateDebrisInstances() && updateDeformerBindings() && updateDeformerApply(time);
}

// These steps take no time code. Topology goes first because it marks the reference curves and
// braid properties again, and both are then read in this same pass.
bool BraidProcedural::updateStaticAttributes() {
    return updateCurvesTopology() && updateRefCurves() && updateBraidProperties() && updateDebrisProperties() &&
           updateDeformerBindPose();
}

bool BraidProcedural::updateCurvesTopology() {
    if (!(dirtyFlags & InputCurvesTopology)) return true;
    curvesQuery.updateInputCurvesTopology(braidSet);
    dirtyFlags &= ~std::uint32_t(InputCurvesTopology);
    // Re-reading the topology makes everything read per curve stale, so points and samples are
    // marked too, even if their sources did not change.
    dirtyFlags |= InputBraidProperties | InputRefCurves | InputCurvesPoints | InputCurvesSamples;
    return true;
}

bool BraidProcedural::updateRefCurves() {
    if (!(dirtyFlags & InputRefCurves)) return true;
    curvesQuery.updateInputRefCurves(braidSet);
    dirtyFlags &= ~std::uint32_t(InputRefCurves);
    dirtyFlags |= StageStrandsRebuild | StageStrandsPoints;
    return true;
}

bool BraidProcedural::updateBraidProperties() {
    if (!(dirtyFlags & InputBraidProperties)) return true;
    curvesQuery.updateInputBraidProperties(braidSet);
    dirtyFlags &= ~std::uint32_t(InputBraidProperties);
    // Asks for the rebuild outright, so changed properties rebuild the strands even with locked
    // topology, where moved points alone would not.
    dirtyFlags |= StageStrandsRebuild | StageStrandsPoints;
    return true;
}

bool BraidProcedural::updateDebrisProperties() {
    if (!(dirtyFlags & InputDebrisProperties)) return true;
    const std::size_t n = debrisQuery.getNumDebrisNodes();
    for (std::size_t i = 0; i < n; ++i) debrisQuery.updateInputDebrisProperties(braidSet, i);
    dirtyFlags &= ~std::uint32_t(InputDebrisProperties);
    // Each slot just read had its instances cleared, and the debris stage fills them again.
    // Without debris prims there is nothing to place, so the stage is not asked for.
    if (n > 0) dirtyFlags |= StageDebrisInstances;
    return true;
}

// Only passes the mark on; the reference guides are read in updateDeformerBindings, after the
// strands have been updated.
bool BraidProcedural::updateDeformerBindPose() {
    if (!(dirtyFlags & InputDeformerBindPose)) return true;
    dirtyFlags &= ~std::uint32_t(InputDeformerBindPose);
    dirtyFlags |= StageDeformerBindings;
    return true;
}

bool BraidProcedural::updateCurvesPoints(UsdTimeCode time) {
    if (!(dirtyFlags & InputCurvesPoints)) return true;
    curvesQuery.updateInputCurvesPoints(braidSet, time);
    dirtyFlags &= ~std::uint32_t(InputCurvesPoints);
    dirtyFlags |= StageStrandsPoints;
    return true;
}

bool BraidProcedural::updateCurvesSamples(UsdTimeCode time) {
    if (!(dirtyFlags & InputCurvesSamples)) return true;
    curvesQuery.updateInputCurvesSamples(braidSet, time);
    dirtyFlags &= ~std::uint32_t(InputCurvesSamples);
    // Marks the pose alone, so changed samples do not force a rebuild even when the topology is
    // unlocked.
    dirtyFlags |= StageStrandsPose;
    return true;
}

// Reads nothing yet, because moving the guides into the curves' space needs the worldXform of this
// time, which a later step fetches.
bool BraidProcedural::updateDeformerPose(UsdTimeCode) {
    if (!(dirtyFlags & InputDeformerPose)) return true;
    dirtyFlags &= ~std::uint32_t(InputDeformerPose);
    dirtyFlags |= StageDeformerApply;
    return true;
}

bool BraidProcedural::updateWindMotionProperties(UsdTimeCode time) {
    if (!(dirtyFlags & InputWindMotion)) return true;
    windMotionQuery.updateInputWindMotionProperties(braidSet, time);
    dirtyFlags &= ~std::uint32_t(InputWindMotion);
    // Wind motion has no stage of its own, so the outputs that use it are marked directly.
    dirtyFlags |= OutputFiberPoints | OutputDebrisXforms;
    return true;
}

bool BraidProcedural::updateWorldXform(UsdTimeCode time) {
    if (!(dirtyFlags & InputWorldXform)) return true;
    double m[16];
    // An unreadable transform stack gives what the walk could gather; the flag is not looked at.
    curvesQuery.getWorldXform(m, time);
    // The array is row after row: m[12], m[13] and m[14] land in row 3, the translation in USD's
    // row-vector form.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) worldXform[r][c] = m[4 * r + c];
    dirtyFlags &= ~std::uint32_t(InputWorldXform);
    dirtyFlags |= OutputWorldXform;
    return true;
}

bool BraidProcedural::updateStrands() {
    const std::uint32_t stages = StageStrandsRebuild | StageStrandsPose | StageStrandsPoints;
    if (!(dirtyFlags & stages)) return true;
    const bool locked = braidSet.lockTopology;
    // Moved points always need a new pose, but a rebuild only when the topology is unlocked. With
    // locked topology and only StageStrandsPoints set, the rebuild argument below is false.
    if (dirtyFlags & StageStrandsPoints) {
        dirtyFlags |= StageStrandsPose;
        if (!locked) dirtyFlags |= StageStrandsRebuild;
    }
    if (dirtyFlags & StageStrandsRebuild) dirtyFlags |= 0x1E2800u;
    // The unlocked mask is contained in the rebuild mask above, so after a rebuild it adds
    // nothing; the locked mask also holds 0x400000, which neither of the others has.
    if (dirtyFlags & StageStrandsPose) dirtyFlags |= locked ? 0x540000u : 0x1C2800u;
    braidSet.updateAllEmptyBraidStrands(true, (dirtyFlags & StageStrandsRebuild) != 0);
    // A refused braid is only warned about: the loop goes on to the others and update still
    // succeeds.
    for (std::size_t i = 0; i < braidSet.getNumBraids(); ++i) {
        const std::string refusal = braidSet.strandRefusal(i);
        if (!refusal.empty())
            TF_WARN("BraidProcedural - %s: %s", curvesQuery.getBraidCurvesPrim().GetPath().GetText(),
                    refusal.c_str());
    }
    // Cleared last, since the choices above and the rebuild argument still read these bits.
    dirtyFlags &= ~stages;
    return true;
}

bool BraidProcedural::updateDebrisInstances() {
    if (!(dirtyFlags & StageDebrisInstances)) return true;
    braidSet.updateAllEmptyBraidDebris(false);
    // A slot refused its instances is left out of every debris output; said once per placement.
    for (std::size_t i = 0; i < braidSet.getNumBraids(); ++i) {
        const SingleBraidData* b = braidSet.getBraid(i);
        if (!b) continue;
        // A slot may be null, and a nonzero byte count is what marks a refusal.
        for (std::size_t d = 0; d < b->debris.size(); ++d)
            if (b->debris[d] && b->debris[d]->refused.bytes != 0) {
                const DebrisRefusal& r = b->debris[d]->refused;
                TF_WARN("BraidProcedural - %s: braid %zu, debris slot %zu: %llu instances (%llu bytes) would take "
                        "more than the %llu bytes a debris slot may take now; they are left out",
                        curvesQuery.getBraidCurvesPrim().GetPath().GetText(), i, d,
                        static_cast<unsigned long long>(r.instances), static_cast<unsigned long long>(r.bytes),
                        static_cast<unsigned long long>(r.bound));
            }
    }
    dirtyFlags &= ~std::uint32_t(StageDebrisInstances);
    dirtyFlags |= OutputDebrisTopology | OutputDebrisXforms;
    return true;
}

bool BraidProcedural::updateDeformerBindings() {
    if (!(dirtyFlags & StageDeformerBindings)) return true;
    deformerQuery.updateDeformerBindings(braidSet);
    dirtyFlags &= ~std::uint32_t(StageDeformerBindings);
    // New bindings hold no current pose, so the apply step right after this one must run even if
    // the pose input was unchanged.
    dirtyFlags |= StageDeformerApply;
    return true;
}

// The guide pose is read here and not in updateDeformerPose, so one read serves both a changed
// pose and fresh bindings. The debris matrices are marked along with the fiber points because the
// debris is baked on the fibers.
bool BraidProcedural::updateDeformerApply(UsdTimeCode time) {
    if (!(dirtyFlags & StageDeformerApply)) return true;
    deformerQuery.updateDeformerPose(braidSet, time, worldXform);
    dirtyFlags &= ~std::uint32_t(StageDeformerApply);
    dirtyFlags |= OutputFiberPoints | OutputDebrisXforms;
    return true;
}

}  // namespace orvo::trelix::usd
