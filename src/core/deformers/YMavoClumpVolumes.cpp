/*
 * Sorts a groom's strands into contiguous per-clump ranges, samples one clump's strand density on
 * a node grid, and finds a clump's mean and median curves. initialize() has to run first, since
 * the grid and the curves both find their strands through the offsets it builds. The grid step
 * replaces the state of the clump sampled before and empties the cached surface. The curve
 * functions are const and read only the ranges, so they need no grid. A median starts from the
 * mean: the strands are averaged first, then the strand nearest that average is searched.
 */
#include "YMavoClumpVolumes.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "YMavoClump.h"
#include "YMavoFur.h"
#include "YMavoMsg.h"
#include "YMavoStrand.h"
#include "YMavoStrandVertexBVH.h"
#include "detail/YMavoClumpStrandLists.h"

namespace {

// Clamps a length ratio to [0, 1]; not-a-number counts as 0.
float ClampRatio(float r) {
    return r > 0.0f ? std::min(r, 1.0f) : 0.0f;
}

// Grids beyond this many nodes cannot be numbered by the surface extraction's 32-bit vertices.
constexpr std::uint64_t MaxGridNodes = std::uint64_t(1) << 31;

}  // namespace

// ---- Clump ranges ----

void YMavoClumpVolumes::SortStrandsByClumpId(std::vector<const YMavoStrand*>& strands, const YMavoFur& fur,
                                             const int* clumpIds, bool enabledOnly, float densityScale) {
    if (!clumpIds) return;
    strands = YMavoClump::detail::ListStrands(fur, enabledOnly, densityScale);
    // Unsigned order puts the negative ids (no clump) last.
    std::sort(strands.begin(), strands.end(), [clumpIds](const YMavoStrand* a, const YMavoStrand* b) {
        // An id of -1 compares as 4294967295. Strands of equal id come in no particular order, as
        // std::sort is not stable.
        return static_cast<unsigned int>(clumpIds[a->index()]) <
               static_cast<unsigned int>(clumpIds[b->index()]);
    });
}

const int* YMavoClumpVolumes::SortStrandsByClumpId(std::vector<const YMavoStrand*>& strands,
                                                   const YMavoFur& fur, const char* attrName,
                                                   bool enabledOnly, float densityScale) {
    const int* ids = YMavoClump::GetClumpIdValues(fur, attrName);
    SortStrandsByClumpId(strands, fur, ids, enabledOnly, densityScale);
    // With the attribute missing, the call above returned at once and the null passed on here is
    // the caller's only sign of it.
    return ids;
}

bool YMavoClumpVolumes::initialize(const YMavoFur& fur, const int* ids, bool enabledOnly,
                                   float densityScale) {
    if (!ids) return false;
    clumpIds = ids;
    SortStrandsByClumpId(sortedStrands, fur, ids, enabledOnly, densityScale);

    // Ids not below the strand count name no clump: they must not size the ranges.
    const unsigned long limit = fur.numStrands();
    auto idOf = [ids](const YMavoStrand* s) { return static_cast<unsigned int>(ids[s->index()]); };
    // The binary search relies on the sort above using the same unsigned key: ids below the limit
    // form a prefix, and both the too large and the negative ones follow it.
    const auto validEnd = std::partition_point(sortedStrands.begin(), sortedStrands.end(),
                                               [&](const YMavoStrand* s) { return idOf(s) < limit; });
    // A single offset makes numClumps() 0, which is the state left when no strand has a valid id.
    clumpOffsets.assign(1, 0);
    if (validEnd == sortedStrands.begin()) return true;
    const std::size_t numClumps = std::size_t(idOf(*(validEnd - 1))) + 1;
    clumpOffsets.assign(numClumps + 1, 0);
    // Counts go one slot late so that the running sum turns them into start offsets. Ids 0, 0, 2
    // count as {0, 2, 0, 1} and sum to {0, 2, 2, 3}: clump 0 owns [0, 2), clump 1 is empty, clump
    // 2 owns [2, 3).
    for (auto it = sortedStrands.begin(); it != validEnd; ++it) ++clumpOffsets[idOf(*it) + 1];
    for (std::size_t c = 1; c <= numClumps; ++c) clumpOffsets[c] += clumpOffsets[c - 1];
    return true;
}

