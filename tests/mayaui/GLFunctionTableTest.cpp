// The legacy GL function table reaches the OpenGL context current on the thread: a pixel-space triangle drawn
// through it with vertex arrays and indexed elements lands on the pixels the projection predicts.
#include <gtest/gtest.h>

#include <maya/MGLFunctionTable.h>
#include <maya/MHardwareRenderer.h>
#include <mayasim/Session.h>
#include <mayasim/Viewport.h>

#include <GL/gl.h>

#include <array>
#include <cstdint>
#include <vector>

// The host's names stand for OpenGL's own values and types.
static_assert(MGL_TRIANGLES == GL_TRIANGLES && MGL_LINES == GL_LINES && MGL_POINTS == GL_POINTS);
static_assert(MGL_DOUBLE == GL_DOUBLE && MGL_FLOAT == GL_FLOAT && MGL_UNSIGNED_INT == GL_UNSIGNED_INT);
static_assert(MGL_MODELVIEW == GL_MODELVIEW && MGL_PROJECTION == GL_PROJECTION);
static_assert(MGL_PROJECTION_MATRIX == GL_PROJECTION_MATRIX && MGL_MODELVIEW_MATRIX == GL_MODELVIEW_MATRIX);
static_assert(MGL_RENDER_MODE == GL_RENDER_MODE && MGL_RENDER == GL_RENDER && MGL_SELECT == GL_SELECT);
static_assert(MGL_VERTEX_ARRAY == GL_VERTEX_ARRAY && MGL_POLYGON_STIPPLE == GL_POLYGON_STIPPLE);
static_assert(MGL_DEPTH_TEST == GL_DEPTH_TEST && MGL_BLEND == GL_BLEND && MGL_LINE_SMOOTH == GL_LINE_SMOOTH);
static_assert(MGL_VIEWPORT == GL_VIEWPORT && MGL_ENABLE_BIT == GL_ENABLE_BIT && MGL_CURRENT_BIT == GL_CURRENT_BIT);
static_assert(sizeof(MGLenum) == sizeof(GLenum) && sizeof(MGLdouble) == sizeof(GLdouble) &&
              sizeof(MGLsizei) == sizeof(GLsizei) && sizeof(MGLuint) == sizeof(GLuint));

namespace {

std::array<std::uint8_t, 4> readPixel(int x, int y) {
    std::array<std::uint8_t, 4> p{};
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p.data());
    return p;
}

TEST(GLFunctionTableTest, IndexedTrianglesInPixelSpaceLandOnTheirPixels) {
    mayasim::Session session;
    std::string error;
    ASSERT_TRUE(mayasim::makeGLContextCurrent(64, 64, &error)) << error;
    MHardwareRenderer* renderer = MHardwareRenderer::theRenderer();
    ASSERT_NE(renderer, nullptr);
    EXPECT_EQ(renderer, MHardwareRenderer::theRenderer());
    MGLFunctionTable* gl = renderer->glFunctionTable();
    ASSERT_NE(gl, nullptr);

    glViewport(0, 0, 64, 64);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    MGLint mode = 0;
    gl->glGetIntegerv(MGL_RENDER_MODE, &mode);
    EXPECT_EQ(mode, MGL_RENDER);

    // A pixel projection, x_clip = 2x / 64 - 1, loaded and read back through the table (column-major).
    const MGLdouble pixels[16] = {2.0 / 64, 0, 0, 0, 0, 2.0 / 64, 0, 0, 0, 0, 1, 0, -1, -1, 0, 1};
    gl->glMatrixMode(MGL_PROJECTION);
    gl->glPushMatrix();
    gl->glLoadMatrixd(pixels);
    MGLdouble back[16] = {};
    gl->glGetDoublev(MGL_PROJECTION_MATRIX, back);
    for (int i = 0; i < 16; ++i) EXPECT_DOUBLE_EQ(back[i], pixels[i]) << i;
    gl->glMatrixMode(MGL_MODELVIEW);
    gl->glPushMatrix();
    gl->glLoadIdentity();
    gl->glDisable(MGL_DEPTH_TEST);
    EXPECT_EQ(gl->glIsEnabled(MGL_DEPTH_TEST), MGL_FALSE);

    // Two triangles of a square from (8, 8) to (40, 24), four doubles per vertex as homogeneous points.
    const std::vector<MGLdouble> vertices = {8, 8, 0, 1, 40, 8, 0, 1, 40, 24, 0, 1, 8, 24, 0, 1};
    const std::vector<MGLuint> indices = {0, 1, 2, 2, 3, 0};
    gl->glColor4f(1.0f, 0.0f, 0.0f, 1.0f);
    gl->glEnableClientState(MGL_VERTEX_ARRAY);
    gl->glVertexPointer(4, MGL_DOUBLE, 0, vertices.data());
    gl->glDrawElements(MGL_TRIANGLES, static_cast<MGLsizei>(indices.size()), MGL_UNSIGNED_INT, indices.data());
    gl->glDisableClientState(MGL_VERTEX_ARRAY);
    gl->glPopMatrix();
    gl->glMatrixMode(MGL_PROJECTION);
    gl->glPopMatrix();
    EXPECT_EQ(gl->glGetError(), static_cast<MGLenum>(MGL_NO_ERROR));
    glFinish();

    // Inside the square red, outside it the clear colour; rows counted from the bottom, as GL reads them.
    struct Probe {
        int x, y;
        bool inside;
    };
    const Probe probes[] = {{9, 9, true},   {39, 23, true}, {24, 16, true}, {7, 16, false},
                            {41, 16, false}, {24, 7, false}, {24, 25, false}, {60, 60, false}};
    for (const Probe& p : probes) {
        const auto px = readPixel(p.x, p.y);
        EXPECT_EQ(px[0], p.inside ? 255 : 0) << p.x << "," << p.y;
        EXPECT_EQ(px[1], 0) << p.x << "," << p.y;
    }
}

}  // namespace
