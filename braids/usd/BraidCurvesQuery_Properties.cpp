// The reference curves and the braid property records of a braid-curves prim, all read at the
// default time: the inputs that do not change over time.
#include <pxr/base/gf/vec3f.h>

#include "core/BraidSettings.h"
#include "schema/BraidCurves.h"
#include "usd/BraidCurvesQueryInternals.h"

PXR_NAMESPACE_USING_DIRECTIVE

namespace orvo::trelix::usd {

namespace {

struct RefCurves {
    VtVec3fArray cvs;
    VtIntArray counts;
    VtDoubleArray knots;

    /// Reads the three arrays; true when they describe `numBraids` curves of at least 4 CVs each,
    /// with CV count + 2 knots per curve (the braid library's form).
    bool read(const UsdPrim& prim, std::size_t numBraids) {
        const jentra::trelix::usd::TokensType& tokens = *jentra::trelix::usd::Tokens;
        const UsdTimeCode t = UsdTimeCode::Default();
        const UsdAttribute a = prim.GetAttribute(tokens.refCurveCVs), b = prim.GetAttribute(tokens.refCurveVertexCounts),
                           c = prim.GetAttribute(tokens.refCurveKnots);
        if (!a || !a.Get(&cvs, t) || !b || !b.Get(&counts, t) || !c || !c.Get(&knots, t)) return false;
        if (counts.size() != numBraids) return false;
        std::uint64_t sum = 0;
        for (int n : counts) {
            if (n < 4) return false;
            sum += static_cast<std::uint64_t>(n);
        }
        return sum == cvs.size() && knots.size() == sum + 2 * static_cast<std::uint64_t>(numBraids);
    }
};

void Clear(CurveData& c) {
    c.cvs.clear();
    c.knots.clear();
    c.normalValues.clear();
    c.normalParams.clear();
    c.radiusValues.clear();
    c.radiusParams.clear();
}

}  // namespace

bool BraidCurvesQuery::Internals::refCurvesAreValid() const {
    VtIntArray counts, orders;
    VtDoubleArray knots;
    if (!readTopology(counts, orders, knots)) return false;
    RefCurves ref;
    return ref.read(prim, counts.size());
}

void BraidCurvesQuery::Internals::updateRefCurves(BraidSet& braids) const {
    const std::size_t n = braids.getNumBraids();
    RefCurves ref;
    if (!ref.read(prim, n)) {
        for (std::size_t i = 0; i < n; ++i)
            if (braids.getBraid(i)) Clear(braids.editBraidData(i)->refCurve);
        // The braid set builds its reference-pose strands only from reference curves it was given.
        braids.lockTopology = false;
        return;
    }
    std::size_t p = 0, k = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t c = static_cast<std::size_t>(ref.counts[i]);
        if (braids.getBraid(i)) {
            CurveData& curve = braids.editBraidData(i)->refCurve;
            curve.knots.assign(ref.knots.cdata() + k, ref.knots.cdata() + k + c + 2);
            curve.cvs.resize(4 * c);
            for (std::size_t j = 0; j < c; ++j) {
                const GfVec3f& q = ref.cvs[p + j];
                curve.cvs[4 * j + 0] = q[0];
                curve.cvs[4 * j + 1] = q[1];
                curve.cvs[4 * j + 2] = q[2];
                curve.cvs[4 * j + 3] = 1.0;
            }
        }
        p += c;
        k += c + 2;
    }
    const jentra::trelix::usd::TokensType& tokens = *jentra::trelix::usd::Tokens;
    SampleArrays<GfVec3d> normals;
    SampleArrays<double> radii;
    const UsdTimeCode t = UsdTimeCode::Default();
    normals.read(prim.GetAttribute(tokens.refNormalCounts), prim.GetAttribute(tokens.refNormalValues),
                 prim.GetAttribute(tokens.refNormalParams), t, n);
    radii.read(prim.GetAttribute(tokens.refRadiusCounts), prim.GetAttribute(tokens.refRadiusValues),
               prim.GetAttribute(tokens.refRadiusParams), t, n);
    normals.distribute(braids, &CurveData::normalValues, &CurveData::normalParams, &InputBraidData::refCurve);
    radii.distribute(braids, &CurveData::radiusValues, &CurveData::radiusParams, &InputBraidData::refCurve);
    braids.lockTopology = true;
}