bool YMavoClumpVolumes::initialize(const YMavoFur& fur, const char* attrName, bool enabledOnly,
                                   float densityScale) {
    return initialize(fur, YMavoClump::GetClumpIdValues(fur, attrName), enabledOnly, densityScale);
}

bool YMavoClumpVolumes::clumpRange(int c, std::uint64_t& begin, std::uint64_t& end) const {
    // Also false for an empty clump, so callers that get true may read the first strand of the
    // range without a further check.
    if (c < 0 || std::size_t(c) >= numClumps()) return false;
    begin = clumpOffsets[c];
    end = clumpOffsets[c + 1];
    return begin < end;
}

// ---- Density grid ----

bool YMavoClumpVolumes::evalLocalDensities(int clump, float radius, unsigned long maxSamples, float cellRatio,
                                           bool withHalfRadius) {
    std::uint64_t begin = 0, end = 0;
    if (!clumpRange(clump, begin, end)) return false;
    const float cell = cellRatio * radius;
    // The comparisons are negated so that not-a-number, which fails every comparison, is refused
    // too.
    if (!(radius > 0.0f) || !std::isfinite(radius) || !(cell > 0.0f) || !std::isfinite(cell)) {
        yMavoMsg << yMavoError << "YMavoClumpVolumes::evalLocalDensities() - radius " << radius
                 << " and cell ratio " << cellRatio << " do not give a positive cell size" << std::endl;
        return false;
    }
    const YMavoStrand* const* strands = sortedStrands.data() + begin;
    const std::size_t count = end - begin;
    // The first strand's vertex count stands for the whole clump: the loop below reads that many
    // vertices from every strand.
    const std::size_t nv = strands[0]->numVertices();

    Yvec3<float> lo(std::numeric_limits<float>::max(), std::numeric_limits<float>::max(),
                    std::numeric_limits<float>::max());
    Yvec3<float> hi = -lo;
    double root[3] = {0.0, 0.0, 0.0};
    for (std::size_t s = 0; s < count; ++s) {
        const Yvec3<float>* v = strands[s]->vertices();
        for (std::size_t k = 0; k < nv; ++k)
            for (int a = 0; a < 3; ++a) {
                lo[a] = std::min(lo[a], v[k][a]);
                hi[a] = std::max(hi[a], v[k][a]);
            }
        for (int a = 0; a < 3; ++a) root[a] += v[0][a];
    }
    for (int a = 0; a < 3; ++a) {
        if (!std::isfinite(lo[a]) || !std::isfinite(hi[a])) {
            yMavoMsg << yMavoError << "YMavoClumpVolumes::evalLocalDensities() - clump " << clump
                     << " has vertices that are not finite" << std::endl;
            return false;
        }
    }
    // Only the root vertices (index 0) enter this centroid, summed in double to limit rounding
    // over many strands.
    const Yvec3<float> centroid(float(root[0] / double(count)), float(root[1] / double(count)),
                                float(root[2] / double(count)));
    // Growing the box by the radius lets the grid cover all points within reach of a strand
    // vertex, not just the vertices.
    for (int a = 0; a < 3; ++a) {
        lo[a] -= radius;
        hi[a] += radius;
    }
    const Yvec3<float> extent = hi - lo;

    float h = cell;
    std::uint64_t cells[3];
    for (int a = 0; a < 3; ++a) {
        const double q = double(extent[a]) * (1.0 / double(h));
        // The cap keeps the product of the three counts at 2^48 or less, so it cannot overflow 64
        // bits; the floor of 1 keeps every axis at one cell or more.
        cells[a] = q > 65536.0 ? 65536 : std::max<std::uint64_t>(1, std::uint64_t(std::ceil(q)));
    }
    const std::uint64_t budget = std::max<unsigned long>(maxSamples, 1);
    if (cells[0] * cells[1] * cells[2] > budget) {
        // Per axis, the largest count whose proportional grid fits the budget; the axis giving the
        // largest product sets the cell size (the first on a tie).
        std::uint64_t bestProduct = 0;
        // With extents 4, 2, 2 and cell size 0.5 the grid has 8 x 4 x 4 = 128 cells. Under a
        // budget of 100, the x axis allows 6 cells (6 x 3 x 3 = 54, while 7 x 4 x 4 = 112 is too
        // many). The y and z axes also reach 54, so x stays and the cell size becomes 4 / 6.
        std::uint64_t bestCells[3] = {cells[0], cells[1], cells[2]};
        float bestH = h;
        for (int j = 0; j < 3; ++j) {
            const int a = (j + 1) % 3, b = (j + 2) % 3;
            const double ra = double(extent[a]) / double(extent[j]);
            const double rb = double(extent[b]) / double(extent[j]);
            auto product = [&](std::uint64_t k) {
                return std::uint64_t(std::ceil(ra * double(k))) * std::uint64_t(std::ceil(rb * double(k))) *
                       k;
            };
            // Bisection works because the product never falls as k grows. highK starts one above
            // the requested count, so the search never refines an axis beyond it.
            std::uint64_t lowK = 1, highK = cells[j] + 1;
            while (highK - lowK > 1) {
                const std::uint64_t mid = (lowK + highK) / 2;
                if (product(mid) > budget)
                    highK = mid;
                else
                    lowK = mid;
            }
            const std::uint64_t p = product(lowK);
            // The loop never tests k = 1, so its product can still exceed the budget when j is a
            // short axis: extents 100, 1, 1 already need 100 cells for one cell along y.
            if (p > bestProduct && p <= budget) {
                bestProduct = p;
                bestCells[j] = lowK;
                bestCells[a] = std::uint64_t(std::ceil(ra * double(lowK)));
                bestCells[b] = std::uint64_t(std::ceil(rb * double(lowK)));
                bestH = extent[j] / float(lowK);
            }
        }
        if (bestProduct > 0) {
            for (int a = 0; a < 3; ++a) cells[a] = bestCells[a];
            h = bestH;
        }
    }
    // Nodes sit on cell corners, one more than the cells along each axis.
    const std::uint64_t numNodes = (cells[0] + 1) * (cells[1] + 1) * (cells[2] + 1);
    if (numNodes >= MaxGridNodes) {
        yMavoMsg << yMavoError << "YMavoClumpVolumes::evalLocalDensities() - a grid of " << numNodes
                 << " nodes for clump " << clump << " is too large; lower the sample budget" << std::endl;
        return false;
    }

    // Members change only from here on, after all checks, so a refused call leaves the previous
    // grid intact.
    rootCentroid = centroid;
    // Uses the final cell size, which coarsening may have made larger than cellRatio times the
    // radius.
    radiusInCells = radius / h;
    for (int a = 0; a < 3; ++a) {
        gridCells[a] = cells[a];
        // Rounding up to whole cells makes the grid a little larger than the box, and the excess
        // is split evenly: a box from 0 to 2.5 with cells of 1 gets 3 cells from -0.25 to 2.75.
        gridMin[a] = (hi[a] + lo[a] - float(cells[a]) * h) * 0.5f;
        gridMax[a] = gridMin[a] + float(cells[a]) * h;
    }

    // The node positions go in as the query points; the tree keeps its own copy, so the
    // gradients may overwrite them.
    gradients.resize(numNodes);
    // x runs fastest, then y, then z; this must match the node numbering given at gridCells.
    std::uint64_t i = 0;
    for (std::uint64_t z = 0; z <= cells[2]; ++z)
        for (std::uint64_t y = 0; y <= cells[1]; ++y)
            for (std::uint64_t x = 0; x <= cells[0]; ++x, ++i)
                gradients[i] = Yvec3<float>(gridMin.x + float(x) * h, gridMin.y + float(y) * h,
                                            gridMin.z + float(z) * h);
    YMavoStrandVertexBVH tree;
    tree.build(gradients.data(), numNodes, strands, count, false, -1.0f);
    tree.computeLocalDensities(densities, gradients, radius, false, nullptr);
    if (withHalfRadius) {
        // The same tree answers for the smaller radius, so the strands are not indexed twice.
        tree.computeLocalDensities(halfDensities, halfGradients, 0.5f * radius, false, nullptr);
    } else {
        // Emptied so that values of an earlier clump are not taken for this one's.
        halfDensities.clear();
        halfGradients.clear();
    }
    // An empty surface counts as missing, so the next updateIsosurface() builds it from this grid
    // instead of keeping the former clump's.
    isoPoints.clear();
    isoTriangles.clear();
    return true;
}

