#pragma once
// Remembers one GLX context so GL objects can be read or deleted in the context that made them, whatever
// context the host has current at the time.
#include <GL/glx.h>

class YGLMavoSnapshot {
public:
    YGLMavoSnapshot() = default;
    bool capture();
    bool valid(bool report) const;
    /// Makes the captured context current unless a context on its display already is; true when it switched.
    bool push() const;
    /// Puts back what `push` replaced; true when it switched.
    bool pop() const;
    bool bound() const;

private:
    bool m_captured = false;
    Display* m_display = nullptr;
    GLXDrawable m_drawable = 0;
    GLXContext m_context = nullptr;
    mutable Display* m_savedDisplay = nullptr;
    mutable GLXDrawable m_savedDrawable = 0;
    mutable GLXContext m_savedContext = nullptr;
};

/// Surface-shading settings the fur node fills and the drawer keeps.
struct YGLMavoSubdGLSLData {
    bool surfaceShadingEnabled = false;
    float shadowWeight = 0.1f;
};
