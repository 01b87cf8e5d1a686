// The braid geometry drawers: what they upload reads back equal to its source, buffers are reused
// while the sizes stay, and the draws reach the programs.
#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "BraidGLTestSupport.h"
#include "GLDrawers.h"
#include "GLShaders.h"
#include "core/DebrisGenerator.h"
#include "core/FiberBundle.h"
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

// Two strands: 2 fibers of 3 samples, 1 fiber of 1 sample; every value distinct.
void FillBundle(FiberBundle& bundle, std::uint32_t flags) {
    const std::size_t fibers[2] = {2, 1}, samples[2] = {3, 1};
    bundle.setBundleSize(2, fibers, samples,
                         FiberBundle::AttrPositions | FiberBundle::AttrTangents | FiberBundle::AttrWidths | flags);
    for (std::size_t v = 0; v < bundle.numVertices; ++v) {
        for (int c = 0; c < 3; ++c) {
            bundle.positions[v][c] = float(v) + 0.1f * c;
            bundle.tangents[v][c] = 10.0f + float(v) + 0.1f * c;
            if (bundle.normals) bundle.normals[v][c] = 20.0f + float(v) + 0.1f * c;
        }
        bundle.widths[v] = 0.01f * float(v + 1);
    }
    const float bounds[12] = {-1, -2, -3, 1, 2, 3, -4, 0, 0, 0, 5, 0};
    std::copy(bounds, bounds + 12, bundle.strandBounds.begin());
}

