#include "core/Strand.h"

#include <algorithm>
#include <utility>
#include <cmath>
#include <cstdio>
#include <vector>

#include <emmintrin.h>

namespace orvo::trelix {

void Strand::setNumSamples(std::uint32_t count) {
    SampledCurve::setNumSamples(count);
    setNumHullVertices(numHullVertices);
}

void Strand::setNumHullVertices(std::uint32_t h) {
    hullData.resize(hullDataSize(hullTypes, h, numSamples), 0.0);
    if (unitRing.size() != 2 * std::size_t(h)) {
        unitRing.resize(2 * std::size_t(h));
        if (h > 0) {
            // Repeated rotation keeps every ring of one size identical bit for bit, whoever builds it.
            const double a = 6.283185307179586 / h;
            const double c = std::cos(a), s = std::sin(a);
            unitRing[0] = 1.0;
            unitRing[1] = 0.0;
            for (std::uint32_t v = 1; v < h; ++v) {
                const double x = unitRing[2 * v - 2], y = unitRing[2 * v - 1];
                unitRing[2 * v] = c * x - s * y;
                unitRing[2 * v + 1] = s * x + c * y;
            }
        }
    }
    numHullVertices = h;
}

void Strand::setHullTypes(std::uint32_t types) {
    hullTypes = types & 3;
    setNumHullVertices(numHullVertices);
}

namespace {

/// Whether (ax, ay), ax >= ay >= 0, lies where std::hypot neither scales nor short-cuts.
inline bool CommonRange(double ax, double ay) {
    return ax <= 0x1p+500 && ay >= 0x1p-500 && ay > ax * 0x1p-54;
}

/// The rounded square root of ax^2 + ay^2, ax >= ay, then one correction step from the exact
/// residual, computed without fused operations; both forms of the step are taken and one kept,
/// so that a loop over many lengths runs without branches.
inline double CorrectedLength(double ax, double ay) {
    const double h = std::sqrt(ax * ax + ay * ay);
    const double d1 = h - ay, d2 = h - ax;
    const double near = ax * (2.0 * d1 - ax) + (d1 - 2.0 * (ax - ay)) * d1;
    const double far = 2.0 * d2 * (ax - 2.0 * ay) + ((4.0 * d2 - ay) * ay + d2 * d2);
    return h - (h <= 2.0 * ay ? near : far) / (2.0 * h);
}

}  // namespace

double PlaneLength(double x, double y) {
    double ax = std::fabs(x), ay = std::fabs(y);
    if (ax < ay) std::swap(ax, ay);
    // Far from 1, or with one side negligible, the library call scales or short-cuts.
    return CommonRange(ax, ay) ? CorrectedLength(ax, ay) : std::hypot(x, y);
}

void ComputeMeanValueCoords(double* out, const double point[2], const double (*p)[2], std::size_t n) {
    if (n == 0) return;
    // Each vertex's offset and distance and each edge's tangent of the half angle are taken once:
    // every vertex's weight reads two edges and its own distance.
    constexpr std::size_t kOnStack = 256;
    double onStack[4 * kOnStack];
    std::vector<double> onHeap;
    double* buffer = onStack;
    const std::size_t cap = n > kOnStack ? n : kOnStack;
    if (n > kOnStack) {
        onHeap.resize(4 * n);
        buffer = onHeap.data();
    }
    double *dx = buffer, *dy = buffer + cap, *r = buffer + 2 * cap, *tanHalf = buffer + 3 * cap;
    // Two vertices at a time: the same operations as CorrectedLength, lane by lane.
    const __m128d px = _mm_set1_pd(point[0]), py = _mm_set1_pd(point[1]);
    const __m128d sign = _mm_set1_pd(-0.0), two = _mm_set1_pd(2.0), four = _mm_set1_pd(4.0);
    int inRange = 3;
    std::size_t j0 = 0;
    for (; j0 + 2 <= n; j0 += 2) {
        const __m128d a = _mm_loadu_pd(p[j0]), b = _mm_loadu_pd(p[j0 + 1]);
        const __m128d x = _mm_sub_pd(_mm_unpacklo_pd(a, b), px), y = _mm_sub_pd(_mm_unpackhi_pd(a, b), py);
        _mm_storeu_pd(dx + j0, x);
        _mm_storeu_pd(dy + j0, y);
        const __m128d ax = _mm_andnot_pd(sign, x), ay = _mm_andnot_pd(sign, y);
        const __m128d hi = _mm_max_pd(ay, ax), lo = _mm_min_pd(ax, ay);
        inRange &= _mm_movemask_pd(_mm_and_pd(
            _mm_and_pd(_mm_cmple_pd(hi, _mm_set1_pd(0x1p+500)), _mm_cmpge_pd(lo, _mm_set1_pd(0x1p-500))),
            _mm_cmpgt_pd(lo, _mm_mul_pd(hi, _mm_set1_pd(0x1p-54)))));
        const __m128d h = _mm_sqrt_pd(_mm_add_pd(_mm_mul_pd(hi, hi), _mm_mul_pd(lo, lo)));
        const __m128d d1 = _mm_sub_pd(h, lo), d2 = _mm_sub_pd(h, hi);
        const __m128d near = _mm_add_pd(_mm_mul_pd(hi, _mm_sub_pd(_mm_mul_pd(two, d1), hi)),
                                        _mm_mul_pd(_mm_sub_pd(d1, _mm_mul_pd(two, _mm_sub_pd(hi, lo))), d1));
        const __m128d far = _mm_add_pd(
            _mm_mul_pd(_mm_mul_pd(two, d2), _mm_sub_pd(hi, _mm_mul_pd(two, lo))),
            _mm_add_pd(_mm_mul_pd(_mm_sub_pd(_mm_mul_pd(four, d2), lo), lo), _mm_mul_pd(d2, d2)));
        const __m128d useNear = _mm_cmple_pd(h, _mm_mul_pd(two, lo));
        const __m128d t = _mm_or_pd(_mm_and_pd(useNear, near), _mm_andnot_pd(useNear, far));
        _mm_storeu_pd(r + j0, _mm_sub_pd(h, _mm_div_pd(t, _mm_mul_pd(two, h))));
    }
    bool common = inRange == 3;
    for (std::size_t j = j0; j < n; ++j) {
        dx[j] = p[j][0] - point[0];
        dy[j] = p[j][1] - point[1];
        const double ax = std::fabs(dx[j]), ay = std::fabs(dy[j]);
        const double hi = ax < ay ? ay : ax, lo = ax < ay ? ax : ay;
        common &= CommonRange(hi, lo);
        r[j] = CorrectedLength(hi, lo);
    }
    if (!common)
        for (std::size_t j = 0; j < n; ++j) r[j] = PlaneLength(dx[j], dy[j]);
    const auto edge = [&](std::size_t j, std::size_t k) {
        const double ax = dx[j], ay = dy[j], bx = dx[k], by = dy[k];
        const double crs = ax * by - ay * bx;
        tanHalf[j] = -crs / (r[j] * r[k] + ax * bx + ay * by);
    };
    for (std::size_t j = 0; j + 1 < n; ++j) edge(j, j + 1);
    edge(n - 1, 0);
    out[0] = (tanHalf[n - 1] + tanHalf[0]) / r[0];
    for (std::size_t j = 1; j < n; ++j) out[j] = (tanHalf[j - 1] + tanHalf[j]) / r[j];
    double sum = 0.0;
    for (std::size_t j = 0; j < n; ++j) sum += out[j];
    for (std::size_t j = 0; j < n; ++j) out[j] /= sum;
}

void ComputeMeanCoordMatrices(std::vector<double>& out, const Strand& strand, const std::uint32_t* indices,
                              std::size_t count, bool set1) {
    const std::size_t h = strand.numHullVertices, N = strand.numSamples;
    out.assign(count * h * h, 0.0);
    if (h == 0) return;
    std::vector<double> polygon(2 * h);
    // (G - position) in a sample's frame, the axes scaled by their squared lengths.
    auto inFrame = [&](double uv[2], const double* G, std::size_t sample) {
        const double* P = strand.positions() + 3 * sample;
        const double* Nm = strand.normals() + 3 * sample;
        const double* B = strand.binormals() + 3 * sample;
        const double d[3] = {G[0] - P[0], G[1] - P[1], G[2] - P[2]};
        const double nn = Nm[0] * Nm[0] + Nm[1] * Nm[1] + Nm[2] * Nm[2];
        const double bb = B[0] * B[0] + B[1] * B[1] + B[2] * B[2];
        uv[0] = (d[0] * Nm[0] + d[1] * Nm[1] + d[2] * Nm[2]) / nn;
        uv[1] = (d[0] * B[0] + d[1] * B[1] + d[2] * B[2]) / bb;
    };
    const auto* poly = reinterpret_cast<const double(*)[2]>(polygon.data());
    for (std::size_t k = 0; k < count; ++k) {
        const std::size_t s = indices[k];
        double* block = out.data() + k * h * h;
        if (strand.hullTypes == 3) {
            // Sample s - 1: the world vertices of a set in the local polygon of the same set.
            if (s < 1 || s > N) continue;
            const std::size_t j = s - 1;
            const double* L = strand.localHull(set1) + 2 * j * h;
            const double* W = strand.worldHull(set1) + 3 * j * h;
            std::copy(L, L + 2 * h, polygon.begin());
            for (std::size_t i = 0; i < h; ++i) {
                double uv[2];
                inFrame(uv, W + 3 * i, j);
                ComputeMeanValueCoords(block + i * h, uv, poly, h);
            }
        } else if (strand.hullTypes == 1 || strand.hullTypes == 2) {
            // The ring before s in the ring quadratically extrapolated back from s, s + 1, s + 2.
            if (s < 1 || s + 2 >= N) continue;
            std::vector<double> before(2 * h);
            if (strand.hullTypes == 1) {
                const double* L = strand.localHull(false);
                for (std::size_t v = 0; v < 2 * h; ++v) {
                    polygon[v] = 3 * L[2 * s * h + v] - 3 * L[2 * (s + 1) * h + v] + L[2 * (s + 2) * h + v];
                    before[v] = L[2 * (s - 1) * h + v];
                }
            } else {
                const double* G = strand.worldHull(false);
                for (std::size_t v = 0; v < h; ++v) {
                    double e[3], b[3];
                    for (int c = 0; c < 3; ++c) {
                        e[c] = 3 * G[3 * (s * h + v) + c] - 3 * G[3 * ((s + 1) * h + v) + c] + G[3 * ((s + 2) * h + v) + c];
                        b[c] = G[3 * ((s - 1) * h + v) + c];
                    }
                    inFrame(&polygon[2 * v], e, s + 1);
                    inFrame(&before[2 * v], b, s + 1);
                }
            }
            for (std::size_t i = 0; i < h; ++i) ComputeMeanValueCoords(block + i * h, &before[2 * i], poly, h);
        }
    }
}

}  // namespace orvo::trelix

