#include "YMavoStrandSegmentBVH.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

#include "YMavoStrand.h"
#include "detail/YMavoStrandSegmentBVHDetail.h"

namespace Detail = YMavoStrandSegmentBVHDetail;

namespace {

// Below this many strands the parallel loops of a build cost more than they save.
constexpr std::size_t ParallelMinimum = 2048;
constexpr double Epsilon = 2.220446049250313e-16;  // 2^-52

using Pair = std::pair<double, unsigned long>;

bool SortNearestStrandsPerStrand(const Pair& a, const Pair& b) {
    return a.second < b.second;
}

Yvec3<double> toDouble(const Yvec3<float>& v) {
    return Yvec3<double>(v);
}

// Squared distance between the segments s0 + a ds and t0 + b dt, a and b in [0, 1], for segments
// of non-zero length (closest points by clamping one parameter and then the other).
double segmentsDistSq(const Yvec3<double>& s0, const Yvec3<double>& ds, const Yvec3<double>& t0,
                      const Yvec3<double>& dt) {
    const Yvec3<double> r = s0 - t0;
    const double a = ds.length2(), e = dt.length2(), f = y_dot(dt, r);
    const double c = y_dot(ds, r), b = y_dot(ds, dt);
    const double denom = a * e - b * b;
    double sa = denom > 0.0 ? std::min(1.0, std::max(0.0, (b * f - c * e) / denom)) : 0.0;
    double tb = (b * sa + f) / e;
    if (tb < 0.0) {
        tb = 0.0;
        sa = std::min(1.0, std::max(0.0, -c / a));
    } else if (tb > 1.0) {
        tb = 1.0;
        sa = std::min(1.0, std::max(0.0, (b - c) / a));
    }
    return ((s0 + sa * ds) - (t0 + tb * dt)).length2();
}

// Overlap of the two segments along the unit direction b, half-width h of the band around the
// lines' closest approach that lies within the radius.
double bandOverlap(const Yvec3<double>& b, double c, double radiusSq, double e, const Yvec3<double>& t0,
                   const Yvec3<double>& t1, const Yvec3<double>& s0, const Yvec3<double>& s1,
                   bool& overlaps) {
    const double ta = y_dot(t0, b), tb = y_dot(t1, b);
    const double sa = y_dot(s0, b), sb = y_dot(s1, b);
    const double lo = std::max(std::min(ta, tb), std::min(sa, sb));
    const double hi = std::min(std::max(ta, tb), std::max(sa, sb));
    overlaps = lo < hi;
    if (!overlaps) return 0.0;
    const double h = std::sqrt((radiusSq - e) * 0.25 / std::max(1.0 - c * c, Epsilon));
    return c * (std::min(h, hi) - std::max(-h, lo));
}

}  // namespace

void YMavoStrandSegmentBVH::clear() {
    YMavoBVH::Clear(m_bvh);
    std::vector<const YMavoStrand*>().swap(m_strands);
    YMavoBVH::BVHArray<SegmentInfo>().swap(m_segments);
    m_numVerticesPerStrand = 0;
}

void YMavoStrandSegmentBVH::build(const YMavoFur::StrandList& strands, bool enabledOnly, float densityScale) {
    clear();
    if (strands.empty()) return;
    const YMavoStrand* const* list = strands.data();
    buildListed(Detail::FilterStrands(list, strands.size(), enabledOnly, densityScale),
                strands.front()->numVertices());
}

void YMavoStrandSegmentBVH::build(const YMavoStrand* const* strands, unsigned long count) {
    clear();
    if (count == 0) return;
    buildListed(std::vector<const YMavoStrand*>(strands, strands + count), strands[0]->numVertices());
}

