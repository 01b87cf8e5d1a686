// The braid core node's debris prototype cache: ids by path text, and the placeholder mesh each
// prototype is drawn with, uploaded at the next GL update and again after a release.
#include <gtest/gtest.h>

#include <vector>

#include "BraidGLTestSupport.h"
#include "DebrisPrototypeCache.h"
#include "GLDrawers.h"
#include "core/Mesh.h"

namespace {

using braidgltest::BraidGLTest;
using orvo::trelix::Mesh;

class DebrisPrototypes : public BraidGLTest {};

TEST_F(DebrisPrototypes, IdsFollowThePathTextInOrderOfFirstRequest) {
    DebrisPrototypeCache cache;
    EXPECT_EQ(cache.getPrototypeId("/rocks/chips.bake"), 0u);
    EXPECT_EQ(cache.getPrototypeId("/rocks/chips.bake/"), 1u) << "another text for one file is another key";
    EXPECT_EQ(cache.getPrototypeId(""), 2u) << "the empty path is a key like any other";
    EXPECT_EQ(cache.getPrototypeId("/rocks/chips.bake"), 0u);
    EXPECT_EQ(cache.getNumPrototypes(), 3u);
    EXPECT_STREQ(cache.getPath(1), "/rocks/chips.bake/");
    EXPECT_EQ(cache.getPath(3), nullptr);
    for (unsigned id = 0; id < 3; ++id) {
        EXPECT_EQ(cache.getNumMeshes(id), 0u) << "no mesh before the first update";
        EXPECT_EQ(cache.getGLMeshes(id), nullptr);
    }
    EXPECT_EQ(cache.getNumMeshes(3), 0u);
    EXPECT_EQ(cache.getGLMeshes(3), nullptr);
}

TEST_F(DebrisPrototypes, EveryPrototypeDrawsTheOctahedronAgainAfterARelease) {
    DebrisPrototypeCache cache;
    cache.getPrototypeId("a");
    cache.getPrototypeId("b");
    Mesh octahedron;
    orvo::trelix::MakeDefaultMesh(octahedron);
    const std::vector<float> expected(octahedron.vertices.begin(), octahedron.vertices.end());
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        cache.updateGL();
        for (unsigned id = 0; id < 2; ++id) {
            ASSERT_EQ(cache.getNumMeshes(id), 1u);
            const orvo::trelix::gl::MeshGL* mesh = cache.getGLMeshes(id);
            ASSERT_NE(mesh, nullptr);
            const auto& in = mesh->internals();
            ASSERT_NE(in.vertexBuffer, 0u);
            EXPECT_EQ(in.numVertices, octahedron.numVertices());
            EXPECT_EQ(braidgltest::ReadBack<float>(GL_ARRAY_BUFFER, in.vertexBuffer, expected.size()), expected);
        }
        cache.clearGL();
        for (unsigned id = 0; id < 2; ++id) EXPECT_EQ(cache.getGLMeshes(id)->internals().vertexBuffer, 0u);
    }
    // A path asked for after an update has its mesh by the next one.
    const unsigned late = cache.getPrototypeId("c");
    EXPECT_EQ(cache.getNumMeshes(late), 0u);
    cache.updateGL();
    EXPECT_EQ(cache.getNumMeshes(late), 1u);
}

}  // namespace
