// The braid core node's debris prototype cache: ids by path text, and the meshes each prototype is
// drawn with (the owner's, or the placeholder), uploaded at the next GL update and again after a
// release.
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

// With a source the cache uploads the meshes the owner gives for each id, in their order; a list that
// comes back empty after a release leaves the id without meshes.
TEST_F(DebrisPrototypes, AnOwnersMeshesAreUploadedInOrderAndAnEmptyListLeavesNone) {
    DebrisPrototypeCache cache;
    const unsigned three = cache.getPrototypeId("three.bake"), none = cache.getPrototypeId("empty.bake");
    std::vector<Mesh> meshes(3);
    for (std::size_t k = 0; k < meshes.size(); ++k) {
        meshes[k].vertices = {0, 0, 0, 0.5f * float(k + 1), 0, 0, 0, 1, 0};
        meshes[k].triangles = {0, 1, 2};
    }
    bool emptied = false;
    const DebrisPrototypeCache::MeshSource source = [&](std::uint32_t id) {
        std::vector<const Mesh*> out;
        if (id == three && !emptied)
            for (const Mesh& m : meshes) out.push_back(&m);
        return out;
    };
    cache.updateGL(source);
    ASSERT_EQ(cache.getNumMeshes(three), 3u);
    EXPECT_EQ(cache.getNumMeshes(none), 0u);
    EXPECT_EQ(cache.getGLMeshes(none), nullptr);
    for (unsigned k = 0; k < 3; ++k) {
        const auto& in = cache.getGLMeshes(three)[k].internals();
        ASSERT_NE(in.vertexBuffer, 0u);
        const std::vector<float> expected(meshes[k].vertices.begin(), meshes[k].vertices.end());
        EXPECT_EQ(braidgltest::ReadBack<float>(GL_ARRAY_BUFFER, in.vertexBuffer, expected.size()), expected) << k;
    }
    emptied = true;
    cache.updateGL(source);
    EXPECT_EQ(cache.getNumMeshes(three), 3u) << "nothing is rebuilt before a release";
    cache.clearGL();
    cache.updateGL(source);
    EXPECT_EQ(cache.getNumMeshes(three), 0u);
    EXPECT_EQ(cache.getGLMeshes(three), nullptr);
}

}  // namespace