// ---- Mean and median curves ----

void YMavoClumpVolumes::computeMeanCurveStrands(std::vector<const YMavoStrand*>& strands, int c,
                                                float lengthRatio) const {
    strands.clear();
    std::uint64_t begin = 0, end = 0;
    if (!clumpRange(c, begin, end)) return;
    const float ratio = ClampRatio(lengthRatio);
    float longest = 0.0f;
    for (std::uint64_t s = begin; s < end; ++s) longest = std::max(longest, sortedStrands[s]->length());
    // The test includes equality, so the longest strand passes even at ratio 1. Lengths 10, 6 and
    // 4 with ratio 0.5 keep the first two.
    for (std::uint64_t s = begin; s < end; ++s)
        if (sortedStrands[s]->length() >= ratio * longest) strands.push_back(sortedStrands[s]);
}

bool YMavoClumpVolumes::computeMeanCurve(std::vector<Yvec3<float>>& curve, int c, float lengthRatio) const {
    curve.clear();
    std::vector<const YMavoStrand*> members;
    computeMeanCurveStrands(members, c, lengthRatio);
    if (members.empty()) return false;
    // As in the density grid, one strand's vertex count serves for all members; vertex k is
    // averaged with vertex k, whatever the strands' lengths.
    const std::size_t nv = members[0]->numVertices();
    curve.assign(nv, Yvec3<float>(0.0f, 0.0f, 0.0f));
    for (const YMavoStrand* s : members) {
        const Yvec3<float>* v = s->vertices();
        for (std::size_t k = 0; k < nv; ++k) curve[k] += v[k];
    }
    const float inv = 1.0f / float(members.size());
    for (Yvec3<float>& p : curve) p *= inv;
    return true;
}

