// The output operations of the braid procedural: fibers cut into curves with their primvars, the
// strand hulls as one quad mesh, and the debris instances baked on either, grouped by prototype.
#include <pxr/base/gf/matrix4d.h>
#include <pxr/base/gf/vec3d.h>
#include <pxr/base/tf/diagnostic.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "core/DebrisGenerator.h"
#include "core/FiberBundle.h"
#include "core/FibersGenerator.h"
#include "core/Strand.h"
#include "usd/BraidProcedural.h"
#include "usd/BraidProceduralOutputs.h"
#include "usd/Primvars.h"

PXR_NAMESPACE_USING_DIRECTIVE

namespace orvo::trelix::usd {

namespace detail {

GfVec3f V(const float* p) { return GfVec3f(p[0], p[1], p[2]); }

bool Finite(const GfVec3f& v) { return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]); }

void ComputeFrames(GfVec3f* out, const float (*P)[3], const float (*T)[3], std::size_t r) {
    const GfVec3f t0 = V(T[0]);
    const float len = t0.GetLength();
    GfVec3f F0(0, 1, 0);
    if (len > 0 && std::isfinite(len)) {
        const GfVec3f u = t0 / len;
        const float X = u[0], Y = u[1], Z = u[2];
        if (1.0f + X > 1e-6f) {
            F0 = GfVec3f(-Y, 1.0f - Y * Y / (1.0f + X), -Y * Z / (1.0f + X));
        } else {
            GfVec3f a(0, 1, 0);
            if (std::fabs(u[1]) > 0.9f) a = GfVec3f(0, 0, 1);
            F0 = a - (a * u) * u;
            F0.Normalize();
        }
        if (!Finite(F0)) F0 = GfVec3f(0, 1, 0);
    }
    out[0] = F0;
    for (std::size_t k = 0; k + 1 < r; ++k) {
        const GfVec3f Fk = out[k], Tk = V(T[k]);
        const GfVec3f e1 = V(P[k + 1]) - V(P[k]);
        const float c1 = e1 * e1;
        GfVec3f FL = Fk, TL = Tk;
        if (c1 > 0 && std::isfinite(c1)) {
            FL = Fk - (2.0f / c1) * (e1 * Fk) * e1;
            TL = Tk - (2.0f / c1) * (e1 * Tk) * e1;
        }
        const GfVec3f e2 = V(T[k + 1]) - TL;
        const float c2 = e2 * e2;
        GfVec3f next = FL;
        if (c2 > 0 && std::isfinite(c2)) next = FL - (2.0f / c2) * (e2 * FL) * e2;
        out[k + 1] = Finite(next) ? next : Fk;
    }
}

template <class T>
T Extrapolate(const T& a, const T& b) {
    return T(2) * a - b;
}
GfVec3f Extrapolate(const GfVec3f& a, const GfVec3f& b) { return 2.0f * a - b; }

/// Makes room for `count` more elements at the end of `array`, reallocating at most once. Room
/// grows at least twofold when it runs out: the arrays are filled braid after braid, and growing
/// each by one braid's share would copy (and fault in) everything pushed so far at every braid.
template <class T>
void GrowBy(VtArray<T>& array, std::size_t count) {
    const std::size_t need = array.size() + count;
    if (need > array.capacity()) array.reserve(std::max(need, 2 * array.capacity()));
    array.resize(need);
}

/// Grows `array` by the runs' vertex counts once, then fills each run through `get(vertex)`,
/// with one extrapolated element at each end of a run when asked.
template <bool ExtrapolateEnds, class T, class Get>
void PushPerVertex(VtArray<T>& array, const std::vector<std::pair<std::size_t, std::size_t>>& runs,
                   std::size_t total, Get&& get) {
    std::size_t at = array.size();
    GrowBy(array, total);
    T* out = array.data();
    for (const auto& run : runs) {
        const std::size_t first = run.first, r = run.second;
        T* w = out + at + (ExtrapolateEnds ? 1 : 0);
        for (std::size_t k = 0; k < r; ++k) w[k] = get(first + k);
        if (ExtrapolateEnds) {
            w[-1] = Extrapolate(w[0], w[1]);
            w[r] = Extrapolate(w[r - 1], w[r - 2]);
        }
        at += r + (ExtrapolateEnds ? 2 : 0);
    }
}

