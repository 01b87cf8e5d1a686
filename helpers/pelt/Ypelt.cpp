#include "pelt/Ypelt.h"

#include <orvo/Ymat3.h>
#include <ygmath/Ymath.h>
#include <ygmath/Yrandom4.h>
#include <ysubd/Ysubd_f1e.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <new>
#include <typeinfo>

namespace {

constexpr float kTwoPowMinus31 = 4.656612873077393e-10f;
constexpr float kDegrees = 57.29577951308232f;

Yvec3<float> xyz(const Yhvec3<float>& p) {
    return Yvec3<float>(p.x, p.y, p.z);
}
Yhvec3<float> point(const Yvec3<float>& p) {
    return Yhvec3<float>(p.x, p.y, p.z, 1.0f);
}
float planeDistance(const Yhvec3<float>& plane, const Yvec3<float>& p) {
    return plane.x * p.x + plane.y * p.y + plane.z * p.z + plane.w;
}
// The point p carried by a row-vector transform.
Yvec3<float> transformed(const Yvec3<float>& p, const Yhmat3<float>& m) {
    const float* a = m.m;
    return Yvec3<float>(p.x * a[0] + p.y * a[4] + p.z * a[8] + a[12], p.x * a[1] + p.y * a[5] + p.z * a[9] + a[13],
                        p.x * a[2] + p.y * a[6] + p.z * a[10] + a[14]);
}
// The edge of smallest distance to the three edge planes: edge 1 over edge 0 only when strictly
// nearer, then edge 2 when strictly nearer still.
int nearestOutside(const YpeltFace& f, const Yvec3<float>& p, float& dist) {
    const float e0 = planeDistance(f.edgePlane[0], p);
    const float e1 = planeDistance(f.edgePlane[1], p);
    const float e2 = planeDistance(f.edgePlane[2], p);
    int k = e0 > e1 ? 1 : 0;
    dist = k ? e1 : e0;
    if (dist > e2) {
        k = 2;
        dist = e2;
    }
    return k;
}
// q as seen from face f: carried over f's nearest edge onto f's plane when it lies outside that
// edge and the edge has a neighbour, where it is otherwise.
Yhvec3<float> foldedOnto(const YpeltFace& f, const Yvec3<float>& q) {
    float dist;
    const int k = nearestOutside(f, q, dist);
    if (dist > 0.0f || f.neighbour[k] < 0) return point(q);
    return point(transformed(q, f.fromNeighbour[k]));
}
// The repulsion radius at p on face f: the corner densities blended by how much nearer p is to
// each corner than to the farthest, mapped from [minDensity, maxDensity] onto [base / kden, base].
float repelRadiusOn(const Yvec3<float>& p, const YpeltFace& f, float minDensity, float maxDensity, float kden,
                    float base) {
    float d[3], m = 0;
    for (int k = 0; k < 3; ++k) {
        d[k] = (p - xyz(f.corner[k])).length();
        m = std::max(m, d[k]);
    }
    const float g0 = m - d[0], g1 = m - d[1], g2 = m - d[2];
    const float gs = g0 + g1 + g2;
    // Equally far from all three corners, no corner is nearer: the mean of the three.
    const float rho = gs > 0.0f ? (g0 * f.density[0] + g1 * f.density[1] + g2 * f.density[2]) / gs
                                : (f.density[0] + f.density[1] + f.density[2]) / 3.0f;
    const float range = maxDensity - minDensity;
    if (range > 0.0f) {
        const float dn = (rho - minDensity) / range;
        return (dn / kden + (1.0f - dn)) * base;
    }
    return (0.5f / kden + 0.5f) * base;
}
// q's push on p (at pp), q carried to h: none when they coincide or lie beyond reach. Not carried
// over an edge, q's radius is the one at its own position, known for the iteration, and no such
// radius exceeds the largest of them, so a pair farther apart than that reach cannot touch (most
// pairs a hash cell offers are); carried, its radius is measured where it lands.
template <class RadiusAt>
void addRepelPush(Yvec3<float>& push, const Yvec3<float>& pp, const Yhvec3<float>& h, bool unfolded, float ownRadius,
                  float A, float maxRadius, float radiusBound, const RadiusAt& radiusAt) {
    const Yvec3<float> diff = pp - xyz(h);
    if (!(diff.length2() > 0.0f)) return;
    const float d = diff.length();
    float Aq;
    if (unfolded) {
        if (d > (A + maxRadius) * 0.5f) return;
        Aq = ownRadius;
    } else {
        if (radiusBound > 0.0f && d > (A + radiusBound) * 0.5f) return;
        Aq = radiusAt(h);
    }
    const float r = (A + Aq) * 0.5f;
    if (r >= d) push += diff * ((r - d) / d);
}
// The hash cell of a coordinate; a value beyond int32 becomes the lowest int32.
int32_t cellIndex(float scaled) {
    const float f = std::floor(scaled);
    if (!(f >= -2147483648.0f && f < 2147483648.0f)) return INT32_MIN;
    return int32_t(f);
}

}  // namespace

