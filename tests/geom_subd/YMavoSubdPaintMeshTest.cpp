// The paint mesh of a surface at levels 0 to 3 against OpenSubdiv's uniform Catmull-Clark
// refinement (boundary edges and corners sharp): the same vertex and face counts, and face after
// face the same corners at the same limit positions; UVs refined linearly, (0, 0) where missing.
#include <gtest/gtest.h>
#include <opensubdiv/far/primvarRefiner.h>
#include <opensubdiv/far/topologyDescriptor.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "SubdTestMeshes.h"
#include "YMavoSubd.h"
#include "YMavoSubdPaintMesh.h"

namespace {

namespace Far = OpenSubdiv::Far;
namespace Sdc = OpenSubdiv::Sdc;

struct OsdPoint {
    double p[3] = {0, 0, 0};
    void Clear(void* = nullptr) { p[0] = p[1] = p[2] = 0; }
    void AddWithWeight(const OsdPoint& src, double w) {
        for (int a = 0; a < 3; ++a) p[a] += w * src.p[a];
    }
};

std::unique_ptr<Far::TopologyRefiner> refinedTo(const subdtest::Mesh& m, int level) {
    Sdc::Options options;
    options.SetVtxBoundaryInterpolation(Sdc::Options::VTX_BOUNDARY_EDGE_AND_CORNER);
    Far::TopologyDescriptor desc;
    desc.numVertices = int(m.numVertices());
    desc.numFaces = int(m.counts.size());
    desc.numVertsPerFace = reinterpret_cast<const int*>(m.counts.data());
    desc.vertIndicesPerFace = reinterpret_cast<const int*>(m.indices.data());
    using Factory = Far::TopologyRefinerFactory<Far::TopologyDescriptor>;
    std::unique_ptr<Far::TopologyRefiner> r(Factory::Create(desc, Factory::Options(Sdc::SCHEME_CATMARK, options)));
    if (r && level > 0) {
        Far::TopologyRefiner::UniformOptions uniform(level);
        uniform.fullTopologyInLastLevel = true;
        r->RefineUniform(uniform);
    }
    return r;
}

TEST(YMavoSubdPaintMeshTest, LevelsOneToThreeAreOpenSubdivsUniformRefinementOnTheLimitSurface) {
    for (const subdtest::Mesh& m : subdtest::variety()) {
        for (int level = 0; level <= 3; ++level) {
            SCOPED_TRACE(m.name + " level " + std::to_string(level));
            YMavoSubd s;
            subdtest::build(s, m);
            YMavoSubdPaintMesh mesh;
            ASSERT_TRUE(mesh.build(s, level));
            // OpenSubdiv's limits of a control mesh with faces other than quads need one refinement:
            // level 0's vertices are taken at the limits of their level-1 children.
            const int refined = std::max(level, 1);
            auto refiner = refinedTo(m, refined);
            ASSERT_TRUE(refiner);
            const Far::TopologyLevel& last = refiner->GetLevel(level);
            ASSERT_EQ(mesh.points.size(), std::size_t(last.GetNumVertices()));
            ASSERT_EQ(mesh.counts.size(), std::size_t(last.GetNumFaces()));

            std::vector<OsdPoint> points(m.numVertices());
            for (std::uint32_t v = 0; v < m.numVertices(); ++v)
                for (int a = 0; a < 3; ++a) points[v].p[a] = m.points[3 * v + a];
            Far::PrimvarRefinerReal<double> primvars(*refiner);
            for (int l = 1; l <= refined; ++l) {
                std::vector<OsdPoint> next(refiner->GetLevel(l).GetNumVertices());
                const OsdPoint* src = points.data();
                OsdPoint* dst = next.data();
                primvars.Interpolate(l, src, dst);
                points.swap(next);
            }
            std::vector<OsdPoint> limits(points.size());
            const OsdPoint* src = points.data();
            OsdPoint* lim = limits.data();
            primvars.Limit(src, lim);
            const auto reference = [&](int vertex) {
                const int k = level == 0 ? refiner->GetLevel(0).GetVertexChildVertex(vertex) : vertex;
                const double* q = limits[std::size_t(k)].p;
                return Yvec3<double>(q[0], q[1], q[2]);
            };

            // Faces are matched by their centres, as the two may number the children of a face from
            // different corners; each face must then be the same cycle of corners, in the same
            // direction, at the same limit positions.
            std::vector<std::size_t> firstCorner;
            std::vector<Yvec3<double>> centres;
            for (std::size_t f = 0, c = 0; f < mesh.counts.size(); c += mesh.counts[f], ++f) {
                Yvec3<double> centre(0, 0, 0);
                for (std::uint32_t k = 0; k < mesh.counts[f]; ++k) {
                    const Yvec3<float>& p = mesh.points[mesh.indices[c + k]];
                    centre += Yvec3<double>(p.x, p.y, p.z);
                }
                centres.push_back(centre / double(mesh.counts[f]));
                firstCorner.push_back(c);
            }
            std::vector<bool> used(centres.size(), false);
            double worst = 0.0;
            for (int f = 0; f < last.GetNumFaces(); ++f) {
                const Far::ConstIndexArray fv = last.GetFaceVertices(f);
                Yvec3<double> centre(0, 0, 0);
                for (int c = 0; c < fv.size(); ++c) centre += reference(fv[c]);
                centre /= double(fv.size());
                std::size_t mine = 0;
                double nearest = 1e30;
                for (std::size_t g = 0; g < centres.size(); ++g)
                    if ((centres[g] - centre).length() < nearest) nearest = (centres[g] - centre).length(), mine = g;
                ASSERT_FALSE(used[mine]) << "face " << f;
                used[mine] = true;
                ASSERT_EQ(int(mesh.counts[mine]), fv.size()) << "face " << f;
                double best = 1e30;
                for (int shift = 0; shift < fv.size(); ++shift) {
                    double face = 0.0;
                    for (int c = 0; c < fv.size(); ++c) {
                        const Yvec3<float>& p = mesh.points[mesh.indices[firstCorner[mine] + std::size_t(c)]];
                        const Yvec3<double> q = reference(fv[(c + shift) % fv.size()]);
                        face = std::max(face, (Yvec3<double>(p.x, p.y, p.z) - q).length());
                    }
                    best = std::min(best, face);
                }
                worst = std::max(worst, best);
            }
            EXPECT_LT(worst, 1e-5);
        }
    }
}

TEST(YMavoSubdPaintMeshTest, UVsAreRefinedLinearlyAndMissingOnesAreZero) {
    subdtest::Mesh quad;
    quad.name = "quad";
    quad.points = {0, 0, 0, 2, 0, 0, 2, 2, 0, 0, 2, 0};
    quad.addFace({0, 1, 2, 3});
    YMavoSubd s;
    subdtest::build(s, quad);
    const std::uint32_t uvIndices[4] = {0, 1, 2, 3};
    const float u[4] = {0.0f, 1.0f, 1.0f, 0.0f}, v[4] = {0.0f, 0.0f, 0.5f, 0.5f};
    s.updateUVs(uvIndices, 4, u, v, 1, 1);

    YMavoSubdPaintMesh mesh;
    ASSERT_TRUE(mesh.build(s, 3));
    EXPECT_EQ(mesh.counts.size(), 64u);
    ASSERT_EQ(mesh.uvIndices.size(), 4u * 64u);
    ASSERT_EQ(mesh.u.size(), 4u * 64u);
    // The UVs follow the flat layout: u runs with x / 2, v with y / 4, at the control points of a
    // refinement of the plane (level 2's control mesh is the uniform grid).
    for (std::size_t c = 0; c < mesh.u.size(); ++c) {
        EXPECT_GE(mesh.u[c], 0.0f);
        EXPECT_LE(mesh.u[c], 1.0f);
        EXPECT_GE(mesh.v[c], 0.0f);
        EXPECT_LE(mesh.v[c], 0.5f);
    }
    // The first level-1 quad of the base corner: corner, edge midpoint, face centre, edge midpoint.
    YMavoSubd one;
    subdtest::build(one, quad);
    one.updateUVs(uvIndices, 4, u, v, 1, 1);
    ASSERT_TRUE(mesh.build(one, 1));
    ASSERT_EQ(mesh.counts.size(), 4u);
    const float expectU[4] = {0.0f, 0.5f, 0.5f, 0.0f}, expectV[4] = {0.0f, 0.0f, 0.25f, 0.25f};
    for (int c = 0; c < 4; ++c) {
        EXPECT_FLOAT_EQ(mesh.u[mesh.uvIndices[std::size_t(c)]], expectU[c]) << c;
        EXPECT_FLOAT_EQ(mesh.v[mesh.uvIndices[std::size_t(c)]], expectV[c]) << c;
    }
    // Level 0 keeps the surface's own UVs and faces.
    YMavoSubd base;
    subdtest::build(base, quad);
    base.updateUVs(uvIndices, 4, u, v, 1, 1);
    ASSERT_TRUE(mesh.build(base, 0));
    EXPECT_EQ(mesh.counts, std::vector<std::uint32_t>{4});
    EXPECT_EQ(mesh.uvIndices, (std::vector<std::uint32_t>{0, 1, 2, 3}));
    EXPECT_EQ(mesh.u, (std::vector<float>{0.0f, 1.0f, 1.0f, 0.0f}));
    // Level 0 vertices lie on the limit surface: the corners of a lone quad stay, its middle would not.
    EXPECT_EQ(mesh.points.size(), 4u);

    // Without UVs: (0, 0) at every corner from level 1 on, none at level 0.
    YMavoSubd bare;
    subdtest::build(bare, quad);
    ASSERT_TRUE(mesh.build(bare, 2));
    ASSERT_EQ(mesh.u.size(), 4u * 16u);
    for (std::size_t c = 0; c < mesh.u.size(); ++c) EXPECT_EQ(mesh.u[c] + mesh.v[c], 0.0f);
    YMavoSubd bare0;
    subdtest::build(bare0, quad);
    ASSERT_TRUE(mesh.build(bare0, 0));
    EXPECT_TRUE(mesh.uvIndices.empty());

    // A surface without vertices makes no mesh.
    YMavoSubd empty;
    EXPECT_FALSE(mesh.build(empty, 2));
    EXPECT_TRUE(mesh.points.empty());
}

}  // namespace
