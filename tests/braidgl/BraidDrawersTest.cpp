// The braid geometry drawers: what they upload reads back equal to its source, buffers are reused
// while the sizes stay, and the draws reach the programs.
#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "BraidGLTestSupport.h"
#include "GLDrawers.h"
#include "GLShaders.h"
#include "core/Mesh.h"
#include "core/Strand.h"

namespace {

using namespace orvo::trelix;
using namespace orvo::trelix::gl;
using BraidDrawers = braidgltest::BraidGLTest;

using braidgltest::ReadBack;

// A straight strand along x at height y, radius r, ring size h, in front of the eye.
Strand Tube(double y, double r, std::uint32_t n, std::uint32_t h) {
    Strand s;
    s.setNumSamples(n);
    s.setHullTypes(0);
    s.setNumHullVertices(h);
    for (std::uint32_t i = 0; i < n; ++i) {
        const double p[3] = {-0.8 + 1.6 * i / (n - 1), y, -0.5};
        for (int c = 0; c < 3; ++c) {
            s.positions()[3 * i + c] = p[c];
            s.tangents()[3 * i + c] = c == 0 ? 1.0 : 0.0;
            s.normals()[3 * i + c] = c == 1 ? r : 0.0;
            s.binormals()[3 * i + c] = c == 2 ? r : 0.0;
        }
        s.params()[i] = p[0];
    }
    s.updateBBox();
    return s;
}

TEST_F(BraidDrawers, TubeBuffersHoldTheHullMeshesAndAreReusedWhileTheSizeStays) {
    Strand a = Tube(-0.3, 0.1, 6, 8), b = Tube(0.3, 0.05, 6, 8);
    const Strand* strands[3] = {&a, nullptr, &b};
    TubesGL tubes;
    const float move[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 2, 3, 4, 1};
    tubes.updateGL(strands, nullptr, 3, move);
    const TubesGL::Internals& in = tubes.internals();
    ASSERT_NE(in.vertexBuffer, 0u);
    ASSERT_NE(in.indexBuffer, 0u);
    // The source: the hull mesh builder's own output.
    const std::size_t V = ComputeStrandsHullNumPoints(strands, 3, nullptr);
    const std::size_t I = ComputeStrandsHullNumIndices(FaceTriangles, strands, 3, nullptr);
    EXPECT_EQ(in.numVertices, V);
    EXPECT_EQ(in.numIndices, I);
    std::vector<float> vertices(9 * V);
    std::vector<std::uint32_t> indices(I);
    auto* p = reinterpret_cast<float(*)[3]>(vertices.data());
    ComputeStrandsHullMeshes(p, p + V, p + 2 * V, indices.data(), FaceTriangles, strands, 3, nullptr, false);
    EXPECT_EQ(ReadBack<float>(GL_ARRAY_BUFFER, in.vertexBuffer, 9 * V), vertices);
    EXPECT_EQ(ReadBack<std::uint32_t>(GL_ELEMENT_ARRAY_BUFFER, in.indexBuffer, I), indices);
    EXPECT_EQ(in.transform[12], 2.0f);
    EXPECT_FLOAT_EQ(in.bounds[1], std::min(a.bounds[1], b.bounds[1]));
    EXPECT_FLOAT_EQ(in.bounds[4], std::max(a.bounds[4], b.bounds[4]));

    // The same sizes: the buffers stay and take the new data; drawing shades the tubes.
    const GLuint buffer = in.vertexBuffer;
    a = Tube(-0.2, 0.1, 6, 8);
    tubes.updateGL(strands, nullptr, 3, nullptr);
    EXPECT_EQ(in.vertexBuffer, buffer);
    EXPECT_EQ(in.transform[12], 0.0f) << "no transform: the identity";
    GLShaderProgram* shader = GetTubesShader(false);
    ASSERT_NE(shader, nullptr);
    const float color[3] = {1, 1, 1};
    uniforms(shader, color);
    tubes.drawGL();
    shader->disableVertexAttribs();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    const auto image = pixels();
    int lit = 0;
    for (std::size_t k = 0; k < image.size(); k += 4) lit += image[k + 3] > 0;
    EXPECT_GT(lit, 0);

    tubes.clearGL();
    EXPECT_EQ(in.vertexBuffer, 0u);
    EXPECT_EQ(in.numVertices, 0u);
}

TEST_F(BraidDrawers, NoStrandsMakeNoBuffers) {
    TubesGL tubes;
    const Strand* none[2] = {nullptr, nullptr};
    tubes.updateGL(none, nullptr, 2, nullptr);
    EXPECT_EQ(tubes.internals().vertexBuffer, 0u);
    EXPECT_EQ(tubes.internals().indexBuffer, 0u);
    tubes.drawGL();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(BraidDrawers, MeshBuffersHoldTheMeshAndDrawPlainOrInstanced) {
    Mesh mesh;
    MakeDefaultMesh(mesh);
    MeshGL drawer;
    drawer.updateGL(mesh, nullptr);
    const MeshGL::Internals& in = drawer.internals();
    ASSERT_EQ(in.numVertices, mesh.numVertices());
    ASSERT_EQ(in.numIndices, mesh.triangles.size());
    const std::vector<float> expected(mesh.vertices.begin(), mesh.vertices.end());
    EXPECT_EQ(ReadBack<float>(GL_ARRAY_BUFFER, in.vertexBuffer, expected.size()), expected);
    EXPECT_EQ(ReadBack<std::uint32_t>(GL_ELEMENT_ARRAY_BUFFER, in.indexBuffer, mesh.triangles.size()),
              mesh.triangles);
    EXPECT_FLOAT_EQ(in.bounds[0], -0.1f);
    EXPECT_FLOAT_EQ(in.bounds[5], 0.1f);

    GLShaderProgram* shader = GetPolygonsShader(false);
    ASSERT_NE(shader, nullptr);
    const float color[3] = {1, 1, 1};
    uniforms(shader, color);
    const GLuint plain = primitives([&] { drawer.drawGL(0); });
    const GLuint three = primitives([&] { drawer.drawGL(3); });
    shader->disableVertexAttribs();
    EXPECT_EQ(plain, mesh.numTriangles());
    EXPECT_EQ(three, 3 * mesh.numTriangles());

    // An empty mesh zeroes the bounds and keeps the last upload.
    const GLuint buffer = in.vertexBuffer;
    drawer.updateGL(Mesh(), nullptr);
    EXPECT_EQ(in.vertexBuffer, buffer);
    EXPECT_EQ(in.numVertices, mesh.numVertices());
    for (float b : in.bounds) EXPECT_EQ(b, 0.0f);
    // A mesh of another size replaces the buffers.
    Mesh one;
    one.vertices = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    one.triangles = {0, 1, 2};
    drawer.updateGL(one, nullptr);
    EXPECT_EQ(in.numIndices, 3u);
    EXPECT_EQ(ReadBack<float>(GL_ARRAY_BUFFER, in.vertexBuffer, 9), (std::vector<float>{0, 0, 0, 1, 0, 0, 0, 1, 0}));
}

}  // namespace
