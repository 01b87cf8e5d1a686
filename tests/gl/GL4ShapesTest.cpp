// The GL 4 overlay toolkit: shapes recorded into one vertex and one index buffer, drawn with the per-vertex
// colour program and read back from the frame.
#include <array>
#include <cstring>

#include "GLTestSupport.h"
#include "YGL4.h"

using gltest::GLTest;
using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace {

// Follows overlay shapes from recording to pixels, then tests the shader program holder by itself.
// Recording needs no GL and is checked straight from the vertex and index arrays. Drawing needs
// the shapes and the program built first, and then nested calls: shapes.drawBegin(),
// program.drawBegin() with the two matrices, the shapes, program.drawEnd(), shapes.drawEnd().
// Refused calls return false and write to stderr, which the tests capture and compare word for
// word, so a changed message breaks them.
Yhmat3<float> identity() {
    Yhmat3<float> m;
    std::memset(m.data(), 0, 16 * sizeof(float));
    for (int i = 0; i < 4; ++i) m.data()[5 * i] = 1.0f;
    return m;
}

std::array<unsigned char, 4> pixelAt(int x, int y) {
    // Starts as zeros, so a failed read cannot pass for the black background, whose alpha is 255.
    // glReadPixels waits for earlier drawing, so no glFinish is needed.
    std::array<unsigned char, 4> p{};
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p.data());
    return p;
}

}  // namespace

TEST(GL4Shapes, RecordingLaysOutVerticesIndicesAndOffsets) {
    YGL4::SimpleShapes shapes("strands");
    ASSERT_TRUE(shapes.beginShape("a", GL_LINE_STRIP));
    shapes.vertex(Yvec3<float>(1, 2, 3), Yvec3<float>(0.5f, 0.25f, 0.125f));
    shapes.vertex(Yvec4<float>(4, 5, 6, 2), Yvec4<float>(1, 0, 0, 0.5f));
    // The restart takes a place among the indices but adds no vertex, so the next vertex is number
    // 2 and the shape counts 5 indices for 4 vertices.
    shapes.primitiveRestart();
    shapes.vertex(Yvec3<float>(7, 8, 9), Yvec4<float>(0, 1, 0, 0.25f));
    shapes.vertex(Yvec4<float>(1, 1, 1, 1), YGL4::Red3f);
    ASSERT_TRUE(shapes.endShape());
    const std::vector<std::uint32_t> indices(shapes.elementArrayBufferDataPtr(),
                                             shapes.elementArrayBufferDataPtr() + 5);
    EXPECT_EQ(indices, (std::vector<std::uint32_t>{0, 1, YGL4::PrimitiveRestartIndex, 2, 3}));
    EXPECT_EQ(shapes.elementArrayBufferDataSizeInBytes(), 20u);
    // Each vertex is 8 floats, position then colour, so four of them take 128 bytes. A
    // three-component position gets w = 1 and a three-component colour gets alpha 1.
    ASSERT_EQ(shapes.arrayBufferDataSizeInBytes(), 4u * 8 * 4);
    const float* v = shapes.arrayBufferDataPtr();
    EXPECT_EQ(std::vector<float>(v, v + 8), (std::vector<float>{1, 2, 3, 1, 0.5f, 0.25f, 0.125f, 1}));
    // The fourth vertex starts at float 3 * 8 = 24.
    EXPECT_EQ(std::vector<float>(v + 24, v + 32), (std::vector<float>{1, 1, 1, 1, 1, 0, 0, 1}));
    EXPECT_EQ(shapes.shapes().at("a").m_count, 5);
    EXPECT_EQ(shapes.shapes().at("a").m_offset, 0);

    ASSERT_TRUE(shapes.beginShape("b", GL_POINTS));
    EXPECT_TRUE(shapes.endShape());
    // The offset is in bytes: shape "b" starts behind the 5 four-byte indices of "a". An empty
    // shape is accepted and has a count of 0.
    EXPECT_EQ(shapes.shapes().at("b").m_offset, 20);
    EXPECT_EQ(shapes.shapes().at("b").m_count, 0);

    CaptureStderr();
    // A name already taken is refused, and the first shape keeps its primitive.
    EXPECT_FALSE(shapes.beginShape("a", GL_POINTS));
    EXPECT_EQ(GetCapturedStderr(), "ERROR: Shapes::beginShape() -- strands -- Already have shape 'a'\n");
    EXPECT_EQ(shapes.shapes().at("a").m_primitive, unsigned(GL_LINE_STRIP));
}