Ypelt::Ypelt()
    : Ysubd(2),
      densityMap(*this, "density", "d"),
      baldnessMap(*this, "baldness", "bl"),
      ignoreMap(*this, "ignore", "ig") {
    bounds[0] = bounds[1] = bounds[2] = Ymath<float>::PMax;
    bounds[3] = bounds[4] = bounds[5] = Ymath<float>::NMax;
}

Ypelt::~Ypelt() = default;

bool Ypelt::p_CheckParameters() {
    error.clear();
    char text[160];
    if (perVertex) return true;
    if (!(kden > 0.0f) || !std::isfinite(kden)) {
        std::snprintf(text, sizeof text, "kden %g: the ratio of spacings must be a finite number above 0",
                      double(kden));
        error = text;
        return false;
    }
    // Every point takes its record, its hash link and, in the node, a position, a UV and a card:
    // a scene value in the billions would take the whole memory before the first iteration.
    if (n > kMaxPoints) {
        std::snprintf(text, sizeof text, "numPoints %d: at most %d points are laid out", int(n), int(kMaxPoints));
        error = text;
        return false;
    }
    if (bucketSize < 1 || bucketSize > 10) {
        std::snprintf(text, sizeof text, "bucketSize %d: the spatial hash takes 1 to 10 bits per axis",
                      int(bucketSize));
        error = text;
        return false;
    }
    return true;
}

bool Ypelt::Build() {
    if (!p_CheckParameters()) return false;
    // A layout refers to level-1 faces by index: on another topology it would tie points to faces
    // that are not theirs, or to none at all.
    if (valid && layoutTvs != tvs.stamp()) valid = false;
    const bool wasValid = valid;
    bool result = true;
    if (!valid) {
        if (perVertex) {
            result = PickVertexPoints();
        } else {
            result = PrepareInputMesh();
            if (result) result = PickRandomPoints();
            if (result) result = PointRepel();
            if (result) PostBuild();
        }
        valid = true;
        layoutTvs = tvs.stamp();
    }
    SetPositions();
    return wasValid || result;
}

void Ypelt::Clear() {
    faces.clear();
    points.clear();
    buckets.clear();
}