namespace orvo::trelix {

namespace {

/// Cyclic Catmull-Rom resampling of a ring of h points of D doubles at offset s.
template <int D>
void resampleRing(double* out, const double* ring, std::uint32_t h, double s) {
    const double j = std::floor(s), t = s - j;
    const double c[4] = {-0.5 * t + t * t - 0.5 * t * t * t, 1 - 2.5 * t * t + 1.5 * t * t * t,
                         0.5 * t + 2 * t * t - 1.5 * t * t * t, -0.5 * t * t + 0.5 * t * t * t};
    const long long hh = h, jj = static_cast<long long>(j);
    for (long long v = 0; v < hh; ++v)
        for (int d = 0; d < D; ++d) {
            double acc = 0;
            for (int k = 0; k < 4; ++k) {
                const long long idx = (((jj + v + k - 1) % hh) + hh) % hh;
                acc += c[k] * ring[D * idx + d];
            }
            out[D * v + d] = acc;
        }
}

std::uint32_t ringOrDefault(const Strand& s) {
    return s.numHullVertices ? s.numHullVertices : 16;
}

std::uint32_t firstOf(const std::uint32_t* firstSamples, std::size_t i) {
    return firstSamples ? firstSamples[i] : 0;
}

/// Calls fn(strand, first sample, samples from it, ring size) for every listed strand that has
/// samples from its first one on.
template <class Fn>
void forEachHullStrand(const Strand* const* strands, std::size_t count, const std::uint32_t* firstSamples, Fn fn) {
    for (std::size_t i = 0; i < count; ++i) {
        const Strand* s = strands[i];
        const std::uint32_t f = firstOf(firstSamples, i);
        if (s && s->numSamples > f) fn(*s, f, std::size_t(s->numSamples - f), ringOrDefault(*s));
    }
}

}  // namespace

void TwistStrand(Strand& out, const Strand& in, double rate) {
    out.sampleData = in.sampleData;
    out.numSamples = in.numSamples;
    out.seed = in.seed;
    std::copy(in.bounds, in.bounds + 6, out.bounds);
    out.hullData = in.hullData;
    out.unitRing = in.unitRing;
    out.numHullVertices = in.numHullVertices;
    out.hullTypes = in.hullTypes;
    const std::uint32_t N = in.numSamples, h = in.numHullVertices;
    if (N == 0) return;
    double* shift = out.phaseSteps();
    const double* step = in.phaseSteps();
    shift[0] = 0.0;
    const double perPhase = rate * h / 6.283185307179586;
    for (std::uint32_t i = 1; i < N; ++i) {
        double s = shift[i - 1] + perPhase * step[i];
        if (h > 0) {
            // One wrap per step is the rule; the division keeps a huge rate from looping for ever.
            if (!std::isfinite(s)) s = 0.0;
            if (s < 0 || s >= h) s -= h * std::floor(s / h);
            if (s >= h) s = 0.0;
        } else {
            s = 0.0;
        }
        shift[i] = s;
    }
    if (h == 0) return;
    const long long n = N;
    if (in.hasLocalHulls()) {
#pragma omp parallel for schedule(static)
        for (long long i = 0; i < n; ++i)
            for (bool set1 : {false, true})
                resampleRing<2>(out.localHull(set1) + 2 * h * i, in.localHull(set1) + 2 * h * i, h, shift[i]);
    }
    if (in.hasWorldHulls()) {
#pragma omp parallel for schedule(static)
        for (long long i = 0; i < n; ++i)
            for (bool set1 : {false, true})
                resampleRing<3>(out.worldHull(set1) + 3 * h * i, in.worldHull(set1) + 3 * h * i, h, shift[i]);
    }
    resampleRing<2>(out.unitRing.data(), in.unitRing.data(), h, shift[N - 1]);
}

std::size_t ComputeStrandsHullNumPoints(const Strand* const* strands, std::size_t count,
                                        const std::uint32_t* firstSamples) {
    std::size_t total = 0;
    forEachHullStrand(strands, count, firstSamples,
                      [&](const Strand&, std::uint32_t, std::size_t n, std::uint32_t h) { total += h * n; });
    return total;
}

std::size_t ComputeStrandsHullNumUVs(const Strand* const* strands, std::size_t count,
                                     const std::uint32_t* firstSamples) {
    std::size_t total = 0;
    forEachHullStrand(strands, count, firstSamples,
                      [&](const Strand&, std::uint32_t, std::size_t n, std::uint32_t h) { total += (h + 1) * n; });
    return total;
}

std::size_t ComputeStrandsHullNumIndices(FaceType type, const Strand* const* strands, std::size_t count,
                                         const std::uint32_t* firstSamples) {
    std::size_t total = 0;
    forEachHullStrand(strands, count, firstSamples,
                      [&](const Strand&, std::uint32_t, std::size_t n, std::uint32_t h) { total += h * (n - 1); });
    return total * (type == FaceTriangles ? 6 : 4);
}

}  // namespace orvo::trelix

