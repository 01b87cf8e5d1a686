#include "detail/MeshOps.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace MayaInternal {
namespace meshops {

std::atomic<std::size_t>& pointArrayCopies() {
    static std::atomic<std::size_t> copies{0};
    return copies;
}

MPoint vertex(const MeshGeom& g, int v, const MMatrix* m) {
    MPoint p = g.point(v);
    if (m) {
        p = p * *m;
        p.cartesianize();
    }
    return p;
}

MVector faceNormal(const MeshGeom& g, int face) {
    const int n = g.counts[face], base = g.offsets[face];
    MVector sum;
    for (int i = 0; i < n; ++i) {
        const MPoint a = g.point(g.connects[base + i]), b = g.point(g.connects[base + (i + 1) % n]);
        sum.x += (a.y - b.y) * (a.z + b.z);
        sum.y += (a.z - b.z) * (a.x + b.x);
        sum.z += (a.x - b.x) * (a.y + b.y);
    }
    sum.normalize();
    return sum;
}

namespace {

double cornerAngle(const MeshGeom& g, int face, int corner) {
    const int n = g.counts[face], base = g.offsets[face];
    const MPoint c = g.point(g.connects[base + corner]);
    const MVector a = g.point(g.connects[base + (corner + 1) % n]) - c;
    const MVector b = g.point(g.connects[base + (corner + n - 1) % n]) - c;
    return a.angle(b);
}

}  // namespace

std::vector<MVector> vertexNormals(const MeshGeom& g, bool angleWeighted) {
    std::vector<MVector> sums(static_cast<size_t>(g.numVertices()));
    for (int f = 0; f < g.numPolygons(); ++f) {
        const MVector n = faceNormal(g, f);
        for (int i = 0; i < g.counts[f]; ++i) {
            const double w = angleWeighted ? cornerAngle(g, f, i) : 1.0;
            sums[g.connects[g.offsets[f] + i]] += n * w;
        }
    }
    for (MVector& s : sums) s.normalize();
    return sums;
}

MVector vertexNormal(const MeshGeom& g, int v, bool angleWeighted) {
    g.buildVertexCorners();
    MVector sum;
    for (int k = g.vertexCornerStart[v]; k < g.vertexCornerStart[v + 1]; ++k) {
        const int fv = g.vertexCorners[k];
        const int f =
            static_cast<int>(std::upper_bound(g.offsets.begin(), g.offsets.end(), fv) - g.offsets.begin()) -
            1;
        sum += faceNormal(g, f) * (angleWeighted ? cornerAngle(g, f, fv - g.offsets[f]) : 1.0);
    }
    sum.normalize();
    return sum;
}

MVector toSpace(const MVector& n, const MMatrix* m) {
    if (!m) return n;
    MVector r = n.transformAsNormal(*m);
    r.normalize();
    return r;
}

int triangleCount(const MeshGeom& g, int face) {
    return g.counts[face] - 2;
}

void triangleVertices(const MeshGeom& g, int face, int tri, int out[3]) {
    const int base = g.offsets[face];
    out[0] = g.connects[base];
    out[1] = g.connects[base + tri + 1];
    out[2] = g.connects[base + tri + 2];
}

namespace {

// Moeller-Trumbore; false when the ray is parallel to the triangle or misses it beyond the tolerance.
bool rayTriangle(const Ray& ray, const MPoint& v0, const MPoint& v1, const MPoint& v2, Hit& hit) {
    const MVector e1 = v1 - v0, e2 = v2 - v0;
    const MVector p = ray.direction ^ e2;
    const double det = e1 * p;
    if (std::fabs(det) < 1e-300) return false;
    const double inv = 1.0 / det;
    const MVector s = ray.source - v0;
    const double u = (s * p) * inv;
    const MVector q = s ^ e1;
    const double v = (ray.direction * q) * inv;
    const double tol = ray.tolerance;
    if (u < -tol || v < -tol || u + v > 1.0 + tol) return false;
    const double t = (e2 * q) * inv;
    if (ray.bothDirections ? std::fabs(t) > ray.maxParam : (t < 0 || t > ray.maxParam)) return false;
    hit.t = t;
    hit.b1 = 1.0 - u - v;
    hit.b2 = u;
    hit.point = ray.source + ray.direction * t;
    return true;
}

}  // namespace

std::vector<Hit> intersect(const MeshGeom& g, const MMatrix* m, const Ray& ray, const std::vector<int>* faces,
                           const std::vector<int>* triangles) {
    std::vector<Hit> hits;
    auto testFace = [&](int f, int onlyTri) {
        if (f < 0 || f >= g.numPolygons()) return;
        for (int k = 0; k < triangleCount(g, f); ++k) {
            if (onlyTri >= 0 && k != onlyTri) continue;
            int tv[3];
            triangleVertices(g, f, k, tv);
            Hit h;
            if (!rayTriangle(ray, vertex(g, tv[0], m), vertex(g, tv[1], m), vertex(g, tv[2], m), h)) continue;
            h.face = f;
            h.triangle = k;
            hits.push_back(h);
        }
    };
    if (faces) {
        for (size_t i = 0; i < faces->size(); ++i)
            testFace((*faces)[i], triangles && i < triangles->size() ? (*triangles)[i] : -1);
    } else {
        for (int f = 0; f < g.numPolygons(); ++f) testFace(f, -1);
    }
    return hits;
}

bool subdivideFaces(MeshGeom& g, const std::vector<int>& faces, int divisions) {
    if (faces.empty() || divisions < 1) return false;
    for (int f : faces)
        if (f < 0 || f >= g.numPolygons()) return false;
    std::set<int> chosen(faces.begin(), faces.end());
    for (int pass = 0; pass < divisions; ++pass) {
        // A new vertex at the middle of every edge of a chosen face, and one at each chosen face's centre.
        std::map<std::pair<int, int>, int> middles;
        auto middle = [&](int a, int b) {
            const std::pair<int, int> key(std::min(a, b), std::max(a, b));
            auto it = middles.find(key);
            if (it != middles.end()) return it->second;
            const int id = g.numVertices();
            for (int c = 0; c < 3; ++c)
                g.points.push_back(0.5f * (g.points[3 * a + c] + g.points[3 * b + c]));
            middles.emplace(key, id);
            return id;
        };
        std::vector<int> counts, connects;
        std::set<int> next;
        std::vector<std::vector<int>> kept;  // faces not chosen, corners to be widened below
        for (int f = 0; f < g.numPolygons(); ++f) {
            const int n = g.counts[f], base = g.offsets[f];
            std::vector<int> corners(g.connects.begin() + base, g.connects.begin() + base + n);
            if (!chosen.count(f)) {
                kept.push_back(corners);
                continue;
            }
            float centre[3] = {0, 0, 0};
            for (int v : corners)
                for (int c = 0; c < 3; ++c) centre[c] += g.points[3 * v + c] / static_cast<float>(n);
            const int mid = g.numVertices();
            g.points.insert(g.points.end(), centre, centre + 3);
            for (int i = 0; i < n; ++i) {
                const int prev = middle(corners[(i + n - 1) % n], corners[i]);
                const int after = middle(corners[i], corners[(i + 1) % n]);
                kept.push_back({corners[i], after, mid, prev});
                next.insert(static_cast<int>(kept.size()) - 1);
            }
        }
        // Faces beside a split edge take its middle vertex between the edge's ends.
        for (size_t k = 0; k < kept.size(); ++k) {
            if (next.count(static_cast<int>(k))) continue;
            std::vector<int> widened;
            const std::vector<int>& c = kept[k];
            for (size_t i = 0; i < c.size(); ++i) {
                widened.push_back(c[i]);
                auto it = middles.find(
                    {std::min(c[i], c[(i + 1) % c.size()]), std::max(c[i], c[(i + 1) % c.size()])});
                if (it != middles.end()) widened.push_back(it->second);
            }
            kept[k] = widened;
        }
        for (const std::vector<int>& c : kept) {
            counts.push_back(static_cast<int>(c.size()));
            connects.insert(connects.end(), c.begin(), c.end());
        }
        if (!g.setTopology(counts, connects)) return false;
        chosen = next;
    }
    return true;
}

}  // namespace meshops
}  // namespace MayaInternal
