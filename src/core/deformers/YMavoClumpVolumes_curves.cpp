#include <field/YSymmetrixMtx.h>
#include <orvo/YMemoryHeadroom.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>
#include <sstream>
#include <string>

#include "YMavoClumpVolumes.h"

namespace {

using V3 = Yvec3<float>;
constexpr double DoubleMin = std::numeric_limits<double>::min();
constexpr double Pi = 3.14159265358979323846;

// Corner order of a triangle by parameter value: lo, mid, hi.
void SortCorners(std::uint32_t* c, const double* u) {
    if (u[c[1]] < u[c[0]]) std::swap(c[0], c[1]);
    if (u[c[2]] < u[c[1]]) std::swap(c[1], c[2]);
    if (u[c[1]] < u[c[0]]) std::swap(c[0], c[1]);
}

// Gradient of the linear function with values f0, f1, f2 at the corners; zero on a degenerate
// triangle.
V3 ComputeTriangleGradient(const V3& p0, const V3& p1, const V3& p2, double f0, double f1, double f2) {
    const V3 e1 = p1 - p0, e2 = p2 - p0;
    const double a = double(e2.length2()), b = double(e1.length2());
    const double c = double(e1.x) * e2.x + double(e1.y) * e2.y + double(e1.z) * e2.z;
    const double t = a * b - c * c;
    if (!(t > 0.0)) return V3(0.0f, 0.0f, 0.0f);
    const double alpha = (a * (f1 - f0) - (f2 - f0) * c) / t;
    const double beta = ((f2 - f0) * b - (f1 - f0) * c) / t;
    return V3(float(e1.x * alpha + e2.x * beta), float(e1.y * alpha + e2.y * beta),
              float(e1.z * alpha + e2.z * beta));
}

// Length of the surface's U-streamlines: the U range times the area over the integral of the
// U-isolines' lengths, both integrated over the levels of U. 0 when there is nothing to measure.
double ComputeAvgStreamlineLength(const std::vector<V3>& points, const std::vector<std::uint32_t>& triangles,
                                  const double* u) {
    const std::size_t nv = points.size(), nt = triangles.size() / 3;
    std::vector<double> dA(nv, 0.0), dB(nv, 0.0);
    for (std::size_t t = 0; t < nt; ++t) {
        std::uint32_t c[3] = {triangles[3 * t], triangles[3 * t + 1], triangles[3 * t + 2]};
        SortCorners(c, u);
        const double ulo = u[c[0]], umid = u[c[1]], uhi = u[c[2]];
        if (uhi == ulo) continue;
        const V3 &plo = points[c[0]], &pmid = points[c[1]], &phi = points[c[2]];
        const float s = float((umid - ulo) / (uhi - ulo));
        const double L = double((pmid - (plo + s * (phi - plo))).length());
        const V3 e1 = pmid - plo, e2 = phi - plo;
        const double a = double(e1.length2()), b = double(e2.length2());
        const double d = double(e1.x) * e2.x + double(e1.y) * e2.y + double(e1.z) * e2.z;
        const double det = a * b - d * d;
        if (!(det > 0.0)) continue;
        const double alpha = (b * (umid - ulo) - (uhi - ulo) * d) / det;
        const double beta = (a * (uhi - ulo) - (umid - ulo) * d) / det;
        const double gx = e1.x * alpha + e2.x * beta, gy = e1.y * alpha + e2.y * beta,
                     gz = e1.z * alpha + e2.z * beta;
        const double g = std::sqrt(gx * gx + gy * gy + gz * gz);
        if (g == 0.0) continue;
        // The isoline length is a hat over the levels: slope changes at lo, mid and hi.
        if (umid != ulo) {
            const double k = L / (umid - ulo);
            dA[c[0]] += k;
            dA[c[1]] -= k;
            dB[c[0]] += k / g;
            dB[c[1]] -= k / g;
        }
        if (uhi != umid) {
            const double k = L / (uhi - umid);
            dA[c[1]] -= k;
            dA[c[2]] += k;
            dB[c[1]] -= k / g;
            dB[c[2]] += k / g;
        }
    }
    std::vector<std::uint32_t> order(nv);
    std::iota(order.begin(), order.end(), 0u);
    std::sort(order.begin(), order.end(), [u](std::uint32_t a, std::uint32_t b) { return u[a] < u[b]; });
    double IA = 0.0, IB = 0.0, slopeA = 0.0, slopeB = 0.0, valueA = 0.0, valueB = 0.0;
    double previous = u[order[0]];
    for (std::uint32_t v : order) {
        const double du = u[v] - previous;
        IA += (du * slopeA * 0.5 + valueA) * du;
        IB += (du * slopeB * 0.5 + valueB) * du;
        valueA += du * slopeA;
        valueB += du * slopeB;
        slopeA += dA[v];
        slopeB += dB[v];
        previous = u[v];
    }
    if (!(IA > 0.0)) return 0.0;
    const double length = (u[order.back()] - u[order.front()]) * IB / IA;
    return std::isfinite(length) ? std::max(length, DoubleMin) : 0.0;
}

// Calls segment(k, a, b, triangle gradient) for every piece of the level-k isoline of f inside
// each triangle, k = 0 .. n.
template <class Segment>
void ForEachLevelSegment(const std::vector<V3>& points, const std::vector<std::uint32_t>& triangles,
                         const double* u, const std::vector<double>& f, long n, bool withGradient,
                         const Segment& segment) {
    const std::size_t nt = triangles.size() / 3;
    for (std::size_t t = 0; t < nt; ++t) {
        std::uint32_t c[3] = {triangles[3 * t], triangles[3 * t + 1], triangles[3 * t + 2]};
        SortCorners(c, u);
        const double flo = f[c[0]], fmid = f[c[1]], fhi = f[c[2]];
        if (!(fhi > flo)) continue;
        const V3 &plo = points[c[0]], &pmid = points[c[1]], &phi = points[c[2]];
        const V3 grad =
            withGradient ? ComputeTriangleGradient(plo, pmid, phi, flo, fmid, fhi) : V3(0.0f, 0.0f, 0.0f);
        auto level = [&](long k, const V3& q0, const V3& q1, double f0, double f1) {
            const float sLong = float((double(k) - flo) / (fhi - flo));
            const float sShort = float((double(k) - f0) / (f1 - f0));
            segment(k, plo + sLong * (phi - plo), q0 + sShort * (q1 - q0), grad);
        };
        const long k0 = std::max(0L, long(std::ceil(flo)));
        for (long k = k0; double(k) < fmid && k <= n; ++k) level(k, plo, pmid, flo, fmid);
        const long k1 = std::max(0L, long(std::ceil(fmid)));
        for (long k = k1; double(k) < fhi && k <= n; ++k) level(k, pmid, phi, fmid, fhi);
    }
}

}  // namespace

