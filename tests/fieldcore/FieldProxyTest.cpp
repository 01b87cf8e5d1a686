// The proxy mesh's triangle placement (quads first in polygon order, the rest from the end) and its
// angle-weighted normals.
#include <gtest/gtest.h>

#include "YMavoFieldProxy.h"
#include "YMavoMesh.h"

#include <cmath>
#include <vector>

using YMavoFieldProxy::fillMesh;
using YMavoFieldProxy::placeTriangles;

namespace {

// Uses EXPECT because the ASSERT macros return without a value and need a void function. On
// failure the message shows the reason that placeTriangles gave.
std::vector<std::uint32_t> place(const std::vector<int>& counts, const std::vector<int>& verts) {
    std::vector<std::uint32_t> out;
    std::string why;
    EXPECT_TRUE(placeTriangles(counts.data(), counts.size(), verts.data(), verts.size(), out, why)) << why;
    return out;
}

}  // namespace

TEST(FieldProxyTriangles, QuadsComeFirstAndTheRestFillFromTheEnd) {
    // Triangles are numbered by their first vertex so each slot says where it came from.
    struct Case {
        const char* name;
        std::vector<int> counts;
        std::vector<int> verts;
        std::vector<std::uint32_t> want;
    };
    // Each count is a polygon's number of triangles, so 2 means a quad. In the mixed case the two
    // quads take slots 0 to 3, the pentagon fills slots 7, 6 and 5, and the single triangle lands
    // in slot 4.
    const Case cases[] = {
        {"quad then triangle", {2, 1}, {0, 1, 2, 0, 2, 3, 4, 5, 6}, {0, 1, 2, 0, 2, 3, 4, 5, 6}},
        {"triangle then quad", {1, 2}, {4, 5, 6, 0, 1, 2, 0, 2, 3}, {0, 1, 2, 0, 2, 3, 4, 5, 6}},
        {"pentagon reversed at the end", {3}, {0, 1, 2, 0, 2, 3, 0, 3, 4}, {0, 3, 4, 0, 2, 3, 0, 1, 2}},
        {"quad, pentagon, quad, triangle",
         {2, 3, 2, 1},
         {10, 11, 12, 10, 12, 13, 20, 21, 22, 20, 22, 23, 20, 23, 24, 30, 31, 32, 30, 32, 33, 40, 41, 42},
         {10, 11, 12, 10, 12, 13, 30, 31, 32, 30, 32, 33, 40, 41, 42, 20, 23, 24, 20, 22, 23, 20, 21, 22}},
        {"a polygon without triangles adds none", {0, 2}, {0, 1, 2, 0, 2, 3}, {0, 1, 2, 0, 2, 3}},
    };
    for (const Case& c : cases) EXPECT_EQ(place(c.counts, c.verts), c.want) << c.name;
}

TEST(FieldProxyTriangles, ATriangulationThatDoesNotFitIsRefused) {
    struct Case {
        const char* name;
        std::vector<int> counts;
        std::vector<int> verts;
    };
    // The counts must add up to a third of the vertex numbers. The negative count case does so, as
    // -1 + 2 is one triangle for three numbers, so comparing totals alone would let it through.
    const Case cases[] = {
        {"more triangles than vertex numbers", {2}, {0, 1, 2}},
        {"vertex numbers left over", {1}, {0, 1, 2, 0, 2, 3}},
        {"not three per triangle", {1}, {0, 1, 2, 3}},
        {"negative count", {-1, 2}, {0, 1, 2}},
        {"negative vertex", {1}, {0, -1, 2}},
    };
    for (const Case& c : cases) {
        // Starts with an entry so that the emptiness check proves a refusal clears the output.
        std::vector<std::uint32_t> out = {7};
        std::string why;
        EXPECT_FALSE(placeTriangles(c.counts.data(), c.counts.size(), c.verts.data(), c.verts.size(), out, why))
            << c.name;
        EXPECT_TRUE(out.empty()) << c.name;
        EXPECT_FALSE(why.empty()) << c.name;
    }
    YMavoMesh::Mesh mesh;
    const float pts[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    const int counts[1] = {1};
    // The counts fit and no number is negative, so only the comparison with the three points given
    // can refuse this. The mesh must then stay empty, without even the positions.
    const int verts[3] = {0, 1, 3};
    std::string why;
    EXPECT_FALSE(fillMesh(mesh, pts, 3, counts, 1, verts, 3, why)) << "vertex 3 of 3";
    EXPECT_EQ(mesh.numVertices(), 0u);
    EXPECT_EQ(mesh.numTriangles(), 0u);
}

TEST(FieldProxyNormals, ACubeCornerHasTheDiagonalNormal) {
    // The unit cube, outward faces as quads, triangulated as fans from each face's first corner.
    const float pts[24] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0, 0, 0, 1, 1, 0, 1, 0, 1, 1, 1, 1, 1};
    const int quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    std::vector<int> counts(6, 2), verts;
    // The fan cuts each face along q[0] to q[2], so a corner meets one or two triangles of a face.
    // Weighted by angle, 45 + 45 degrees counts the same as 90, and the three faces pull equally;
    // a plain sum over triangles would tilt the normal.
    for (const auto& q : quads) verts.insert(verts.end(), {q[0], q[1], q[2], q[0], q[2], q[3]});
    YMavoMesh::Mesh mesh;
    std::string why;
    ASSERT_TRUE(fillMesh(mesh, pts, 8, counts.data(), 6, verts.data(), verts.size(), why)) << why;
    ASSERT_EQ(mesh.numTriangles(), 12u);
    const double r = 1.0 / std::sqrt(3.0);
    for (std::size_t v = 0; v < 8; ++v) {
        const float* p = mesh.position(v);
        const float* n = mesh.normal(v);
        for (int k = 0; k < 3; ++k) {
            // The cube is centred on 0.5, so each axis points away from the middle: corner 1 at
            // (1, 0, 0) expects about (0.577, -0.577, -0.577).
            const double want = (p[k] > 0.5f ? 1.0 : -1.0) * r;
            EXPECT_NEAR(n[k], want, 1e-6) << "vertex " << v << " axis " << k;
        }
    }
}