namespace {

bool Present(const float* t) { return t[0] != 0.0f || t[1] != 0.0f || t[2] != 0.0f; }

/// One cross-section of a strand's fibers: the present vertices at one sample, sorted by the
/// cell of a uniform grid about as fine as the fibers' spacing, for neighbour look-ups.
struct SectionGrid {
    struct Entry {
        std::uint64_t cell;
        std::size_t vertex;
    };
    std::vector<Entry> entries;
    GfVec3d origin{0.0};
    double cellSize = 0.0;

    static std::uint64_t Key(std::int64_t x, std::int64_t y, std::int64_t z) {
        // 21 bits per axis hold far more cells than any section has fibers.
        const auto b = [](std::int64_t v) { return std::uint64_t(v + (1 << 20)) & 0x1FFFFF; };
        return (b(x) << 42) | (b(y) << 21) | b(z);
    }
    std::int64_t Cell(double v, int axis) const { return std::int64_t(std::floor((v - origin[axis]) / cellSize)); }

    void build(const FiberBundle& bundle, const std::vector<std::size_t>& vertices) {
        entries.clear();
        cellSize = 0.0;
        if (vertices.size() < 2) return;
        GfVec3d lo(std::numeric_limits<double>::max()), hi(-std::numeric_limits<double>::max());
        for (std::size_t v : vertices)
            for (int a = 0; a < 3; ++a) {
                lo[a] = std::min(lo[a], double(bundle.positions[v][a]));
                hi[a] = std::max(hi[a], double(bundle.positions[v][a]));
            }
        const double extent = std::max({hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]});
        // A section is close to a flat disk: n fibers over it lie about extent / sqrt(n) apart;
        // cells twice that hold a few each, so every fiber finds neighbours on every side.
        cellSize = 2.0 * extent / std::sqrt(double(vertices.size()));
        if (!(cellSize > 0.0) || !std::isfinite(cellSize)) {
            cellSize = 0.0;
            return;
        }
        origin = lo;
        entries.reserve(vertices.size());
        for (std::size_t v : vertices) {
            const float* p = bundle.positions[v];
            entries.push_back({Key(Cell(p[0], 0), Cell(p[1], 1), Cell(p[2], 2)), v});
        }
        std::sort(entries.begin(), entries.end(),
                  [](const Entry& a, const Entry& b) { return a.cell < b.cell || (a.cell == b.cell && a.vertex < b.vertex); });
    }

    /// The vertices in the 27 cells about `p`, other than `self`.
    template <class Visit>
    void forNeighbours(const float* p, std::size_t self, Visit&& visit) const {
        if (cellSize == 0.0) return;
        const std::int64_t cx = Cell(p[0], 0), cy = Cell(p[1], 1), cz = Cell(p[2], 2);
        for (std::int64_t dx = -1; dx <= 1; ++dx)
            for (std::int64_t dy = -1; dy <= 1; ++dy)
                for (std::int64_t dz = -1; dz <= 1; ++dz) {
                    const std::uint64_t key = Key(cx + dx, cy + dy, cz + dz);
                    auto it = std::lower_bound(entries.begin(), entries.end(), key,
                                               [](const Entry& e, std::uint64_t k) { return e.cell < k; });
                    for (; it != entries.end() && it->cell == key; ++it)
                        if (it->vertex != self) visit(it->vertex);
                }
    }
};

}  // namespace

