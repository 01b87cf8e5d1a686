// The braid programs on a real GL: they build as GLSL 4.30 core, draw what they promise, and their
// geometry stages drop and keep what they should (counted with GL's primitives-generated query).
#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>
#include <mavotest/FdCapture.h>
#include <mayasim/Viewport.h>

#include <cmath>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "BraidGLTestSupport.h"
#include "GLShaders.h"

namespace {

using namespace orvo::trelix::gl;

using BraidShaders = braidgltest::BraidGLTest;
using braidgltest::kSize;

TEST_F(BraidShaders, EveryVariantBuildsOnceWithItsAttributes) {
    GLShaderProgram* programs[6] = {GetTubesShader(false),  GetTubesShader(true),     GetFibersShader(false),
                                    GetFibersShader(true),  GetPolygonsShader(false), GetPolygonsShader(true)};
    std::set<GLShaderProgram*> distinct;
    for (GLShaderProgram* p : programs) {
        ASSERT_NE(p, nullptr);
        distinct.insert(p);
        GLint linked = 0;
        glGetProgramiv(p->programId, GL_LINK_STATUS, &linked);
        EXPECT_EQ(linked, GL_TRUE);
    }
    EXPECT_EQ(distinct.size(), 6u);
    EXPECT_EQ(GetTubesShader(false), programs[0]) << "one program per variant";
    EXPECT_EQ(GetPolygonsShader(true), programs[5]);
    const std::uint32_t masks[6] = {0x3, 0x3, 0xD, 0xF, 0x1, 0x71};
    for (int k = 0; k < 6; ++k) EXPECT_EQ(programs[k]->attribMask, masks[k]) << k;
    EXPECT_EQ(programs[0]->stages[kGeometryShader], nullptr) << "shaded tubes have no geometry stage";
    EXPECT_NE(programs[1]->stages[kGeometryShader], nullptr);
}

TEST_F(BraidShaders, ShadedTubesTakeTheFixedLight) {
    GLShaderProgram* tubes = GetTubesShader(false);
    ASSERT_NE(tubes, nullptr);
    const float color[3] = {1.0f, 0.5f, 0.25f};
    uniforms(tubes, color);
    stream(0, 3, {-1, -1, 0, 3, -1, 0, -1, 3, 0});
    stream(1, 3, {0, 0, 1, 0, 0, 1, 0, 0, 1});
    glDrawArrays(GL_TRIANGLES, 0, 3);
    tubes->disableVertexAttribs();
    const auto p = pixels();
    // Lambert against (0, 0.258, 0.965) for a normal facing the eye: 0.965.
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(p[(32 * kSize + 32) * 4 + c], color[c] * 0.965 * 255, 1.0) << c;
}

TEST_F(BraidShaders, TheStippleKeepsExactlyThePixelsWithAnEvenSum) {
    GLShaderProgram* polygons = GetPolygonsShader(false);
    ASSERT_NE(polygons, nullptr);
    const float color[3] = {1, 1, 1};
    uniforms(polygons, color);
    stream(0, 3, {-1, -1, 0, 3, -1, 0, -1, 3, 0});
    glDrawArrays(GL_TRIANGLES, 0, 3);
    polygons->disableVertexAttribs();
    const auto p = pixels();
    int wrong = 0;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const bool lit = p[(y * kSize + x) * 4] > 0;
            if (lit != ((x + y) % 2 == 0)) ++wrong;
        }
    EXPECT_EQ(wrong, 0);
}

TEST_F(BraidShaders, InstancesArePlacedByTheirRowsAndNotStippled) {
    GLShaderProgram* polygons = GetPolygonsShader(true);
    ASSERT_NE(polygons, nullptr);
    const float color[3] = {1, 1, 1};
    uniforms(polygons, color);
    // A small triangle at the origin, drawn twice: moved left, and moved right and up.
    stream(0, 3, {-0.1f, -0.1f, 0, 0.1f, -0.1f, 0, 0, 0.1f, 0});
    stream(4, 4, {1, 0, 0, -0.5f, 1, 0, 0, 0.5f}, 1);
    stream(5, 4, {0, 1, 0, 0, 0, 1, 0, 0.5f}, 1);
    stream(6, 4, {0, 0, 1, 0, 0, 0, 1, 0}, 1);
    const GLuint made = primitives([] { glDrawArraysInstanced(GL_TRIANGLES, 0, 3, 2); });
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    EXPECT_EQ(made, 2u) << "one triangle per instance";
    polygons->disableVertexAttribs();
    for (GLuint l : {4u, 5u, 6u}) glVertexAttribDivisor(l, 0);
    const auto p = pixels();
    auto lit = [&](float cx, float cy) {
        const int x = int((cx + 1) * 0.5f * kSize), y = int((cy + 1) * 0.5f * kSize);
        return p[(y * kSize + x) * 4] > 0;
    };
    EXPECT_TRUE(lit(-0.5f, -0.05f));
    EXPECT_TRUE(lit(-0.5f + 2.0f / kSize, -0.05f)) << "neighbouring pixels: no stipple";
    EXPECT_TRUE(lit(0.5f, 0.45f));
    EXPECT_FALSE(lit(0.0f, 0.0f)) << "nothing at the untransformed place";
}

