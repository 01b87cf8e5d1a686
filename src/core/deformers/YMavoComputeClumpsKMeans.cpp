#include <field/YSymmetrixMtx.h>

#include <algorithm>
#include <vector>

#include "YMavoBVH.h"
#include "YMavoClump.h"
#include "YMavoFur.h"
#include "YMavoStrand.h"
#include "detail/YMavoClumpStrandLists.h"

namespace YMavoClump {

namespace {

constexpr int NumPositions(unsigned int m) {
    return int((m & 1u) + ((m >> 1) & 1u) + ((m >> 2) & 1u));
}

// Feature vector of a strand: its root, middle and tip positions as the mask selects them.
template <unsigned int M>
void Feature(double* f, const YMavoStrand& strand) {
    const std::size_t nv = strand.numVertices();
    const Yvec3<float>* v = strand.vertices();
    int k = 0;
    auto put = [&](std::size_t i) {
        for (int a = 0; a < 3; ++a) f[k++] = v[i][a];
    };
    if (M & 1u) put(0);
    if (M & 2u) put(nv / 2);
    if (M & 4u) put(nv - 1);
}

template <unsigned int M>
void ProjectFeatures(Yvec3<float>* points, const YMavoStrand* const* strands, unsigned long numStrands,
                     const YMavoStrand* const* seeds, Yvec3<float>* seedPoints, unsigned long numSeeds,
                     double* axesOut) {
    constexpr int D = 3 * NumPositions(M);
    using Mtx = YSymmetrixMtx::SymMtx<D>;

    double mean[D] = {};
    double f[D];
    for (unsigned long i = 0; i < numStrands; ++i) {
        Feature<M>(f, *strands[i]);
        for (int a = 0; a < D; ++a) mean[a] += f[a];
    }
    if (numStrands > 0)
        for (int a = 0; a < D; ++a) mean[a] /= double(numStrands);
    double c[Mtx::Size] = {};
    for (unsigned long i = 0; i < numStrands; ++i) {
        Feature<M>(f, *strands[i]);
        for (int a = 0; a < D; ++a) f[a] -= mean[a];
        for (int a = 0; a < D; ++a)
            for (int b = a; b < D; ++b) c[Mtx::Index(a, b)] += f[a] * f[b];
    }

    // A small ridge keeps the deflated matrices away from zero when the strands span fewer than
    // three directions.
    double trace = 0.0;
    for (int a = 0; a < D; ++a) trace += c[Mtx::Index(a, a)];
    const double factor = 1.0 / (1000.0 * D);
    const double ridge = trace == 0.0 ? factor : trace * factor;
    for (int a = 0; a < D; ++a) c[Mtx::Index(a, a)] += ridge;

    double axes[3][D];
    for (int e = 0; e < 3; ++e) {
        Mtx::MaxEigenVec(axes[e], c);
        if (e == 2) break;
        double ce[D];
        Mtx::VecProd(ce, c, axes[e], 0.0);
        double lambda = 0.0;
        for (int a = 0; a < D; ++a) lambda += axes[e][a] * ce[a];
        for (int a = 0; a < D; ++a)
            for (int b = a; b < D; ++b) c[Mtx::Index(a, b)] -= lambda * axes[e][a] * axes[e][b];
    }
    if (axesOut)
        for (int e = 0; e < 3; ++e)
            for (int a = 0; a < 9; ++a) axesOut[e * 9 + a] = a < D ? axes[e][a] : 0.0;

    auto project = [&](Yvec3<float>& p, const YMavoStrand& strand) {
        double g[D];
        Feature<M>(g, strand);
        for (int e = 0; e < 3; ++e) {
            double s = 0.0;
            for (int a = 0; a < D; ++a) s += g[a] * axes[e][a];
            p[e] = float(s);
        }
    };
    const long n = long(numStrands);
#pragma omp parallel for schedule(static)
    for (long i = 0; i < n; ++i) project(points[i], *strands[i]);
    for (unsigned long s = 0; s < numSeeds; ++s) project(seedPoints[s], *seeds[s]);
}

void Project(unsigned int mask, Yvec3<float>* points, const YMavoStrand* const* strands,
             unsigned long numStrands, const YMavoStrand* const* seeds, Yvec3<float>* seedPoints,
             unsigned long numSeeds, double* axes) {
    // One instance per mask; a mask of 0 selects the root like 0x1.
    using Projection = void (*)(Yvec3<float>*, const YMavoStrand* const*, unsigned long,
                                const YMavoStrand* const*, Yvec3<float>*, unsigned long, double*);
    static const Projection byMask[8] = {ProjectFeatures<1>, ProjectFeatures<1>, ProjectFeatures<2>,
                                         ProjectFeatures<3>, ProjectFeatures<4>, ProjectFeatures<5>,
                                         ProjectFeatures<6>, ProjectFeatures<7>};
    byMask[mask & 7u](points, strands, numStrands, seeds, seedPoints, numSeeds, axes);
}

}  // namespace

unsigned int SelectStrandMaskFromPositionSubset(unsigned int subset) {
    static const unsigned int masks[8] = {0x4, 0x5, 0x7, 0x3, 0x6, 0x3, 0x6, 0x7};
    return subset >= 1 && subset <= 8 ? masks[subset - 1] : 0x1;
}

void ProjectStrandFeatures(Yvec3<float>* points, const YMavoStrand* const* strands, unsigned long numStrands,
                           unsigned int mask, double* axes) {
    Project(mask, points, strands, numStrands, nullptr, nullptr, 0, axes);
}

void KMeansIteration(unsigned int* clumpIds, YMavoBVH::PointsPartition& partition, Yvec4<float>* centres,
                     unsigned long numClumps, const Yvec3<float>* points, unsigned long numStrands,
                     const float* weights) {
    partition.points.clear();
    for (unsigned long c = 0; c < numClumps; ++c)
        if (centres[c].w > 0.0f)
            partition.points.emplace_back(Yvec3<float>(centres[c].x, centres[c].y, centres[c].z),
                                          std::uint32_t(c));
    if (!partition.points.empty()) partition.build(16);

    // Each thread writes only its own range of ids; the partition is only read.
    const long n = long(numStrands);
#pragma omp parallel for schedule(static)
    for (long i = 0; i < n; ++i) {
        YMavoBVH::SearchRecord found;
        clumpIds[i] = YMavoBVH::FindNearest(found, partition, partition.bvh, points[i].data())
                          ? partition.points[found.index].second
                          : 0xFFFFFFFFu;
    }

    for (unsigned long c = 0; c < numClumps; ++c) centres[c] = Yvec4<float>(0.0f, 0.0f, 0.0f, 0.0f);
    // Summed in strand order, which fixes the rounding whatever the thread count.
    for (unsigned long i = 0; i < numStrands; ++i) {
        const unsigned int id = clumpIds[i];
        if (id >= numClumps) continue;
        const float w = weights ? weights[i] : 1.0f;
        Yvec4<float>& c = centres[id];
        c.x += w * points[i].x;
        c.y += w * points[i].y;
        c.z += w * points[i].z;
        c.w += w;
    }
    for (unsigned long c = 0; c < numClumps; ++c) {
        Yvec4<float>& centre = centres[c];
        if (!(centre.w > 0.0f)) continue;
        const float inv = 1.0f / centre.w;
        centre = Yvec4<float>(centre.x * inv, centre.y * inv, centre.z * inv, 1.0f);
    }
}

void ComputeClumpsKMeans(unsigned int* clumpIds, const YMavoStrand* const* strands, unsigned long numStrands,
                         const YMavoStrand* const* seeds, unsigned long numClumps,
                         unsigned long numIterations, unsigned int mask, const float* weights, bool compact) {
    std::vector<Yvec3<float>> points(numStrands), seedPoints(numClumps);
    Project(mask, points.data(), strands, numStrands, seeds, seedPoints.data(), numClumps, nullptr);
    std::vector<Yvec4<float>> centres(numClumps);
    for (unsigned long c = 0; c < numClumps; ++c)
        centres[c] = Yvec4<float>(seedPoints[c].x, seedPoints[c].y, seedPoints[c].z, 1.0f);

    YMavoBVH::PointsPartition partition;
    for (unsigned long it = 0; it < numIterations; ++it)
        KMeansIteration(clumpIds, partition, centres.data(), numClumps, points.data(), numStrands, weights);

    if (compact && numIterations > 0) {
        std::vector<unsigned int> renumber(numClumps, 0);
        for (unsigned long i = 0; i < numStrands; ++i)
            if (clumpIds[i] < numClumps) renumber[clumpIds[i]] = 1;
        unsigned int next = 0;
        for (unsigned long c = 0; c < numClumps; ++c) {
            const unsigned int used = renumber[c];
            renumber[c] = next;
            next += used;
        }
        for (unsigned long i = 0; i < numStrands; ++i)
            if (clumpIds[i] < numClumps) clumpIds[i] = renumber[clumpIds[i]];
    }
}

bool UpdateClumpsKMeans(YMavoFur& fur, unsigned long numClumps, unsigned long numIterations,
                        unsigned int mask, bool enabledOnly, const char* attrName, bool compact) {
    YMavoStrandAttributes::Attribute<int>* attr = GetAttrClumpId(fur, attrName);
    if (!attr) return false;
    std::vector<int>& values = attr->values();
    std::fill(values.begin(), values.end(), -1);
    const std::vector<const YMavoStrand*> list = detail::ListStrands(fur, enabledOnly);
    const unsigned long count = list.size();
    std::vector<unsigned int> ids(count, 0xFFFFFFFFu);
    ComputeClumpsKMeans(ids.data(), list.data(), count, list.data(), std::min(numClumps, count),
                        numIterations, mask, nullptr, compact);
    for (unsigned long i = 0; i < count; ++i) values[list[i]->index()] = static_cast<int>(ids[i]);
    return true;
}

}  // namespace YMavoClump