void BraidCurvesQuery::Internals::updateBraidProperties(BraidSet& braids) const {
    const jentra::trelix::usd::TokensType& tk = *jentra::trelix::usd::Tokens;
    // Every field falls back to a new braid record's value.
    auto rd = [this](auto& field, const TfToken& name) {
        field = ReadOr<std::decay_t<decltype(field)>>(prim, name, field);
    };

    TuftProperties tuft;
    rd(tuft.TuftTieStart, tk.braidPropertiesTuftTieStart);
    rd(tuft.TuftTieLen, tk.braidPropertiesTuftTieLen);
    rd(tuft.TuftTieRadius, tk.braidPropertiesTuftTieRadius);
    rd(tuft.TuftTransitionLen, tk.braidPropertiesTuftTransitionLen);
    rd(tuft.TuftRadius, tk.braidPropertiesTuftRadius);
    rd(tuft.TuftThickness, tk.braidPropertiesTuftThickness);

    HullProperties hull;
    rd(hull.StrandsSmoothness, tk.braidPropertiesStrandsSmoothness);
    rd(hull.FlyAwayLoopOffset, tk.braidPropertiesFlyAwayLoopOffset);

    FiberProperties fiber;
    rd(fiber.NumFibers, tk.braidPropertiesNumFibers);
    rd(fiber.FlyAwayLoopProbability, tk.braidPropertiesFlyAwayLoopProbability);
    rd(fiber.FlyAwayLoopVariance, tk.braidPropertiesFlyAwayLoopVariance);
    rd(fiber.FlyAwayTipProbability, tk.braidPropertiesFlyAwayTipProbability);
    rd(fiber.FlyAwayTipVariance, tk.braidPropertiesFlyAwayTipVariance);
    rd(fiber.FlyAwayTipLength, tk.braidPropertiesFlyAwayTipLength);
    rd(fiber.FlyAwayTipClustering, tk.braidPropertiesFlyAwayTipClustering);
    rd(fiber.FlyAwayTipClusterSkipRatio, tk.braidPropertiesFlyAwayTipClusterSkipRatio);
    rd(fiber.FlyAwayTipNumClusters, tk.braidPropertiesFlyAwayTipNumClusters);
    rd(fiber.FiberTwisting, tk.braidPropertiesFiberTwisting);
    rd(fiber.FiberWidth, tk.braidPropertiesFiberWidth);
    rd(fiber.FiberTipScale, tk.braidPropertiesFiberTipScale);
    rd(fiber.FiberTipScaleOffset, tk.braidPropertiesFiberTipScaleOffset);
    rd(fiber.FiberTipRetraction, tk.braidPropertiesFiberTipRetraction);
    rd(fiber.FiberTipRetractionRange, tk.braidPropertiesFiberTipRetractionRange);
    rd(fiber.FiberTipCapExtent, tk.braidPropertiesFiberTipCapExtent);
    rd(fiber.FiberTipCapShape, tk.braidPropertiesFiberTipCapShape);

    ScalpProperties scalp;
    rd(scalp.ScalpConnectionLength, tk.braidPropertiesScalpConnectionLength);

    StandardBraidLayoutParameters layout;
    rd(layout.NumStrands, tk.braidLayoutNumStrands);
    rd(layout.KnotSize, tk.braidLayoutKnotSize);
    rd(layout.KnotOffset, tk.braidLayoutKnotOffset);
    rd(layout.KnotHeterogeneity, tk.braidLayoutKnotHeterogeneity);
    rd(layout.BraidRadius, tk.braidLayoutBraidRadius);
    rd(layout.BraidThickness, tk.braidLayoutBraidThickness);
    rd(layout.StrandsRadius, tk.braidLayoutStrandsRadius);
    rd(layout.StrandsThickness, tk.braidLayoutStrandsThickness);
    rd(layout.StrandsHeterogeneityFreq, tk.braidLayoutStrandsHeterogeneityFreq);
    rd(layout.StrandsHeterogeneityRange, tk.braidLayoutStrandsHeterogeneityRange);

    // Prims of schema version 1 give a sample count; later ones the sampling rate itself.
    const jentra::trelix::usd::BraidCurves schema(prim);
    bool current = false;
    if (schema) {
        const UsdAttribute attr = prim.GetAttribute(tk.braidSchemaVersion);
        int version = 1;
        current = attr && attr.Get(&version, UsdTimeCode::Default()) && version != 1;
    }
    CurveProperties curve;
    CurvePropertiesV1 curveV1;
    if (current) {
        rd(curve.SamplingRate, tk.braidPropertiesSamplingRate);
        rd(curve.MaxNumSamples, tk.braidPropertiesMaxNumSamples);
        rd(curve.NumRadialDiv, tk.braidPropertiesNumRadialDiv);
        rd(curve.RandomSeed, tk.braidPropertiesRandomSeed);
        rd(curve.Tapering, tk.braidPropertiesTapering);
        rd(curve.FreqScaling, tk.braidPropertiesFreqScaling);
    } else {
        curveV1.NumSamples = ReadOr<int>(prim, tk.braidPropertiesNumSamples, 500);
        curveV1.NumRadialDiv = static_cast<std::uint32_t>(ReadOr<int>(prim, tk.braidPropertiesNumRadialDiv, 16));
        curveV1.RandomSeed = static_cast<std::uint32_t>(ReadOr<int>(prim, tk.braidPropertiesRandomSeed, 0));
        rd(curveV1.Tapering, tk.braidPropertiesTapering);
        rd(curveV1.FreqScaling, tk.braidPropertiesFreqScaling);
    }

    for (std::size_t i = 0; i < braids.getNumBraids(); ++i) {
        if (!braids.getBraid(i)) continue;
        InputBraidData& b = *braids.editBraidData(i);
        if (current)
            b.updateBraidProperties(curve);
        else
            b.updateBraidProperties(curveV1);
        b.updateBraidProperties(tuft);
        b.updateBraidProperties(hull);
        b.updateBraidProperties(fiber);
        b.updateBraidProperties(scalp);
        b.updateBraidProperties(layout);
        // A pipeline writes these attributes without the editor's limits: they are held as the Maya
        // attributes' values are.
        AdmitBraidSettings(b);
    }
}

}  // namespace orvo::trelix::usd