// Per level of the surface parameter: the length of its cross-section outline, the
// length-weighted sums of the outline's midpoints and their products, and of the gradient.
struct YMavoClumpVolumes::Sections {
    long n = 0;                    // levels 0 .. n
    std::vector<double> f;         // level field per surface vertex
    std::vector<double> T;         // per level
    std::vector<double> m1;        // 3 per level
    std::vector<double> m2;        // 6 per level: xx, xy, xz, yy, yz, zz
    std::vector<double> gradient;  // 3 per level
};

bool YMavoClumpVolumes::sampleSections(Sections& s, float segmentLength) {
    const double* u = computeIsosurfaceU();
    if (isoPoints.empty() || isoU.empty()) return false;
    const double length = ComputeAvgStreamlineLength(isoPoints, isoTriangles, u);
    if (!(length > 0.0)) return false;
    const double spacing = segmentLength > 0.0f ? double(segmentLength) : 1.0;
    const double wanted = std::ceil(length / spacing + 0.5) + 1.0;
    s.n = long(std::min(4096.0, std::max(4.0, wanted)));
    const double N = double(s.n + 1);
    s.f.resize(isoPoints.size());
    for (std::size_t v = 0; v < isoPoints.size(); ++v) s.f[v] = u[v] * (N - 0.8) - 0.1;
    const std::size_t levels = std::size_t(s.n) + 1;
    s.T.assign(levels, 0.0);
    s.m1.assign(3 * levels, 0.0);
    s.m2.assign(6 * levels, 0.0);
    s.gradient.assign(3 * levels, 0.0);
    ForEachLevelSegment(
        isoPoints, isoTriangles, u, s.f, s.n, true, [&s](long k, const V3& a, const V3& b, const V3& grad) {
            const double l = double((b - a).length());
            const V3 sum = a + b;
            const double m[3] = {double(sum.x) * 0.5, double(sum.y) * 0.5, double(sum.z) * 0.5};
            s.T[k] += l;
            int q = 0;
            for (int i = 0; i < 3; ++i) {
                s.m1[3 * k + i] += l * m[i];
                s.gradient[3 * k + i] += l * double(grad[i]);
                for (int j = i; j < 3; ++j) s.m2[6 * k + q++] += l * m[i] * m[j];
            }
        });
    // A level no triangle crosses (only where the parameter jumps) borrows its neighbour's sums.
    long firstCrossed = -1;
    for (long k = 0; k <= s.n && firstCrossed < 0; ++k)
        if (s.T[k] > 0.0) firstCrossed = k;
    if (firstCrossed < 0) return false;
    for (long k = 0; k <= s.n; ++k) {
        if (s.T[k] > 0.0) continue;
        const long from = k < firstCrossed ? firstCrossed : k - 1;
        s.T[k] = s.T[from];
        for (int i = 0; i < 3; ++i)
            s.m1[3 * k + i] = s.m1[3 * from + i], s.gradient[3 * k + i] = s.gradient[3 * from + i];
        for (int i = 0; i < 6; ++i) s.m2[6 * k + i] = s.m2[6 * from + i];
    }
    return true;
}

