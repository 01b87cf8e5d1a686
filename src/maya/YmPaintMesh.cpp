/*
 * Builds a triangle mesh from a groom's subdivision surface, adds strand roots to it as vertices
 * and gives the result to Maya. BuildPaintTriangles works in order: the limit points, a fan of
 * triangles for each face, then the roots, each with a starting triangle chosen from the fan of
 * its own face. The starts are indices into the plain fan mesh, so they are found before any root
 * goes in. CreatePaintMeshFromStrandRoots calls it and moves the points by the surface matrix.
 */
#include "YmPaintMesh.h"

#include <maya/MFnMesh.h>
#include <maya/MIntArray.h>
#include <maya/MPointArray.h>

#include "YMavoFur.h"
#include "YMavoStrand.h"
#include "YMavoSubd.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

using V3d = Yvec3<double>;

// Squared distance from p to the triangle a, b, c: to its plane when the projection falls inside,
// else to the nearest point of its edges.
double triangleDistanceSq(const V3d& p, const V3d& a, const V3d& b, const V3d& c) {
    // Clamping t to 0..1 turns the line's nearest point into the segment's. An edge of zero length
    // takes t = 0 and measures to its start, which avoids a division by zero.
    auto segment = [&p](const V3d& s, const V3d& e) {
        const V3d d = e - s;
        const double len2 = y_dot(d, d);
        double t = len2 > 0.0 ? y_dot(p - s, d) / len2 : 0.0;
        t = std::min(1.0, std::max(0.0, t));
        const V3d q = s + d * t - p;
        return y_dot(q, q);
    };
    // Not normalised. A triangle without area has n2 = 0 and is measured by its edges alone.
    const V3d n = y_cross(b - a, c - a);
    const double n2 = y_dot(n, n);
    if (n2 > 0.0) {
        const bool inside = y_dot(y_cross(b - a, p - a), n) >= 0.0 && y_dot(y_cross(c - b, p - b), n) >= 0.0 &&
                            y_dot(y_cross(a - c, p - c), n) >= 0.0;
        if (inside) {
            // h is the distance times the length of n, so dividing its square by n2 needs no root.
            // For a = (0,0,0), b = (2,0,0), c = (0,2,0) and p = (0.5,0.5,3), n is (0,0,4), h is 12
            // and 144 / 16 gives 9.
            const double h = y_dot(p - a, n);
            return h * h / n2;
        }
    }
    return std::min({segment(a, b), segment(b, c), segment(c, a)});
}

}  // namespace

