/*
 * Wraps GL names in owners that delete just the names they generated themselves, and reports GL
 * errors through a replaceable handler. Binding follows a save and restore pattern: the current
 * binding is queried, remembered if it differs, and put back on unbind. Framebuffer attachment
 * calls work on whatever framebuffer is bound, so bind() has to come before them. Texture binding
 * runs through Binder, which stores the state to restore inside the texture object. Destructors of
 * owning objects call GL, so the context that holds the names must still be current then.
 */
#include "YgloObjects.h"

#include <GL/glu.h>

#include <cstdio>
#include <cstring>
#include <vector>
#include <stdexcept>
#include <string>

namespace Yglo {

namespace {

// A function-local static is built on first use, so the handler is ready even when called during
// static initialisation elsewhere.
ErrorHandler& handlerFunc() {
    static ErrorHandler handler = defaultHandler;
    return handler;
}

// Set after a successful check and not before, so a call that threw can be repeated once a context
// is current.
bool g_initialised = false;

}  // namespace

bool hasExtension(const char* name) {
    GLint count = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &count);
    for (GLint i = 0; i < count; ++i) {
        const auto* ext = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, GLuint(i)));
        if (ext && std::strcmp(ext, name) == 0) return true;
    }
    return false;
}

std::vector<std::pair<int, int>> RenderbufferObject::coverageModes() {
    std::vector<std::pair<int, int>> modes;
    if (!hasExtension("GL_NV_framebuffer_multisample_coverage")) return modes;
    GLint count = 0;
    glGetIntegerv(GL_MAX_MULTISAMPLE_COVERAGE_MODES_NV, &count);
    if (count <= 0) return modes;
    // The driver writes two ints per mode, so 2 modes fill 4 ints and become (pairs[0], pairs[1])
    // and (pairs[2], pairs[3]).
    std::vector<GLint> pairs(std::size_t(count) * 2u, 0);
    glGetIntegerv(GL_MULTISAMPLE_COVERAGE_MODES_NV, pairs.data());
    for (GLint i = 0; i < count; ++i) modes.emplace_back(pairs[2 * i], pairs[2 * i + 1]);
    return modes;
}

void initialise() {
    if (g_initialised) return;
    // Without a current context every entry point is a no-op and every query answers null; refuse that
    // rather than let drawing run into undefined results.
    const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    if (!version || !*version)
        throw std::runtime_error("Yglo::initialise() : GL initialisation failed : no current OpenGL context");
    g_initialised = true;
}

ErrorHandler errorHandler(ErrorHandler handler) {
    ErrorHandler previous = handlerFunc();
    // Null is replaced here, so the stored handler is never null and checkError() can call it
    // without a test.
    handlerFunc() = handler ? handler : defaultHandler;
    return previous;
}

// GL can hold several error flags at once and glGetError() clears one per call, hence the loop.
// The handler is fetched anew for each error, so one that installs another takes effect at the
// next error.
bool checkError(const char* file, long line) {
    bool any = false;
    // A lost context keeps answering GL_CONTEXT_LOST; bound the drain so that cannot spin forever.
    for (int guard = 0; guard < 1024; ++guard) {
        const GLenum code = glGetError();
        if (code == GL_NO_ERROR) break;
        any = true;
        const auto* text = reinterpret_cast<const char*>(gluErrorString(code));
        handlerFunc()(file, line, text ? text : "unknown");
    }
    return any;
}

void defaultHandler(const char* file, long line, const char* text) {
    std::printf("Yglo::checkError() : OpenGL Error - %s caught at %s:%ld\n", text, file, line);
    // Flushed at once so that the message is not lost in the buffer if the process dies soon
    // after.
    std::fflush(stdout);
}

const char* framebufferStatusName(unsigned status) {
    switch (status) {
        case 0x8219:
            return "GL_FRAMEBUFFER_UNDEFINED";
        case 0x8CD5:
            return "GL_FRAMEBUFFER_COMPLETE";
        case 0x8CD6:
            return "GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT";
        case 0x8CD7:
            return "GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT";
        case 0x8CD9:
            return "GL_FRAMEBUFFER_INCOMPLETE_DIMENSIONS_EXT";
        case 0x8CDA:
            return "FRAMEBUFFER_INCOMPLETE_FORMATS_EXT";
        case 0x8CDB:
            return "GL_FRAMEBUFFER_INCOMPLETE_DRAW_BUFFER";
        case 0x8CDC:
            return "GL_FRAMEBUFFER_INCOMPLETE_READ_BUFFER";
        case 0x8CDD:
            return "GL_FRAMEBUFFER_UNSUPPORTED";
        case 0x8D56:
            return "GL_FRAMEBUFFER_INCOMPLETE_MULTISAMPLE";
        default:
            return "unknown";
    }
}