void YMavoStrandSegmentBVH::buildListed(std::vector<const YMavoStrand*> listed, std::uint64_t numVertices) {
    if (!Detail::CheckVertexCounts(listed, numVertices, "YMavoStrandSegmentBVH::build()")) return;
    m_numVerticesPerStrand = numVertices;
    m_strands = std::move(listed);
    if (m_strands.empty() || numVertices < 2) return;

    // Item m is segment m mod (n - 1) of the strand at position m div (n - 1).
    const std::size_t perStrand = numVertices - 1;
    const std::size_t strandCount = m_strands.size();
    const std::size_t count = strandCount * perStrand;
    // Not zero-filled: every box is written below, on all threads.
    YMavoBVH::BVHArray<float> boxes(6 * count);
    std::size_t notFinite = 0;
#pragma omp parallel for schedule(static) reduction(+ : notFinite) if (strandCount >= ParallelMinimum)
    for (std::size_t p = 0; p < strandCount; ++p) {
        const Yvec3<float>* v = m_strands[p]->vertices();
        for (std::size_t s = 0; s < perStrand; ++s) {
            float* box = &boxes[6 * (p * perStrand + s)];
            for (int a = 0; a < 3; ++a) {
                box[a] = std::min(v[s][a], v[s + 1][a]);
                box[a + 3] = std::max(v[s][a], v[s + 1][a]);
            }
            notFinite += !(Detail::IsFinite(v[s]) && Detail::IsFinite(v[s + 1]));
        }
    }

    std::vector<SegmentInfo> items;
    std::size_t kept = count;
    if (notFinite != 0) {
        // A segment with a vertex that is not finite is never within reach of anything; it stays
        // out of the tree (the hierarchy refuses such boxes) and items keep naming the others.
        items.reserve(count - notFinite);
        kept = 0;
        for (std::size_t m = 0; m < count; ++m) {
            const std::uint32_t p = std::uint32_t(m / perStrand), s = std::uint32_t(m % perStrand);
            if (!(Detail::IsFinite(vertex(p, s)) && Detail::IsFinite(vertex(p, s + 1)))) continue;
            std::copy(&boxes[6 * m], &boxes[6 * m + 6], &boxes[6 * kept]);
            items.push_back(SegmentInfo{p, s});
            ++kept;
        }
    }
    if (kept == 0 || !YMavoBVH::BuildFromBBoxes(m_bvh, boxes.data(), kept, 8)) {
        YMavoBVH::Clear(m_bvh);
        return;
    }
    YMavoBVH::BVHArray<float>().swap(boxes);

    m_segments.resize(kept);
    const std::uint64_t* order = m_bvh.indices.data();
#pragma omp parallel for schedule(static) if (kept >= ParallelMinimum * perStrand)
    for (std::size_t i = 0; i < kept; ++i) {
        const std::uint64_t m = order[i];
        m_segments[i] = items.empty()
                            ? SegmentInfo{std::uint32_t(m / perStrand), std::uint32_t(m % perStrand)}
                            : items[m];
    }
}

bool YMavoStrandSegmentBVH::nearestSegment(SegmentInfo& info, float& distanceSquared,
                                           const Yvec3<float>& point) const {
    if (m_bvh.empty()) return false;
    const auto distance = [this](std::uint32_t j, const float* q) {
        const SegmentInfo& s = m_segments[j];
        return Detail::PointSegmentDistSq(Yvec3<float>(q[0], q[1], q[2]), vertex(s.strand, s.segment),
                                          vertex(s.strand, s.segment + 1));
    };
    YMavoBVH::SearchRecord best;
    if (!YMavoBVH::FindNearest(best, distance, m_bvh, point.data())) return false;
    info = m_segments[std::size_t(best.index)];
    distanceSquared = best.distSq;
    return true;
}