namespace YmPaintMesh {

bool BuildPaintTriangles(const YMavoFur& groom, double fraction, YMavoMesh::Mesh& mesh) {
    mesh = YMavoMesh::Mesh();
    const YMavoSubd& subd = groom.subd();
    if (!subd.hasTopology() || subd.numFaces() == 0) return false;
    const std::uint32_t nh = subd.numHullVertices();
    // The limit points lie behind the hull vertices and the level 1 points: with 8 and 26 of
    // those, they start at 34.
    const std::size_t limitStart = std::size_t(nh) + subd.numLevel1Points();
    if (subd.vertices.size() < limitStart + nh) return false;

    mesh.setNumVertices(nh);
    for (std::uint32_t i = 0; i < nh; ++i) {
        const Yvec3<float> p = subd.vertices[limitStart + i] + subd.localOrigin;
        float* out = mesh.position(i);
        out[0] = p.x;
        out[1] = p.y;
        out[2] = p.z;
    }
    std::vector<std::uint32_t> firstTriangle(subd.numFaces());
    std::uint32_t triangles = 0;
    for (std::uint32_t f = 0; f < subd.numFaces(); ++f) {
        firstTriangle[f] = triangles;
        // A face of k corners makes k - 2 triangles; the count is unsigned, so k must be at least
        // 2.
        triangles += subd.faceCornerCount(f) - 2;
    }
    mesh.setNumTriangles(triangles);
    for (std::uint32_t f = 0; f < subd.numFaces(); ++f) {
        const std::uint32_t first = subd.faceFirstCorner(f), k = subd.faceCornerCount(f);
        // A quad with corners 0 to 3 becomes (0,1,2) and (0,2,3).
        for (std::uint32_t i = 1; i + 1 < k; ++i) {
            std::uint32_t* t = &mesh.triangles[3 * (firstTriangle[f] + i - 1)];
            t[0] = subd.faceVertices[first];
            t[1] = subd.faceVertices[first + i];
            t[2] = subd.faceVertices[first + i + 1];
        }
    }

    // A fraction that is not a number fails both tests and counts as 0.
    const double share = fraction >= 1.0 ? 1.0 : (fraction > 0.0 ? fraction : 0.0);
    // Halves round up: 10 strands at 0.25 give floor(3.0) = 3.
    const std::size_t n =
        std::min(groom.numStrands(), std::size_t(std::floor(double(groom.numStrands()) * share + 0.5)));
    std::vector<Yvec3<float>> samples;
    std::vector<std::uint32_t> starts;
    samples.reserve(n);
    starts.reserve(n);
    for (std::size_t s = 0; s < n; ++s) {
        const YMavoStrand& strand = *groom.strand(s);
        if (strand.numVertices() == 0) continue;
        const std::uint32_t face = strand.rootSubdF1Index().face();
        // A root on no face of this surface has no place to start from and is left out.
        if (face >= subd.numFaces()) continue;
        const V3d root(strand.vertices()[0]);
        std::uint32_t best = firstTriangle[face];
        double bestDistance = -1.0;
        // Searches the fan of the root's own face; on equal distances the earlier triangle stays.
        for (std::uint32_t t = firstTriangle[face]; t < firstTriangle[face] + subd.faceCornerCount(face) - 2; ++t) {
            const std::uint32_t* v = &mesh.triangles[3 * t];
            const double d = triangleDistanceSq(root, V3d(mesh.position(v[0])[0], mesh.position(v[0])[1], mesh.position(v[0])[2]),
                                                V3d(mesh.position(v[1])[0], mesh.position(v[1])[1], mesh.position(v[1])[2]),
                                                V3d(mesh.position(v[2])[0], mesh.position(v[2])[1], mesh.position(v[2])[2]));
            if (bestDistance < 0.0 || d < bestDistance) {
                bestDistance = d;
                best = t;
            }
        }
        // Both arrays grow together, so entry i of one belongs to entry i of the other even after
        // skipped strands.
        samples.push_back(strand.vertices()[0]);
        starts.push_back(best);
    }
    if (!samples.empty()) YMavoMesh::BuildDelaunayMesh(mesh, samples.data(), starts.data(), samples.size());
    return true;
}

MObject CreatePaintMeshFromStrandRoots(const YMavoFur& groom, double fraction, MObject* parent) {
    YMavoMesh::Mesh mesh;
    if (!BuildPaintTriangles(groom, fraction, mesh)) return MObject();
    const Yhmat3<double>& m = groom.surfaceMatrix();
    // Keeps the division of the translation row below from dividing by zero.
    const double w = m(3, 3) != 0.0 ? m(3, 3) : 1.0;
    MPointArray points;
    for (std::size_t i = 0; i < mesh.numVertices(); ++i) {
        const float* p = mesh.position(i);
        double out[3];
        for (int c = 0; c < 3; ++c) out[c] = p[0] * m(0, c) + p[1] * m(1, c) + p[2] * m(2, c) + m(3, c) / w;
        points.append(MPoint(out[0], out[1], out[2], 1.0));
    }
    MIntArray counts, connects;
    for (std::size_t t = 0; t < mesh.numTriangles(); ++t) {
        counts.append(3);
        for (int k = 0; k < 3; ++k) connects.append(int(mesh.triangles[3 * t + k]));
    }
    MFnMesh fn;
    MStatus status;
    MObject owner = parent ? *parent : MObject::kNullObj;
    return fn.create(int(points.length()), int(counts.length()), points, counts, connects, owner, &status);
}

}  // namespace YmPaintMesh
