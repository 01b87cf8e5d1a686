#pragma once
// For the fuzz targets that evaluate braids read from a prim: what one evaluation of a braid set
// may take. The braid library sizes a braid's strands and fibers from its settings and refuses what
// exceeds its own bounds before allocating; in the fuzz build those bounds are scaled down
// (core/BoundScale.h), so that the inputs evaluated here reach the refusals. A set is evaluated when
// what the library would admit fits: the bytes of its strands and fibers, the pairs of samples and
// neighbouring sections its hulls visit, and the hull work the hull generator weighs. What the
// library refuses costs only its weighing and is evaluated: a count of two billion fibers, a
// smoothness of 1e12 or a ray reach of a million radii is refused by the library, not skipped here.

#include <core/Braid.h>
#include <core/BraidNode.h>
#include <core/BraidSet.h>
#include <core/CurveGenerator.h>
#include <core/CurveMath.h>
#include <core/FiberBundle.h>
#include <core/FiberBytes.h>
#include <core/FibersGenerator.h>
#include <core/HullGenerator.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace fuzzbraidbudget {

namespace ot = orvo::trelix;

/// The bytes the strands and fibers of one evaluation may take, the fibers with their scratch: a
/// braid of two thousand samples holds about 11 MB of them by the library's estimate.
constexpr std::uint64_t kBytes = std::uint64_t(16) << 20;
/// Pairs of a local strand's sample and a section of another local strand of its braid one
/// evaluation may take: the hull generator builds the segment trees its weighing walks from these.
constexpr std::uint64_t kSectionPairs = std::uint64_t(64) << 20;
/// Hull work one evaluation may take, as the hull generator weighs it (picoseconds of one core
/// uninstrumented): three poses of one braid at the library's bound.
constexpr std::uint64_t kHullWork = 3 * ot::HullGenerator::kMaxSmoothingWork;

/// Runs the braid library's OpenMP teams on the calling thread alone. libFuzzer's coverage counters
/// are shared by every thread, so a team of instrumented threads spends its time on the counters'
/// cache lines: a braid of two thousand samples takes seconds on sixteen threads and a fraction of
/// one on one. Called by each input before anything is evaluated.
inline void OneThread() {
    static const bool once = (omp_set_num_threads(1), true);
    (void)once;
}

// Counts from the input saturate as the library's own estimates do.
using ot::SaturatingAdd;
using ot::SaturatingMul;

/// The samples the braid library takes for a curve under `properties`, by its own estimate; 0 for
/// a curve it does not sample (too few points or knots, a degree outside 1 to 4, invalid knots).
inline std::uint64_t SampleCount(const ot::CurveData& c, const ot::CurveProperties& properties) {
    if (!c.isUsable()) return 0;
    const std::size_t numCVs = c.numCVs(), degree = c.knots.size() - numCVs + 1;
    if (degree < 1 || degree > 4 || numCVs < degree + 1 || numCVs > UINT32_MAX) return 0;
    const unsigned n = static_cast<unsigned>(numCVs), d = static_cast<unsigned>(degree);
    if (!ot::KnotsAreValid(c.knots.data(), n, d)) return 0;
    ot::CurveGenerator generator;
    generator.setCurveProperties(properties);
    return generator.estimateOutputNumSamples(reinterpret_cast<const double(*)[4]>(c.cvs.data()), n,
                                              c.knots.data(), d);
}

/// The local strands of a braid (its layout's final strands) and their ring, as the braid set
/// clamps them.
inline std::uint64_t StrandCount(const ot::InputBraidData& b) {
    return static_cast<std::uint64_t>(std::clamp(b.layoutParameters.NumStrands, 3, 10));
}
inline std::uint32_t RingSize(const ot::InputBraidData& b) {
    return static_cast<std::uint32_t>(std::clamp(b.curveProperties.NumRadialDiv, 4, 256));
}

/// Sample counts of the poses the braid set builds for a braid: the reference pose when the
/// topology is locked and the reference curve usable, then the current pose (which takes the
/// reference's count when it has one; the larger of the two counts is taken for it).
inline std::vector<std::uint64_t> PoseSamples(const ot::BraidSet& set, const ot::InputBraidData& b) {
    std::vector<std::uint64_t> poses;
    const bool reference = set.lockTopology && b.refCurve.isUsable();
    const std::uint64_t ref = reference ? SampleCount(b.refCurve, b.curveProperties) : 0;
    if (reference) poses.push_back(ref);
    if (b.curve.isUsable()) poses.push_back(std::max(ref, SampleCount(b.curve, b.curveProperties)));
    return poses;
}

/// What one evaluation of a braid set takes, in the units of the budget above.
struct Work {
    std::uint64_t bytes = 0, pairs = 0, hull = 0;
    bool inputsFit() const { return bytes <= kBytes && pairs <= kSectionPairs; }
    bool fits() const { return inputsFit() && hull <= kHullWork; }
};

/// Whether the library takes a pose of `samples` samples (a strand's bytes within its bound).
inline bool StrandsAdmitted(std::uint64_t samples, std::uint32_t ring) {
    return ot::CurveGenerator::StrandBytes(samples, ring) <= ot::CurveGenerator::kMaxStrandBytes;
}