double YMavoStrandSegmentBVH::PairOverlap(const Yvec3<float>& s0f, const Yvec3<float>& s1f,
                                          const Yvec3<float>& t0f, const Yvec3<float>& t1f, double radiusSq) {
    const Yvec3<double> s0 = toDouble(s0f), s1 = toDouble(s1f), t0 = toDouble(t0f), t1 = toDouble(t1f);
    const Yvec3<double> ds = s1 - s0, dt = t1 - t0;
    const double dsLen2 = ds.length2(), dtLen2 = dt.length2();
    // A segment of zero length has no direction and runs along nothing.
    if (!(dsLen2 > 0.0) || !(dtLen2 > 0.0)) return 0.0;
    // Segments that never come within the radius share nothing, wherever their lines meet; this
    // also keeps the sums independent of which pairs a walk happens to meet in its leaves.
    if (!(segmentsDistSq(s0, ds, t0, dt) < radiusSq)) return 0.0;

    // Closest approach of the two lines (parameters not clamped to the segments).
    const Yvec3<double> n = y_cross(ds, dt);
    const double t = y_dot(y_cross(t0 - s0, ds), n) / (n.length2() + Epsilon);
    const Yvec3<double> pt = t0 + t * dt;
    const double s = y_dot(pt - s0, ds) / dsLen2;
    const Yvec3<double> ps = s0 + s * ds;
    const double e = (ps - pt).length2();
    if (!(e < radiusSq)) return 0.0;

    const Yvec3<double> us = ds / std::sqrt(dsLen2), ut = dt / std::sqrt(dtLen2);
    const Yvec3<double> t0r = t0 - pt, t1r = t1 - pt, s0r = s0 - ps, s1r = s1 - ps;
    bool overlaps = false;

    // Same orientation: measured along the bisector of the two directions.
    const Yvec3<double> bsum = us + ut;
    const double c = bsum.length() / 2.0;
    const Yvec3<double> b = bsum * (0.5 / (Epsilon + c));
    const double same = std::max(0.0, bandOverlap(b, c, radiusSq, e, t0r, t1r, s0r, s1r, overlaps));

    // Opposite orientation: along the bisector of one direction and the other reversed.
    const Yvec3<double> bdiff = us - ut;
    const double c2 = bdiff.length() / 2.0;
    const Yvec3<double> b2 = bdiff * (0.5 / (Epsilon + c2));
    const double opposite = bandOverlap(b2, c2, radiusSq, e, t0r, t1r, s0r, s1r, overlaps);
    return overlaps ? std::max(same, opposite) : same;
}

void YMavoStrandSegmentBVH::nearestStrands(std::vector<std::pair<double, unsigned long>>& result,
                                           const YMavoStrand& strand, float radius,
                                           bool higherIndicesOnly) const {
    result.clear();
    const std::uint64_t n = m_numVerticesPerStrand;
    if (m_bvh.empty() || n < 2) return;
    const double radiusSq = double(radius) * double(radius);
    // The given strand is read with its own vertex count should it come from another fur.
    const std::uint64_t own = std::min<std::uint64_t>(n, strand.numVertices());
    const Yvec3<float>* q = strand.vertices();
    const std::size_t index = strand.index();

    for (std::uint64_t k = 1; k < own; ++k) {
        const Yvec3<float>& s0 = q[k - 1];
        const Yvec3<float>& s1 = q[k];
        const Yvec3<float> lo = y_min(s0, s1), hi = y_max(s0, s1);
        Detail::WalkNearBox(
            m_bvh, lo.data(), hi.data(), radiusSq, [&](std::uint32_t first, std::uint32_t end) {
                for (std::uint32_t i = first; i < end; ++i) {
                    const SegmentInfo& seg = m_segments[i];
                    if (higherIndicesOnly && !(index < m_strands[seg.strand]->index())) continue;
                    const double ov = PairOverlap(s0, s1, vertex(seg.strand, seg.segment),
                                                  vertex(seg.strand, seg.segment + 1), radiusSq);
                    if (ov > 0.0) result.emplace_back(ov, seg.strand);
                }
            });
    }

    // One entry per strand with the summed overlap.
    std::sort(result.begin(), result.end(), SortNearestStrandsPerStrand);
    std::size_t merged = 0;
    for (std::size_t i = 0; i < result.size();) {
        Pair run = result[i];
        for (++i; i < result.size() && result[i].second == run.second; ++i) run.first += result[i].first;
        result[merged++] = run;
    }
    result.resize(merged);
}
