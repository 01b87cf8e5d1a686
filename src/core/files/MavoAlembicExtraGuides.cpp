// External guide curves: which groom each belongs to, resampled to that groom's vertex count.
#include <orvo/Yhmat3.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "MavoAlembicIO.h"
#include "YMavoFur.h"
#include "YMavoSubd.h"
#include "YMavoSubdPartition.h"

namespace MavoAlembicIO {
namespace {

// The inverse of p -> p·L + t of a groom's surface transformation, or unusable when singular.
struct InverseMap {
    // Row-major 3 x 3 inverse of the linear part, applied to row vectors: q = r * linv + t.
    double linv[9] = {};
    // The translation of the inverse map, not of the groom's matrix.
    double t[3] = {};
    bool usable = false;
};

InverseMap inverseOf(const Yhmat3<double>& m) {
    InverseMap r;
    const double a = m.m[0], b = m.m[1], c = m.m[2], d = m.m[4], e = m.m[5], f = m.m[6], g = m.m[8],
                 h = m.m[9], k = m.m[10];
    const double det = a * (e * k - f * h) - b * (d * k - f * g) + c * (d * h - e * g);
    // A singular surface transformation cannot take a guide into the groom's space: such a
    // groom receives no guide.
    if (!(det != 0.0) || !std::isfinite(det) || m.m[15] == 0.0) return r;
    // The transposed cofactors, row by row; divided by the determinant they give the inverse. A
    // uniform scale of 2 has determinant 8 and diagonal entries 4, so linv gets 0.5 on the
    // diagonal.
    const double adj[9] = {e * k - f * h, c * h - b * k, b * f - c * e, f * g - d * k, a * k - c * g,
                           c * d - a * f, d * h - e * g, b * g - a * h, a * e - b * d};
    for (int i = 0; i < 9; ++i) r.linv[i] = adj[i] / det;
    const double tx = m.m[12] / m.m[15], ty = m.m[13] / m.m[15], tz = m.m[14] / m.m[15];
    // From q = (r - t) * linv, the constant part is -t * linv. With scale 2 and a shift of 10 in x
    // it is -5, so world x = 12 maps to 6 - 5 = 1.
    for (int col = 0; col < 3; ++col)
        r.t[col] = -(tx * r.linv[col] + ty * r.linv[3 + col] + tz * r.linv[6 + col]);
    r.usable = true;
    return r;
}

struct Assignment {
    // -1 means that no groom has won the guide; such entries are dropped below.
    long groom = -1;
    YSubdF1Index face;
    Yvec2<float> uv{0.0f, 0.0f};
};

}  // namespace

void AssignExtraGuidesToFurNodes(std::vector<FurExtraGuides>& list, const ExtraGuides& guides,
                                 const YMavoFur* const* furs, std::uint64_t numFurs) {
    // Entries start as unusable, so null grooms stay out of the search.
    std::vector<InverseMap> maps(numFurs);
    for (std::uint64_t j = 0; j < numFurs; ++j) {
        if (!furs || !furs[j]) continue;
        maps[j] = inverseOf(furs[j]->surfaceMatrix());
        // The searches below only read; the partition is brought up to date before they start.
        const_cast<YMavoFur*>(furs[j])->subdPartition().update();
    }

    // Missing points or offsets count as no guides. The counter is signed, as are the loops over
    // it.
    const long count = (guides.points && guides.offsets) ? long(guides.count) : 0;
    // Each pass of the parallel loop writes only its own guide's entry, so no locking is needed
    // and the outcome is the same for any number of threads.
    std::vector<Assignment> assigned(std::size_t(count > 0 ? count : 0));
#pragma omp parallel for schedule(static)
    for (long k = 0; k < count; ++k) {
        // Offsets are unsigned, so the order is tested before the subtraction, which would
        // otherwise wrap to a huge length.
        const std::uint32_t first = guides.offsets[k], end = guides.offsets[k + 1];
        if (end < first || end - first < 2) continue;  // not a curve
        const Yvec3<float>& r = guides.points[first];
        float best = FLT_MAX;
        for (std::uint64_t j = 0; j < numFurs; ++j) {
            if (!furs || !furs[j] || !maps[j].usable) continue;
            const InverseMap& im = maps[j];
            Yvec3<float> q;
            for (int c = 0; c < 3; ++c)
                q[c] = float(double(r.x) * im.linv[c] + double(r.y) * im.linv[3 + c] +
                             double(r.z) * im.linv[6 + c] + im.t[c]);
            Yvec3<float> p;
            YSubdF1Index face;
            Yvec2<float> uv;
            if (!furs[j]->subdPartition().nearestPoint(p, face, uv, q)) continue;
            const float dx = q.x - p.x, dy = q.y - p.y, dz = q.z - p.z;
            // Squared distance is enough for comparing. Being in groom space, it depends on the
            // groom's scale: 4 world units from a groom scaled by 2 count as 2, giving 4, which
            // beats an unscaled groom 3 units away, giving 9.
            const float d = (dx * dx + dy * dy) + dz * dz;
            if (d < best) {  // a NaN never wins; equal distances keep the earlier groom
                best = d;
                assigned[std::size_t(k)] = Assignment{long(j), face, uv};
            }
        }
    }

    list.assign(numFurs, FurExtraGuides());
    for (const Assignment& a : assigned)
        if (a.groom >= 0) ++list[std::size_t(a.groom)].count;
    for (std::uint64_t j = 0; j < numFurs; ++j)
        if (list[j].count) {
            list[j].points.reserve(list[j].count * furs[j]->numVerticesPerStrand());
            list[j].rootUVs.reserve(list[j].count);
        }
    // This pass is serial and in guide order, so each groom receives its guides in the order they
    // were given.
    for (long k = 0; k < count; ++k) {
        const Assignment& a = assigned[std::size_t(k)];
        if (a.groom < 0) continue;
        const YMavoFur& fur = *furs[a.groom];
        FurExtraGuides& out = list[std::size_t(a.groom)];
        const Yvec3<float>* P = guides.points + guides.offsets[k];
        const long n = long(guides.offsets[k + 1] - guides.offsets[k]);
        const long V = long(fur.numVerticesPerStrand());
        // Uniform in the point index, not in arc length.
        const float step = V > 1 ? float(n - 1) / float(V - 1) : 0.0f;
        for (long i = 0; i < V; ++i) {
            const float s = step * float(i);
            // The last sample would start at point n - 1 and read past the curve. Clamped to n -
            // 2, it gets f = 1 and lands on the end point; n is at least 2, since shorter guides
            // won no groom.
            const long a0 = std::min(long(std::floor(s)), n - 2);
            const float f = s - float(a0);
            const Yvec3<float>& p0 = P[a0];
            const Yvec3<float>& p1 = P[a0 + 1];
            out.points.emplace_back(p0.x + (p1.x - p0.x) * f, p0.y + (p1.y - p0.y) * f,
                                    p0.z + (p1.z - p0.z) * f);
        }
        Yvec2<float> q[4];
        Yvec2<float> uv(0.0f, 0.0f);
        // The corners run around the face: q[0] to q[1] at v = 0 and q[3] to q[2] at v = 1,
        // blended first along u, then along v.
        if (fur.subd().getF1UVs(q, a.face.value >> 4, a.face.value & 15u)) {
            const float u = a.uv.x, v = a.uv.y;
            const Yvec2<float> lo(q[0].x + (q[1].x - q[0].x) * u, q[0].y + (q[1].y - q[0].y) * u);
            const Yvec2<float> hi(q[3].x + (q[2].x - q[3].x) * u, q[3].y + (q[2].y - q[3].y) * u);
            uv = Yvec2<float>(lo.x + (hi.x - lo.x) * v, lo.y + (hi.y - lo.y) * v);
        }
        // Pushed even when no corners were found, then as (0, 0), because gather() reads one entry
        // per guide by position.
        out.rootUVs.push_back(uv);
    }
}

}  // namespace MavoAlembicIO