/// What the inputs alone tell of every braid of the set: per pose the library admits, the bytes of
/// its root and local strands (both hull kinds, as the library counts a strand's bytes), and the
/// pairs of a local strand's sample and another's section.
inline Work InputWork(const ot::BraidSet& set) {
    Work w;
    for (std::size_t i = 0; i < set.getNumBraids(); ++i) {
        const ot::SingleBraidData* b = set.getBraid(i);
        if (!b) continue;
        const std::uint64_t strands = StrandCount(*b);
        for (const std::uint64_t n : PoseSamples(set, *b)) {
            if (!StrandsAdmitted(n, RingSize(*b))) continue;
            w.bytes = SaturatingAdd(
                w.bytes, SaturatingMul(strands + 1, ot::CurveGenerator::StrandBytes(n, RingSize(*b))));
            if (n > 0)
                w.pairs = SaturatingAdd(
                    w.pairs, SaturatingMul(SaturatingMul(strands, n), SaturatingMul(strands - 1, n - 1)));
        }
    }
    return w;
}

/// The local strands the braid library lays out for a curve of braid `b` (reference-free, in the
/// curve's own frame: rigid frames change neither the strands' spacing nor their parameters), and
/// their count; no hull is fitted.
inline std::vector<std::unique_ptr<ot::Strand>> LocalStrands(const ot::InputBraidData& b,
                                                             const ot::CurveData& c, const double* upVector) {
    ot::Braid braid;
    ot::CurveProperties curve = b.curveProperties;
    curve.NumRadialDiv = static_cast<std::int32_t>(RingSize(b));
    ot::StandardBraidLayoutParameters layout;
    layout.copyValuesFrom(b.layoutParameters);
    layout.NumStrands = static_cast<int>(StrandCount(b));
    braid.setCurveProperties(curve);
    braid.setLayoutParams(0, &layout);
    const std::size_t numCVs = c.numCVs();
    braid.updateRootCurve(reinterpret_cast<const double(*)[4]>(c.cvs.data()), static_cast<unsigned>(numCVs),
                          c.knots.data(), static_cast<unsigned>(c.knots.size() - numCVs + 1), c.numNormals(),
                          reinterpret_cast<const double(*)[3]>(c.normalValues.data()), c.normalParams.data(),
                          c.numRadii(), c.radiusValues.data(), c.radiusParams.data(), upVector, nullptr);
    std::vector<ot::Strand> strands;
    std::vector<ot::StrandTreeData> tree;
    std::vector<std::unique_ptr<ot::Strand>> finals;
    if (braid.getRootCurve().numSamples == 0) return finals;
    braid.editRootNode()->computeAllStrands(strands, tree);
    for (std::size_t i = 0; i < tree.size() && i < strands.size(); ++i)
        if (tree[i].isFinal) finals.push_back(std::make_unique<ot::Strand>(std::move(strands[i])));
    return finals;
}

/// The hull work of the set's local strands as the hull generator weighs it (with the set's hull
/// properties and ring), and what their fibers hold at once by the fiber generator's own estimate
/// (the bundle and every fiber's scratch beside it), for each pose the library admits; a pose past
/// the generator's bound, or fibers past the bundle's, are refused by the library before anything
/// is made and cost nothing more here. The strands depend on the
/// pose, so each pose's strands are laid out first, by the braid library itself, without hulls;
/// the caller checks the inputs first, which bound that layout. A current pose built on a
/// reference takes the reference's samples and parameters, so it counts as the reference does.
inline Work BuiltWork(const ot::BraidSet& set) {
    Work w;
    const double up[3] = {0.0, 1.0, 0.0};
    for (std::size_t i = 0; i < set.getNumBraids(); ++i) {
        const ot::SingleBraidData* b = set.getBraid(i);
        if (!b) continue;
        const std::uint32_t ring = RingSize(*b);
        const bool reference =
            set.lockTopology && b->refCurve.isUsable() && SampleCount(b->refCurve, b->curveProperties) > 0;
        const std::uint64_t poses = reference ? (b->curve.isUsable() ? 2 : 1) : (b->curve.isUsable() ? 1 : 0);
        if (poses == 0) continue;
        const ot::CurveData& curve = reference ? b->refCurve : b->curve;
        if (!StrandsAdmitted(SampleCount(curve, b->curveProperties), ring)) continue;
        const auto strands =
            reference ? LocalStrands(*b, b->refCurve, nullptr) : LocalStrands(*b, b->curve, up);
        std::vector<const ot::Strand*> finals;
        for (const auto& s : strands) {
            s->setHullTypes(1);
            s->setNumHullVertices(ring);
            finals.push_back(s.get());
        }
        ot::HullGenerator weigher;
        weigher.setHullProperties(b->hullProperties);
        const ot::SmoothingWork asked = weigher.weighHulls(
            finals.data(), finals.size(), finals.data(), finals.size(), ot::HullGenerator::kMaxSmoothingWork);
        if (asked.work <= ot::HullGenerator::kMaxSmoothingWork)
            w.hull = SaturatingAdd(w.hull, SaturatingMul(poses, asked.work));
        ot::FibersGenerator fibers;
        fibers.setFiberProperties(b->fiberProperties);
        const std::uint64_t peak = fibers.estimate(finals.size(), finals.data()).peakBytes();
        if (peak <= ot::FiberBundle::kMaxBytes) w.bytes = SaturatingAdd(w.bytes, SaturatingMul(poses, peak));
    }
    return w;
}

/// Whether one evaluation of the set fits the budget: the strands' bytes and section pairs from the
/// inputs, then the hull work and the fibers' bytes from the strands the inputs give.
inline bool Fits(const ot::BraidSet& set) {
    const Work in = InputWork(set);
    if (!in.inputsFit()) return false;
    Work w = BuiltWork(set);
    w.bytes = SaturatingAdd(w.bytes, in.bytes);
    w.pairs = in.pairs;
    return w.fits();
}

}  // namespace fuzzbraidbudget