namespace orvo::trelix {

namespace {

template <typename T>
void hullVerticesWorld(const Strand& s, T (*pos)[3], T (*nrm)[3], T (*tan)[3], bool set1, std::uint32_t first) {
    const std::uint32_t N = s.numSamples;
    if (first >= N) return;
    const std::size_t n = N - first;
    const std::uint32_t h = s.numHullVertices, hh = ringOrDefault(s);
    if (h > 0 && s.hasWorldHulls()) {
        const double* w = s.worldHull(set1);
        for (std::uint32_t v = 0; v < h; ++v)
            for (std::size_t k = 0; k < n; ++k)
                for (int c = 0; c < 3; ++c) pos[v * n + k][c] = static_cast<T>(w[3 * (h * (first + k) + v) + c]);
    } else if (h > 0 && s.hullTypes == 1) {
        const auto* coords = reinterpret_cast<const double(*)[2]>(s.localHull(set1));
        for (std::uint32_t v = 0; v < h; ++v) s.computeHullVertexSequence(pos + v * n, coords, h, v, first);
    } else {
        const double a = 6.283185307179586 / hh, ca = std::cos(a), sa = std::sin(a);
        double c = 1.0, sn = 0.0;
        const double *P = s.positions(), *R = s.normals(), *B = s.binormals();
        for (std::uint32_t v = 0; v < hh; ++v) {
            for (std::size_t k = 0; k < n; ++k) {
                const std::size_t i = first + k;
                for (int q = 0; q < 3; ++q)
                    pos[v * n + k][q] = static_cast<T>(P[3 * i + q] + c * R[3 * i + q] + sn * B[3 * i + q]);
            }
            const double c2 = ca * c - sa * sn, s2 = sa * c + ca * sn;
            c = c2;
            sn = s2;
        }
    }
    if (!nrm && !tan) return;
    std::vector<T> tanScratch;
    T(*t)[3] = tan;
    if (!t) {
        tanScratch.resize(3 * hh * n);
        t = reinterpret_cast<T(*)[3]>(tanScratch.data());
    }
    for (std::uint32_t v = 0; v < hh; ++v)
        for (std::size_t k = 0; k < n; ++k)
            for (int q = 0; q < 3; ++q) {
                T d;
                if (n < 2)
                    d = T(0);
                else if (k == 0)
                    d = T(2) * (pos[v * n + 1][q] - pos[v * n][q]);
                else if (k == n - 1)
                    d = T(2) * (pos[v * n + n - 1][q] - pos[v * n + n - 2][q]);
                else
                    d = pos[v * n + k + 1][q] - pos[v * n + k - 1][q];
                t[v * n + k][q] = d;
            }
    if (!nrm) return;
    for (std::uint32_t v = 0; v < hh; ++v) {
        const std::uint32_t vn = (v + 1) % hh, vp = (v + hh - 1) % hh;
        for (std::size_t k = 0; k < n; ++k) {
            const T r[3] = {pos[vn * n + k][0] - pos[vp * n + k][0], pos[vn * n + k][1] - pos[vp * n + k][1],
                            pos[vn * n + k][2] - pos[vp * n + k][2]};
            const T* tv = t[v * n + k];
            const T c[3] = {r[1] * tv[2] - r[2] * tv[1], r[2] * tv[0] - r[0] * tv[2], r[0] * tv[1] - r[1] * tv[0]};
            const T l = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
            for (int q = 0; q < 3; ++q) nrm[v * n + k][q] = l > T(0) ? c[q] / l : T(0);
        }
    }
}

/// Face indices over a grid of `cols` columns of n entries from base b; column `cols` - 1 is
/// followed by column 0 when `wrap`, else by the next column.
void gridFaces(std::uint32_t*& out, FaceType type, std::uint32_t b, std::uint32_t faceCols, std::uint32_t cols,
               std::size_t n, bool wrap) {
    for (std::uint32_t v = 0; v < faceCols; ++v) {
        const std::uint32_t v1 = wrap ? (v + 1) % cols : v + 1;
        for (std::size_t k = 0; k + 1 < n; ++k) {
            const std::uint32_t a = b + v * std::uint32_t(n) + std::uint32_t(k), c = b + v1 * std::uint32_t(n) + std::uint32_t(k);
            const std::uint32_t d = c + 1, e = a + 1;
            if (type == FaceTriangles) {
                const std::uint32_t tri[6] = {a, c, e, c, d, e};
                out = std::copy(tri, tri + 6, out);
            } else {
                const std::uint32_t quad[4] = {a, c, d, e};
                out = std::copy(quad, quad + 4, out);
            }
        }
    }
}

}  // namespace

void Strand::computeHullVerticesWorld(float (*positions)[3], float (*normals)[3], float (*tangents)[3], bool set1,
                                      std::uint32_t first) const {
    hullVerticesWorld(*this, positions, normals, tangents, set1, first);
}

void Strand::computeHullVerticesWorld(double (*positions)[3], double (*normals)[3], double (*tangents)[3], bool set1,
                                      std::uint32_t first) const {
    hullVerticesWorld(*this, positions, normals, tangents, set1, first);
}

void ComputeStrandsHullMeshes(float (*positions)[3], float (*normals)[3], float (*tangents)[3],
                              std::uint32_t* indices, FaceType type, const Strand* const* strands, std::size_t count,
                              const std::uint32_t* firstSamples, bool set1) {
    std::uint32_t base = 0;
    forEachHullStrand(strands, count, firstSamples, [&](const Strand& s, std::uint32_t f, std::size_t n, std::uint32_t h) {
        s.computeHullVerticesWorld(positions, normals, tangents, set1, f);
        positions += h * n;
        if (normals) normals += h * n;
        if (tangents) tangents += h * n;
        if (indices) gridFaces(indices, type, base, h, h, n, true);
        base += static_cast<std::uint32_t>(h * n);
    });
}

void ComputeStrandsHullMeshUVs(float (*uvs)[2], std::uint32_t* uvIndices, FaceType type, const Strand* const* strands,
                               std::size_t count, const std::uint32_t* firstSamples) {
    std::uint32_t base = 0;
    forEachHullStrand(strands, count, firstSamples, [&](const Strand&, std::uint32_t, std::size_t n, std::uint32_t h) {
        for (std::uint32_t j = 0; j <= h; ++j)
            for (std::size_t k = 0; k < n; ++k) {
                (*uvs)[0] = static_cast<float>(j) / static_cast<float>(h);
                (*uvs)[1] = k + 1 == n ? 1.0f : static_cast<float>(k) / static_cast<float>(n - 1);
                ++uvs;
            }
        if (uvIndices) gridFaces(uvIndices, type, base, h, h + 1, n, false);
        base += static_cast<std::uint32_t>((h + 1) * n);
    });
}

void ExportStrandsAsOBJ(const Strand* const* strands, std::size_t count, const char* path, bool set1) {
    if (!strands || !path) return;
    std::FILE* f = std::fopen(path, "w");
    if (!f) return;
    std::vector<float> pos(3 * ComputeStrandsHullNumPoints(strands, count, nullptr));
    std::vector<std::uint32_t> idx(ComputeStrandsHullNumIndices(FaceQuads, strands, count, nullptr));
    ComputeStrandsHullMeshes(reinterpret_cast<float(*)[3]>(pos.data()), nullptr, nullptr, idx.data(), FaceQuads,
                             strands, count, nullptr, set1);
    for (std::size_t i = 0; i < pos.size(); i += 3) std::fprintf(f, "v %f %f %f\n", pos[i], pos[i + 1], pos[i + 2]);
    for (std::size_t i = 0; i < idx.size(); i += 4)
        std::fprintf(f, "f %u %u %u %u\n", idx[i] + 1, idx[i + 1] + 1, idx[i + 2] + 1, idx[i + 3] + 1);
    std::fclose(f);
}

}  // namespace orvo::trelix