// Fibers: positions along x in front of the eye, tangents along x unless given.
struct FiberStrip {
    std::vector<float> pos, uv, tangent;
    void add(float x, float t, float tx = 1) {
        pos.insert(pos.end(), {x, 0.1f, -0.5f});
        uv.insert(uv.end(), {0.05f, t});
        tangent.insert(tangent.end(), {tx, 0, 0});
    }
};

TEST_F(BraidShaders, FiberRibbonsSkipTipToRootSegmentsAndAbsentVertices) {
    GLShaderProgram* fibers = GetFibersShader(false);
    ASSERT_NE(fibers, nullptr);
    const float color[3] = {1, 1, 1};
    auto draw = [&](const FiberStrip& s) {
        uniforms(fibers, color);
        stream(0, 3, s.pos);
        stream(2, 2, s.uv);
        stream(3, 3, s.tangent);
        const GLuint n = primitives([&] { glDrawArrays(GL_LINE_STRIP, 0, GLsizei(s.pos.size() / 3)); });
        fibers->disableVertexAttribs();
        return n;
    };
    FiberStrip one;
    one.add(-0.5f, 0);
    one.add(0.5f, 1);
    const GLuint perSegment = draw(one);
    ASSERT_GT(perSegment, 0u);
    // Two fibers of three vertices in one strip: the jump from the first tip to the second root is dropped.
    FiberStrip two;
    for (float base : {-0.9f, 0.1f}) {
        two.add(base, 0);
        two.add(base + 0.3f, 0.5f);
        two.add(base + 0.6f, 1);
    }
    EXPECT_EQ(draw(two), 4 * perSegment);
    // A vertex without tangent removes both segments that touch it; a reversed tangent its own.
    FiberStrip holes;
    holes.add(-0.9f, 0);
    holes.add(-0.6f, 0.25f, 0);
    holes.add(-0.3f, 0.5f);
    holes.add(0.0f, 0.75f, -1);
    holes.add(0.3f, 1);
    EXPECT_EQ(draw(holes), 0u);
    FiberStrip reversed;
    reversed.add(-0.9f, 0);
    reversed.add(-0.6f, 0.3f);
    reversed.add(-0.3f, 0.6f);
    reversed.add(0.0f, 1, -1);
    EXPECT_EQ(draw(reversed), 2 * perSegment);
    // The ribbons reached the target.
    const auto p = pixels();
    int litCount = 0;
    for (std::size_t k = 0; k < p.size(); k += 4) litCount += p[k] > 0;
    EXPECT_GT(litCount, 0);
}

TEST_F(BraidShaders, SilhouetteEdgesAreDrawnOnlyWhereTheSurfaceTurnsAway) {
    GLShaderProgram* outline = GetTubesShader(true);
    ASSERT_NE(outline, nullptr);
    const float color[3] = {1, 1, 1};
    auto draw = [&](const std::vector<float>& normals) {
        uniforms(outline, color);
        stream(0, 3, {-0.5f, -0.5f, 0, 0.5f, -0.5f, 0, 0, 0.5f, 0});
        stream(1, 3, normals);
        const GLuint n = primitives([&] { glDrawArrays(GL_TRIANGLES, 0, 3); });
        outline->disableVertexAttribs();
        return n;
    };
    // Face-on, normals toward the eye: no edge is a silhouette.
    EXPECT_EQ(draw({0, 0, 1, 0, 0, 1, 0, 0, 1}), 0u);
    // The bottom edge's normals lie in the screen plane pointing away from the opposite vertex: the
    // surface turns away from the eye there.
    EXPECT_GE(draw({0, -1, 0, 0, -1, 0, 0, 0, 1}), 1u);
}

TEST_F(BraidShaders, FailuresNameTheStageAndTheCall) {
    mavotest::FdCapture capture(2);
    {
        GLShaderProgram program;
        GLShaderStage* vertex = program.createOrEditStage(kVertexShader);
        GLShaderStage* fragment = program.createOrEditStage(kFragmentShader);
        EXPECT_EQ(program.createOrEditStage(kFragmentShader), fragment) << "one stage per slot";
        ASSERT_TRUE(vertex->setSource("#version 430 core\nvoid main() { gl_Position = vec4( 0.0 ); }\n"));
        ASSERT_TRUE(fragment->setSource("#version 430 core\nvoid main() { this is not glsl }\n"));
        EXPECT_FALSE(program.compileAndLink());
        program.unbind();
        // A uniform set without a program in use is a GL error, printed with the call's position.
        const float v[3] = {0, 0, 0};
        GLShaderProgram::InitUniformVec3(kUniformBaseColor, v);
    }
    const std::string err = capture.finish();
    EXPECT_NE(err.find("[Trelix] failed to compile shader (GL_FRAGMENT_SHADER):\n"), std::string::npos) << err;
    EXPECT_NE(err.find("[Trelix] GL error in braids/gl/src/GLShaders("), std::string::npos) << err;
    EXPECT_NE(err.find("): invalid operation\n"), std::string::npos) << err;
    EXPECT_EQ(err.find("failed to link"), std::string::npos) << "no link after a failed stage";
}

}  // namespace