TEST_F(GLTest, ShapesDrawWithThePerVertexColourProgram) {
    YGL4::Globals::get()->init();
    YGL4::SimpleShapes shapes("overlay");
    // Two strips in one shape, split by a restart: a red row on pixel row 16 and a green one on row 48; a
    // blue point shape on its own.
    shapes.beginShape("rows", GL_LINE_STRIP);
    // The heights hit pixel centres: (-0.484375 + 1) * 32 = 16.5 is the middle of row 16, and
    // 0.515625 gives 48.5 in row 48.
    shapes.vertex(Yvec3<float>(-0.9f, -0.484375f, 0), Yvec3<float>(1, 0, 0));
    shapes.vertex(Yvec3<float>(0.9f, -0.484375f, 0), Yvec3<float>(1, 0, 0));
    shapes.primitiveRestart();
    shapes.vertex(Yvec3<float>(-0.9f, 0.515625f, 0), Yvec3<float>(0, 1, 0));
    shapes.vertex(Yvec3<float>(0.9f, 0.515625f, 0), Yvec3<float>(0, 1, 0));
    shapes.endShape();
    shapes.beginShape("dot", GL_POINTS);
    shapes.vertex(Yvec3<float>(0.0f, 0.0f, 0), Yvec3<float>(0, 0, 1));
    shapes.endShape();

    CaptureStderr();
    EXPECT_FALSE(shapes.drawBegin());
    EXPECT_EQ(GetCapturedStderr(),
              "ERROR: SimpleShapes::drawBegin() -- overlay --One or more IDs are 0 - "
              "arrayBufferID:0 elementArrayBufferID:0");
    // Restart is switched on ahead of the buffer check, so it is on after the refused call too;
    // drawEnd() switches it off, as checked further down.
    EXPECT_TRUE(glIsEnabled(GL_PRIMITIVE_RESTART));

    // Uploads what was recorded, so it has to follow the last endShape(); it also gives the
    // buffers the IDs that drawBegin() asks for.
    ASSERT_TRUE(shapes.build());
    YGL4::SimpleVertexColorShaders program("overlay program");
    CaptureStderr();
    const bool built = program.build();
    const std::string buildErrors = GetCapturedStderr();
    ASSERT_TRUE(built) << buildErrors;
    EXPECT_EQ(buildErrors, "");
    EXPECT_FALSE(program.build()) << "a second build does nothing";

    glViewport(0, 0, 64, 64);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    ASSERT_TRUE(shapes.drawBegin());
    ASSERT_TRUE(program.drawBegin(identity(), identity()));
    EXPECT_TRUE(shapes.drawShape("rows"));
    program.drawEnd();
    shapes.drawEnd();
    // The restart leaves the column between the two rows empty.
    EXPECT_EQ(pixelAt(32, 16), (std::array<unsigned char, 4>{255, 0, 0, 255}));
    EXPECT_EQ(pixelAt(32, 48), (std::array<unsigned char, 4>{0, 255, 0, 255}));
    // Without the restart, the strip would run from the right end of the red row to the left end
    // of the green one and cross this pixel at height 32.5. The blue dot also lies at the centre,
    // but only "rows" was drawn.
    EXPECT_EQ(pixelAt(32, 32), (std::array<unsigned char, 4>{0, 0, 0, 255}));

    // A translation in the model-view (row-vector: the last row) moves everything.
    Yhmat3<float> shift = identity();
    // Element 12 is the first of the fourth row. A shift of 0.5 is 16 pixels, which takes the dot
    // from column 32 to 48.
    shift.data()[12] = 0.5f;
    glClear(GL_COLOR_BUFFER_BIT);
    shapes.drawBegin();
    program.drawBegin(shift, identity());
    EXPECT_TRUE(shapes.drawShapes());
    program.drawEnd();
    shapes.drawEnd();
    EXPECT_EQ(pixelAt(48, 32), (std::array<unsigned char, 4>{0, 0, 255, 255}));
    EXPECT_EQ(pixelAt(10, 16)[0], 0) << "shifted right past x = -0.4";
    // The right end moves from 0.9 to 1.4, outside the view, so the red row now runs to the
    // frame's edge.
    EXPECT_EQ(pixelAt(60, 16)[0], 255);
    EXPECT_FALSE(glIsEnabled(GL_PRIMITIVE_RESTART));

    CaptureStderr();
    EXPECT_FALSE(shapes.drawShape("none"));
    EXPECT_EQ(GetCapturedStderr(), "ERROR: Shapes::drawGL() -- overlay -- No shape named 'none'\n");
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

    // Destroying resets the ID to 0, and drawBegin() goes by that ID to refuse the call.
    program.destroy();
    EXPECT_EQ(program.shaderProgramID(), 0u);
    CaptureStderr();
    EXPECT_FALSE(program.drawBegin(identity(), identity()));
    EXPECT_EQ(
        GetCapturedStderr(),
        "ERROR: ShadersBase::drawBegin() -- overlay program -- m_shaderProgramID is not valid (zero)\n");
}

