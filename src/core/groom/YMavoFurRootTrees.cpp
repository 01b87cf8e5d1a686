#include "YMavoFurRootTrees.h"

#include <orvo/Ymat3.h>

#include <Eigen/Dense>
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "YMavoFur.h"

namespace {

// Squared world lengths of fur-space differences: d · G · dᵀ with G = A · Aᵀ, A the linear part
// of the surface transformation (row vectors). A sphere of world radius r holds the fur-space
// points within r / sqrt(smallest eigenvalue of G).
struct WorldMetric {
    double g[9];
    double smallest;  // smallest eigenvalue of G
    double uniform;   // G = uniform · I exactly, else 0

    explicit WorldMetric(const Yhmat3<double>& transformation) : g(), smallest(0.0), uniform(0.0) {
        const Ymat3<double> a = transformation.linear();
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) g[3 * i + j] = y_dot(a.row(i), a.row(j));
        const bool diagonal = g[1] == 0.0 && g[2] == 0.0 && g[5] == 0.0;
        if (diagonal && g[0] == g[4] && g[4] == g[8] && g[0] > 0.0 && std::isfinite(g[0])) {
            uniform = smallest = g[0];
            return;
        }
        Eigen::Matrix3d m;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) m(i, j) = g[3 * i + j];
        if (!m.allFinite()) return;
        Eigen::SelfAdjointEigenSolver<Eigen::Matrix3d> solver;
        solver.computeDirect(m, Eigen::EigenvaluesOnly);
        const Eigen::Vector3d values = solver.eigenvalues();
        const double lo = values.minCoeff(), hi = values.maxCoeff();
        smallest = lo;
        // Rotation and uniform scale up to rounding: one scale factor serves every direction.
        if (lo > 0.0 && hi - lo <= 1e-12 * hi) uniform = 0.5 * (lo + hi);
    }

    bool valid() const { return smallest > 0.0 && std::isfinite(smallest); }

    double lengthSq(const Yvec3<float>& from, const Yvec3<float>& to) const {
        const double d[3] = {double(to.x) - double(from.x), double(to.y) - double(from.y),
                             double(to.z) - double(from.z)};
        double sum = 0.0;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) sum += d[i] * g[3 * i + j] * d[j];
        return sum;
    }
};

// Fur-space search radius that covers a world radius, with room for single-precision rounding.
float coveringRadius(double worldRadius, double smallestEigenvalue) {
    return float(worldRadius / std::sqrt(smallestEigenvalue) * (1.0 + 1e-5));
}

bool byDistanceThenPosition(const YMavoBVH::SearchRecord& a, const YMavoBVH::SearchRecord& b) {
    return a.distSq < b.distSq || (a.distSq == b.distSq && a.index < b.index);
}

}  // namespace

// What a world query derives from the surface transformation: the metric and the map to fur space,
// as WorldToLocal computes it.
struct YMavoFurRootTrees::WorldFrame {
    Yhmat3<double> transformation;
    WorldMetric metric;
    Ymat3<double> inverse;
    Yvec3<double> offset;  // t / m

    explicit WorldFrame(const Yhmat3<double>& m) : transformation(m), metric(m) {
        inverse.assign_inverse(m.linear());
        offset = m.translation() / m.m[15];
    }
    bool isFor(const Yhmat3<double>& m) const { return std::memcmp(transformation.m, m.m, sizeof m.m) == 0; }
    Yvec3<float> toLocal(const Yvec3<float>& p) const {
        const Yvec3<double> shifted = Yvec3<double>(p) - offset;
        return Yvec3<float>(shifted * inverse);
    }
};

YMavoFurRootTrees::YMavoFurRootTrees(YMavoFur& fur) : m_fur(fur) {}

YMavoFurRootTrees::~YMavoFurRootTrees() = default;

void YMavoFurRootTrees::rebuildAllStrands() {
    bool& dirty = m_fur.strandRootBVHIsDirty();
    if (!dirty) return;
    m_allStrands.build(m_fur.strands(), false);
    dirty = false;
}

void YMavoFurRootTrees::rebuildEnabledStrands() {
    bool& dirty = m_fur.enabledStrandBVHIsDirty();
    if (!dirty) return;
    m_enabledStrands.build(m_fur.strands(), true);
    dirty = false;
}

void YMavoFurRootTrees::refreshWorldFrame() {
    const Yhmat3<double>& m = m_fur.surfaceMatrix();
    if (!m_worldFrame || !m_worldFrame->isFor(m)) m_worldFrame = std::make_unique<WorldFrame>(m);
}

void YMavoFurRootTrees::updateStrandRootBVH() {
    rebuildAllStrands();
    refreshWorldFrame();
}

void YMavoFurRootTrees::updateEnabledStrandRootBVH() {
    rebuildEnabledStrands();
    refreshWorldFrame();
}

