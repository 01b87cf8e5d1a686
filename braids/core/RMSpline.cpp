#include "core/RMSpline.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "core/BVH.h"
#include "core/Mesh.h"
#include "core/MeshQueries.h"
#include "core/SegmentDistribution.h"
#include "core/SparseSystem.h"
#include "core/VectorOps.h"

namespace orvo::trelix {

struct RMSplineBuilder {
    const Mesh* mesh = nullptr;
    const BVH* bvh = nullptr;
    Heap<double, unsigned long> heap;
    std::vector<std::uint32_t> path;
    std::vector<double> polyline;
    // The spline passes: this pass's system, the two before it, the square, the coupling to the
    // fixed samples, the factor and its pivots, and the renumbering.
    SparseSystem laplacian;
    std::vector<double> rhs;
    SparseSystem history[2];
    std::vector<double> historyRhs[2];
    SparseSystem squared;
    SparseSystem coupling;
    SparseSystem factor;
    std::vector<double> work;
    std::vector<std::uint64_t> permutation;
    CholeskyBuffer* choleskyBuffer = CholeskyBufferMake();
    ~RMSplineBuilder() { CholeskyBufferDelete(choleskyBuffer); }
};

namespace {

using vec::cross3;
using vec::dot3;
using vec::normalize3;

inline double distance3(const double a[3], const double b[3]) {
    const double d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    return std::sqrt(dot3(d, d));
}

/// The half-edge code starting at the corner of p's closest triangle nearest to p.
std::uint32_t nearestCorner(const double p[3], const Mesh& mesh, const BVH& bvh) {
    double dir[3];
    std::uint32_t t = 0;
    PointToMeshDistance(dir, p, mesh, bvh, &t);
    double d[3];
    for (int k = 0; k < 3; ++k) {
        const double* v = &mesh.vertices[3 * std::size_t(mesh.triangles[3 * std::size_t(t) + k])];
        const double e[3] = {p[0] - v[0], p[1] - v[1], p[2] - v[2]};
        d[k] = dot3(e, e);
    }
    const std::uint32_t corner = d[2] < std::min(d[0], d[1]) ? 2u : (d[0] > d[1] ? 1u : 0u);
    return HalfEdge(t, corner);
}

void straight(double (*out)[3], std::size_t n, const double p0[3], const double p1[3]) {
    for (std::size_t i = 0; i < n; ++i) {
        const double f = static_cast<double>(i) / static_cast<double>(n - 1);
        for (int k = 0; k < 3; ++k) out[i][k] = p0[k] + (p1[k] - p0[k]) * f;
    }
}

}  // namespace

RMSplineBuilder* RMSplineBuilderMake() {
    return new RMSplineBuilder();
}

void RMSplineBuilderDelete(RMSplineBuilder* builder) {
    delete builder;
}

void RMSplineBuilderSetSurface(RMSplineBuilder* builder, const Mesh& mesh, const BVH& bvh) {
    if (!builder) return;
    builder->mesh = &mesh;
    builder->bvh = &bvh;
}

void ComputeRMGeodesic(RMSplineBuilder* builder, double (*out)[3], std::size_t n, const double p0[3],
                       const double p1[3]) {
    if (!builder || n == 0) return;
    if (n == 1) {
        for (int k = 0; k < 3; ++k) out[0][k] = p0[k];
        return;
    }
    const Mesh* mesh = builder->mesh;
    if (!mesh || !builder->bvh || mesh->numTriangles() == 0 || builder->bvh->nodes.empty()) {
        straight(out, n, p0, p1);
        return;
    }
    const std::uint32_t from = nearestCorner(p0, *mesh, *builder->bvh);
    const std::uint32_t to = nearestCorner(p1, *mesh, *builder->bvh);
    if (!FindPathOnMesh(builder->path, builder->heap, from, to, *mesh)) {
        straight(out, n, p0, p1);
        return;
    }
    std::vector<double>& poly = builder->polyline;
    poly.assign(p0, p0 + 3);
    for (std::uint32_t v : builder->path)
        poly.insert(poly.end(), &mesh->vertices[3 * std::size_t(v)], &mesh->vertices[3 * std::size_t(v)] + 3);
    poly.insert(poly.end(), p1, p1 + 3);
    const std::size_t m = poly.size() / 3;
    double L = 0;
    for (std::size_t i = 1; i < m; ++i) L += distance3(&poly[3 * i - 3], &poly[3 * i]);
    if (!(L > 0)) {
        straight(out, n, p0, p1);
        return;
    }
    std::size_t seg = 1;
    double segStart = 0, segEnd = distance3(&poly[0], &poly[3]);
    for (std::size_t s = 0; s < n; ++s) {
        const double target = static_cast<double>(s) / static_cast<double>(n - 1) * L;
        while (target > segEnd && seg + 1 < m) {
            ++seg;
            segStart = segEnd;
            segEnd += distance3(&poly[3 * seg - 3], &poly[3 * seg]);
        }
        const double len = segEnd - segStart;
        double f = target - segStart <= 0 ? 0.0 : (target - segStart) / len;
        if (target - segStart >= len) f = 1.0;
        const double* a = &poly[3 * seg - 3];
        const double* b = &poly[3 * seg];
        for (int k = 0; k < 3; ++k) out[s][k] = a[k] + (b[k] - a[k]) * f;
    }
    for (int k = 0; k < 3; ++k) {
        out[0][k] = p0[k];
        out[n - 1][k] = p1[k];
    }
}

namespace rmdetail {

void ComputeTransport(double R[3][3], double t[3], const double c[3], const double q[3], const Mesh& mesh,
                      const BVH& bvh) {
    double nc[3], nq[3];
    const double dc = PointToMeshDistance(nc, c, mesh, bvh, nullptr);
    const double dq = PointToMeshDistance(nq, q, mesh, bvh, nullptr);
    double a[3], b[3], delta[3];
    for (int k = 0; k < 3; ++k) {
        a[k] = c[k] + 0.5 * (dq - dc) * nc[k];
        b[k] = q[k] + 0.5 * (dc - dq) * nq[k];
        delta[k] = a[k] - b[k];
    }
    const double ell = std::sqrt(dot3(delta, delta));
    double mc[3], mq[3];
    const bool turned = dot3(nc, nq) < 0.5;
    if (turned) {
        cross3(mc, nq, nc);
        normalize3(mc);
        double side[3];
        cross3(side, nq, mc);
        if (dot3(delta, side) < 0)
            for (double& x : mc) x = -x;
        std::copy(mc, mc + 3, mq);
    } else {
        // A nudge across the step keeps δ off the normals, so both cross products have a direction.
        int k = std::fabs(nq[0]) < std::fabs(nq[1]) ? 0 : 1;
        if (std::fabs(nq[2]) < std::fabs(nq[k])) k = 2;
        const double step = std::max(1e-6, 0.001 * ell);
        delta[k] += delta[k] > 0 ? step : -step;
        cross3(mc, delta, nc);
        normalize3(mc);
        cross3(mq, delta, nq);
        normalize3(mq);
    }
    double uc[3], uq[3];
    cross3(uc, nc, mc);
    cross3(uq, nq, mq);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) R[i][j] = uc[i] * uq[j] + nc[i] * nq[j] + mc[i] * mq[j];
    auto apply = [&](double o[3], const double x[3]) {
        for (int i = 0; i < 3; ++i) o[i] = R[i][0] * x[0] + R[i][1] * x[1] + R[i][2] * x[2];
    };
    double Rx[3];
    if (turned) {
        const double mid[3] = {0.5 * (a[0] + b[0]), 0.5 * (a[1] + b[1]), 0.5 * (a[2] + b[2])};
        apply(Rx, mid);
        for (int k = 0; k < 3; ++k) t[k] = mid[k] - Rx[k];
    } else {
        apply(Rx, b);
        for (int k = 0; k < 3; ++k) t[k] = a[k] - ell * uc[k] - Rx[k];
    }
}

}  // namespace rmdetail

}  // namespace orvo::trelix

