#include "core/RMSpline.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "core/BVH.h"
#include "core/Mesh.h"
#include "core/MeshQueries.h"
#include "core/SegmentDistribution.h"
#include "core/VectorOps.h"

namespace orvo::trelix {

struct RMSplineBuilder {
    const Mesh* mesh = nullptr;
    const BVH* bvh = nullptr;
    Heap<double, unsigned long> heap;
    std::vector<std::uint32_t> path;
    std::vector<double> polyline;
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