TEST_F(GLTest, ProgramHolderReportsMissingUniformsAndBadShaders) {
    YGL4::ShadersBase holder("holder");
    CaptureStderr();
    // Shaders can be added only after startAddingShaders() has made the program.
    EXPECT_FALSE(holder.addShader(GL_VERTEX_SHADER, "void main(){}"));
    EXPECT_EQ(GetCapturedStderr(),
              "ERROR: ShadersBase::addShader() -- holder -- shaderProgramID is not valid (zero)\n");
    ASSERT_TRUE(holder.startAddingShaders());
    ASSERT_TRUE(holder.addShader(GL_VERTEX_SHADER, YGL4::SimpleVertexColorShaders::VertexShaderSrc));
    CaptureStderr();
    // A shader that fails to compile must not spoil the program: the good fragment shader added
    // next still links with the vertex shader from before.
    EXPECT_FALSE(holder.addShader(GL_FRAGMENT_SHADER, "#version 430 core\nvoid main() { broken }\n"));
    const std::string compileError = GetCapturedStderr();
    // Only the start is compared, since the rest is the driver's own log and differs between
    // machines.
    EXPECT_EQ(compileError.rfind("ERROR: ShadersBase::addShader() -- holder -- ", 0), 0u) << compileError;
    EXPECT_NE(compileError.find("NO_LOG"), 0u);
    ASSERT_TRUE(holder.addShader(GL_FRAGMENT_SHADER, YGL4::SimpleVertexColorShaders::FragmentShaderSrc));
    ASSERT_TRUE(holder.stopAddingShaders());
    EXPECT_TRUE(holder.build(nullptr));
    // The missing name stands in the middle on purpose. Registration stops there, so the first
    // uniform can be looked up afterwards, while the third gives -1 although the shader has it.
    const std::vector<std::string> names{"u_modelViewMat", "u_missing", "u_projectionMat"};
    CaptureStderr();
    EXPECT_FALSE(holder.build(&names));
    EXPECT_EQ(GetCapturedStderr(),
              "ERROR: ShadersBase::build() -- holder -- uniform shader variable named "
              "\"u_missing\" not found in shader program " +
                  std::to_string(holder.shaderProgramID()) + "\n");
    EXPECT_GE(holder.uniformShaderVariableLocation("u_modelViewMat"), 0);
    CaptureStderr();
    EXPECT_EQ(holder.uniformShaderVariableLocation("u_projectionMat"), -1);
    EXPECT_EQ(GetCapturedStderr(),
              "ERROR: ShadersBase::uniformShaderVariableLocation() -- holder -- uniform "
              "shader variable named \"u_projectionMat\" not registered\n");
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}