bool Ypelt::PrepareInputMesh() {
    const int F = numf1();
    if (F < 1 || svh1.count == 0 || rvh1.count == 0 || svh1.count != rvh1.count || n <= 0 ||
        rvh1.count != numv1()) {
        Clear();
        return false;
    }
    faces.resize(size_t(2 * F));
    points.resize(size_t(n));
    f1tri.assign(size_t(2 * F), -1);
    for (YpeltFace& f : faces)
        for (int k = 0; k < 3; ++k) {
            f.neighbour[k] = -1;
            f.fromNeighbour[k].setidentity();
            f.toNeighbour[k].setidentity();
        }
    minDensity = maxDensity = 0;

    for (int k = 0; k < F; ++k) {
        const Ysubd_f1& R = f1array[k];
        const Ysubd_v1* vA = R.vv1;
        const Ysubd_v1* vB = R.ev1;
        const Ysubd_v1* vC = R.fv1;
        const Ysubd_v1* vD = R.fprev->ev1;
        const int ids[4] = {vA->index, vB->index, vC->index, vD->index};
        Yhvec3<float> P[4];
        for (int c = 0; c < 4; ++c) {
            const double* q = rvh1[ids[c]];
            P[c] = Yhvec3<float>(float(q[0]), float(q[1]), float(q[2]), 1.0f);
        }
        static const double params[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        Yvec2<float> uv[4];
        for (int c = 0; c < 4; ++c) {
            uv[c] = Yvec2<float>(0.0f, 0.0f);
            Ysubd::uv1_from_param(suv1m, uv[c], Yvec2<double>(params[c][0], params[c][1]), k);
        }
        float den[4], bald[4], ign[4];
        for (int c = 0; c < 4; ++c) den[c] = densityMap.Sample(uv[c])[0];
        if (k == 0) minDensity = maxDensity = den[0];
        for (float d : den) {
            if (d < minDensity) minDensity = d;
            if (d > maxDensity) maxDensity = d;
        }
        for (int c = 0; c < 4; ++c) bald[c] = baldnessMap.Sample(uv[c])[0];
        for (int c = 0; c < 4; ++c) ign[c] = ignoreMap.Sample(uv[c])[0];

        // Triangle 2k is (A, B, C), triangle 2k+1 is (A, D, C).
        static const int corners[2][3] = {{0, 1, 2}, {0, 3, 2}};
        for (int t = 0; t < 2; ++t) {
            YpeltFace& f = faces[size_t(2 * k + t)];
            f.index = 2 * k + t;
            int above = 0;
            for (int c = 0; c < 3; ++c) {
                const int s = corners[t][c];
                f.corner[c] = P[s];
                f.vertexId[c] = ids[s];
                f.density[c] = den[s];
                f.baldness[c] = bald[s];
                if (ign[s] > ignoreTol) ++above;
            }
            f.ignored = above == 3;
            f.f1 = k;
        }
        YpeltFace& t0 = faces[size_t(2 * k)];
        YpeltFace& t1 = faces[size_t(2 * k + 1)];
        t0.neighbour[2] = 2 * k + 1;
        t1.neighbour[2] = 2 * k;

        const Yvec3<float> A = xyz(P[0]), B = xyz(P[1]), C = xyz(P[2]), D = xyz(P[3]);
        t0.area = 0.5f * (A - B).length() * (C - B).length();
        t1.area = 0.5f * (A - D).length() * (C - D).length();
        // A triangle without a plane (collinear or coincident corners) cannot hold a point: it
        // gets no area, so no weight, and planes that keep whatever reaches it where it is.
        if (!ComputePlaneThroughPoints(P[1], P[0], P[2], t0.plane)) t0.area = 0;
        if (!ComputePlaneThroughPoints(P[2], P[0], P[3], t1.plane)) t1.area = 0;
        ComputeEdgePlanes(t0);
        ComputeEdgePlanes(t1);
        f1tri[size_t(2 * k)] = 2 * k;
        f1tri[size_t(2 * k + 1)] = 2 * k + 1;

        densityMap.StepRandom();
        baldnessMap.StepRandom();
        ignoreMap.StepRandom();
    }

    for (int k = 0; k < F; ++k) {
        const Ysubd_f1& R = f1array[k];
        if (R.vprev) ComputeRotations(&faces[size_t(2 * k)], 0, R.vprev);
        if (R.fnext) ComputeRotations(&faces[size_t(2 * k)], 1, R.fnext);
        if (R.fprev) ComputeRotations(&faces[size_t(2 * k + 1)], 1, R.fprev);
        if (R.vnext) ComputeRotations(&faces[size_t(2 * k + 1)], 0, R.vnext);
    }
    return true;
}

bool Ypelt::ComputePlaneThroughPoints(const Yhvec3<float>& p1, const Yhvec3<float>& p2, const Yhvec3<float>& p3,
                                      Yhvec3<float>& out) {
    const Yvec3<float> a = xyz(p1);
    const Yvec3<float> nrm = y_cross(xyz(p3) - a, xyz(p2) - a);
    if (nrm.length2() == 0.0f) return false;
    const float r = nrm.length() + Ymath<float>::Min;
    const Yvec3<float> u = nrm / r;
    out = Yhvec3<float>(u.x, u.y, u.z, -y_dot(u, a));
    return true;
}

bool Ypelt::ComputeEdgePlanes(YpeltFace& face) {
    const Yvec3<float> nrm(face.plane.x, face.plane.y, face.plane.z);
    for (int k = 0; k < 3; ++k) {
        const Yhvec3<float>& p = face.corner[k];
        const Yhvec3<float>& q = face.corner[(k + 1) % 3];
        const Yhvec3<float>& o = face.corner[(k + 2) % 3];
        Yhvec3<float> e;
        if (!ComputePlaneThroughPoints(point(xyz(p) + nrm), p, q, e)) {
            // No plane through this edge (a triangle without a plane): every point counts as
            // inside it.
            face.edgePlane[k] = Yhvec3<float>(0, 0, 0, 1);
            continue;
        }
        if (planeDistance(e, xyz(o)) > 0.0f)
            face.edgePlane[k] = e;
        else
            face.edgePlane[k] = Yhvec3<float>(-e.x, -e.y, -e.z, -e.w);
    }
    return true;
}

bool Ypelt::ComputeRotations(YpeltFace* face, int e, const Ysubd_f1* R) {
    if (!face || !R) return false;
    const int32_t* tri = GetF1Triangles(R->index);
    const int32_t a = face->vertexId[e];
    const int32_t b = face->vertexId[(e + 1) % 3];
    YpeltFace* nb = nullptr;
    int en = -1;
    for (int t = 0; t < 2 && !nb; ++t) {
        if (tri[t] < 0) continue;
        YpeltFace& cand = faces[size_t(tri[t])];
        for (int k = 0; k < 2; ++k) {
            const int32_t c0 = cand.vertexId[k], c1 = cand.vertexId[k + 1];
            if ((c0 == a && c1 == b) || (c0 == b && c1 == a)) {
                nb = &cand;
                en = k;
                break;
            }
        }
    }
    // A neighbour that shares no such edge leaves this edge a border.
    if (!nb) return true;

    const Yvec3<float> nf(face->plane.x, face->plane.y, face->plane.z);
    const Yvec3<float> nn(nb->plane.x, nb->plane.y, nb->plane.z);
    const float theta = std::atan2(y_cross(nf, nn).length(), y_dot(nf, nn)) * kDegrees;
    if (std::fabs(theta) == 180.0f || theta == 0.0f) {
        face->fromNeighbour[e].setidentity();
        face->toNeighbour[e].setidentity();
        nb->fromNeighbour[en].setidentity();
        nb->toNeighbour[en].setidentity();
    } else {
        const Yvec3<float> m = (xyz(nb->corner[en]) + xyz(nb->corner[en + 1])) * 0.5f;
        Yhmat3<float> back, fwd, ra, rb, m1, m2;
        back.r_translate(-m);
        fwd.r_translate(m);
        ra.r_rotate(nn, nf);
        rb.r_rotate(nf, nn);
        m1.assign_prod(back, ra);
        m1.assign_prod(m1, fwd);
        m2.assign_prod(back, rb);
        m2.assign_prod(m2, fwd);
        face->fromNeighbour[e] = m1;
        nb->toNeighbour[en] = m1;
        face->toNeighbour[e] = m2;
        nb->fromNeighbour[en] = m2;
    }
    face->neighbour[e] = nb->index;
    nb->neighbour[en] = face->index;
    return true;
}

bool Ypelt::PickRandomPoints() {
    totalArea = 0;
    totalWeight = 0;
    std::vector<std::pair<float, int32_t>> table;
    table.reserve(faces.size());
    const float range = maxDensity - minDensity;
    float sum = 0;
    for (const YpeltFace& f : faces) {
        if (!(f.area > 0.0f)) continue;
        float s;
        if (range > 0.0f) {
            const float rho = (f.density[0] + f.density[1] + f.density[2]) / 3.0f;
            const float dn = (rho - minDensity) / range;
            s = (1.0f - dn) / kden + dn;
        } else {
            s = 0.5f / kden + 0.5f;
        }
        const float w = s * s * f.area;
        if (w > 0.0f && !f.ignored) {
            sum += w;
            totalWeight = sum;
            table.emplace_back(sum, f.index);
        }
        totalArea += f.area;
    }
    if (!(sum > 0.0f)) {
        Clear();
        return false;
    }
    uint32_t state[kRandom4StateWords];
    srandom4(state, seed);
    for (YpeltPoint& p : points) {
        const float x = (float(random4(state)) * totalWeight) * kTwoPowMinus31;
        const auto it = std::lower_bound(table.begin(), table.end(), x,
                                         [](const std::pair<float, int32_t>& e, float v) { return e.first < v; });
        if (it != table.end()) {
            float r1 = float(random4(state)) * kTwoPowMinus31;
            float r2 = float(random4(state)) * kTwoPowMinus31;
            if (r1 + r2 > 1.0f) {
                r1 = 1.0f - r1;
                r2 = 1.0f - r2;
            }
            const float b0 = float(1.0 - double(r1) - double(r2));
            const YpeltFace& f = faces[size_t(it->second)];
            p.face = f.index;
            p.position = point(xyz(f.corner[0]) * b0 + xyz(f.corner[1]) * r1 + xyz(f.corner[2]) * r2);
        }
        p.bald = false;
    }
    return true;
}

bool Ypelt::PointRepel() {
    repelRadius = 2.0f * std::sqrt(totalArea / float(points.size()));
    if (iter > 0 && !points.empty()) {
        float lo[3] = {Ymath<float>::PMax, Ymath<float>::PMax, Ymath<float>::PMax};
        float hi[3] = {Ymath<float>::NMax, Ymath<float>::NMax, Ymath<float>::NMax};
        for (YpeltPoint& p : points) {
            p.next = -1;
            for (int a = 0; a < 3; ++a) {
                lo[a] = std::min(lo[a], p.position[a]);
                hi[a] = std::max(hi[a], p.position[a]);
            }
        }
        const float diag = Yvec3<float>(hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]).length();
        const int b = bucketSize;
        const int32_t mask = (int32_t(1) << b) - 1;
        const int64_t perAxis = int64_t(1) << b;
        // At 10 bits an axis the hash is 2^30 heads, 4 GiB: a process that cannot take them refuses the
        // layout, naming the size, rather than letting the failed allocation out of the compute.
        try {
            buckets.assign(size_t(1) << (3 * b), -1);
        } catch (const std::bad_alloc&) {
            buckets.clear();
            buckets.shrink_to_fit();
            char text[160];
            std::snprintf(text, sizeof text,
                          "bucketSize %d: the spatial hash of %zu buckets (%zu bytes) does not fit in memory",
                          b, size_t(1) << (3 * b), (size_t(1) << (3 * b)) * sizeof(int32_t));
            error = text;
            return false;
        }
        const float cell = (10.0f + 0.5f * diag) / float(perAxis);
        const float t = 1.0f / cell;
        const auto bucketOf = [&](int32_t i, int32_t j, int32_t l) {
            return size_t(((((i & mask) << b) | (j & mask)) << b) | (l & mask));
        };

        for (int it = 0; it < iter; ++it) {
            std::fill(buckets.begin(), buckets.end(), -1);
            m_cellOf.resize(points.size());
            for (size_t k = 0; k < points.size(); ++k) {
                YpeltPoint& p = points[k];
                const size_t h =
                    bucketOf(cellIndex(t * p.position.x), cellIndex(t * p.position.y), cellIndex(t * p.position.z));
                m_cellOf[k] = h;
                p.next = buckets[h];
                buckets[h] = int32_t(k);
            }
            // Every point's own radius, once per iteration: it is p's reach when p gathers, and
            // q's radius for every p that meets q where it lies.
            m_ownRadius.assign(points.size(), 0.0f);
            m_maxRadius = 0;
            // This class's radius blends its triangle's corner densities, all inside
            // [minDensity, maxDensity], so it lies between repelRadius and repelRadius / kden (a
            // little slack for rounding). A derived class may measure radii otherwise: no bound.
            m_radiusBound = typeid(*this) == typeid(Ypelt) ? std::max(1.0f, 1.0f / kden) * repelRadius * 1.001f : 0.0f;
            if (!std::isfinite(m_radiusBound)) m_radiusBound = 0;
            for (size_t k = 0; k < points.size(); ++k) {
                const YpeltPoint& p = points[k];
                if (p.face < 0 || size_t(p.face) >= faces.size()) continue;
                const float r = ComputeRepelRadius(p.position, faces[size_t(p.face)]);
                m_ownRadius[k] = r;
                if (r > m_maxRadius) m_maxRadius = r;
            }
            // This class's own pair rule needs nothing a derived class could change, so it runs
            // on a copy of each hash list laid out in one block, in the list's order (the sums
            // come out the same), instead of a virtual call per pair through scattered points.
            const bool ownRule = typeid(*this) == typeid(Ypelt);
            if (ownRule) {
                m_cells.clear();
                m_cells.reserve(points.size() + points.size() / 4);
                for (size_t k = points.size(); k-- > 0;) {
                    const size_t h = m_cellOf[k];
                    if (buckets[h] != int32_t(k)) continue;  // not its list's head, or laid out
                    // A laid-out list's head becomes -(offset + 2), apart from -1 and indices.
                    buckets[h] = -int32_t(m_cells.size()) - 2;
                    for (int32_t q = int32_t(k); q >= 0; q = points[size_t(q)].next) {
                        const YpeltPoint& e = points[size_t(q)];
                        const bool onFace = e.face >= 0 && size_t(e.face) < faces.size();
                        m_cells.push_back({e.position, m_ownRadius[size_t(q)], onFace ? e.face : -1, q});
                    }
                    m_cells.push_back({Yhvec3<float>(0, 0, 0, 1), 0.0f, -1, -1});
                }
            }
            for (size_t k = 0; k < points.size(); ++k) {
                YpeltPoint& p = points[k];
                p.displacement = Yvec3<float>(0, 0, 0);
                if (p.face < 0 || size_t(p.face) >= faces.size()) continue;
                const YpeltFace& face = faces[size_t(p.face)];
                const float A = m_ownRadius[k];
                const Yvec3<float> pp = xyz(p.position);
                Yvec3<float> push(0, 0, 0);
                // q's push on p, as ComputeRepel gives it.
                const auto pushFrom = [&](const RepelEntry& q) {
                    if (q.face < 0) return;
                    const Yhvec3<float> h = foldedOnto(face, xyz(q.position));
                    addRepelPush(push, pp, h, h == q.position, q.radius, A, m_maxRadius, m_radiusBound,
                                 [&](const Yhvec3<float>& at) {
                                     return repelRadiusOn(xyz(at), faces[size_t(q.face)], minDensity, maxDensity,
                                                          kden, repelRadius);
                                 });
                };
                const float pc[3] = {p.position.x, p.position.y, p.position.z};
                int32_t own[3], first[3], last[3];
                int64_t P = 0;
                for (int a = 0; a < 3; ++a) {
                    own[a] = cellIndex(t * pc[a]);
                    first[a] = cellIndex(t * (pc[a] - A));
                    last[a] = cellIndex(t * (pc[a] + A));
                    P = std::max(P, int64_t(last[a]) - int64_t(first[a]));
                }
                const auto visit = [&](size_t h) {
                    if (ownRule) {
                        if (buckets[h] == -1) return;
                        for (const RepelEntry* q = &m_cells[size_t(-(buckets[h] + 2))]; q->index >= 0; ++q)
                            if (size_t(q->index) != k) pushFrom(*q);
                        return;
                    }
                    for (int32_t q = buckets[h]; q >= 0; q = points[size_t(q)].next)
                        if (size_t(q) != k) ComputeRepel(p, face, &points[size_t(q)], A);
                };
                if (P == 0) {
                    visit(bucketOf(own[0], own[1], own[2]));
                } else if (P + 1 > perAxis || P < 0) {
                    for (size_t h = 0; h < buckets.size(); ++h) visit(h);
                } else {
                    const float A2 = A * A;
                    const auto gap = [&](int32_t i, int a) -> float {
                        if (i == own[a]) return 0.0f;
                        return i < own[a] ? float(i + 1) * cell - pc[a] : float(i) * cell - pc[a];
                    };
                    for (int32_t i = first[0]; i <= last[0]; ++i) {
                        const float dx = gap(i, 0);
                        for (int32_t j = first[1]; j <= last[1]; ++j) {
                            const float dy = gap(j, 1);
                            const float rest = A2 - dx * dx - dy * dy;
                            if (!(rest >= 0.0f)) continue;
                            for (int32_t l = first[2]; l <= last[2]; ++l) {
                                const float dz = gap(l, 2);
                                if (dz * dz < rest) visit(bucketOf(i, j, l));
                            }
                        }
                    }
                }
                if (ownRule) p.displacement = push;
            }
            for (YpeltPoint& p : points) {
                p.position = point(xyz(p.position) + p.displacement * kmove);
                KeepPointOnSurface(p);
            }
        }
        buckets.clear();
        m_ownRadius.clear();
        m_cellOf.clear();
        m_cells.clear();
    }

    Ysubd_pt tree(*this, rvh1, rvh1_tdvs);
    tree.build(nullptr, false);
    for (YpeltPoint& p : points) {
        ComputeBaldness(p);
        ComputeF1Param(p, tree);
    }
    return true;
}