void ComputeDensityGradients(const FiberBundle& bundle, std::vector<GfVec3f>& gradients) {
    gradients.assign(bundle.numVertices, GfVec3f(0.0f));
    if (!bundle.positions || !bundle.tangents || !bundle.densities) return;
    constexpr std::size_t kSectionNeighbours = 6;
    std::vector<std::size_t> section;
    SectionGrid grid;
    std::vector<std::pair<double, std::size_t>> near;
    const std::size_t numStrands =
        std::min({bundle.numStrands, bundle.fibersPerStrand.size(), bundle.samplesPerFiber.size(),
                  bundle.vertexOffsets.size()});
    for (std::size_t s = 0; s < numStrands; ++s) {
        const std::size_t F = bundle.fibersPerStrand[s], S = bundle.samplesPerFiber[s], base = bundle.vertexOffsets[s];
        if (F == 0 || S == 0 || base + F * S > bundle.numVertices) continue;
        const auto usable = [&](std::size_t v) {
            return Present(bundle.tangents[v]) && std::isfinite(bundle.densities[v]) &&
                   Finite(V(bundle.positions[v]));
        };
        for (std::size_t k = 0; k < S; ++k) {
            section.clear();
            for (std::size_t j = 0; j < F; ++j)
                if (usable(base + j * S + k)) section.push_back(base + j * S + k);
            grid.build(bundle, section);
            for (std::size_t v : section) {
                // Weighted least squares over the differences to the nearest fibers of the
                // section and to the fiber's own neighbouring vertices: with weights 1 / |d|^2
                // each difference counts as one directional derivative, whatever its length.
                const GfVec3d p(V(bundle.positions[v]));
                const double dv = bundle.densities[v];
                near.clear();
                grid.forNeighbours(bundle.positions[v], v, [&](std::size_t u) {
                    const double d2 = (GfVec3d(V(bundle.positions[u])) - p).GetLengthSq();
                    if (d2 > 0.0) near.emplace_back(d2, u);
                });
                if (near.size() > kSectionNeighbours) {
                    std::nth_element(near.begin(), near.begin() + kSectionNeighbours, near.end());
                    near.resize(kSectionNeighbours);
                }
                if (k > 0 && usable(v - 1)) near.emplace_back(0.0, v - 1);
                if (k + 1 < S && usable(v + 1)) near.emplace_back(0.0, v + 1);
                double A[3][3] = {}, b[3] = {};
                for (const auto& n : near) {
                    const GfVec3d d = GfVec3d(V(bundle.positions[n.second])) - p;
                    const double d2 = d.GetLengthSq();
                    if (!(d2 > 0.0)) continue;
                    const double w = 1.0 / d2, dd = bundle.densities[n.second] - dv;
                    for (int r = 0; r < 3; ++r) {
                        b[r] += w * dd * d[r];
                        for (int c = 0; c < 3; ++c) A[r][c] += w * d[r] * d[c];
                    }
                }
                // Directions no difference spans (a lone fiber's section) get no gradient
                // rather than an arbitrary one.
                const double ridge = 1e-6 * (A[0][0] + A[1][1] + A[2][2]);
                if (!(ridge > 0.0)) continue;
                for (int r = 0; r < 3; ++r) A[r][r] += ridge;
                const auto det3 = [](const double (&m)[3][3]) {
                    return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                           m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                           m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
                };
                const double det = det3(A);
                if (!(std::fabs(det) > 0.0) || !std::isfinite(det)) continue;
                GfVec3d g;
                for (int c = 0; c < 3; ++c) {
                    double Ac[3][3];
                    for (int r = 0; r < 3; ++r)
                        for (int q = 0; q < 3; ++q) Ac[r][q] = q == c ? b[r] : A[r][q];
                    g[c] = det3(Ac) / det;
                }
                const GfVec3f gf(g);
                if (Finite(gf)) gradients[v] = gf;
            }
        }
    }
}

template <bool ExtrapolateEnds>
void PushFibersToBasisCurvesPrim(VtArray<GfVec3f>* points, VtArray<float>* widths, VtArray<int>* curveVertexCounts,
                                 VtArray<float>* densities, VtArray<GfVec3f>* densityGradients,
                                 VtArray<GfVec3f>* frames, const FiberBundle& bundle) {
    // The bundle's own cut: runs of at least 4 vertices with non-zero tangents.
    std::vector<FiberBundle::Curve> curves;
    bundle.getAllCurves(curves, 4, false);
    if (curves.empty()) return;
    std::vector<std::pair<std::size_t, std::size_t>> runs;
    runs.reserve(curves.size());
    std::size_t total = 0;
    for (const FiberBundle::Curve& c : curves) {
        runs.emplace_back(std::size_t(c.first.tangents - bundle.tangents), c.second);
        total += c.second + (ExtrapolateEnds ? 2 : 0);
    }
    if (points && bundle.positions)
        PushPerVertex<ExtrapolateEnds>(*points, runs, total, [&](std::size_t v) { return V(bundle.positions[v]); });
    if (widths && bundle.widths)
        PushPerVertex<ExtrapolateEnds>(*widths, runs, total, [&](std::size_t v) { return bundle.widths[v]; });
    if (curveVertexCounts) {
        std::size_t at = curveVertexCounts->size();
        GrowBy(*curveVertexCounts, runs.size());
        int* out = curveVertexCounts->data();
        for (const auto& run : runs) out[at++] = int(run.second + (ExtrapolateEnds ? 2 : 0));
    }
    if (densities && bundle.densities)
        PushPerVertex<ExtrapolateEnds>(*densities, runs, total, [&](std::size_t v) { return bundle.densities[v]; });
    if (densityGradients && bundle.densities && bundle.positions) {
        std::vector<GfVec3f> g;
        ComputeDensityGradients(bundle, g);
        PushPerVertex<ExtrapolateEnds>(*densityGradients, runs, total, [&](std::size_t v) { return g[v]; });
    }
    if (frames && bundle.positions) {
        std::vector<GfVec3f> f;
        std::size_t at = frames->size();
        GrowBy(*frames, total);
        GfVec3f* out = frames->data();
        for (const auto& run : runs) {
            const std::size_t first = run.first, r = run.second;
            f.resize(r);
            ComputeFrames(f.data(), bundle.positions + first, bundle.tangents + first, r);
            GfVec3f* w = out + at + (ExtrapolateEnds ? 1 : 0);
            for (std::size_t k = 0; k < r; ++k) w[k] = f[k];
            if (ExtrapolateEnds) {
                w[-1] = Extrapolate(w[0], w[1]);
                w[r] = Extrapolate(w[r - 1], w[r - 2]);
            }
            at += r + (ExtrapolateEnds ? 2 : 0);
        }
    }
}