// ---- framebuffers
// ------------------------------------------------------------------------------------------

FramebufferObject::FramebufferObject() : m_id(genFboId()), m_owned(true) {
    // The two names are equal here if generation left m_id at 0 while the default framebuffer was
    // bound; there is nothing to create then. Otherwise the caller's binding is back in place on
    // return, and m_switched stays false, so unbind() does nothing until bind() has switched.
    GLint current = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &current);
    if (unsigned(current) == m_id) return;
    m_savedBinding = unsigned(current);
    // Binding a fresh name once is what makes it a framebuffer object.
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, m_id);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, m_savedBinding);
}

FramebufferObject::FramebufferObject(unsigned id) : m_id(id), m_owned(false) {}

FramebufferObject::~FramebufferObject() {
    if (m_owned && m_id) glDeleteFramebuffersEXT(1, &m_id);
}

unsigned FramebufferObject::genFboId() {
    GLuint id = 0;
    glGenFramebuffersEXT(1, &id);
    return id;
}

// Attaches to the bound framebuffer, not to m_id by itself. zOffset picks the slice of a 3D
// texture and is ignored for other targets; a cube map needs one of its face targets here.
void FramebufferObject::attachTexture(unsigned texture, unsigned textureTarget, unsigned attachment,
                                      int level, int zOffset) {
    if (textureTarget == GL_TEXTURE_1D)
        glFramebufferTexture1DEXT(GL_FRAMEBUFFER_EXT, attachment, GL_TEXTURE_1D, texture, level);
    else if (textureTarget == GL_TEXTURE_3D)
        glFramebufferTexture3DEXT(GL_FRAMEBUFFER_EXT, attachment, GL_TEXTURE_3D, texture, level, zOffset);
    else
        glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, attachment, textureTarget, texture, level);
}

int FramebufferObject::getFboParam(unsigned attachment, unsigned parameter) const {
    GLint value = 0;
    glGetFramebufferAttachmentParameterivEXT(GL_FRAMEBUFFER_EXT, attachment, parameter, &value);
    return value;
}

void FramebufferObject::attachRenderBuffer(unsigned renderbuffer, unsigned attachment, bool force) {
    // Skips the attach when this renderbuffer is already in place; force saves the two queries and
    // attaches regardless.
    if (!force && getFboParam(attachment, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE_EXT) == GL_RENDERBUFFER_EXT &&
        unsigned(getFboParam(attachment, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME_EXT)) == renderbuffer)
        return;
    glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, attachment, GL_RENDERBUFFER_EXT, renderbuffer);
}

// Asks what kind of object is attached and detaches it with the matching call; an empty attachment
// point is left alone. GL ignores the texture target when the name is 0, so the 2D call also
// detaches other kinds of texture.
void FramebufferObject::unattach(unsigned attachment) {
    const int type = getFboParam(attachment, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE_EXT);
    if (type == GL_TEXTURE)
        attachTexture(0, GL_TEXTURE_2D, attachment, 0, 0);
    else if (type == GL_RENDERBUFFER_EXT)
        attachRenderBuffer(0, attachment, true);
}

void FramebufferObject::unattach() {
    GLint n = 0;
    glGetIntegerv(GL_MAX_COLOR_ATTACHMENTS_EXT, &n);
    for (GLint i = 0; i < n; ++i) unattach(unsigned(GL_COLOR_ATTACHMENT0_EXT + i));
    unattach(GL_DEPTH_ATTACHMENT_EXT);
    unattach(GL_STENCIL_ATTACHMENT_EXT);
}

// Remembers the bound framebuffer only when it differs: with 3 bound and m_id 7, 3 is saved and
// unbind() returns to it; with 7 already bound, unbind() does nothing. There is one saved slot, so
// bind() and unbind() on the same object must not be nested.
void FramebufferObject::bind() {
    GLint current = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &current);
    m_switched = unsigned(current) != m_id;
    if (!m_switched) return;
    m_savedBinding = unsigned(current);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, m_id);
}

void FramebufferObject::unbind() {
    if (!m_switched) return;
    m_switched = false;
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, m_savedBinding);
}

// ---- renderbuffers
// -----------------------------------------------------------------------------------------

RenderbufferObject::RenderbufferObject(unsigned id) : m_id(id), m_owned(false) {}

