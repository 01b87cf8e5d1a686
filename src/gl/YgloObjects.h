#pragma once
// Thin owners of OpenGL objects shared by every GL user of the viewport drawing: framebuffers,
// renderbuffers, textures with a scoped binder, one-time start-up and a replaceable GL error handler.
// Every call acts on the context current on the calling thread.
#include <GL/gl.h>

#include <utility>
#include <vector>

namespace Yglo {

using ErrorHandler = void (*)(const char* file, long line, const char* text);

/// Checks that a GL context is current and its entry points answer; throws std::runtime_error otherwise.
/// Later calls after a success return at once.
void initialise();
/// Installs `handler` (null restores the default) and returns the previous one.
ErrorHandler errorHandler(ErrorHandler handler);
/// Drains the GL error queue through the current handler; true when at least one error was taken.
bool checkError(const char* file, long line);
/// Writes "Yglo::checkError() : OpenGL Error - <text> caught at <file>:<line>" to standard output.
void defaultHandler(const char* file, long line, const char* text);
/// True when the current context offers the extension.
bool hasExtension(const char* name);
/// The name failure messages give a framebuffer status.
const char* framebufferStatusName(unsigned status);

class FramebufferObject {
public:
    FramebufferObject();
    explicit FramebufferObject(unsigned id);
    ~FramebufferObject();
    FramebufferObject(const FramebufferObject&) = delete;
    FramebufferObject& operator=(const FramebufferObject&) = delete;

    static unsigned genFboId();
    unsigned id() const { return m_id; }
    void attachTexture(unsigned texture, unsigned textureTarget, unsigned attachment, int level = 0,
                       int zOffset = 0);
    int getFboParam(unsigned attachment, unsigned parameter) const;
    void attachRenderBuffer(unsigned renderbuffer, unsigned attachment, bool force = false);
    void unattach(unsigned attachment);
    void unattach();
    void bind();
    void unbind();
    unsigned savedBinding() const { return m_savedBinding; }

private:
    unsigned m_id;
    bool m_owned;
    unsigned m_savedBinding = 0;
    bool m_switched = false;
};

class RenderbufferObject {
public:
    explicit RenderbufferObject(unsigned id);
    RenderbufferObject(unsigned internalFormat, int width, int height, int samples = 0,
                       int coverageSamples = 0);
    ~RenderbufferObject();
    RenderbufferObject(const RenderbufferObject&) = delete;
    RenderbufferObject& operator=(const RenderbufferObject&) = delete;

    static unsigned genRboId();
    unsigned id() const { return m_id; }
    /// Appends the (coverage samples, colour samples) modes of NVIDIA's coverage multisampling; nothing
    /// without the extension.
    template <class Out>
    static void multisampleRboCoverageModes(Out out) {
        for (const auto& mode : coverageModes()) *out++ = mode;
    }
    static std::vector<std::pair<int, int>> coverageModes();

private:
    unsigned m_id;
    bool m_owned;
};

class TextureObject {
public:
    explicit TextureObject(unsigned target);
    TextureObject(unsigned target, unsigned id);
    ~TextureObject();
    TextureObject(const TextureObject&) = delete;
    TextureObject& operator=(const TextureObject&) = delete;

    static unsigned genTexId();
    static unsigned currentTexBinding(unsigned target);
    unsigned target() const { return m_target; }
    unsigned id() const { return m_id; }
    void unbind() const;

private:
    template <class T>
    friend class Binder;
    unsigned m_target;
    unsigned m_id;
    bool m_owned;
    mutable int m_savedActiveUnit = GL_TEXTURE0;
    mutable unsigned m_savedBinding = 0;
};

/// Keeps one object bound for its lifetime; callers destroy binders in reverse order of binding.
template <class T>
class Binder;

template <>
class Binder<TextureObject> {
public:
    Binder() = default;
    ~Binder() {
        if (m_bound) m_bound->unbind();
    }
    Binder(const Binder&) = delete;
    Binder& operator=(const Binder&) = delete;
    Binder& operator=(const TextureObject& texture);
    const TextureObject* bound() const { return m_bound; }

private:
    const TextureObject* m_bound = nullptr;
};

}  // namespace Yglo
