// ymMavoVertexUVs run from MEL: the per-vertex UV attribute created and projected in one call, against
// the grid's analytic planar UV and the nearest of several meshes found by brute force; the refusals
// and the skipped fur nodes.
#include <gtest/gtest.h>

#include <maya/MFloatArray.h>
#include <maya/MFnMesh.h>
#include <maya/MFnTransform.h>
#include <maya/MPointArray.h>

#include "CommandTestSupport.h"
#include "YMavoStrandAttributes.h"
#include "YMavoSubd.h"
#include "YMavoSubdPartition.h"
#include "YMavoVertexUVs.h"

namespace {

using VertexUVsCommandTest = commandtest::CommandTest;

TEST_F(VertexUVsCommandTest, ProjectionOnAFlatGridGivesThePlanarUV) {
    const std::string mesh = MFnDagNode(m_meshTransform).name().asChar();
    // One strand is disabled before the projection so that the branch for disabled strands in the
    // loop below has something to check.
    groom().strand(0)->isRootEnabled(false);
    // Creation has to take effect before projection within the one call, as the projection writes
    // into the new attribute. With no name given, both use VertexUV.
    ASSERT_TRUE(mel("select -r " + transformName() + " " + mesh + "; ymMavoVertexUVs -create -projectOntoMesh"));
    const auto* a = groom().attributes().findAttributeAs<Yvec2<float>>("VertexUV");
    ASSERT_NE(a, nullptr);
    const std::size_t n = groom().numVerticesPerStrand();
    // The attribute holds one UV per vertex of a strand, so its dimension must equal the vertices
    // per strand.
    EXPECT_EQ(a->dim(), n);
    EXPECT_EQ(a->flags(), 0x71u);
    std::size_t checked = 0;
    for (const YMavoStrand* s : groom().strands()) {
        for (std::size_t k = 0; k < n; ++k) {
            const Yvec2<float>& uv = a->value(s->index(), unsigned(k));
            // Disabled strands are left out of the projection, and each of their vertices still
            // reads (0, 0).
            if (!s->isEnabled()) {
                EXPECT_EQ(uv, Yvec2<float>(0, 0));
                continue;
            }
            // The grid's UV is its x and y; away from the border the limit surface is the plane itself.
            const Yvec3<float>& p = s->vertices()[k];
            // Height does not matter on a flat grid: a vertex at x 0.5 and y 0.4 must get the UV
            // (0.5, 0.4) however far above the surface it is.
            if (p.x < 0.34f || p.x > 0.66f || p.y < 0.34f || p.y > 0.66f) continue;
            ++checked;
            EXPECT_NEAR(uv.x, p.x, 1e-5) << s->index() << " " << k;
            EXPECT_NEAR(uv.y, p.y, 1e-5) << s->index() << " " << k;
        }
    }
    // The border test skips vertices, so this makes sure that enough of them were really compared.
    EXPECT_GT(checked, 10u);
    // Creating again leaves the attribute and says nothing.
    mayasim::clearMessages();
    ASSERT_TRUE(mel("select -r " + transformName() + "; ymMavoVertexUVs -create"));
    EXPECT_TRUE(mayasim::messageTexts(mayasim::MessageKind::Error).empty());
    // The same pointer must come back: a second -create may not replace the attribute, which would
    // also lose the projected values.
    EXPECT_EQ(groom().attributes().findAttributeAs<Yvec2<float>>("VertexUV"), a);
}

TEST_F(VertexUVsCommandTest, TheNearestOfSeveralMeshesGivesEachVertexItsUV) {
    // A second grid above the groom's tips, its UVs shifted so that each vertex shows which mesh it took.
    const MObject second = makeGrid(3);
    // The grid is shifted sideways as well as up, so the two surfaces do not simply lie one above
    // the other.
    MFnTransform(second).setTranslation(MVector(0.2, 0.1, 0.6), MSpace::kTransform);
    MDagPath secondShape;
    MDagPath::getAPathTo(second, secondShape);
    secondShape.extendToShape();
    MFnMesh fn(secondShape);
    MFloatArray u, v;
    fn.getUVs(u, v);
    // Adding 10 to u marks the second mesh: its values lie near 10 and above, while the first
    // grid's u follows x and stays small. The UV alone then tells which mesh was used.
    for (unsigned int i = 0; i < u.length(); ++i) u[i] += 10.0f;
    fn.setUVs(u, v);
    const std::string names = transformName() + " " + MFnDagNode(m_meshTransform).name().asChar() + " " +
                              MFnDagNode(second).name().asChar();
    // The attribute name is given with each operation, so creation and projection both work on
    // UV2.
    ASSERT_TRUE(mel("select -r " + names + "; ymMavoVertexUVs -create -attrName UV2 -projectOntoMesh -attrName UV2"));
    const auto* a = groom().attributes().findAttributeAs<Yvec2<float>>("UV2");
    ASSERT_NE(a, nullptr);
    // The nearer mesh by brute force: each surface's own nearest point.
    std::vector<YMavoSubd> surfaces(2);
    // Both surfaces are built again here from the Maya meshes, apart from the command, so that its
    // choice is checked against a separate calculation.
    for (int m = 0; m < 2; ++m) {
        MDagPath path;
        MDagPath::getAPathTo(m == 0 ? m_meshTransform : second, path);
        path.extendToShape();
        MFnMesh mesh(path);
        MPointArray points;
        // World space is needed because the second grid's offset is in its transform; in object
        // space the two grids would not be apart.
        mesh.getPoints(points, MSpace::kWorld);
        MIntArray counts, connects;
        mesh.getVertices(counts, connects);
        std::vector<std::uint32_t> c(counts.length()), x(connects.length());
        for (unsigned i = 0; i < counts.length(); ++i) c[i] = counts[i];
        for (unsigned i = 0; i < connects.length(); ++i) x[i] = connects[i];
        std::vector<double> xyzw;
        // The points are packed as x, y, z, 1 to match the stride of 4 passed to updateVertices.
        for (unsigned i = 0; i < points.length(); ++i) xyzw.insert(xyzw.end(), {points[i].x, points[i].y, points[i].z, 1.0});
        // The order is fixed: topology first, then the vertices that belong to it, and the
        // partitions are updated only after both surfaces are complete.
        surfaces[m].rebuildTopology(c.data(), x.data(), c.size());
        surfaces[m].updateVertices(xyzw.data(), 4, static_cast<const double*>(nullptr));
    }
    YMavoSubdPartition p0(surfaces[0]), p1(surfaces[1]);
    p0.update();
    p1.update();
    std::size_t upper = 0, lower = 0;
    for (const YMavoStrand* s : groom().strands()) {
        // A disabled strand is not projected, and its u of 0 would be mistaken for the lower mesh.
        if (!s->isEnabled()) continue;
        for (std::size_t k = 0; k < groom().numVerticesPerStrand(); ++k) {
            const Yvec3<float>& q = s->vertices()[k];
            Yvec3<float> a0, a1;
            YSubdF1Index f;
            Yvec2<float> st;
            ASSERT_TRUE(p0.nearestPoint(a0, f, st, q));
            ASSERT_TRUE(p1.nearestPoint(a1, f, st, q));
            // Squared distances are enough for finding the nearer of two points.
            const float d0 = (a0 - q).length2(), d1 = (a1 - q).length2();
            // When both meshes are almost equally far away, rounding may decide either way, so
            // such vertices are not judged.
            if (std::abs(d0 - d1) < 1e-6f) continue;
            // The limit of 5 lies between the two ranges: a u of 10.4 means the second grid, a u
            // of 0.4 the first.
            const bool tookUpper = a->value(s->index(), unsigned(k)).x > 5.0f;
            EXPECT_EQ(tookUpper, d1 < d0) << s->index() << " " << k;
            ++(tookUpper ? upper : lower);
        }
    }
    // Both meshes have to win somewhere, otherwise a command that takes the same mesh for every
    // vertex could pass.
    EXPECT_GT(upper, 0u);
    EXPECT_GT(lower, 0u);
}

TEST_F(VertexUVsCommandTest, RefusalsAndSkippedFurNodes) {
    const std::string mesh = MFnDagNode(m_meshTransform).name().asChar();
    struct Row {
        std::string mel;
        const char* error;
    };
    // Each row leaves out the kind of node its operation needs: a mesh without fur for -create,
    // and fur without a mesh for -projectOntoMesh.
    const Row rows[] = {
        {"select -r " + mesh + "; ymMavoVertexUVs -create", "ymMavoVertexUVs -create error: no fur node has been selected."},
        {"select -r " + transformName() + "; ymMavoVertexUVs -projectOntoMesh",
         "ymMavoVertexUVs -projectOntoMesh error: no mesh has been selected."},
    };
    for (const Row& row : rows) {
        mayasim::clearMessages();
        ASSERT_TRUE(mel(row.mel)) << "the command itself succeeds";
        const std::vector<std::string> e = mayasim::messageTexts(mayasim::MessageKind::Error);
        // The list must be known to have an entry before e[0] is read.
        ASSERT_FALSE(e.empty()) << row.mel;
        EXPECT_EQ(e[0], row.error);
    }
    // An attribute of the wrong dimension or type is skipped with a warning.
    groom().attributes().createAttribute<Yvec2<float>>("Short", 2, Yvec2<float>(0, 0))->updateNumStrands(groom().numStrands());
    groom().attributes().createAttribute<float>("Flat", unsigned(groom().numVerticesPerStrand()), 0.0f);
    // Three different reasons to skip: Short has the right type but 2 values per strand, Flat has
    // the right dimension but holds single floats, and Missing was never created. A mesh is
    // selected each time, so the attribute is the only obstacle.
    for (const char* name : {"Short", "Flat", "Missing"}) {
        mayasim::clearMessages();
        ASSERT_TRUE(mel("select -r " + transformName() + " " + mesh + "; ymMavoVertexUVs -projectOntoMesh -an " + name));
        const std::vector<std::string> w = mayasim::messageTexts(mayasim::MessageKind::Warning);
        ASSERT_EQ(w.size(), 1u) << name;
        // rfind with position 0 tests for a prefix, which leaves the reason after the colon free
        // to differ between the three cases.
        EXPECT_EQ(w[0].rfind("Skipping fur node " + shapeName() + ": ", 0), 0u) << w[0];
    }
    // No flags: nothing; -help: the help.
    mayasim::clearMessages();
    ASSERT_TRUE(mel("select -r " + transformName() + "; ymMavoVertexUVs"));
    EXPECT_TRUE(hostInfos().empty());
    ASSERT_TRUE(mel("ymMavoVertexUVs -help -create"));
    ASSERT_EQ(hostInfos().size(), 1u);
    EXPECT_EQ(hostInfos()[0].rfind("ymMavoVertexUVs\n\n    Add and edit per-vertex UV sets on fur nodes.", 0), 0u);
    // Help wins over -create in the same call. The default attribute must be absent at the end,
    // which also shows that the earlier calls did not create it.
    EXPECT_EQ(groom().attributes().findAttribute("VertexUV"), nullptr);
}

}  // namespace