const std::vector<YMavoStrand*>& YMavoFurRootTrees::enabledStrands() {
    rebuildEnabledStrands();
    return m_enabledStrands.strands();
}

const YMavoStrandRootBVH& YMavoFurRootTrees::tree(YMavoSelectMode mode, float& densityScale) {
    densityScale = -1.0f;
    if (mode == YMavoSelectAllStrands) {
        rebuildAllStrands();
        return m_allStrands;
    }
    rebuildEnabledStrands();
    if (mode == YMavoSelectDisplayedStrands) densityScale = m_fur.displayDensityScale();
    return m_enabledStrands;
}

bool YMavoFurRootTrees::nearestStrandsLocal(const Yvec3<float>& p, float radius, int maxCount,
                                            std::vector<YMavoStrand*>& out, YMavoSelectMode mode, bool sort) {
    float scale;
    const YMavoStrandRootBVH& t = tree(mode, scale);
    return t.nearestStrands(out, p, radius, maxCount, sort, scale);
}

bool YMavoFurRootTrees::nearestStrandsLocal(const Yvec3<float>& p, float radius, int maxCount,
                                            std::vector<YMavoStrandSearchResult>& out, YMavoSelectMode mode,
                                            bool sort) {
    float scale;
    const YMavoStrandRootBVH& t = tree(mode, scale);
    return t.nearestStrands(out, p, radius, maxCount, sort, scale);
}

bool YMavoFurRootTrees::nearestStrandLocal(const Yvec3<float>& p, YMavoStrand*& out, YMavoSelectMode mode) {
    out = nullptr;
    float scale;
    const YMavoStrandRootBVH& t = tree(mode, scale);
    return t.nearestStrand(out, p, scale);
}

Yvec3<float> YMavoFurRootTrees::WorldToLocal(const Yhmat3<double>& transformation, const Yvec3<float>& p) {
    Ymat3<double> inverse;
    inverse.assign_inverse(transformation.linear());
    const double w = transformation.m[15];
    const Yvec3<double> shifted = Yvec3<double>(p) - transformation.translation() / w;
    return Yvec3<float>(shifted * inverse);
}

bool YMavoFurRootTrees::worldSearch(std::vector<YMavoStrandSearchResult>& out, const Yvec3<float>& p,
                                    float radius, int maxCount, YMavoSelectMode mode, bool sort) {
    // The frame of the last update while the transformation is the same, else one of this query's.
    const Yhmat3<double>& transformation = m_fur.surfaceMatrix();
    if (m_worldFrame && m_worldFrame->isFor(transformation)) {
        return worldSearch(out, *m_worldFrame, p, radius, maxCount, mode, sort);
    }
    const WorldFrame own(transformation);
    return worldSearch(out, own, p, radius, maxCount, mode, sort);
}

bool YMavoFurRootTrees::worldSearch(std::vector<YMavoStrandSearchResult>& out, const WorldFrame& frame,
                                    const Yvec3<float>& p, float radius, int maxCount, YMavoSelectMode mode,
                                    bool sort) {
    float scale;
    const YMavoStrandRootBVH& t = tree(mode, scale);
    const WorldMetric& metric = frame.metric;
    if (t.empty() || !metric.valid()) return false;
    const Yvec3<float> local = frame.toLocal(p);
    // Kept between calls on each thread, so that a stream of queries does not allocate.
    thread_local std::vector<YMavoBVH::SearchRecord> records;

    if (metric.uniform > 0.0) {
        // One scale in every direction: the fur-space search with the radius scaled is the world one.
        const double s2 = metric.uniform;
        const float localRadius = radius > 0.0f ? float(double(radius) / std::sqrt(s2)) : radius;
        if (!t.findNearest(records, local, localRadius, maxCount, sort, scale)) return false;
        // Written field by field into place: a record built aside and copied in whole would wait
        // for its two halves to be stored first.
        const std::size_t at = out.size();
        out.resize(at + records.size());
        YMavoStrandSearchResult* o = out.data() + at;
        for (const YMavoBVH::SearchRecord& r : records) {
            o->strand = t.strands()[std::size_t(r.index)];
            o->distanceSquared = s2 == 1.0 ? r.distSq : float(double(r.distSq) * s2);
            ++o;
        }
        return true;
    }

    // Otherwise gather every strand the world sphere can reach in fur space, then measure in world
    // space. Without a radius but with a count, the k nearest in fur space bound the sphere: it
    // holds at least k strands, so the k nearest in world space lie inside it.
    const std::size_t treeSize = t.strands().size();
    const bool counted = maxCount >= 1 && std::size_t(maxCount) < treeSize;
    double limit = radius > 0.0f ? double(radius) * double(radius) : -1.0;
    bool inclusive = false;
    if (limit < 0.0 && counted) {
        if (!t.findNearest(records, local, 0.0f, maxCount, false, scale)) return false;
        limit = 0.0;
        for (const YMavoBVH::SearchRecord& r : records) {
            limit = std::max(limit, metric.lengthSq(local, t.roots()[std::size_t(r.index)]));
        }
        inclusive = true;
    }
    // A zero radius would mean no limit: when the k nearest all sit on the query point, the
    // smallest radius whose square is a normal float finds every root there.
    const float localRadius =
        limit < 0.0 ? 0.0f : std::max(coveringRadius(std::sqrt(limit), metric.smallest), 1.1e-19f);
    if (!t.findNearest(records, local, localRadius, 0, false, scale)) return false;
    std::size_t kept = 0;
    for (const YMavoBVH::SearchRecord& r : records) {
        const double d = metric.lengthSq(local, t.roots()[std::size_t(r.index)]);
        if (limit >= 0.0 && !(inclusive ? d <= limit : d < limit)) continue;
        records[kept++] = YMavoBVH::SearchRecord{r.index, float(d)};
    }
    records.resize(kept);
    if (counted && records.size() > std::size_t(maxCount)) {
        std::nth_element(records.begin(), records.begin() + (maxCount - 1), records.end(),
                         byDistanceThenPosition);
        records.resize(std::size_t(maxCount));
    }
    if (sort) std::sort(records.begin(), records.end(), byDistanceThenPosition);
    for (const YMavoBVH::SearchRecord& r : records) {
        out.push_back(YMavoStrandSearchResult{t.strands()[std::size_t(r.index)], r.distSq});
    }
    return !records.empty();
}