void AppendDensityColors(VtArray<GfVec3f>& colors, const VtArray<float>& densities) {
    if (densities.empty()) return;
    float lo = 3.4028235e38f, hi = -3.4028235e38f;
    for (float d : densities) {
        lo = std::min(lo, d);
        hi = std::max(hi, d);
    }
    const float g = hi > lo ? 1.0f / (hi - lo) : 0.0f;
    std::size_t at = colors.size();
    GrowBy(colors, densities.size());
    GfVec3f* out = colors.data();
    for (float d : densities) {
        const float o = (d - lo) * g;
        out[at++] = GfVec3f(1.0f - 0.5f * o, 0.5f - 0.3f * o, 0.2f - 0.2f * o);
    }
}

std::size_t Share(std::size_t m, std::size_t n, std::size_t k, std::size_t given) {
    const std::size_t e = m - given;
    return (e + (n - k) - 1) / (n - k);
}

void ReserveBakedDebris(VtArray<GfMatrix4d>& xforms, std::vector<VtArray<int>>* protoIndices, const BraidSet& set,
                        std::size_t numPrototypes, const std::uint32_t* numPrototypesPerDebris, std::size_t numDebris) {
    std::vector<std::size_t> perPrototype;
    if (protoIndices) {
        protoIndices->resize(numPrototypes);
        perPrototype.assign(numPrototypes, 0);
    }
    std::size_t total = 0;
    for (std::size_t b = 0; b < set.getNumBraids(); ++b) {
        const SingleBraidData* braid = set.getBraid(b);
        if (!braid) continue;
        std::size_t c = 0;
        for (std::size_t j = 0; j < braid->debris.size() && j < numDebris; ++j) {
            const DebrisData* d = braid->debris[j].get();
            const std::size_t m = d ? d->instances.instances.size() : 0;
            total += m;
            const std::size_t n = numPrototypesPerDebris[j];
            if (protoIndices) {
                std::size_t given = 0;
                for (std::size_t k = 0; k < n && c + k < numPrototypes; ++k) {
                    const std::size_t q = Share(m, n, k, given);
                    perPrototype[c + k] += q;
                    given += q;
                }
            }
            c += n;
        }
    }
    xforms.clear();
    xforms.reserve(total);
    if (protoIndices)
        for (std::size_t k = 0; k < numPrototypes; ++k) {
            (*protoIndices)[k].clear();
            (*protoIndices)[k].reserve(perPrototype[k]);
        }
}

GfMatrix4d ToMatrix(const Transform& t) {
    return GfMatrix4d(t.m[0][0], t.m[1][0], t.m[2][0], 0.0, t.m[0][1], t.m[1][1], t.m[2][1], 0.0, t.m[0][2], t.m[1][2],
                      t.m[2][2], 0.0, t.m[0][3], t.m[1][3], t.m[2][3], 1.0);
}