const YMavoStrand* YMavoClumpVolumes::findMedianClumpStrand(const std::vector<Yvec3<float>>& curve, int c,
                                                            float) const {
    std::uint64_t begin = 0, end = 0;
    // For a clump out of range or empty this falls back to the first strand of the whole groom's
    // sorted list, and gives null only when that list is empty.
    if (!clumpRange(c, begin, end)) return sortedStrands.empty() ? nullptr : sortedStrands.front();
    const YMavoStrand* best = nullptr;
    float bestScore = 0.0f;
    for (std::uint64_t s = begin; s < end; ++s) {
        const YMavoStrand* strand = sortedStrands[s];
        // Vertices beyond the shorter of the two are ignored; an empty curve scores 0 everywhere
        // and so yields the clump's first strand.
        const std::size_t n = std::min(curve.size(), strand->numVertices());
        const Yvec3<float>* v = strand->vertices();
        float score = 0.0f;
        for (std::size_t k = 0; k < n; ++k) score += (curve[k] - v[k]).length2();
        // The strict comparison keeps the earlier strand on a tie. All strands of the clump
        // compete, including those too short to have entered the mean.
        if (!best || score < bestScore) {
            best = strand;
            bestScore = score;
        }
    }
    return best;
}

bool YMavoClumpVolumes::computeMedianCurve(std::vector<Yvec3<float>>& curve, int c, float lengthRatio) const {
    if (!computeMeanCurve(curve, c, lengthRatio)) return false;
    // The curve still holds the mean here and is overwritten below. Success above proves that the
    // clump has strands, so the result is not null.
    const YMavoStrand* median = findMedianClumpStrand(curve, c, lengthRatio);
    const Yvec3<float>* v = median->vertices();
    std::copy(v, v + curve.size(), curve.begin());
    return true;
}

const YMavoStrand* YMavoClumpVolumes::computeMedianCurveStrand(int c, float lengthRatio) const {
    std::vector<Yvec3<float>> mean;
    // Returning here matters: the search would otherwise answer an invalid clump with a strand
    // from another one.
    if (!computeMeanCurve(mean, c, lengthRatio)) return nullptr;
    return findMedianClumpStrand(mean, c, lengthRatio);
}