bool YMavoFurRootTrees::nearestStrandsWorld(const Yvec3<float>& p, float radius, int maxCount,
                                            std::vector<YMavoStrandSearchResult>& out, YMavoSelectMode mode,
                                            bool sort) {
    return worldSearch(out, p, radius, maxCount, mode, sort);
}

bool YMavoFurRootTrees::nearestStrandsWorld(const Yvec3<float>& p, float radius, int maxCount,
                                            std::vector<YMavoStrand*>& out, YMavoSelectMode mode, bool sort) {
    std::vector<YMavoStrandSearchResult> found;
    if (!worldSearch(found, p, radius, maxCount, mode, sort)) return false;
    for (const YMavoStrandSearchResult& r : found) out.push_back(r.strand);
    return true;
}

bool YMavoFurRootTrees::nearestStrandWorld(const Yvec3<float>& p, YMavoStrand*& out, YMavoSelectMode mode) {
    out = nullptr;
    std::vector<YMavoStrandSearchResult> found;
    if (!worldSearch(found, p, 0.0f, 1, mode, false)) return false;
    out = found.front().strand;
    return true;
}

void YMavoFur::updateStrandRootBVH() {
    m_rootTrees->updateStrandRootBVH();
}

void YMavoFur::updateEnabledStrandRootBVH() {
    m_rootTrees->updateEnabledStrandRootBVH();
}

const std::vector<YMavoStrand*>& YMavoFur::enabledStrands() {
    return m_rootTrees->enabledStrands();
}

bool YMavoFur::nearestStrandsLocal(const Yvec3<float>& p, float radius, int maxCount,
                                   std::vector<YMavoStrand*>& out, YMavoSelectMode mode, bool sort) {
    return m_rootTrees->nearestStrandsLocal(p, radius, maxCount, out, mode, sort);
}

bool YMavoFur::nearestStrandsLocal(const Yvec3<float>& p, float radius, int maxCount,
                                   std::vector<YMavoStrandSearchResult>& out, YMavoSelectMode mode,
                                   bool sort) {
    return m_rootTrees->nearestStrandsLocal(p, radius, maxCount, out, mode, sort);
}

bool YMavoFur::nearestStrandLocal(const Yvec3<float>& p, YMavoStrand*& out, YMavoSelectMode mode) {
    return m_rootTrees->nearestStrandLocal(p, out, mode);
}

// World queries carry the radius through the surface's transformation as well as the point, so a
// scaled groom finds the strands a world radius covers, and report world-space distances.
bool YMavoFur::nearestStrandsWorld(const Yvec3<float>& p, float radius, int maxCount,
                                   std::vector<YMavoStrand*>& out, YMavoSelectMode mode, bool sort) {
    return m_rootTrees->nearestStrandsWorld(p, radius, maxCount, out, mode, sort);
}

bool YMavoFur::nearestStrandsWorld(const Yvec3<float>& p, float radius, int maxCount,
                                   std::vector<YMavoStrandSearchResult>& out, YMavoSelectMode mode,
                                   bool sort) {
    return m_rootTrees->nearestStrandsWorld(p, radius, maxCount, out, mode, sort);
}

bool YMavoFur::nearestStrandWorld(const Yvec3<float>& p, YMavoStrand*& out, YMavoSelectMode mode) {
    return m_rootTrees->nearestStrandWorld(p, out, mode);
}