void PushBakedDebris(VtArray<GfMatrix4d>& xforms, std::vector<VtArray<int>>* protoIndices,
                     const TransformLists& transforms, const std::uint32_t* numPrototypesPerDebris,
                     std::size_t numDebris) {
    std::size_t c = 0;
    for (std::size_t s = 0; s < transforms.size(); ++s) {
        const std::size_t n = numPrototypesPerDebris && s < numDebris ? numPrototypesPerDebris[s] : 0;
        const std::vector<Transform>* list = transforms[s].get();
        if (list && !list->empty()) {
            const std::size_t first = xforms.size(), m = list->size();
            for (const Transform& t : *list) xforms.push_back(ToMatrix(t));
            if (protoIndices && numPrototypesPerDebris) {
                std::size_t given = 0;
                for (std::size_t k = 0; k < n && c + k < protoIndices->size(); ++k) {
                    const std::size_t q = Share(m, n, k, given);
                    VtArray<int>& indices = (*protoIndices)[c + k];
                    for (std::size_t i = 0; i < q; ++i) indices.push_back(int(first + given + i));
                    given += q;
                }
            }
        }
        c += n;
    }
}

template void PushFibersToBasisCurvesPrim<false>(VtArray<GfVec3f>*, VtArray<float>*, VtArray<int>*, VtArray<float>*,
                                                 VtArray<GfVec3f>*, VtArray<GfVec3f>*, const FiberBundle&);
template void PushFibersToBasisCurvesPrim<true>(VtArray<GfVec3f>*, VtArray<float>*, VtArray<int>*, VtArray<float>*,
                                                VtArray<GfVec3f>*, VtArray<GfVec3f>*, const FiberBundle&);

}  // namespace detail

using namespace detail;

std::vector<VtArray<int>>* BraidProcedural::beginDebrisOutput(bool topology, std::vector<VtArray<int>>& fresh) {
    if (topology) {
        debrisXforms = {};
        debrisProtoIndices.clear();
        ReserveBakedDebris(debrisXforms, &debrisProtoIndices, braidSet, debrisQuery.getNumPrototypes(),
                           debrisQuery.getNumPrototypesPerDebris(), debrisQuery.getNumDebrisNodes());
        return &debrisProtoIndices;
    }
    debrisXforms.clear();
    fresh.resize(debrisQuery.getNumPrototypes());
    return &fresh;
}

void BraidProcedural::endDebrisOutput(bool topology, const std::vector<VtArray<int>>& fresh) {
    // A matrices-only bake that found another number of instances than the lists were made for:
    // indices past the matrices must never reach a consumer, so the lists follow the new bake.
    if (!topology && debrisXforms.size() != indexedDebrisCount) debrisProtoIndices = fresh;
    indexedDebrisCount = debrisXforms.size();
}

void BraidProcedural::updateFlyAwaysForWindMotion() {
    for (std::size_t i = 0; i < braidSet.getNumBraids(); ++i) {
        const SingleBraidData* b = braidSet.getBraid(i);
        if (!b || !b->windMotion) continue;
        if (b->windMotion->flyAways.empty() || (dirtyFlags & OutputFiberTopology)) braidSet.setupWindMotion(i);
    }
}

void BraidProcedural::computeFiberIds(VtArray<int>& ids) const {
    ids.resize(vertexCounts.size());
    int* out = ids.data();
    for (std::size_t i = 0; i < ids.size(); ++i) out[i] = int(i);
}

void BraidProcedural::computeFiberLengths(VtArray<float>& lengths) const {
    lengths.resize(vertexCounts.size());
    float* out = lengths.data();
    std::size_t s = 0;
    for (std::size_t c = 0; c < vertexCounts.size(); ++c) {
        const std::size_t m = vertexCounts[c] > 0 ? std::size_t(vertexCounts[c]) : 0;
        double sum = 0;
        // The segments between the second and the second-to-last vertex: with extrapolated ends,
        // those of the fiber itself. Points short of the counts end the sum.
        if (m >= 4)
            for (std::size_t k = 1; k + 2 < m && s + k + 1 < points.size(); ++k)
                sum += (points[s + k + 1] - points[s + k]).GetLength();
        out[c] = float(sum);
        s += m;
    }
}