float Ypelt::ComputeRepelRadius(const Yhvec3<float>& position, const YpeltFace& f) {
    return repelRadiusOn(xyz(position), f, minDensity, maxDensity, kden, repelRadius);
}

bool Ypelt::ComputeRepel(YpeltPoint& p, const YpeltFace& face, const YpeltPoint* q, float A) {
    Yhvec3<float> h;
    if (!q) return true;
    FoldOntoFace(q, face, h);
    if (q->face < 0 || size_t(q->face) >= faces.size()) return true;
    const size_t qi = size_t(q - points.data());
    const bool unfolded = qi < m_ownRadius.size() && h == q->position;
    addRepelPush(p.displacement, xyz(p.position), h, unfolded, unfolded ? m_ownRadius[qi] : 0.0f, A, m_maxRadius,
                 m_radiusBound, [&](const Yhvec3<float>& at) { return ComputeRepelRadius(at, faces[size_t(q->face)]); });
    return true;
}

bool Ypelt::FoldOntoFace(const YpeltPoint* q, const YpeltFace& f, Yhvec3<float>& out) {
    if (!q) return true;
    out = foldedOnto(f, xyz(q->position));
    return true;
}

bool Ypelt::KeepPointOnSurface(YpeltPoint& p) {
    for (int counter = 101;;) {
        if (p.face < 0 || size_t(p.face) >= faces.size()) return true;
        const YpeltFace& f = faces[size_t(p.face)];
        const Yvec3<float> nrm(f.plane.x, f.plane.y, f.plane.z);
        const Yvec3<float> pos = xyz(p.position);
        const Yvec3<float> q = pos + nrm * (-(y_dot(nrm, pos) + f.plane.w));
        float D;
        const int k = nearestOutside(f, q, D);
        const Yvec3<float> nk(f.edgePlane[k].x, f.edgePlane[k].y, f.edgePlane[k].z);
        if (D >= 0.0f) {
            p.position = point(q);
            return true;
        }
        if (D >= -0.001f || counter == 1) {
            p.position = point(q - nk * D);
            return true;
        }
        if (f.neighbour[k] >= 0) {
            p.position = point(transformed(q, f.toNeighbour[k]));
            p.face = f.neighbour[k];
        } else {
            p.position = point(q - nk * D);
        }
        --counter;
    }
}

