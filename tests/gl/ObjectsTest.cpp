// Framebuffers, renderbuffers, textures and the texture binder on the real context.

#include <vector>

#include "GLTestSupport.h"
#include "YGLMavoSnapshot.h"
#include "YgloObjects.h"

using gltest::GLTest;
using gltest::MessageCapture;

namespace {

// Drives the framebuffer, renderbuffer, texture and binder wrappers, then asks the GL itself for
// the bindings, attachments and pixels that result. Most tests set up a binding of their own
// first, so that a wrapper restoring it can be told from one that resets to 0. The last tests
// cover a snapshot that has no usable GLX context and the defaults of a plain data type.
GLint integer(GLenum what) {
    GLint v = 0;
    glGetIntegerv(what, &v);
    return v;
}

// Answers for the renderbuffer bound at the moment, so the caller has to bind the one it asks
// about first.
GLint renderbufferParam(GLenum what) {
    GLint v = 0;
    glGetRenderbufferParameterivEXT(GL_RENDERBUFFER_EXT, what, &v);
    return v;
}

}  // namespace

// Runs without the GL fixture, as the lookup works from the number alone. 0x8CD8 lies between two
// named codes and must still give "unknown".
TEST(FramebufferStatusNames, FollowTheTable) {
    const struct {
        unsigned status;
        const char* name;
    } table[] = {
        {0x8219, "GL_FRAMEBUFFER_UNDEFINED"},
        {0x8CD5, "GL_FRAMEBUFFER_COMPLETE"},
        {0x8CD6, "GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT"},
        {0x8CD7, "GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT"},
        {0x8CD9, "GL_FRAMEBUFFER_INCOMPLETE_DIMENSIONS_EXT"},
        {0x8CDA, "FRAMEBUFFER_INCOMPLETE_FORMATS_EXT"},
        {0x8CDB, "GL_FRAMEBUFFER_INCOMPLETE_DRAW_BUFFER"},
        {0x8CDC, "GL_FRAMEBUFFER_INCOMPLETE_READ_BUFFER"},
        {0x8CDD, "GL_FRAMEBUFFER_UNSUPPORTED"},
        {0x8D56, "GL_FRAMEBUFFER_INCOMPLETE_MULTISAMPLE"},
        {0x8CD8, "unknown"},
        {0, "unknown"},
    };
    for (const auto& row : table)
        EXPECT_STREQ(Yglo::framebufferStatusName(row.status), row.name) << row.status;
}