bool BraidProcedural::updateOutputFibersAndDebris(bool extrapolateEnds) {
    const std::uint32_t served = OutputFiberTopology | OutputFiberPoints | OutputDebrisTopology | OutputDebrisXforms;
    if (!(dirtyFlags & served)) return true;
    updateFlyAwaysForWindMotion();
    const bool topology = dirtyFlags & OutputFiberTopology;
    const bool fiberPoints = dirtyFlags & OutputFiberPoints;
    const bool debrisTopology = dirtyFlags & OutputDebrisTopology;
    const bool debris = debrisTopology || (dirtyFlags & OutputDebrisXforms);
    if (topology) {
        points = {};
        normals = {};
        colors = {};
        widths = {};
        vertexCounts = {};
        fiberIds = {};
        fiberLengths = {};
        refPoints = {};
        localDensity = {};
        localDensityGradient = {};
    } else if (fiberPoints) {
        points.clear();
        localDensity.clear();
        localDensityGradient.clear();
        normals.clear();
    }
    const std::size_t numDebris = debrisQuery.getNumDebrisNodes();
    const std::uint32_t* perDebris = debrisQuery.getNumPrototypesPerDebris();
    std::vector<VtArray<int>> freshIndices;
    std::vector<VtArray<int>>* indices = debris ? beginDebrisOutput(debrisTopology, freshIndices) : nullptr;

    const bool wantRef = topology && (primvarFlags & PrimvarRefPose);
    const bool wantColors = topology && (primvarFlags & PrimvarColors);
    const bool wantIds = topology && (primvarFlags & PrimvarId);
    const bool wantLengths = topology && (primvarFlags & (PrimvarGroomHairLength | PrimvarHairLength));
    const bool wantDensities = fiberPoints && (primvarFlags & (PrimvarLocalDensity | PrimvarLocalDensityGrad));
    const bool wantFrames = fiberPoints && (primvarFlags & PrimvarNormals);

    FiberBundle bundle;
    FibersGenerator generator;
    // Colours come from the reference-pose fibers' densities.
    generator.setDensitiesEnabled(wantColors || wantDensities);
    VtArray<float> referenceDensities;
    DebrisGenerator debrisGenerator;
    TransformLists transforms;
    auto push = extrapolateEnds ? &PushFibersToBasisCurvesPrim<true> : &PushFibersToBasisCurvesPrim<false>;
    std::string refusal;
    // A braid whose fibers are refused is left out whole (its reference-pose arrays too) and said so.
    auto refused = [&]() {
        TF_WARN("BraidProcedural - %s: %s", curvesQuery.getBraidCurvesPrim().GetPath().GetText(),
                refusal.c_str());
    };
    // The arrays grow braid after braid while one bundle is made at a time: the braids are weighed
    // together, from the figures the arrays take a fiber vertex, before any fiber is made.
    BraidSet::FiberExportCopies copies;
    copies.keepsBundles = false;
    copies.perVertexAndKey = (fiberPoints ? sizeof(GfVec3f) : 0) + (topology ? sizeof(float) : 0) +
                             (wantDensities ? sizeof(float) + sizeof(GfVec3f) : 0) +
                             (wantFrames ? sizeof(GfVec3f) : 0) + (wantRef ? sizeof(GfVec3f) : 0) +
                             (wantColors ? sizeof(GfVec3f) + sizeof(float) : 0);
    copies.perFiber = topology ? sizeof(int) : 0;
    std::vector<std::string> leftOut;
    const std::vector<bool> admitted = braidSet.admitExportFibers(generator, 0, copies, &leftOut);
    for (const std::string& text : leftOut)
        TF_WARN("BraidProcedural - %s: %s", curvesQuery.getBraidCurvesPrim().GetPath().GetText(),
                text.c_str());
    for (std::size_t i = 0; i < braidSet.getNumBraids(); ++i) {
        if (!braidSet.getBraid(i) || !admitted[i]) continue;
        const std::size_t refPointsBefore = refPoints.size(), colorsBefore = colors.size();
        if (wantRef || wantColors) {
            if (!braidSet.computeBraidFibers(bundle, generator, i, BraidSet::FibersInReferencePose,
                                             &refusal)) {
                refused();
                continue;
            }
            push(wantRef ? &refPoints : nullptr, nullptr, nullptr, wantColors ? &referenceDensities : nullptr, nullptr,
                 nullptr, bundle);
            if (wantColors) {
                AppendDensityColors(colors, referenceDensities);
                referenceDensities.clear();
            }
        }
        if (!braidSet.computeBraidFibers(bundle, generator, i, 0, &refusal)) {
            refPoints.resize(refPointsBefore);
            colors.resize(colorsBefore);
            refused();
            continue;
        }
        push(fiberPoints ? &points : nullptr, topology ? &widths : nullptr, topology ? &vertexCounts : nullptr,
             wantDensities ? &localDensity : nullptr, wantDensities ? &localDensityGradient : nullptr,
             wantFrames ? &normals : nullptr, bundle);
        if (debris) {
            braidSet.bakeBraidFiberDebris(transforms, debrisGenerator, bundle, i);
            PushBakedDebris(debrisXforms, indices, transforms, perDebris, numDebris);
        }
    }
    if (wantIds) computeFiberIds(fiberIds);
    if (wantLengths) computeFiberLengths(fiberLengths);
    if (debris) endDebrisOutput(debrisTopology, freshIndices);
    dirtyFlags &= ~served;
    return true;
}

