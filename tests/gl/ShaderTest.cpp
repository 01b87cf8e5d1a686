// Shaders, programs and program sharing, compiled and linked by Mesa.
#include <memory>
#include <stdexcept>

#include "GLTestSupport.h"
#include "YGLMavo.h"
#include "YgloShader.h"

using gltest::GLTest;
using Yglo::Shader;
using Yglo::ShaderProgram;

namespace {

// Small GLSL 1.20 sources take shaders and programs through their states. A program is dirty when
// built from shaders, after a new source and after a detach, and it becomes clean by linking,
// which compiles the shaders that need it. Binding links on demand, and a failed compile or link
// throws and leaves the program dirty. The later tests share programs through a manager that
// doesn't keep them alive, and the last one checks plain text handling without a context.
const char* kVertex =
    "#version 120\n"
    "attribute float aScale;\n"
    "void main() { gl_Position = gl_ModelViewProjectionMatrix * (gl_Vertex * aScale); }\n";
const char* kFragment =
    "#version 120\n"
    "uniform vec4 uColour;\n"
    "void main() { gl_FragColor = uColour; }\n";

std::shared_ptr<Shader> makeShader(unsigned type, const char* text) {
    auto shader = std::make_shared<Shader>(type);
    // The null length array means the text is read up to its terminating zero. Nothing is compiled
    // here; that waits for a link.
    shader->source(1, &text, nullptr);
    return shader;
}

}  // namespace

