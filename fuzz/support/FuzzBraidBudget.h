#pragma once
// For the fuzz targets that evaluate braids read from a prim: what one evaluation of a braid set
// may take. The braid library sizes a braid's strands and fibers from its settings and refuses
// only what exceeds its own bounds (gigabytes, and pass counts that no run finishes); an
// evaluation that large measures the machine, not the code. A set is evaluated when four figures
// fit: the bytes of its strands and fibers, the pairs of samples and neighbouring sections its
// hulls visit, the section meetings of its hulls' rays and separation, and the passes of their
// smoothing. The figures bound work, not counts: thousands of fibers at a few samples, or
// thousands of samples whose strands' tubes meet few sections of their neighbours, are evaluated.

#include <core/Braid.h>
#include <core/BraidNode.h>
#include <core/BraidSet.h>
#include <core/CurveGenerator.h>
#include <core/CurveMath.h>
#include <core/FiberBundle.h>
#include <core/HullGenerator.h>
#include <core/StrandIntersection.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace fuzzbraidbudget {

namespace ot = orvo::trelix;

/// The bytes the strands and fibers of one evaluation may take.
constexpr std::uint64_t kBytes = std::uint64_t(8) << 20;
/// Pairs of a local strand's sample and a section of another local strand of its braid one
/// evaluation may take: whatever the geometry, the hull generator visits these pairs (its rays walk
/// every neighbour's segment tree, its separation gathers the neighbours' sections).
constexpr std::uint64_t kSectionPairs = std::uint64_t(64) << 20;
/// Meetings of a ring vertex with a section of a neighbouring strand one evaluation may take: the
/// section rays of every sample are clipped by each neighbouring segment whose tube box meets the
/// rays' box, and the separation tests the ring vertices against the sections they reach.
constexpr std::uint64_t kHullWork = std::uint64_t(1) << 20;
/// Value updates of the hull smoothing one evaluation may take, as the hull generator weighs them
/// (both ring fields of a local strand).
constexpr std::uint64_t kSmoothingWork = std::uint64_t(4) << 20;

/// Runs the braid library's OpenMP teams on the calling thread alone. libFuzzer's coverage counters
/// are shared by every thread, so a team of instrumented threads spends its time on the counters'
/// cache lines: a braid of two thousand samples takes seconds on sixteen threads and a fraction of
/// one on one. Called by each input before anything is evaluated.
inline void OneThread() {
    static const bool once = (omp_set_num_threads(1), true);
    (void)once;
}

inline std::uint64_t Add(std::uint64_t a, std::uint64_t b) {
    std::uint64_t r;
    return __builtin_add_overflow(a, b, &r) ? UINT64_MAX : r;
}
inline std::uint64_t Mul(std::uint64_t a, std::uint64_t b) {
    std::uint64_t r;
    return __builtin_mul_overflow(a, b, &r) ? UINT64_MAX : r;
}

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
    std::uint64_t bytes = 0, pairs = 0, hull = 0, smoothing = 0;
    bool inputsFit() const { return bytes <= kBytes && pairs <= kSectionPairs; }
    bool fits() const { return inputsFit() && hull <= kHullWork && smoothing <= kSmoothingWork; }
};

/// What the inputs alone tell of every braid of the set: per pose the bytes of its root and local
/// strands (both hull kinds, as the library counts a strand's bytes) and of its fibers with every
/// array a bundle can hold, and the pairs of a local strand's sample and another's section.
inline Work InputWork(const ot::BraidSet& set) {
    Work w;
    for (std::size_t i = 0; i < set.getNumBraids(); ++i) {
        const ot::SingleBraidData* b = set.getBraid(i);
        if (!b) continue;
        const std::uint64_t strands = StrandCount(*b);
        const std::size_t fibers = static_cast<std::size_t>(std::max(b->fiberProperties.NumFibers, 0));
        for (const std::uint64_t n : PoseSamples(set, *b)) {
            const std::size_t samples = static_cast<std::size_t>(n);
            w.bytes = Add(w.bytes, Mul(strands + 1, ot::CurveGenerator::StrandBytes(n, RingSize(*b))));
            w.bytes = Add(w.bytes, ot::FiberBundle::BytesFor(1, &fibers, &samples, ~std::uint32_t(0)));
            if (n > 0) w.pairs = Add(w.pairs, Mul(Mul(strands, n), Mul(strands - 1, n - 1)));
        }
    }
    return w;
}

/// The intersection view of a strand with its segments' axes and tube boxes at `factor`, as the
/// hull generator builds it for the section rays.
struct Tubes {
    ot::StrandData data;
    std::vector<double> vectors;  // section normals, then three axes per segment
    std::vector<double> boxes;    // 6 per segment

    Tubes(const ot::Strand& s, double factor) {
        const std::size_t N = s.numSamples;
        if (N < 2) return;
        vectors.assign(3 * (N + 3 * (N - 1)), 0.0);
        auto slice = [&](std::size_t at) { return reinterpret_cast<double(*)[3]>(vectors.data() + 3 * at); };
        data.numSamples = N;
        data.positions = reinterpret_cast<const double(*)[3]>(s.positions());
        data.tangents = reinterpret_cast<const double(*)[3]>(s.tangents());
        data.normals = reinterpret_cast<const double(*)[3]>(s.normals());
        data.binormals = reinterpret_cast<const double(*)[3]>(s.binormals());
        data.sectionNormals = slice(0);
        data.segmentAxes = slice(N);
        data.segmentNormalAxes = slice(2 * N - 1);
        data.segmentBinormalAxes = slice(3 * N - 2);
        ot::ComputeSegmentNormals(data);
        boxes.resize(6 * (N - 1));
        for (std::size_t k = 0; k + 1 < N; ++k) ot::ComputeBBox(&boxes[6 * k], factor, data, k);
    }
};