RenderbufferObject::RenderbufferObject(unsigned internalFormat, int width, int height, int samples,
                                       int coverageSamples)
    : m_id(genRboId()), m_owned(true) {
    GLint current = 0;
    glGetIntegerv(GL_RENDERBUFFER_BINDING_EXT, &current);
    const bool bound = unsigned(current) != m_id;
    if (bound) glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, m_id);
    // Picks the richest storage on offer. Samples 4 with coverage 16 use the coverage call where
    // the NV extension exists, plain 4-sample storage where just the EXT one does, and
    // single-sample storage without either, with no error raised.
    if (hasExtension("GL_NV_framebuffer_multisample_coverage") && coverageSamples != 0)
        glRenderbufferStorageMultisampleCoverageNV(GL_RENDERBUFFER_EXT, coverageSamples, samples,
                                                   internalFormat, width, height);
    else if (samples != 0 && (hasExtension("GL_NV_framebuffer_multisample_coverage") ||
                              hasExtension("GL_EXT_framebuffer_multisample")))
        glRenderbufferStorageMultisampleEXT(GL_RENDERBUFFER_EXT, samples, internalFormat, width, height);
    else
        glRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, internalFormat, width, height);
    if (bound) glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, 0);
}

RenderbufferObject::~RenderbufferObject() {
    if (m_owned && m_id) glDeleteRenderbuffersEXT(1, &m_id);
}

unsigned RenderbufferObject::genRboId() {
    GLuint id = 0;
    glGenRenderbuffersEXT(1, &id);
    return id;
}

// ---- textures
// ----------------------------------------------------------------------------------------------

TextureObject::TextureObject(unsigned target) : m_target(target), m_id(genTexId()), m_owned(true) {}

TextureObject::TextureObject(unsigned target, unsigned id) : m_target(target), m_id(id), m_owned(false) {}

TextureObject::~TextureObject() {
    if (m_owned && m_id) glDeleteTextures(1, &m_id);
}

unsigned TextureObject::genTexId() {
    GLuint id = 0;
    glGenTextures(1, &id);
    return id;
}

// Reads the binding of the active texture unit. A target not listed gives 0, the same answer as
// when no texture is bound.
unsigned TextureObject::currentTexBinding(unsigned target) {
    GLenum query = 0;
    switch (target) {
        case GL_TEXTURE_1D:
            query = GL_TEXTURE_BINDING_1D;
            break;
        case GL_TEXTURE_2D:
            query = GL_TEXTURE_BINDING_2D;
            break;
        case GL_TEXTURE_3D:
            query = GL_TEXTURE_BINDING_3D;
            break;
        case GL_TEXTURE_RECTANGLE:
            query = GL_TEXTURE_BINDING_RECTANGLE;
            break;
        case GL_TEXTURE_CUBE_MAP:
            query = GL_TEXTURE_BINDING_CUBE_MAP;
            break;
        case GL_TEXTURE_2D_MULTISAMPLE:
            query = GL_TEXTURE_BINDING_2D_MULTISAMPLE;
            break;
        default:
            return 0;
    }
    GLint id = 0;
    glGetIntegerv(query, &id);
    return unsigned(id);
}

void TextureObject::unbind() const {
    // The unit must be switched first because glBindTexture() acts on the active one. That unit
    // stays active afterwards.
    glActiveTexture(GLenum(m_savedActiveUnit));
    glBindTexture(m_target, m_savedBinding);
    m_savedActiveUnit = GL_TEXTURE0;
}

Binder<TextureObject>& Binder<TextureObject>::operator=(const TextureObject& texture) {
    if (m_bound == &texture) return *this;
    // The old texture is released before the state is read, so the query below sees the restored
    // binding. Releasing also activates the unit the old texture was bound on, and the new one
    // lands there.
    if (m_bound) m_bound->unbind();
    const unsigned current = TextureObject::currentTexBinding(texture.m_target);
    if (current == texture.m_id) {
        // Already bound by someone else: the binder takes no hold, so its destructor leaves the
        // binding alone and bound() answers null.
        m_bound = nullptr;
        return *this;
    }
    // The state to restore lives in the texture, so one texture must not be held by two binders on
    // different units. The binder keeps a plain pointer, so the texture has to outlive it.
    texture.m_savedBinding = current;
    m_bound = &texture;
    GLint unit = GL_TEXTURE0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &unit);
    texture.m_savedActiveUnit = unit;
    glBindTexture(texture.m_target, texture.m_id);
    return *this;
}

}  // namespace Yglo
