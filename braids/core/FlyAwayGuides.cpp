#include "core/FlyAwayGuides.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "core/BVH.h"
#include "core/FiberBundle.h"
#include "core/Strand.h"
#include "core/TeamAllocation.h"

#include "core/detail/Vector3.h"

namespace orvo::trelix {

using detail::V3;

void FlyAwayGuideBindings::clear() {
    guideOffsets.clear();
    cvParams.reset();
    cvOffsets.reset();
    guideFlyAways.reset();
}

namespace {

V3 Load(const float* p) {
    return {p[0], p[1], p[2]};
}

V3 Load(const double* p) {
    return {p[0], p[1], p[2]};
}

double Component(const V3& v, int a) {
    return a == 0 ? v.x : a == 1 ? v.y : v.z;
}

V3 Unit(const V3& v) {
    const double l = detail::norm(v);
    return l > 0 ? (1.0 / l) * v : v;
}

/// N turned by the smallest rotation that takes the unit T to the unit d. A d straight against T
/// turns half a turn about N itself, which then stays.
V3 MinimalRotation(const V3& T, const V3& d, const V3& N) {
    const double c = detail::dot(T, d);
    if (!(1.0 + c > 1e-12)) return N;
    const V3 q = detail::cross(T, d);
    const V3 qN = detail::cross(q, N);
    return N + qN + (1.0 / (1.0 + c)) * detail::cross(q, qN);
}

/// Whether a run can carry a guide: inside the bundle and its strands, with at least one segment
/// (the frame's anchor is the start of a segment).
bool Usable(const FlyAwayTopo& r, const FiberBundle& b, const Strand* const* strands) {
    const std::size_t s = r.fiberId & 0xff, f = r.fiberId >> 8;
    return b.positions && strands && s < b.numStrands && strands[s] && f < b.fibersPerStrand[s] &&
           r.end <= b.samplesPerFiber[s] && r.begin + 1 < r.end && r.begin < strands[s]->numSamples;
}

const float (*FiberOf(const FlyAwayTopo& r, const FiberBundle& b))[3] {
    const std::size_t s = r.fiberId & 0xff, f = r.fiberId >> 8;
    return b.positions + b.vertexOffsets[s] + f * b.samplesPerFiber[s];
}

/// The frame carried along a run's fiber: it starts as the strand's frame at the run's first
/// sample and follows each segment the parameters reach by minimal rotations.
struct FrameWalk {
    const float (*P)[3];
    std::size_t c, e;
    V3 T, N;