bool BraidProcedural::updateOutputHullMeshes() {
    if (!(dirtyFlags & (OutputHullTopology | OutputHullPoints))) return true;
    std::vector<std::vector<const Strand*>> strands(braidSet.getNumBraids());
    std::vector<std::size_t> numPoints(strands.size(), 0), numIndices(strands.size(), 0);
    std::size_t P = 0, I = 0;
    for (std::size_t b = 0; b < strands.size(); ++b) {
        const SingleBraidData* braid = braidSet.getBraid(b);
        if (!braid) continue;
        for (const auto& s : braid->finalStrands) strands[b].push_back(s.get());
        numPoints[b] = ComputeStrandsHullNumPoints(strands[b].data(), strands[b].size(), nullptr);
        numIndices[b] = ComputeStrandsHullNumIndices(FaceQuads, strands[b].data(), strands[b].size(), nullptr);
        P += numPoints[b];
        I += numIndices[b];
    }
    // A points-only rebuild writes over the arrays in place; when the hulls no longer fit them it
    // becomes a topology rebuild instead of writing past them.
    bool topology = dirtyFlags & OutputHullTopology;
    if (!topology && (points.size() != P || normals.size() != P || faceVertexIndices.size() != I)) topology = true;
    if (topology) {
        points = VtArray<GfVec3f>(P);
        normals = VtArray<GfVec3f>(P);
        faceVertexIndices = VtArray<int>(I);
        vertexCounts = VtArray<int>(I / 4, 4);
    }
    GfVec3f* p = points.data();
    GfVec3f* n = normals.data();
    int* idx = topology ? faceVertexIndices.data() : nullptr;
    std::size_t pointAt = 0, indexAt = 0;
    for (std::size_t b = 0; b < strands.size(); ++b) {
        if (strands[b].empty()) continue;
        std::uint32_t* indicesOut = idx ? reinterpret_cast<std::uint32_t*>(idx + indexAt) : nullptr;
        ComputeStrandsHullMeshes(reinterpret_cast<float(*)[3]>(p + pointAt), reinterpret_cast<float(*)[3]>(n + pointAt),
                                 nullptr, indicesOut, FaceQuads, strands[b].data(), strands[b].size(), nullptr, false);
        if (idx)
            for (std::size_t k = 0; k < numIndices[b]; ++k) idx[indexAt + k] += int(pointAt);
        pointAt += numPoints[b];
        indexAt += numIndices[b];
    }
    dirtyFlags &= ~std::uint32_t(OutputHullTopology | OutputHullPoints);
    return true;
}

bool BraidProcedural::updateOutputHullDebris() {
    if (!(dirtyFlags & (OutputDebrisTopology | OutputDebrisXforms))) return true;
    const std::size_t numDebris = debrisQuery.getNumDebrisNodes();
    const std::uint32_t* perDebris = debrisQuery.getNumPrototypesPerDebris();
    const bool topology = dirtyFlags & OutputDebrisTopology;
    std::vector<VtArray<int>> freshIndices;
    std::vector<VtArray<int>>* indices = beginDebrisOutput(topology, freshIndices);
    DebrisGenerator generator;
    TransformLists transforms;
    for (std::size_t i = 0; i < braidSet.getNumBraids(); ++i) {
        if (!braidSet.getBraid(i)) continue;
        braidSet.bakeBraidHullDebris(transforms, generator, i);
        PushBakedDebris(debrisXforms, indices, transforms, perDebris, numDebris);
    }
    endDebrisOutput(topology, freshIndices);
    dirtyFlags &= ~std::uint32_t(OutputDebrisTopology | OutputDebrisXforms);
    return true;
}

}  // namespace orvo::trelix::usd