bool YMavoClumpVolumes::computeCenterCurve(std::vector<Yvec3<float>>& curve, float segmentLength) {
    Sections s;
    if (!sampleSections(s, segmentLength)) {
        curve.clear();
        return false;
    }
    curve.resize(std::size_t(s.n) + 1);
    for (long k = 0; k <= s.n; ++k)
        curve[k] =
            V3(float(s.m1[3 * k] / s.T[k]), float(s.m1[3 * k + 1] / s.T[k]), float(s.m1[3 * k + 2] / s.T[k]));
    return true;
}

namespace {

// Whether a tube of `rings` - 1 segments and `sides` sides, and the host mesh made from it, fit in what
// the process can still take and in a mesh's 32-bit indices; `why` says which does not.
bool tubeFits(long segments, unsigned long sides, std::string* why) {
    const std::uint64_t rings = std::uint64_t(segments) + 1, quads = std::uint64_t(segments) * sides;
    // The host mesh counts its face vertices in an int: four a quad, and a cap of `sides` at each end.
    const std::uint64_t most = std::uint64_t(std::numeric_limits<int>::max());
    const bool counted = sides <= most / rings && quads <= (most - 2 * std::uint64_t(sides)) / 4;
    // What the clump command holds at its peak, while the host builds its mesh from the command's arrays
    // (the tube's own arrays are let go by then and take less): a ring vertex (with the texture
    // coordinate of its column, one column more a ring) its point and coordinate in the command's arrays
    // and in the host's mesh, 96 bytes; a quad its count and four vertex and four texture indices in the
    // command's arrays and its face vertices and edges in the host's, 176 bytes. About 1.1 times the
    // peak measured on tubes of 5 and 17 rings.
    const std::uint64_t bytes = counted ? rings * (sides + 1) * 96 + quads * 176 : 0;
    const std::uint64_t headroom = YMemoryHeadroom::processHeadroom();
    if (counted && (headroom == 0 || bytes <= headroom)) return true;
    if (why) {
        std::ostringstream text;
        text << "a tube of " << sides << " sides over " << rings << " rings";
        if (!counted)
            text << " has more face vertices than a mesh counts (" << most << ")";
        else
            text << " needs " << bytes << " bytes; the process can take " << headroom;
        *why = text.str();
    }
    return false;
}

}  // namespace