TEST_F(BraidDrawers, FiberBuffersHoldPositionsTangentsWidthsParametersAndTheColourStream) {
    FiberBundle plain;
    FillBundle(plain, 0);
    ASSERT_EQ(plain.numVertices, 7u);
    ASSERT_EQ(plain.totalStrandSamples, 4u);
    FibersGL fibers;
    fibers.updateGL(plain, nullptr);
    const FibersGL::Internals& in = fibers.internals();
    ASSERT_NE(in.vertexBuffer, 0u);
    EXPECT_FALSE(in.hasColorStream);
    const std::size_t N = 7;
    std::vector<float> expected;
    for (std::size_t v = 0; v < N; ++v)
        for (int c = 0; c < 3; ++c) expected.push_back(plain.positions[v][c]);
    for (std::size_t v = 0; v < N; ++v)
        for (int c = 0; c < 3; ++c) expected.push_back(plain.tangents[v][c]);
    // (width, parameter): 0, 0.5, 1 along each fiber of the first strand, 1 for the one-sample strand.
    const float v3[3] = {0.0f, 0.5f, 1.0f};
    for (std::size_t v = 0; v < 6; ++v) {
        expected.push_back(plain.widths[v]);
        expected.push_back(v3[v % 3]);
    }
    expected.push_back(plain.widths[6]);
    expected.push_back(1.0f);
    EXPECT_EQ(ReadBack<float>(GL_ARRAY_BUFFER, in.vertexBuffer, 8 * N), expected);
    GLint size = 0;
    glBindBuffer(GL_ARRAY_BUFFER, in.vertexBuffer);
    glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &size);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    EXPECT_EQ(size, GLint(N * 4 * 8));
    EXPECT_EQ(in.bounds[0], -4.0f);
    EXPECT_EQ(in.bounds[4], 5.0f);

    // The same counts with a fly-away mask: a larger buffer, fly-away vertices (1, -1, -1).
    FiberBundle masked;
    FillBundle(masked, FiberBundle::AttrFlyAwayMask);
    // Fiber 1 of strand 0 (one word per fiber), vertices 1 and 2.
    masked.flyAwayMask[0] = 0;
    masked.flyAwayMask[1] = 0x6;
    masked.flyAwayMask[2] = 0;
    const GLuint before = in.vertexBuffer;
    fibers.updateGL(masked, nullptr);
    EXPECT_TRUE(in.hasColorStream);
    glBindBuffer(GL_ARRAY_BUFFER, in.vertexBuffer);
    glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &size);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    EXPECT_EQ(size, GLint(N * 4 * 11)) << "buffer " << before << " was replaced";
    const std::vector<float> all = ReadBack<float>(GL_ARRAY_BUFFER, in.vertexBuffer, 11 * N);
    for (std::size_t v = 0; v < N; ++v) {
        const bool flyAway = v == 4 || v == 5;
        EXPECT_EQ(all[8 * N + 3 * v + 0], 1.0f) << v;
        EXPECT_EQ(all[8 * N + 3 * v + 1], flyAway ? -1.0f : 1.0f) << v;
        EXPECT_EQ(all[8 * N + 3 * v + 2], flyAway ? -1.0f : 1.0f) << v;
    }

    // Normals take precedence over the mask.
    FiberBundle shaded;
    FillBundle(shaded, FiberBundle::AttrNormals);
    fibers.updateGL(shaded, nullptr);
    const std::vector<float> withNormals = ReadBack<float>(GL_ARRAY_BUFFER, in.vertexBuffer, 11 * N);
    EXPECT_EQ(std::vector<float>(withNormals.begin() + 8 * N, withNormals.end()),
              std::vector<float>(&shaded.normals[0][0], &shaded.normals[0][0] + 3 * N));

    // Drawn as one strip through the fibers program; an empty bundle leaves no buffer.
    GLShaderProgram* shader = GetFibersShader(true);
    ASSERT_NE(shader, nullptr);
    const float color[3] = {1, 1, 1};
    uniforms(shader, color);
    fibers.drawGL();
    shader->disableVertexAttribs();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    FiberBundle none;
    fibers.updateGL(none, nullptr);
    EXPECT_EQ(in.vertexBuffer, 0u);
    fibers.drawGL();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(BraidDrawers, FibersWithoutAColourStreamReadNoStalePointerAndKeepTheCallersState) {
    FiberBundle plain;
    FillBundle(plain, 0);
    FibersGL fibers;
    fibers.updateGL(plain, nullptr);
    GLShaderProgram* shader = GetFibersShader(true);
    ASSERT_NE(shader, nullptr);
    const float color[3] = {1, 1, 1};
    uniforms(shader, color);
    // An earlier draw left location 1 enabled on a buffer of one vertex.
    stream(kAttribNormal, 3, {0, 0, 1});
    glEnableVertexAttribArray(kAttribNormal);
    const GLuint drawn = primitives([&] { fibers.drawGL(); });
    EXPECT_GT(drawn, 0u);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    GLint enabled = 0;
    glGetVertexAttribiv(kAttribNormal, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
    EXPECT_EQ(enabled, 1) << "the caller's enable state is put back";

    // With a stream of its own, location 1 ends disabled again when the caller had it so.
    FiberBundle masked;
    FillBundle(masked, FiberBundle::AttrFlyAwayMask);
    std::fill(masked.flyAwayMask, masked.flyAwayMask + 3, 0u);
    fibers.updateGL(masked, nullptr);
    glDisableVertexAttribArray(kAttribNormal);
    fibers.drawGL();
    glGetVertexAttribiv(kAttribNormal, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
    EXPECT_EQ(enabled, 0);
    shader->disableVertexAttribs();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(BraidDrawers, InstanceBuffersHoldTheTransformsAndLeaveTheDivisorsAtZero) {
    std::vector<Transform> xforms(3);
    for (std::size_t i = 0; i < xforms.size(); ++i)
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 4; ++c) xforms[i].m[r][c] = float(100 * i + 10 * r + c);
    InstancesGL instances;
    const float move[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 7, 0, 0, 1};
    instances.updateGL(xforms.data(), 3, move);
    const InstancesGL::Internals& in = instances.internals();
    ASSERT_NE(in.instanceBuffer, 0u);
    EXPECT_EQ(in.numInstances, 3u);
    EXPECT_EQ(ReadBack<float>(GL_ARRAY_BUFFER, in.instanceBuffer, 36),
              std::vector<float>(&xforms[0].m[0][0], &xforms[0].m[0][0] + 36));
    EXPECT_EQ(in.transform[12], 7.0f);
    // The box of the translations (column 3).
    EXPECT_EQ(in.bounds[0], 3.0f);
    EXPECT_EQ(in.bounds[3], 203.0f);
    EXPECT_EQ(in.bounds[5], 223.0f);

    // Same count: the buffer stays and takes the new rows.
    const GLuint buffer = in.instanceBuffer;
    xforms[1].m[2][3] = -5.0f;
    instances.updateGL(xforms.data(), 3, nullptr);
    EXPECT_EQ(in.instanceBuffer, buffer);
    EXPECT_EQ(ReadBack<float>(GL_ARRAY_BUFFER, in.instanceBuffer, 36)[12 + 11], -5.0f);

    Mesh mesh;
    mesh.setNumVertices(3);
    mesh.setNumTriangles(1);
    const double p[9] = {0, 0, 0, 0.1, 0, 0, 0, 0.1, 0};
    std::copy(p, p + 9, mesh.vertices.begin());
    const std::uint32_t t[3] = {0, 1, 2};
    std::copy(t, t + 3, mesh.triangles.begin());
    MeshGL meshGL;
    meshGL.updateGL(mesh, nullptr);
    GLShaderProgram* shader = GetPolygonsShader(true);
    ASSERT_NE(shader, nullptr);
    const float color[3] = {1, 1, 1};
    uniforms(shader, color);
    instances.drawGL(meshGL);
    shader->disableVertexAttribs();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    for (GLuint location = 4; location <= 6; ++location) {
        GLint divisor = -1;
        glGetVertexAttribiv(location, GL_VERTEX_ATTRIB_ARRAY_DIVISOR, &divisor);
        EXPECT_EQ(divisor, 0) << location;
    }

    // (null, 0, null) empties it.
    instances.updateGL(nullptr, 0, nullptr);
    EXPECT_EQ(in.instanceBuffer, 0u);
    EXPECT_EQ(in.numInstances, 0u);
}

}  // namespace