    FrameWalk(const FlyAwayTopo& r, const FiberBundle& b, const Strand* const* strands)
        : P(FiberOf(r, b)), c(r.begin), e(r.end) {
        const Strand& s = *strands[r.fiberId & 0xff];
        T = Unit(Load(s.tangents() + 3 * std::size_t(r.begin)));
        N = Unit(Load(s.normals() + 3 * std::size_t(r.begin)));
    }
    void advance(double p) {
        while (c + 1 < e && p >= static_cast<double>(c)) {
            const V3 d = Unit(Load(P[c + 1]) - Load(P[c]));
            // A segment of no length has no direction: the frame stays.
            if (detail::dot(d, d) > 0) {
                N = MinimalRotation(T, d, N);
                T = d;
            }
            ++c;
        }
    }
    V3 anchor() const { return Load(P[c - 1]); }
    V3 third() const { return detail::cross(T, N); }
};

/// A guide's feature in a strand's basis: its (first, last point) 6-vector on the basis.
void GuideFeature(double out[3], const double (*basis)[6], const float (*cvs)[3], std::uint32_t first,
                  std::uint32_t last) {
    const double x[6] = {cvs[first][0], cvs[first][1], cvs[first][2], cvs[last][0], cvs[last][1], cvs[last][2]};
    for (int k = 0; k < 3; ++k) {
        double d = 0;
        for (int a = 0; a < 6; ++a) d += basis[k][a] * x[a];
        out[k] = d;
    }
}

double Distance2(const double* a, const double* b) {
    const double x = a[0] - b[0], y = a[1] - b[1], z = a[2] - b[2];
    return x * x + y * y + z * z;
}

/// The point positions of one guide placed on its bound run by its stored parameters and offsets.
void PlaceGuide(float (*out)[3], const FlyAwayTopo& run, const FlyAwayGuideBindings& bindings, std::size_t g,
                const FiberBundle& bundle, const Strand* const* strands) {
    FrameWalk walk(run, bundle, strands);
    for (std::uint32_t i = bindings.guideOffsets[g]; i < bindings.guideOffsets[g + 1]; ++i) {
        walk.advance(bindings.cvParams[i]);
        const float* o = &bindings.cvOffsets[3 * std::size_t(i)];
        const V3 p = walk.anchor() + double(o[0]) * walk.T + double(o[1]) * walk.N + double(o[2]) * walk.third();
        out[i - bindings.guideOffsets[g]][0] = static_cast<float>(p.x);
        out[i - bindings.guideOffsets[g]][1] = static_cast<float>(p.y);
        out[i - bindings.guideOffsets[g]][2] = static_cast<float>(p.z);
    }
}

/// Whether guide g is bound to a usable run of this list and bundle.
bool BoundRun(const FlyAwayGuideBindings& bindings, std::size_t g, const std::vector<FlyAwayTopo>& runs,
              const FiberBundle& bundle, const Strand* const* strands) {
    const std::uint32_t r = bindings.guideFlyAways[g];
    return r < runs.size() && Usable(runs[r], bundle, strands) &&
           bindings.guideOffsets[g + 1] - bindings.guideOffsets[g] >= 2;
}

}  // namespace

void BindFlyAwayGuides(FlyAwayGuideBindings& bindings, std::vector<FlyAwayTopo>& runs, const float (*cvs)[3],
                       const std::vector<std::uint32_t>& counts, const FiberBundle& bundle,
                       const Strand* const* strands) {
    bindings.clear();
    const std::size_t G = counts.size();
    bindings.guideOffsets.assign(G + 1, 0);
    for (std::size_t g = 0; g < G; ++g) bindings.guideOffsets[g + 1] = bindings.guideOffsets[g] + counts[g];
    const std::size_t T = bindings.guideOffsets[G];
    bindings.cvParams.reset(new float[T]());
    bindings.cvOffsets.reset(new float[3 * T]());
    bindings.guideFlyAways.reset(new std::uint32_t[G]);
    std::fill(bindings.guideFlyAways.get(), bindings.guideFlyAways.get() + G, FlyAwayGuideBindings::kUnbound);
    if (G == 0 || runs.empty()) return;
    const auto& offsets = bindings.guideOffsets;
    const long long numGuides = static_cast<long long>(G);
    std::vector<double> best(G, DBL_MAX), kept(3 * G, 0.0);

    // The strand groups of the run list, and per group its basis, its usable runs and their features.
    struct Group {
        std::size_t first, last;
        double basis[3][6];
        std::vector<std::uint32_t> members;
        std::vector<double> features;
    };
    std::vector<Group> groups;
    for (std::size_t first = 0; first < runs.size();) {
        const std::uint32_t strand = runs[first].fiberId & 0xff;
        std::size_t last = first + 1;
        while (last < runs.size() && (runs[last].fiberId & 0xff) == strand) ++last;
        Group grp{first, last, {}, {}, {}};
        for (std::size_t i = first; i < last; ++i)
            if (Usable(runs[i], bundle, strands)) grp.members.push_back(static_cast<std::uint32_t>(i));
        first = last;
        if (grp.members.empty()) continue;
        std::vector<FlyAwayTopo> usable;
        for (std::uint32_t i : grp.members) usable.push_back(runs[i]);
        ComputeFlyAwayBasis(grp.basis, usable.data(), usable.size(), bundle);
        grp.features.resize(3 * usable.size());
        double x[6];
        for (std::size_t i = 0; i < usable.size(); ++i) {
            FlyAwayRunEmbedding(x, usable[i], bundle);
            for (int k = 0; k < 3; ++k) {
                double d = 0;
                for (int a = 0; a < 6; ++a) d += grp.basis[k][a] * x[a];
                grp.features[3 * i + k] = d;
            }
        }
        groups.push_back(std::move(grp));
    }

    // Each guide to the nearest run in the basis of any strand, earlier strands winning ties.
    BVH bvh;
    for (const Group& grp : groups) {
        const auto* pts = reinterpret_cast<const double(*)[3]>(grp.features.data());
        BVHBuildFromPoints(bvh, pts, grp.members.size(), 16);
#pragma omp parallel for schedule(static)
        for (long long g = 0; g < numGuides; ++g) {
            if (offsets[g + 1] - offsets[g] < 2) continue;
            double q[3];
            GuideFeature(q, grp.basis, cvs, offsets[g], offsets[g + 1] - 1);
            const std::int64_t j = BVHNearestPoint(bvh, pts, q);
            if (j < 0) continue;
            const double d = Distance2(q, pts[j]);
            if (d < best[g]) {
                best[g] = d;
                bindings.guideFlyAways[g] = grp.members[static_cast<std::size_t>(j)];
                std::copy(q, q + 3, &kept[3 * std::size_t(g)]);
            }
        }
    }

    // Each usable run of a strand with bound guides follows the guide nearest to it.
    std::vector<std::uint32_t> bucket;
    std::vector<double> guidePoints;
    for (const Group& grp : groups) {
        bucket.clear();
        guidePoints.clear();
        for (std::size_t g = 0; g < G; ++g) {
            const std::uint32_t r = bindings.guideFlyAways[g];
            if (r != FlyAwayGuideBindings::kUnbound && r >= grp.first && r < grp.last) {
                bucket.push_back(static_cast<std::uint32_t>(g));
                guidePoints.insert(guidePoints.end(), &kept[3 * g], &kept[3 * g] + 3);
            }
        }
        if (bucket.empty()) continue;
        const auto* pts = reinterpret_cast<const double(*)[3]>(guidePoints.data());
        BVHBuildFromPoints(bvh, pts, bucket.size(), 16);
        const long long numMembers = static_cast<long long>(grp.members.size());
#pragma omp parallel for schedule(static)
        for (long long i = 0; i < numMembers; ++i) {
            const std::int64_t j = BVHNearestPoint(bvh, pts, &grp.features[3 * std::size_t(i)]);
            if (j >= 0) runs[grp.members[i]].clumpId = static_cast<std::int32_t>(bucket[static_cast<std::size_t>(j)]);
        }
    }

    // Every point of a bound guide to a parameter along its run's fiber and an offset in the frame there.
#pragma omp parallel for schedule(static)
    for (long long g = 0; g < numGuides; ++g) {
        if (bindings.guideFlyAways[g] == FlyAwayGuideBindings::kUnbound) continue;
        const FlyAwayTopo& run = runs[bindings.guideFlyAways[g]];
        const float(*P)[3] = FiberOf(run, bundle);
        const std::size_t numSegments = run.end - run.begin - 1u;
        auto project = [&](const V3& x, std::size_t k, double& t) {
            const V3 a = Load(P[run.begin + k]), b = Load(P[run.begin + k + 1]);
            const V3 ab = b - a;
            const double l2 = detail::dot(ab, ab);
            t = l2 > 0 ? std::clamp(detail::dot(x - a, ab) / l2, 0.0, 1.0) : 0.0;
            const V3 d = a + t * ab - x;
            return detail::dot(d, d);
        };
        std::size_t cursor = 0;
        for (std::uint32_t i = offsets[g]; i < offsets[g + 1]; ++i) {
            const V3 x = Load(cvs[i]);
            double t = 0, next = 0;
            double d = project(x, cursor, t);
            while (cursor + 1 < numSegments) {
                const double dn = project(x, cursor + 1, next);
                if (!(dn < d)) break;
                d = dn;
                t = next;
                ++cursor;
            }
            bindings.cvParams[i] = static_cast<float>(run.begin + cursor) + std::min(0.995f, static_cast<float>(t));
        }
        FrameWalk walk(run, bundle, strands);
        for (std::uint32_t i = offsets[g]; i < offsets[g + 1]; ++i) {
            walk.advance(bindings.cvParams[i]);
            const V3 v = Load(cvs[i]) - walk.anchor();
            float* o = &bindings.cvOffsets[3 * std::size_t(i)];
            o[0] = static_cast<float>(detail::dot(v, walk.T));
            o[1] = static_cast<float>(detail::dot(v, walk.N));
            o[2] = static_cast<float>(detail::dot(v, walk.third()));
        }
    }
}

void ReposeFlyAwayGuides(float (*cvs)[3], const std::vector<FlyAwayTopo>& runs, const FlyAwayGuideBindings& bindings,
                         const FiberBundle& bundle, const Strand* const* strands) {
    const long long G = static_cast<long long>(bindings.numGuides());
#pragma omp parallel for schedule(static)
    for (long long g = 0; g < G; ++g) {
        if (!BoundRun(bindings, static_cast<std::size_t>(g), runs, bundle, strands)) continue;
        PlaceGuide(cvs + bindings.guideOffsets[g], runs[bindings.guideFlyAways[g]], bindings,
                   static_cast<std::size_t>(g), bundle, strands);
    }
}

void DeformFlyAwaysFromGuides(FiberBundle& bundle, float (*xforms)[4][3], const std::vector<FlyAwayTopo>& runs,
                              const FlyAwayGuideBindings& bindings, const float (*cvs)[3],
                              const Strand* const* strands, const DeformerProperties& properties) {
    const std::size_t G = bindings.numGuides();
    if (G == 0 || !xforms || !bundle.positions) return;
    const auto& offsets = bindings.guideOffsets;
    std::vector<char> bound(G, 0);
    for (std::size_t g = 0; g < G; ++g) bound[g] = BoundRun(bindings, g, runs, bundle, strands);

    // Per guide point: the rigid motion that takes the rest guide's frame there onto the animated one's.
    TeamAllocation allocation;
#pragma omp parallel
    {
        std::vector<float> rest;
#pragma omp for schedule(static)
        for (long long g = 0; g < static_cast<long long>(G); ++g) allocation.run([&, g] {
            if (!bound[g]) return;
            const FlyAwayTopo& run = runs[bindings.guideFlyAways[g]];
            const std::uint32_t first = offsets[g], n = offsets[g + 1] - offsets[g];
            rest.resize(3 * std::size_t(n));
            auto* restCVs = reinterpret_cast<float(*)[3]>(rest.data());
            PlaceGuide(restCVs, run, bindings, static_cast<std::size_t>(g), bundle, strands);
            const Strand& s = *strands[run.fiberId & 0xff];
            const V3 sT = Unit(Load(s.tangents() + 3 * std::size_t(run.begin)));
            const V3 sN = Unit(Load(s.normals() + 3 * std::size_t(run.begin)));
            V3 dRest, dAnim, nRest, nAnim;
            for (std::uint32_t i = 0; i < n; ++i) {
                const std::uint32_t a = i == 0 ? 0 : i - 1, b = i == 0 ? 1 : std::min(n - 1, i + 1);
                const V3 dr = Unit(Load(restCVs[b]) - Load(restCVs[a]));
                const V3 da = Unit(Load(cvs[first + b]) - Load(cvs[first + a]));
                if (i == 0) {
                    nRest = MinimalRotation(sT, dr, sN);
                    nAnim = MinimalRotation(dr, da, nRest);
                } else {
                    nRest = MinimalRotation(dRest, dr, nRest);
                    nAnim = MinimalRotation(dAnim, da, nAnim);
                }
                dRest = dr;
                dAnim = da;
                // M = A R^T with the frames as the columns of R (rest) and A (animated).
                const V3 R[3] = {dRest, nRest, detail::cross(dRest, nRest)};
                const V3 A[3] = {dAnim, nAnim, detail::cross(dAnim, nAnim)};
                float(*X)[3] = xforms[first + i];
                double M[3][3];
                for (int r = 0; r < 3; ++r)
                    for (int c = 0; c < 3; ++c) {
                        M[r][c] = 0;
                        for (int k = 0; k < 3; ++k) M[r][c] += Component(A[k], r) * Component(R[k], c);
                    }
                const V3 p = Load(restCVs[i]);
                const double mp[3] = {M[0][0] * p.x + M[0][1] * p.y + M[0][2] * p.z,
                                      M[1][0] * p.x + M[1][1] * p.y + M[1][2] * p.z,
                                      M[2][0] * p.x + M[2][1] * p.y + M[2][2] * p.z};
                for (int c = 0; c < 3; ++c)
                    for (int r = 0; r < 3; ++r) X[c][r] = static_cast<float>(M[r][c]);
                for (int r = 0; r < 3; ++r) X[3][r] = static_cast<float>(cvs[first + i][r] - mp[r]);
            }
        });
    }
    allocation.rethrow();

    // The driven runs' vertices, blended between the transforms of the points around them.
    const float envelope = static_cast<float>(properties.DeformerEnvelope);
    const float bias = static_cast<float>(properties.DeformerProfileBias);
    auto E = [](float y) { return y < 1.0f ? 1.0f + (y - 1.0f) * (y - 1.0f) * (y - 1.0f) : 1.0f; };
    const float Eb = E(bias);
    const long long numRuns = static_cast<long long>(runs.size());
#pragma omp parallel for schedule(static)
    for (long long r = 0; r < numRuns; ++r) {
        const FlyAwayTopo& run = runs[r];
        if (run.clumpId < 0 || static_cast<std::size_t>(run.clumpId) >= G || !bound[run.clumpId] ||
            !Usable(run, bundle, strands))
            continue;
        const std::size_t g = static_cast<std::size_t>(run.clumpId);
        const std::uint32_t first = offsets[g], n = offsets[g + 1] - offsets[g];
        const float* p = &bindings.cvParams[first];
        const std::size_t s = run.fiberId & 0xff, f = run.fiberId >> 8;
        const std::size_t base = bundle.vertexOffsets[s] + f * bundle.samplesPerFiber[s];
        float(*P)[3] = bundle.positions + base;
        const std::size_t j0 = std::max<std::size_t>(run.begin, static_cast<std::size_t>(std::ceil(p[0])));
        std::uint32_t i = 1;
        auto apply = [&](std::uint32_t k, const float* x, float* y) {
            const float(*M)[3] = xforms[first + k];
            for (int a = 0; a < 3; ++a) y[a] = M[0][a] * x[0] + M[1][a] * x[1] + M[2][a] * x[2] + M[3][a];
        };
        for (std::size_t j = j0; j < run.end; ++j) {
            while (i < n && static_cast<float>(j) > p[i]) ++i;
            float x[3] = {P[j][0], P[j][1], P[j][2]}, moved[3];
            apply(i - 1, x, moved);
            if (i < n) {
                float other[3];
                apply(i, x, other);
                const float span = p[i] - p[i - 1];
                const float t = span > 0 ? (static_cast<float>(j) - p[i - 1]) / span : 1.0f;
                for (int a = 0; a < 3; ++a) moved[a] += t * (other[a] - moved[a]);
            }
            const float sj = static_cast<float>(j - run.begin) / static_cast<float>(run.end - 1 - run.begin);
            // A bias that is not positive gives no profile to rise along: nothing moves.
            float w = 0.0f;
            if (bias > 0.0f) w = bias < 1.0f ? envelope * E(bias * sj) / Eb : envelope * E(bias * sj);
            for (int a = 0; a < 3; ++a) P[j][a] = x[a] + w * (moved[a] - x[a]);
        }
        if (!bundle.tangents || j0 >= run.end) continue;
        float(*Tg)[3] = bundle.tangents + base;
        for (std::size_t j = j0; j < run.end; ++j) {
            const std::size_t a = j == run.begin ? j : j + 1 == run.end ? j - 1 : j - 1;
            const std::size_t b = j == run.begin ? j + 1 : j + 1 == run.end ? j : j + 1;
            for (int c = 0; c < 3; ++c) Tg[j][c] = P[b][c] - P[a][c];
        }
    }
}

}  // namespace orvo::trelix