/// The section meetings of a braid's local strands: each sample's rays (reaching `factor` times
/// its section's radii) against every segment of the other strands whose tube box meets theirs,
/// times the ring. Counts past `limit` stop the count (the result is then past it too), and so
/// does a sweep that looks at more than a few times `limit` boxes.
inline std::uint64_t HullWork(const std::vector<std::unique_ptr<ot::Strand>>& strands, double factor,
                              std::uint32_t ring, std::uint64_t limit) {
    if (strands.size() < 2) return 0;
    if (!std::isfinite(factor)) return UINT64_MAX;
    std::vector<Tubes> tubes;
    tubes.reserve(strands.size());
    for (const auto& s : strands) tubes.emplace_back(*s, factor);
    // The sweep runs along the axis over which the strands spread most.
    double lo[3] = {INFINITY, INFINITY, INFINITY}, hi[3] = {-INFINITY, -INFINITY, -INFINITY};
    for (const Tubes& t : tubes)
        for (std::size_t k = 0; 6 * k < t.boxes.size(); ++k)
            for (int a = 0; a < 3; ++a) {
                lo[a] = std::min(lo[a], t.boxes[6 * k + a]);
                hi[a] = std::max(hi[a], t.boxes[6 * k + 3 + a]);
            }
    int axis = 0;
    for (int a = 1; a < 3; ++a)
        if (hi[a] - lo[a] > hi[axis] - lo[axis]) axis = a;
    struct Entry {
        double from;
        std::size_t strand;
        const double* box;
    };
    std::vector<Entry> entries;
    double widest = 0.0;
    for (std::size_t i = 0; i < tubes.size(); ++i)
        for (std::size_t k = 0; 6 * k < tubes[i].boxes.size(); ++k) {
            const double* box = &tubes[i].boxes[6 * k];
            if (!(box[3 + axis] - box[axis] <= 1e300)) return UINT64_MAX;
            entries.push_back({box[axis], i, box});
            widest = std::max(widest, box[3 + axis] - box[axis]);
        }
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.from < b.from; });
    std::uint64_t meetings = 0, looked = 0;
    const std::uint64_t perMeeting = std::max<std::uint64_t>(ring, 1);
    for (std::size_t i = 0; i < strands.size(); ++i) {
        const ot::Strand& s = *strands[i];
        const double* P = s.positions();
        const double* Nm = s.normals();
        const double* Bn = s.binormals();
        for (std::size_t j = 0; j < s.numSamples; ++j) {
            // Every ray direction is a unit combination of the section's normal and binormal.
            double q[6];
            for (int a = 0; a < 3; ++a) {
                const double reach = factor * (std::fabs(Nm[3 * j + a]) + std::fabs(Bn[3 * j + a]));
                q[a] = P[3 * j + a] - reach;
                q[3 + a] = P[3 * j + a] + reach;
            }
            const double from = q[axis] - widest;
            auto e = std::lower_bound(entries.begin(), entries.end(), from,
                                      [](const Entry& x, double v) { return x.from < v; });
            for (; e != entries.end() && e->from <= q[3 + axis]; ++e) {
                if (++looked > 8 * limit) return UINT64_MAX;
                if (e->strand == i) continue;
                bool meets = true;
                for (int a = 0; a < 3 && meets; ++a) meets = e->box[3 + a] >= q[a] && e->box[a] <= q[3 + a];
                if (meets && (meetings += perMeeting) > limit) return meetings;
            }
        }
    }
    return meetings;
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

/// The hull work of the set's local strands: their section meetings (HullWork) and the smoothing
/// the hull generator weighs for them (with the set's hull properties and ring). Both depend on the
/// strands, so each pose's strands are laid out first, by the braid library itself, without hulls;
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
        const auto strands =
            reference ? LocalStrands(*b, b->refCurve, nullptr) : LocalStrands(*b, b->curve, up);
        // The rays reach FlyAwayLoopOffset radii; the separation tests ring vertices, which the rays
        // leave within one radius, against the other hulls' sections.
        for (const double reach : {b->hullProperties.FlyAwayLoopOffset, 1.0})
            w.hull = Add(w.hull, Mul(poses, HullWork(strands, reach, ring, kHullWork)));
        // The smoothing, weighed by the hull generator itself on the strands as the braid hands
        // them over (local hulls of the braid's ring).
        std::vector<const ot::Strand*> finals;
        for (const auto& s : strands) {
            s->setHullTypes(1);
            s->setNumHullVertices(ring);
            finals.push_back(s.get());
        }
        ot::HullGenerator weigher;
        weigher.setHullProperties(b->hullProperties);
        const ot::SmoothingWork asked = weigher.weighSmoothing(finals.data(), finals.size(), finals.size());
        w.smoothing = Add(w.smoothing, Mul(asked.work, poses));
    }
    return w;
}

/// Whether one evaluation of the set fits the budget: the bytes and section pairs from the inputs,
/// then the hull work from the strands the inputs give.
inline bool Fits(const ot::BraidSet& set) {
    const Work in = InputWork(set);
    if (!in.inputsFit()) return false;
    Work w = BuiltWork(set);
    w.bytes = in.bytes;
    w.pairs = in.pairs;
    return w.fits();
}

}  // namespace fuzzbraidbudget