TEST_F(GLTest, FramebufferRendersIntoItsTextureAndPutsTheOldBindingBack) {
    // With a non-zero framebuffer bound outside, putting the old binding back differs from binding
    // 0.
    Yglo::FramebufferObject outer;
    outer.bind();
    ASSERT_EQ(unsigned(integer(GL_FRAMEBUFFER_BINDING_EXT)), outer.id());
    {
        // A new framebuffer leaves the binding it found in force.
        Yglo::FramebufferObject fbo;
        EXPECT_NE(fbo.id(), 0u);
        EXPECT_EQ(unsigned(integer(GL_FRAMEBUFFER_BINDING_EXT)), outer.id());
        // A name from glGenFramebuffers counts as a framebuffer only once it has been bound, so
        // construction has done more than reserve a name, yet the outer binding is intact.
        EXPECT_TRUE(glIsFramebufferEXT(fbo.id()));

        Yglo::TextureObject colour(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, colour.id());
        // The null pointer allocates 8 x 8 texels without filling them. The attachment needs this
        // storage, or the framebuffer would not be complete.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 8, 8, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glBindTexture(GL_TEXTURE_2D, 0);

        // bind records the framebuffer it replaces, here outer, and unbind goes back to that one.
        fbo.bind();
        EXPECT_EQ(fbo.savedBinding(), outer.id());
        fbo.attachTexture(colour.id(), GL_TEXTURE_2D, GL_COLOR_ATTACHMENT0_EXT);
        EXPECT_STREQ(Yglo::framebufferStatusName(glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT)),
                     "GL_FRAMEBUFFER_COMPLETE");
        glViewport(0, 0, 8, 8);
        glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        std::vector<unsigned char> pixels(8 * 8 * 4);
        glReadPixels(0, 0, 8, 8, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        EXPECT_EQ(pixels[0], 0);
        EXPECT_EQ(pixels[1], 255);
        // Green of the last of the 64 pixels, byte 4 * 63 + 1 = 253, shows that the clear covered
        // the whole texture.
        EXPECT_EQ(pixels[4 * 63 + 1], 255);

        // Unattaching a texture goes through the 2D entry point with texture 0; an empty slot is left alone.
        EXPECT_EQ(fbo.getFboParam(GL_COLOR_ATTACHMENT0_EXT, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE_EXT),
                  GL_TEXTURE);
        fbo.unattach();
        EXPECT_EQ(fbo.getFboParam(GL_COLOR_ATTACHMENT0_EXT, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE_EXT),
                  GL_NONE);
        // A framebuffer with no attachment at all is incomplete, which confirms that unattach left
        // nothing behind.
        EXPECT_STREQ(Yglo::framebufferStatusName(glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT)),
                     "GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT");
        fbo.unbind();
        EXPECT_EQ(unsigned(integer(GL_FRAMEBUFFER_BINDING_EXT)), outer.id());
    }
    // outer was bound over the default framebuffer, so its unbind ends at 0. The inner one must be
    // unbound first for the saved bindings to unwind in order.
    outer.unbind();
    EXPECT_EQ(integer(GL_FRAMEBUFFER_BINDING_EXT), 0);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(GLTest, RenderbufferCreationLeavesNoneBoundAndAttachesToTheFramebuffer) {
    GLuint other = 0;
    glGenRenderbuffersEXT(1, &other);
    // Bound beforehand so that the 0 read below is the constructor's doing. Unlike the framebuffer
    // wrapper, this one does not put the old binding back.
    glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, other);
    Yglo::RenderbufferObject depth(GL_DEPTH_COMPONENT24, 8, 8);
    EXPECT_EQ(integer(GL_RENDERBUFFER_BINDING_EXT), 0);
    glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, depth.id());
    EXPECT_EQ(renderbufferParam(GL_RENDERBUFFER_WIDTH_EXT), 8);
    glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, 0);

    Yglo::FramebufferObject fbo;
    fbo.bind();
    fbo.attachRenderBuffer(depth.id(), GL_DEPTH_ATTACHMENT_EXT);
    EXPECT_EQ(unsigned(fbo.getFboParam(GL_DEPTH_ATTACHMENT_EXT, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME_EXT)),
              depth.id());
    // Given an attachment point, unattach clears that slot alone.
    fbo.unattach(GL_DEPTH_ATTACHMENT_EXT);
    EXPECT_EQ(fbo.getFboParam(GL_DEPTH_ATTACHMENT_EXT, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE_EXT), GL_NONE);
    fbo.unbind();
    // Generated by hand, with no wrapper to delete it.
    glDeleteRenderbuffersEXT(1, &other);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(GLTest, MultisampleRenderbufferFallsBackWithoutCoverageSampling) {
    // llvmpipe has the plain multisample extension but not NVIDIA's coverage form: 8 coverage and 4 colour
    // samples give 4-sample storage.
    Yglo::RenderbufferObject colour(GL_RGBA8, 16, 16, 4, 8);
    glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, colour.id());
    // The GL may allocate more samples than requested, hence at least 4 and not exactly 4.
    EXPECT_GE(renderbufferParam(GL_RENDERBUFFER_SAMPLES_EXT), 4);
    glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, 0);
    Yglo::RenderbufferObject single(GL_RGBA8, 16, 16);
    glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, single.id());
    // Without sample arguments the storage is single-sampled, which the GL reports as 0 samples.
    EXPECT_EQ(renderbufferParam(GL_RENDERBUFFER_SAMPLES_EXT), 0);
    glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, 0);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(GLTest, BinderSavesAndRestoresUnitAndBinding) {
    Yglo::TextureObject a(GL_TEXTURE_2D), b(GL_TEXTURE_2D), previous(GL_TEXTURE_2D);
    // A unit other than the default, so a binder that lost the unit would be caught.
    glActiveTexture(GL_TEXTURE3);
    glBindTexture(GL_TEXTURE_2D, previous.id());
    {
        Yglo::Binder<Yglo::TextureObject> binder;
        binder = a;
        EXPECT_EQ(binder.bound(), &a);
        EXPECT_EQ(Yglo::TextureObject::currentTexBinding(GL_TEXTURE_2D), a.id());
        // A second texture first restores the first one's unit and binding, then binds on that unit.
        glActiveTexture(GL_TEXTURE1);
        // Unit 1 is active here, yet b lands on unit 3, because undoing a makes unit 3 active
        // again before b is bound.
        binder = b;
        EXPECT_EQ(integer(GL_ACTIVE_TEXTURE), GL_TEXTURE3);
        EXPECT_EQ(Yglo::TextureObject::currentTexBinding(GL_TEXTURE_2D), b.id());
        glActiveTexture(GL_TEXTURE1);
        // Unit 1 was only the active unit at the time of the assignment and received no texture.
        EXPECT_EQ(Yglo::TextureObject::currentTexBinding(GL_TEXTURE_2D), 0u);
        glActiveTexture(GL_TEXTURE3);
    }
    glActiveTexture(GL_TEXTURE3);
    // Undoing a before binding b means that the binding saved for b is previous and not a, so the
    // binder's destructor brings back the original texture.
    EXPECT_EQ(Yglo::TextureObject::currentTexBinding(GL_TEXTURE_2D), previous.id());
    {
        // Already bound on the active unit: nothing is bound or saved, and nothing is undone.
        Yglo::Binder<Yglo::TextureObject> binder;
        binder = previous;
        // A null bound() means that the binder holds nothing to restore, so its destructor leaves
        // previous in place.
        EXPECT_EQ(binder.bound(), nullptr);
    }
    EXPECT_EQ(Yglo::TextureObject::currentTexBinding(GL_TEXTURE_2D), previous.id());
    EXPECT_EQ(Yglo::TextureObject::currentTexBinding(GL_TEXTURE_BUFFER), 0u);
    // Cleared while unit 3 is still active; after the switch to unit 0 this call would miss the
    // binding.
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTexture(GL_TEXTURE0);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(GLTest, WrappedNamesOutliveTheirWrappers) {
    GLuint tex = 0, fbo = 0;
    glGenTextures(1, &tex);
    // A generated name becomes a texture only when first bound. Without this, glIsTexture would be
    // false below whatever the wrapper did. The framebuffer gets the same treatment.
    glBindTexture(GL_TEXTURE_2D, tex);
    glBindTexture(GL_TEXTURE_2D, 0);
    glGenFramebuffersEXT(1, &fbo);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, fbo);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    { Yglo::TextureObject wrapped(GL_TEXTURE_2D, tex); }
    { Yglo::FramebufferObject wrapped(fbo); }
    // A wrapper built around an existing name does not own it, so the caller still has to delete
    // it, as the end of this test does.
    EXPECT_TRUE(glIsTexture(tex));
    EXPECT_TRUE(glIsFramebufferEXT(fbo));
    unsigned owned = 0;
    {
        Yglo::TextureObject texture(GL_TEXTURE_2D);
        owned = texture.id();
        glBindTexture(GL_TEXTURE_2D, owned);
        glBindTexture(GL_TEXTURE_2D, 0);
        EXPECT_TRUE(glIsTexture(owned));
    }
    // A name that the wrapper generated itself is deleted with it.
    EXPECT_FALSE(glIsTexture(owned));
    glDeleteTextures(1, &tex);
    glDeleteFramebuffersEXT(1, &fbo);
}

