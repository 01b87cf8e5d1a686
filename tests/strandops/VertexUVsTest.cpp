// Vertex UVs projected onto the nearer of two stacked grids, in parallel: the planar UV where the limit
// surface is flat, zero on disabled strands, and the same values bit for bit at every thread count.
#include <gtest/gtest.h>

#include <mavotest/OmpThreads.h>

#include <vector>

#include "FurTestSupport.h"
#include "YMavoFur.h"
#include "YMavoStrand.h"
#include "YMavoStrandAttributes.h"
#include "YMavoSubd.h"
#include "YMavoVertexUVs.h"

namespace {

TEST(VertexUVProjection, EachVertexTakesItsNearestSurfacesUVAtEveryThreadCount) {
    YMavoFur fur(nullptr, 5);
    furtest::setGrid(fur, 8, 8);
    furtest::grow(fur, 400);
    // Strands leaning up to 1.2 above the groom's plane, so that their tips are nearer the second grid.
    for (YMavoStrand* s : fur.strands()) {
        Yvec3<float>* p = s->vertices();
        for (std::size_t k = 1; k < s->numVertices(); ++k)
            p[k] = p[0] + Yvec3<float>(0.05f * float(k), 1.2f * float(k) / float(s->numVertices() - 1), 0.0f);
    }
    fur.strand(7)->isRootEnabled(false);
    // The groom's plane at height 0 and a second grid at height 1, with the same UV layout.
    std::vector<YMavoSubd> surfaces(2);
    furtest::makeGrid(surfaces[0], 8, 8, 0.0f);
    furtest::makeGrid(surfaces[1], 8, 8, 1.0f);
    YMavoMeshesPartition partition(surfaces);
    partition.initialize();
    ASSERT_TRUE(YMavoVertexUVs::createAttribute(fur, "VertexUV"));
    const std::size_t n = fur.numVerticesPerStrand();

    std::vector<Yvec2<float>> first;
    for (int threads : {1, 16}) {
        SCOPED_TRACE(threads);
        mavotest::OmpThreads use(threads);
        ASSERT_EQ(YMavoVertexUVs::project(fur, "VertexUV", surfaces, partition), YMavoVertexUVs::Result::Done);
        const auto* a = fur.attributes().findAttributeAs<Yvec2<float>>("VertexUV");
        ASSERT_NE(a, nullptr);
        std::vector<Yvec2<float>> now;
        for (const YMavoStrand* s : fur.strands())
            for (std::size_t k = 0; k < n; ++k) now.push_back(a->value(s->index(), unsigned(k)));
        if (first.empty()) {
            first = now;
            continue;
        }
        ASSERT_EQ(now.size(), first.size());
        for (std::size_t i = 0; i < now.size(); ++i) ASSERT_EQ(now[i], first[i]) << "value " << i;
    }
    // Away from the grids' borders the limit surface is the plane, whose UV is (x, z) / 8 on either grid.
    std::size_t checked = 0;
    for (const YMavoStrand* s : fur.strands()) {
        for (std::size_t k = 0; k < n; ++k) {
            const Yvec2<float>& uv = first[s->index() * n + k];
            if (!s->isEnabled()) {
                EXPECT_EQ(uv, Yvec2<float>(0.0f, 0.0f));
                continue;
            }
            const Yvec3<float>& p = s->vertices()[k];
            if (p.x < 2.0f || p.x > 6.0f || p.z < 2.0f || p.z > 6.0f) continue;
            ++checked;
            EXPECT_NEAR(uv.x, p.x / 8.0f, 1e-4) << s->index() << " " << k;
            EXPECT_NEAR(uv.y, p.z / 8.0f, 1e-4) << s->index() << " " << k;
        }
    }
    EXPECT_GT(checked, 100u);
}

}  // namespace