namespace orvo::trelix {

void Strand::updateLocalHullFromWorldHull(const double (*world)[3], std::uint32_t first, std::uint32_t end, bool set1) {
    if (!hasLocalHulls() || end <= first || end > numSamples) return;
    const std::uint32_t h = numHullVertices, rows = end - first;
    const double *P = positions(), *T = tangents(), *R = normals(), *B = binormals();
    double* L = localHull(set1);
    for (std::uint32_t v = 0; v < h; ++v) {
        std::uint32_t r = 0;
        for (std::uint32_t k = first; k < end; ++k) {
            auto d = [&](std::uint32_t row) {
                const double* G = world[std::size_t(row) * h + v];
                return T[3 * k] * (G[0] - P[3 * k]) + T[3 * k + 1] * (G[1] - P[3 * k + 1]) + T[3 * k + 2] * (G[2] - P[3 * k + 2]);
            };
            double X[3];
            while (r > 0 && d(r) > 0) --r;
            if (d(r) > 0) {
                std::copy(world[v], world[v] + 3, X);
            } else {
                while (r + 1 < rows && d(r + 1) < 0) ++r;
                if (r + 1 < rows) {
                    const double dr = d(r), dn = d(r + 1);
                    const double* G0 = world[std::size_t(r) * h + v];
                    const double* G1 = world[std::size_t(r + 1) * h + v];
                    const double f = dn != dr ? -dr / (dn - dr) : 0.0;
                    for (int c = 0; c < 3; ++c) X[c] = G0[c] + (G1[c] - G0[c]) * f;
                } else {
                    const double* G = world[std::size_t(rows - 1) * h + v];
                    std::copy(G, G + 3, X);
                }
            }
            const double rel[3] = {X[0] - P[3 * k], X[1] - P[3 * k + 1], X[2] - P[3 * k + 2]};
            const double* n = R + 3 * k;
            const double* b = B + 3 * k;
            L[2 * (std::size_t(h) * k + v)] = (rel[0] * n[0] + rel[1] * n[1] + rel[2] * n[2]) / (n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
            L[2 * (std::size_t(h) * k + v) + 1] =
                (rel[0] * b[0] + rel[1] * b[1] + rel[2] * b[2]) / (b[0] * b[0] + b[1] * b[1] + b[2] * b[2]);
        }
    }
}

void FuseStrands(Strand& out, const Strand& a, const Strand& b, std::uint32_t start) {
    const std::uint32_t Na = a.numSamples, Nb = b.numSamples;
    if (Na == 0 || start == 0 || start > Nb) return;
    const std::uint32_t na = Na - 1, nb = Nb - start, N = na + nb;
    out.setNumSamples(N);
    out.setNumHullVertices(std::min(a.numHullVertices, b.numHullVertices));
    out.setHullTypes(a.hullTypes | b.hullTypes);
    for (int c = 0; c < 3; ++c) {
        out.bounds[c] = std::min(a.bounds[c], b.bounds[c]);
        out.bounds[3 + c] = std::max(a.bounds[3 + c], b.bounds[3 + c]);
    }
    const std::uint32_t h = out.numHullVertices;
    // The four 3-vector blocks, then params.
    for (int blk = 0; blk < 4; ++blk) {
        double* o = out.sampleData.data() + 3 * std::size_t(blk) * N;
        const double* pa = a.sampleData.data() + 3 * std::size_t(blk) * Na;
        const double* pb = b.sampleData.data() + 3 * std::size_t(blk) * Nb;
        std::copy(pa, pa + 3 * std::size_t(na), o);
        std::copy(pb + 3 * std::size_t(start), pb + 3 * std::size_t(Nb), o + 3 * std::size_t(na));
    }
    std::fill(out.params(), out.params() + na, b.params()[start - 1]);
    std::copy(b.params() + start, b.params() + Nb, out.params() + na);
    std::copy(a.phaseSteps(), a.phaseSteps() + na, out.phaseSteps());
    std::copy(b.phaseSteps() + start, b.phaseSteps() + Nb, out.phaseSteps() + na);
    std::copy(a.flyAwayRanges(), a.flyAwayRanges() + 2 * std::size_t(h) * na, out.flyAwayRanges());
    std::copy(b.flyAwayRanges() + 2 * std::size_t(h) * start, b.flyAwayRanges() + 2 * std::size_t(h) * Nb,
              out.flyAwayRanges() + 2 * std::size_t(h) * na);
    out.unitRing = b.unitRing;
    auto copyPart = [&](const Strand& src, std::uint32_t from, std::uint32_t to, std::uint32_t at) {
        for (bool set1 : {false, true}) {
            if (out.hullTypes == 1 && src.hasLocalHulls())
                std::copy(src.localHull(set1) + 2 * std::size_t(h) * from, src.localHull(set1) + 2 * std::size_t(h) * to,
                          out.localHull(set1) + 2 * std::size_t(h) * at);
            if (!out.hasWorldHulls()) continue;
            if (src.hasWorldHulls()) {
                std::copy(src.worldHull(set1) + 3 * std::size_t(h) * from, src.worldHull(set1) + 3 * std::size_t(h) * to,
                          out.worldHull(set1) + 3 * std::size_t(h) * at);
            } else if (src.hasLocalHulls()) {
                // Local hulls joining a world-hull strand become world points in their own frames.
                for (std::uint32_t k = from; k < to; ++k)
                    for (std::uint32_t v = 0; v < h; ++v) {
                        const double* uv = src.localHull(set1) + 2 * (std::size_t(h) * k + v);
                        double* w = out.worldHull(set1) + 3 * (std::size_t(h) * (at + k - from) + v);
                        for (int c = 0; c < 3; ++c)
                            w[c] = src.positions()[3 * k + c] + uv[0] * src.normals()[3 * k + c] + uv[1] * src.binormals()[3 * k + c];
                    }
            }
        }
    };
    copyPart(a, 0, na, 0);
    copyPart(b, start, Nb, na);
}

}  // namespace orvo::trelix