bool YMavoClumpVolumes::computeTubularMesh(std::vector<Yvec3<float>>& points,
                                           std::vector<unsigned>& quadIndices, std::vector<Yvec2<float>>* uvs,
                                           std::vector<unsigned>* uvIndices, unsigned long numSides,
                                           float segmentLength, std::string* why) {
    Sections s;
    const bool ok = numSides > 0 && sampleSections(s, segmentLength) && tubeFits(s.n, numSides, why);
    if (!ok) {
        points.clear();
        quadIndices.clear();
        if (uvs) uvs->clear();
        if (uvIndices) uvIndices->clear();
        return false;
    }
    using Mtx = YSymmetrixMtx::SymMtx<3>;
    const long n = s.n;
    const std::size_t C = numSides;
    points.resize(std::size_t(n + 1) * C);
    quadIndices.resize(std::size_t(n) * C * 4);

    // Ring frames: normal towards the roots, a reference axis carried from ring to ring.
    std::vector<double> centre(3 * (n + 1)), ref(3 * (n + 1)), side(3 * (n + 1));
    for (long k = 0; k <= n; ++k) {
        double* c = &centre[3 * k];
        for (int i = 0; i < 3; ++i) c[i] = s.m1[3 * k + i] / s.T[k];
        const double* m2 = &s.m2[6 * k];
        double S[6];
        int q = 0;
        for (int i = 0; i < 3; ++i)
            for (int j = i; j < 3; ++j, ++q) S[q] = m2[q] - s.T[k] * c[i] * c[j];
        // The adjugate's dominant axis is the scatter's weakest: the cross-section's normal.
        const double adj[6] = {S[3] * S[5] - S[4] * S[4], S[2] * S[4] - S[1] * S[5],
                               S[1] * S[4] - S[2] * S[3], S[0] * S[5] - S[2] * S[2],
                               S[1] * S[2] - S[0] * S[4], S[0] * S[3] - S[1] * S[1]};
        double nrm[3];
        Mtx::MaxEigenVec(nrm, adj);
        const double len = std::sqrt(nrm[0] * nrm[0] + nrm[1] * nrm[1] + nrm[2] * nrm[2]) + DoubleMin;
        for (double& x : nrm) x /= len;
        const double* g = &s.gradient[3 * k];
        if (nrm[0] * g[0] + nrm[1] * g[1] + nrm[2] * g[2] > 0.0)
            for (double& x : nrm) x = -x;
        double* r = &ref[3 * k];
        double* b = &side[3 * k];
        auto cross = [](double* out, const double* x, const double* y) {
            out[0] = x[1] * y[2] - x[2] * y[1];
            out[1] = x[2] * y[0] - x[0] * y[2];
            out[2] = x[0] * y[1] - x[1] * y[0];
        };
        if (k == 0) {
            Mtx::MaxEigenVec(r, S);
            cross(b, nrm, r);
        } else {
            double v[3];
            cross(v, nrm, &ref[3 * (k - 1)]);
            const double vl = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]) + DoubleMin;
            for (int i = 0; i < 3; ++i) b[i] = v[i] / vl;
            cross(r, b, nrm);
        }
        for (std::size_t sd = 0; sd < C; ++sd)
            points[std::size_t(k) * C + sd] = V3(float(c[0]), float(c[1]), float(c[2]));
    }

    if (C >= 2) {
        std::vector<double> cosT(C), sinT(C), farthest(std::size_t(n + 1) * C, 0.0);
        for (std::size_t sd = 0; sd < C; ++sd) {
            const double theta = 2.0 * Pi * double(sd) / double(C);
            cosT[sd] = std::cos(theta);
            sinT[sd] = std::sin(theta);
        }
        ForEachLevelSegment(isoPoints, isoTriangles, isoU.data(), s.f, n, false,
                            [&](long k, const V3& p1, const V3& p2, const V3&) {
                                const double* c = &centre[3 * k];
                                const double* r = &ref[3 * k];
                                const double* b = &side[3 * k];
                                auto local = [&](const V3& p, double& x, double& y) {
                                    const double d[3] = {p.x - c[0], p.y - c[1], p.z - c[2]};
                                    x = d[0] * r[0] + d[1] * r[1] + d[2] * r[2];
                                    y = d[0] * b[0] + d[1] * b[1] + d[2] * b[2];
                                };
                                double x1, y1, x2, y2;
                                local(p1, x1, y1);
                                local(p2, x2, y2);
                                const double t1 = (Pi + std::atan2(y1, x1)) * double(C) / (2.0 * Pi);
                                const double t2 = (Pi + std::atan2(y2, x2)) * double(C) / (2.0 * Pi);
                                double lo = std::min(t1, t2), hi = std::max(t1, t2);
                                if (hi - lo > 0.5 * double(C)) {
                                    const double start = hi;
                                    hi = lo + double(C);
                                    lo = start;
                                }
                                for (double j = std::ceil(lo); j < hi; j += 1.0) {
                                    std::size_t sd = std::size_t(j);
                                    if (sd >= C) sd -= C;
                                    const double cs = cosT[sd], sn = sinT[sd];
                                    const double a1 = x1 * sn - y1 * cs, a2 = x2 * sn - y2 * cs;
                                    const double tau = a1 / (a1 - a2);
                                    // A segment along the ray itself has no single crossing.
                                    if (!std::isfinite(tau)) continue;
                                    const double tc = std::min(1.0, std::max(0.0, tau));
                                    const double qx = x1 + tc * (x2 - x1), qy = y1 + tc * (y2 - y1);
                                    double& best = farthest[std::size_t(k) * C + sd];
                                    if (qx * qx + qy * qy > best) {
                                        best = qx * qx + qy * qy;
                                        points[std::size_t(k) * C + sd] = p1 + float(tc) * (p2 - p1);
                                    }
                                }
                            });
    }

    std::size_t q = 0;
    for (std::size_t j = 0; j < std::size_t(n); ++j)
        for (std::size_t sd = 0; sd < C; ++sd) {
            const unsigned a = unsigned(j * C + sd), a2 = unsigned(j * C + (sd + 1) % C);
            quadIndices[q++] = a;
            quadIndices[q++] = a + unsigned(C);
            quadIndices[q++] = a2 + unsigned(C);
            quadIndices[q++] = a2;
        }
    if (uvs) {
        uvs->resize(std::size_t(n + 1) * (C + 1));
        const float invN = 1.0f / float(n), invC = 1.0f / float(C);
        std::size_t i = 0;
        for (long k = 0; k <= n; ++k)
            for (std::size_t sd = 0; sd <= C; ++sd)
                (*uvs)[i++] = Yvec2<float>(float(k) * invN, float(sd) * invC);
    }
    if (uvIndices) {
        uvIndices->resize(std::size_t(n) * C * 4);
        std::size_t i = 0;
        for (std::size_t j = 0; j < std::size_t(n); ++j)
            for (std::size_t sd = 0; sd < C; ++sd) {
                const unsigned X = unsigned(j * (C + 1) + sd);
                (*uvIndices)[i++] = X;
                (*uvIndices)[i++] = X + unsigned(C) + 1;
                (*uvIndices)[i++] = X + unsigned(C) + 2;
                (*uvIndices)[i++] = X + 1;
            }
    }
    return true;
}