namespace orvo::trelix {

namespace rmdetail {

void InitializeLaplacian1D(SparseSystem& A, std::vector<double>& rhs, const double (*x)[3], std::size_t n,
                           const Mesh& mesh, const BVH& bvh) {
    A.rowOffsets.assign(3 * n + 1, 0);
    A.columnIndices.clear();
    A.values.clear();
    rhs.assign(3 * n, 0.0);
    if (n <= 2) return;
    A.columnIndices.reserve(21 * n - 18);
    A.values.reserve(21 * n - 18);
    std::vector<double> R(9 * (n - 1)), t(3 * (n - 1));
    for (std::size_t i = 0; i + 1 < n; ++i)
        ComputeTransport(reinterpret_cast<double(*)[3]>(&R[9 * i]), &t[3 * i], x[i], x[i + 1], mesh, bvh);
    auto Ri = [&](std::size_t i, int r, int c) { return R[9 * i + 3 * r + c]; };
    for (std::size_t i = 0; i < n; ++i)
        for (int r = 0; r < 3; ++r) {
            const std::size_t row = 3 * i + r;
            // Previous sample: block (i, i - 1) = R_(i-1)^T.
            if (i > 0)
                for (int c = 0; c < 3; ++c) {
                    A.columnIndices.push_back(3 * (i - 1) + c);
                    A.values.push_back(Ri(i - 1, c, r));
                }
            A.columnIndices.push_back(row);
            A.values.push_back(i == 0 || i + 1 == n ? -1.0 : -2.0);
            if (i + 1 < n)
                for (int c = 0; c < 3; ++c) {
                    A.columnIndices.push_back(3 * (i + 1) + c);
                    A.values.push_back(Ri(i, r, c));
                }
            A.rowOffsets[row + 1] = A.columnIndices.size();
            double cst = i + 1 < n ? t[3 * i + r] : 0.0;
            if (i > 0)
                for (int c = 0; c < 3; ++c) cst -= Ri(i - 1, c, r) * t[3 * (i - 1) + c];
            rhs[row] = cst;
        }
    // A = -L and b = -c: the convention A x + b = 0.
    for (double& v : A.values) v = -v;
    for (double& v : rhs) v = -v;
}

}  // namespace rmdetail

namespace {

/// The passes shared by both splines; `hermite` imposes the end tangents d0 and d1.
void SplinePasses(RMSplineBuilder& B, double (*out)[3], std::size_t n, const double* d0, const double* d1,
                  bool hermite) {
    const Mesh& mesh = *B.mesh;
    const BVH& bvh = *B.bvh;
    const std::size_t C = 3 * n;
    B.permutation.resize(6 * n);
    std::uint64_t* newIndex = B.permutation.data();
    std::uint64_t* oldIndex = B.permutation.data() + C;
    for (std::size_t v = 0; v < C; ++v) {
        const std::size_t to = v < 6 ? C - 12 + v : (v < C - 6 ? v - 6 : v);
        newIndex[v] = to;
        oldIndex[to] = v;
    }
    const double step = 1.0 / static_cast<double>(n - 1);
    double tau0[3] = {0, 0, 0}, tau1[3] = {0, 0, 0};
    if (hermite)
        for (int k = 0; k < 3; ++k) {
            tau0[k] = d0[k] * step;
            tau1[k] = -d1[k] * step;
        }
    std::vector<double> r(C), fixed(12), interior;
    for (int pass = 0; pass < 25; ++pass) {
        // Keep this pass's raw system for the next two passes before combining into it.
        rmdetail::InitializeLaplacian1D(B.laplacian, B.rhs, out, n, mesh, bvh);
        const SparseSystem raw = B.laplacian;
        const std::vector<double> rawRhs = B.rhs;
        if (pass == 1) {
            for (std::size_t e = 0; e < B.laplacian.values.size(); ++e) B.laplacian.values[e] += B.history[0].values[e];
            for (std::size_t i = 0; i < C; ++i) B.rhs[i] += B.historyRhs[0][i];
        } else if (pass >= 2) {
            for (std::size_t e = 0; e < B.laplacian.values.size(); ++e)
                B.laplacian.values[e] = B.history[1].values[e] + (B.history[0].values[e] + B.laplacian.values[e]) / 2;
            for (std::size_t i = 0; i < C; ++i) B.rhs[i] = B.historyRhs[1][i] + (B.historyRhs[0][i] + B.rhs[i]) / 2;
        }
        B.history[1] = std::move(B.history[0]);
        B.historyRhs[1] = std::move(B.historyRhs[0]);
        B.history[0] = raw;
        B.historyRhs[0] = rawRhs;
        if (hermite)
            for (int k = 0; k < 3; ++k) {
                B.rhs[k] += d0[k] * step;
                B.rhs[3 * (n - 1) + k] -= d1[k] * step;
            }
        // Normal equations of |A x + b|^2: (A A) x + A b = 0.
        SparseSystemMulVec(r.data(), B.laplacian, B.rhs.data());
        SparseSystemSquareSym(B.squared, B.choleskyBuffer, B.laplacian, nullptr);
        // Second-order one-sided tangents: x_1 = 3/4 T[x_1 <- x_0](x_0 + 2/3 tau) + 1/4 T[x_1 <- x_2](x_2).
        double R2s[2][3][3], cst[2][3];
        const std::size_t ends[2][3] = {{0, 1, 2}, {n - 1, n - 2, n - 3}};
        if (hermite)
            for (int end = 0; end < 2; ++end) {
                const std::size_t a = ends[end][0], m = ends[end][1], c = ends[end][2];
                const double* tau = end == 0 ? tau0 : tau1;
                double R1[3][3], t1[3], t2[3];
                rmdetail::ComputeTransport(R1, t1, out[m], out[a], mesh, bvh);
                rmdetail::ComputeTransport(R2s[end], t2, out[m], out[c], mesh, bvh);
                for (int k = 0; k < 3; ++k) {
                    double s = 3 * t1[k] + t2[k];
                    for (int j = 0; j < 3; ++j) s += R1[k][j] * (3 * out[a][j] + 2 * tau[j]);
                    cst[end][k] = s / 4;
                }
                const std::uint64_t vars[3] = {3 * c, 3 * c + 1, 3 * c + 2};
                for (int k = 0; k < 3; ++k) {
                    const double coefs[3] = {R2s[end][k][0] / 4, R2s[end][k][1] / 4, R2s[end][k][2] / 4};
                    SparseSystemSubstituteVar(B.squared, 3, 3 * m + k, vars, coefs, cst[end][k], r.data());
                }
            }
        SparseSystem permuted;
        SparseSystemPermuteVars(permuted, B.squared, newIndex, oldIndex);
        SparseSystemEliminateLastNVars(B.coupling, permuted, 12);
        const std::size_t free = C - 12;
        B.work.resize(free);
        SparseCholeskyDecomposition(B.factor, B.work.data(), B.choleskyBuffer, permuted);
        if (SparseSystemNumRows(B.factor) != free) return;
        const std::size_t fixedSamples[4] = {0, 1, n - 2, n - 1};
        for (int s = 0; s < 4; ++s)
            for (int k = 0; k < 3; ++k) fixed[3 * s + k] = out[fixedSamples[s]][k];
        interior.assign(free, 0.0);
        for (std::size_t row = 0; row < free; ++row) {
            double sum = 0;
            for (std::uint64_t e = B.coupling.rowOffsets[row]; e < B.coupling.rowOffsets[row + 1]; ++e)
                sum += B.coupling.values[e] * fixed[B.coupling.columnIndices[e]];
            interior[row] = sum - r[oldIndex[row]];
        }
        SparseSystemCholeskySolve(interior.data(), B.factor, B.work.data());
        // Renumbered interior variable k is variable k + 6: samples 2 .. n - 3.
        for (std::size_t k = 0; k < free; ++k) out[2 + k / 3][k % 3] = interior[k];
        if (hermite)
            for (int end = 0; end < 2; ++end) {
                const std::size_t m = ends[end][1], c = ends[end][2];
                for (int k = 0; k < 3; ++k) {
                    double s = cst[end][k];
                    for (int j = 0; j < 3; ++j) s += R2s[end][k][j] / 4 * out[c][j];
                    out[m][k] = s;
                }
            }
    }
}

}  // namespace

void ComputeRMCubicHermiteSpline(RMSplineBuilder* builder, double (*out)[3], std::size_t n, const double p0[3],
                                 const double d0[3], const double p1[3], const double d1[3]) {
    if (!builder) return;
    ComputeRMGeodesic(builder, out, n, p0, p1);
    // The renumbering and the end conditions need five samples; fewer keep the initial curve.
    if (n < 5 || !builder->mesh || !builder->bvh) return;
    SplinePasses(*builder, out, n, d0, d1, true);
}

void ComputeRMCubicSpline(RMSplineBuilder* builder, double (*out)[3], std::size_t n, const double p0[3],
                          const double p1[3], const double*, const double*) {
    if (!builder) return;
    ComputeRMGeodesic(builder, out, n, p0, p1);
    if (n < 5 || !builder->mesh || !builder->bvh) return;
    SplinePasses(*builder, out, n, nullptr, nullptr, false);
}

}  // namespace orvo::trelix
