#include "core/FiberBender.h"

#include <algorithm>
#include <cmath>

#include "core/SampledCurve.h"
#include "core/detail/Vector3.h"

namespace orvo::trelix {

namespace {

using detail::V3;
using detail::cross;
using detail::dot;
using detail::rotate;

bool isZero(const V3& a) {
    return a.x == 0 && a.y == 0 && a.z == 0;
}
V3 unit(const V3& a) {
    const double l = std::sqrt(dot(a, a));
    return l > 0 ? (1.0 / l) * a : a;
}
V3 load(const float* p) {
    return {p[0], p[1], p[2]};
}

/// The rotation carrying unit a onto unit b (onto -b when they point apart, away from the
/// formula's singularity), applied to v: c v + k x v + k (k . v) / (1 + c).
V3 transport(const V3& a, const V3& b, const V3& v) {
    double c = dot(a, b);
    V3 k = cross(a, b);
    if (c < 0) {
        k = cross(b, a);
        c = -c;
    }
    return c * v + cross(k, v) + (dot(k, v) / (1 + c)) * k;
}

/// n - 1 turning angles of the piece in the plane that holds the direction from centre to target,
/// and the plane's axis at the first segment.
V3 ComputeFiber2DPose(double* angles, const float (*P)[3], const float (*Q)[3], const float (*C)[3], std::size_t n) {
    std::size_t s = n - 2;
    V3 axis;
    bool found = false;
    for (std::size_t i = 0; i + 1 < n; ++i) {
        axis = cross(load(P[i + 1]) - load(P[i]), load(Q[i]) - load(C[i]));
        if (!isZero(axis)) {
            s = i;
            found = true;
            break;
        }
    }
    if (!found) axis = cross(load(P[n - 1]) - load(P[n - 2]), V3{0.5337671, 0.20273201, 0.23537149});
    V3 t = unit(load(P[s + 1]) - load(P[s]));
    axis = unit(axis);
    for (std::size_t j = s; j >= 1; --j) {
        const V3 tp = unit(load(P[j]) - load(P[j - 1]));
        axis = transport(t, tp, axis);
        t = tp;
    }
    const V3 b0 = axis;
    V3 T = unit(load(P[1]) - load(P[0]));
    V3 M = cross(b0, T);
    V3 bPrev = b0;
    for (std::size_t i = 1; i < n; ++i) {
        const V3 e = load(P[i]) - load(P[i - 1]);
        V3 b = cross(e, load(Q[i]) - load(C[i]));
        b = isZero(b) ? unit(cross(e, cross(bPrev, e))) : unit(b);
        T = transport(bPrev, b, T);
        M = transport(bPrev, b, M);
        angles[i - 1] = std::atan2(dot(e, M), dot(e, T));
        bPrev = b;
    }
    return b0;
}

}  // namespace

void FiberBender::bendFiber(float (*out)[3], const float (*in)[3], const float (*target)[3],
                            const float (*centre)[3], std::size_t n, double amount, const float (*)[3],
                            const float (*)[3], double) {
    if (n < 2) return;
    if (angles.size() < 2 * n) angles.resize(2 * n);
    double* a = angles.data();
    double* bend = a + n;
    const V3 b0 = ComputeFiber2DPose(a, in, target, centre, n);
    const std::size_t m = n - 1;  // angles
    if (n > 4) {
        for (std::size_t i = 1; i < m; ++i) {
            while (a[i] - a[i - 1] > M_PI) a[i] -= 2 * M_PI;
            while (a[i] - a[i - 1] < -M_PI) a[i] += 2 * M_PI;
        }
        // Interior angles onto the least-squares cubic through the two end angles.
        const double a0 = a[0], a1 = a[m - 1];
        double s11 = 0, s12 = 0, s22 = 0, r1 = 0, r2 = 0;
        for (std::size_t i = 1; i + 1 < m; ++i) {
            const double t = double(i) / double(m - 1);
            const double f = t * t * t - t, g = t * t - t, r = a[i] - (a0 + t * (a1 - a0));
            s11 += f * f;
            s12 += f * g;
            s22 += g * g;
            r1 += f * r;
            r2 += g * r;
        }
        const double det = s11 * s22 - s12 * s12;
        if (det != 0) {
            const double alpha = (r1 * s22 - r2 * s12) / det, beta = (s11 * r2 - s12 * r1) / det;
            for (std::size_t i = 1; i + 1 < m; ++i) {
                const double t = double(i) / double(m - 1);
                a[i] = a0 + t * (a1 - a0) + alpha * (t * t * t - t) + beta * (t * t - t);
            }
        }
    }
    bend[0] = 0;
    for (std::size_t i = 1; i < m; ++i) bend[i] = std::fabs(a[i] - a[i - 1]) * amount;
    // Rebuild: each segment turned about its bend axis by its angle, on top of all earlier turns.
    // The turn at a vertex applies to the segment that starts there, so the first point and the
    // first segment's direction stay.
    V3 Mx{1, 0, 0}, My{0, 1, 0}, Mz{0, 0, 1};  // columns of M
    V3 k = b0;
    V3 start = load(out[0]);
    // `in` may be `out`: each input point is read before its output is written.
    V3 prev = load(in[0]);
    for (std::size_t i = 0; i < m; ++i) {
        const V3 cur = load(in[i + 1]);
        const V3 e = cur - prev;
        prev = cur;
        V3 kk = cross(e, load(target[i + 1]) - load(centre[i + 1]));
        if (isZero(kk)) {
            const double ee = dot(e, e);
            kk = ee > 0 ? k - (dot(k, e) / ee) * e : k;
        }
        k = unit(kk);
        // M <- M R(k, bend): the columns of M R are M applied to R's columns.
        const V3 r0 = rotate({1, 0, 0}, k, bend[i]), r1 = rotate({0, 1, 0}, k, bend[i]),
                 r2 = rotate({0, 0, 1}, k, bend[i]);
        auto apply = [&](const V3& v) { return v.x * Mx + (v.y * My + v.z * Mz); };
        const V3 nx = apply(r0), ny = apply(r1), nz = apply(r2);
        Mx = nx;
        My = ny;
        Mz = nz;
        const V3 step = apply(e);
        start = start + step;
        out[i + 1][0] = static_cast<float>(start.x);
        out[i + 1][1] = static_cast<float>(start.y);
        out[i + 1][2] = static_cast<float>(start.z);
    }
}

namespace ClumpFibers {

void ExportClumpCurvesAsOBJ(const float (*points)[3], const std::uint32_t* clumpIds, std::size_t count,
                            const char* path) {
    if (!points || !clumpIds || !path) return;
    std::vector<SampledCurve> curves;
    for (std::size_t begin = 0; begin < count;) {
        std::size_t end = begin + 1;
        while (end < count && clumpIds[end] == clumpIds[begin]) ++end;
        // A curve holds at most 2^32 - 1 samples; a longer run (never a real clump) is cut there.
        const std::size_t n = std::min<std::size_t>(end - begin, 0xFFFFFFFFu);
        if (clumpIds[begin] != 0) {
            SampledCurve& c = curves.emplace_back();
            c.setNumSamples(static_cast<std::uint32_t>(n));
            double* P = c.positions();
            double* T = c.tangents();
            for (std::size_t i = 0; i < n; ++i)
                for (int a = 0; a < 3; ++a) P[3 * i + a] = points[begin + i][a];
            // Chord tangents first: the five-point tangents need five samples, and a shorter run
            // would otherwise keep zero tangents and give a tube of non-finite vertices.
            for (std::size_t i = 0; i < n && n >= 2; ++i) {
                const std::size_t i0 = i == 0 ? 0 : i - 1, i1 = i + 1 == n ? i : i + 1;
                double d[3], l = 0.0;
                for (int a = 0; a < 3; ++a) {
                    d[a] = P[3 * i1 + a] - P[3 * i0 + a];
                    l += d[a] * d[a];
                }
                l = std::sqrt(l);
                if (l > 0.0)
                    for (int a = 0; a < 3; ++a) T[3 * i + a] = d[a] / l;
            }
            c.updateTangents(0, c.numSamples);
            c.updateNormals(nullptr, false, true);
        }
        begin = end;
    }
    std::vector<const SampledCurve*> list;
    list.reserve(curves.size());
    for (const SampledCurve& c : curves) list.push_back(&c);
    // With no clump at all the file is still written, empty, rather than left as it was.
    const SampledCurve* none = nullptr;
    ExportCurvesAsOBJ(list.empty() ? &none : list.data(), list.size(), path, 0.025);
}

}  // namespace ClumpFibers

}  // namespace orvo::trelix