// Before any capture, push and pop refuse by returning false, and asking for validity writes no
// error.
TEST(GLSnapshot, UncapturedIsInvalidAndSilent) {
    MessageCapture capture;
    YGLMavoSnapshot snapshot;
    EXPECT_FALSE(snapshot.valid(true));
    EXPECT_FALSE(snapshot.push());
    EXPECT_FALSE(snapshot.pop());
    EXPECT_EQ(capture.errors(), "");
}

TEST_F(GLTest, SnapshotWithoutAGlxContextReportsOnceAndSwitchesNothing) {
    // The offscreen context is EGL's, so there is no current GLX display to capture.
    MessageCapture capture;
    YGLMavoSnapshot snapshot;
    EXPECT_FALSE(snapshot.capture());
    EXPECT_EQ(capture.errors(), "YGLMavoSnapshot::valid() - Captured GLX context is invalid.\n");
    EXPECT_FALSE(snapshot.valid(false));
    // The same single line as before: asking again after a failed capture adds no second report.
    EXPECT_EQ(capture.errors(), "YGLMavoSnapshot::valid() - Captured GLX context is invalid.\n");
    // bound() is true even though the capture failed, so it cannot stand in for valid().
    EXPECT_TRUE(snapshot.bound());
    EXPECT_FALSE(snapshot.push());
    EXPECT_FALSE(snapshot.pop());
    // A version string needs a current context, so the refused push and pop left it alone.
    EXPECT_NE(glGetString(GL_VERSION), nullptr) << "the EGL context is still current";
}

TEST(GLSurfaceData, Defaults) {
    // Declared without an initialiser, so the values checked have to come from the type's own
    // defaults.
    YGLMavoSubdGLSLData data;
    EXPECT_FALSE(data.surfaceShadingEnabled);
    EXPECT_FLOAT_EQ(data.shadowWeight, 0.1f);
}