bool Ypelt::ComputeBaldness(YpeltPoint& p) {
    if (p.face < 0 || size_t(p.face) >= faces.size()) return !p.bald;
    const YpeltFace& f = faces[size_t(p.face)];
    p.bald = baldnessTol < f.baldness[0] && baldnessTol < f.baldness[1] && baldnessTol < f.baldness[2];
    return !p.bald;
}

bool Ypelt::ComputeF1Param(YpeltPoint& p, Ysubd_pt& tree) {
    if (p.face < 0 || size_t(p.face) >= faces.size() || faces[size_t(p.face)].f1 < 0) return true;
    const Yvec3<double> q(double(p.position.x), double(p.position.y), double(p.position.z));
    if (tree.findnearest(q, 1e154) && GetF1(tree.face)) {
        p.param = tree.uv;
        p.f1 = tree.face;
    } else {
        p.bald = true;
    }
    return true;
}

bool Ypelt::SetPositions() {
    bounds[0] = bounds[1] = bounds[2] = Ymath<float>::PMax;
    bounds[3] = bounds[4] = bounds[5] = Ymath<float>::NMax;
    if (points.empty() || svh1.count != numv1() || numf1() == 0) return true;
    Ysubd_f1eval eval;
    Ysubd_f1eblock<> block(eval, *this, 3);
    for (YpeltPoint& p : points) {
        // A point that was never tied to a face keeps its reference position and is not drawn.
        if (!GetF1(p.f1)) {
            p.bald = true;
            continue;
        }
        eval.attach(*this, &f1array[p.f1], svh1, svh1_tdvs);
        eval.prepare();
        Yvec3<double> P, Pu, Pv;
        eval.calcpoint(P, Pu, Pv, p.param);
        p.position = Yhvec3<float>(float(P.x), float(P.y), float(P.z), 1.0f);
        p.dPdu = Yhvec3<float>(float(Pu.x), float(Pu.y), float(Pu.z), 1.0f);
        p.dPdv = Yhvec3<float>(float(Pv.x), float(Pv.y), float(Pv.z), 1.0f);
        p.uv = Yvec2<float>(0.0f, 0.0f);
        Ysubd::uv1_from_param(suv1m, p.uv, p.param, p.f1);
        if (!p.bald)
            for (int a = 0; a < 3; ++a) {
                bounds[a] = std::min(bounds[a], p.position[a]);
                bounds[3 + a] = std::max(bounds[3 + a], p.position[a]);
            }
    }
    return true;
}

bool Ypelt::PickVertexPoints() {
    Ysvec<double> vl0(0, 3);
    Ysubd_tdvs vl0stamps;
    if (svh0.count != numv0 || numv0 == 0 || svh1.count != numv1()) {
        Clear();
        return true;
    }
    calc_vl0_from_vh0(vl0, vl0stamps, svh0, svh0_tdvs);
    points.assign(size_t(vl0.count), YpeltPoint());
    Ysubd_pt tree(*this, svh1, svh1_tdvs);
    tree.build(nullptr, false);
    for (int i = 0; i < vl0.count; ++i) {
        YpeltPoint& p = points[size_t(i)];
        const double* v = vl0[i];
        p.position = Yhvec3<float>(float(v[0]), float(v[1]), float(v[2]), 1.0f);
        p.bald = false;
        if (tree.findnearest(Yvec3<double>(v[0], v[1], v[2]), 1e154) && GetF1(tree.face)) {
            p.param = tree.uv;
            p.f1 = tree.face;
        } else {
            // A vertex on no face has no place on the surface.
            p.bald = true;
        }
    }
    return true;
}