TEST_F(GLTest, ProgramLinksLazilyAndDrawsWithItsUniform) {
    auto vs = makeShader(GL_VERTEX_SHADER, kVertex);
    auto fs = makeShader(GL_FRAGMENT_SHADER, kFragment);
    ShaderProgram program({vs, fs});
    EXPECT_TRUE(program.isDirty());
    EXPECT_TRUE(vs->needsCompile());
    {
        // The constructor compiles, links and makes the program current. The end of the scope puts
        // the earlier program back, which the check after the block relies on.
        Yglo::ProgramBinding binding(program);
        EXPECT_FALSE(program.isDirty());
        EXPECT_FALSE(vs->needsCompile());
        EXPECT_EQ(glGetHandleARB(GL_PROGRAM_OBJECT_ARB), program.object().handle());
        const auto* colour = program.uniformLocation("uColour");
        EXPECT_EQ(program.uniformLocation("uColour"), colour) << "one record per name";
        EXPECT_GE(colour->location(), 0);
        // location() above ran the query and cleared the flag, so the order of these two checks
        // matters.
        EXPECT_FALSE(colour->m_dirty);
        EXPECT_GE(program.attributeLocation("aScale")->location(), 0);
        // An unknown name still gives a record, with location -1 as in GL, never a null pointer.
        EXPECT_EQ(program.uniformLocation("notThere")->location(), -1);

        // Draw a full-viewport quad with the uniform colour and read it back.
        glUniform4fARB(colour->location(), 1.0f, 0.5f, 0.0f, 1.0f);
        // An attribute that was never set has the value 0 in x, which would scale each vertex to
        // nothing and leave the clear colour in the pixel.
        glVertexAttrib1fARB(GLuint(program.attributeLocation("aScale")->location()), 1.0f);
        glViewport(0, 0, 16, 16);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glBegin(GL_QUADS);
        glVertex2f(-1, -1);
        glVertex2f(1, -1);
        glVertex2f(1, 1);
        glVertex2f(-1, 1);
        glEnd();
        unsigned char pixel[4] = {};
        glReadPixels(8, 8, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
        EXPECT_EQ(pixel[0], 255);
        // 0.5 * 255 is 127.5, which may be stored as 127 or 128.
        EXPECT_NEAR(pixel[1], 128, 1);
        EXPECT_EQ(pixel[2], 0);
    }
    EXPECT_EQ(glGetHandleARB(GL_PROGRAM_OBJECT_ARB), 0u) << "the previous program is current again";

    // A new source relinks, and the cached locations are queried again.
    const auto* colour = program.uniformLocation("uColour");
    // The text is the same as before: setting a source marks the program dirty without comparing
    // contents.
    fs->source(1, &kFragment, nullptr);
    EXPECT_TRUE(program.isDirty());
    { Yglo::ProgramBinding binding(program); }
    EXPECT_FALSE(program.isDirty());
    // Relinking only marks the record. The next location() call queries again and clears the mark,
    // so the flag has to be read before it.
    EXPECT_TRUE(colour->m_dirty);
    EXPECT_GE(colour->location(), 0);
    EXPECT_FALSE(colour->m_dirty);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(GLTest, SharedShaderMarksEveryProgramThatUsesIt) {
    auto vs = makeShader(GL_VERTEX_SHADER, kVertex);
    auto fs1 = makeShader(GL_FRAGMENT_SHADER, kFragment);
    auto fs2 = makeShader(GL_FRAGMENT_SHADER, "#version 120\nvoid main() { gl_FragColor = vec4(1.0); }\n");
    ShaderProgram a({vs, fs1}), b({vs, fs2});
    a.link();
    b.link();
    EXPECT_FALSE(a.isDirty());
    EXPECT_FALSE(b.isDirty());
    vs->source(1, &kVertex, nullptr);
    EXPECT_TRUE(a.isDirty());
    EXPECT_TRUE(b.isDirty());
    a.link();
    EXPECT_FALSE(vs->needsCompile()) << "compiled once by the first link";
    b.link();
    EXPECT_FALSE(b.isDirty());

    // Attaching what is attached, or nothing, changes nothing; so does detaching a stranger.
    a.attach(vs);
    a.attach(nullptr);
    // fs2 is attached to b only, so a has nothing to remove and stays clean.
    a.unattach(fs2);
    EXPECT_FALSE(a.isDirty());
    a.unattach(fs1);
    EXPECT_TRUE(a.isDirty());
    EXPECT_EQ(a.shaders().size(), 1u);
    std::vector<Yglo::Handle> attached;
    // No link has run since the detach, so this shows that detaching reaches the GL object at
    // once.
    a.object().attached(std::back_inserter(attached));
    ASSERT_EQ(attached.size(), 1u);
    EXPECT_EQ(attached[0], vs->object().handle());
    a.unattach();
    attached.clear();
    a.object().attached(std::back_inserter(attached));
    EXPECT_TRUE(attached.empty());
    EXPECT_TRUE(a.shaders().empty());
}

TEST_F(GLTest, EmptyProgramIsNeverDirty) {
    // The null entry is dropped and leaves an empty set. Linking that is allowed and does nothing
    // that would make the program dirty.
    ShaderProgram program(ShaderProgram::ShaderSet{nullptr});
    EXPECT_FALSE(program.isDirty());
    EXPECT_TRUE(program.shaders().empty());
    program.link();
    EXPECT_FALSE(program.isDirty());
}

TEST_F(GLTest, CompileFailureNumbersTheSourceLines) {
    auto fs = makeShader(GL_FRAGMENT_SHADER, "#version 120\nvoid main() {\n  gl_FragColor = nope;\n}\n");
    ShaderProgram program({fs});
    try {
        program.link();
        FAIL() << "a bad shader compiled";
    } catch (const std::runtime_error& e) {
        const std::string text = e.what();
        const std::string head =
            "Yglo::Shader::compile() : FAILED TO COMPILE SHADER\n\n"
            "1\t|#version 120\n2\t|void main() {\n3\t|  gl_FragColor = nope;\n4\t|}\n\n";
        // The numbered listing is compared exactly, but the info log comes from the driver, so
        // only the offending name is looked for, and only after the listing, which contains it
        // too.
        EXPECT_EQ(text.substr(0, head.size()), head);
        EXPECT_NE(text.find("nope", head.size()), std::string::npos) << "the info log follows: " << text;
        EXPECT_EQ(text.find("5\t|"), std::string::npos);
    }
    // A failed compile keeps both marks set, so neither object passes for ready.
    EXPECT_TRUE(fs->needsCompile());
    EXPECT_TRUE(program.isDirty());
}

TEST_F(GLTest, LinkFailureCarriesTheLog) {
    // Declared but never defined: compiles, fails to link.
    auto vs = makeShader(GL_VERTEX_SHADER,
                         "#version 120\nvec4 missing();\nvoid main() { gl_Position = missing(); }\n");
    ShaderProgram program({vs});
    try {
        program.link();
        FAIL() << "the program linked";
    } catch (const std::runtime_error& e) {
        const std::string text = e.what();
        const std::string head = "Yglo::ShaderProgram::link() : FAILED TO LINK SHADER PROGRAM\n\n";
        EXPECT_EQ(text.substr(0, head.size()), head);
        // One character beyond the heading, such as a lone newline, does not count as a log.
        EXPECT_GT(text.size(), head.size() + 1) << "with the info log";
    }
    EXPECT_TRUE(program.isDirty());
}

TEST_F(GLTest, ManagerSharesOneProgramPerShaderSetAndForgetsIt) {
    Yglo::ShaderProgramManager manager;
    auto vs = makeShader(GL_VERTEX_SHADER, kVertex);
    auto fs = makeShader(GL_FRAGMENT_SHADER, kFragment);
    const ShaderProgram::ShaderSet set{vs, fs};
    auto p1 = manager.get(set);
    // The key is a set, so the order in which the shaders are listed makes no difference.
    auto p2 = manager.get(ShaderProgram::ShaderSet{fs, vs});
    EXPECT_EQ(p1, p2);
    EXPECT_EQ(manager.size(), 1u);
    auto other = manager.get(ShaderProgram::ShaderSet{vs});
    EXPECT_NE(other, p1);
    EXPECT_EQ(manager.size(), 2u);
    // The manager holds no owning reference. Its count stays at 2 until both pointers are gone,
    // then drops to 1 for the program that other still holds.
    p1.reset();
    p2.reset();
    EXPECT_EQ(manager.size(), 1u);
    auto p3 = manager.get(set);
    EXPECT_TRUE(p3->isDirty()) << "a fresh program";
    EXPECT_NO_THROW(p3->link());
}

TEST_F(GLTest, ProgramsOutliveTheirManager) {
    std::shared_ptr<const ShaderProgram> kept;
    {
        Yglo::ShaderProgramManager manager;
        kept = manager.get(ShaderProgram::ShaderSet{makeShader(GL_VERTEX_SHADER, kVertex)});
    }
    // The shader was a temporary in the call above, so linking here also shows that the program
    // keeps its shaders alive.
    EXPECT_NO_THROW(kept->link());
    kept.reset();  // must not touch the destroyed manager (the sanitizer build checks this)
}

TEST(FixVersionDirective, MovesTheFirstVersionLineToTheTop) {
    // The first version line is copied to the top, and each version line in the body is commented
    // out, so in the last row 120 wins over the later 130. Text that isn't empty ends up with a
    // newline. An indented directive is not recognised and stays as it is.
    const struct {
        const char* in;
        const char* out;
    } table[] = {
        {"", ""},
        {"#version 120", "#version 120\n//#version 120\n"},
        {"#define A 1\n#version 120\nvoid main(){}",
         "#version 120\n#define A 1\n//#version 120\nvoid main(){}\n"},
        {"#version 130\nx\n", "#version 130\n//#version 130\nx\n"},
        {"  #version 120\nx", "  #version 120\nx\n"},
        {"#define A\n#version 120\n#version 130\n",
         "#version 120\n#define A\n//#version 120\n//#version 130\n"},
        {"no version", "no version\n"},
    };
    for (const auto& row : table) EXPECT_EQ(Yglo::FixVersionDirective(row.in), row.out) << row.in;
}
