#pragma once
// Viewport draw callbacks share the host's GL context: a drawer loads the frame's matrices for its own
// drawing and hands the context back as it found it, matrices and server attributes alike.
#include <GL/gl.h>

class YGLMavoMatrixScope {
public:
    /// Both matrices as 16 values in GL's order (a row-vector matrix stored row by row is that order).
    YGLMavoMatrixScope(const double projection[16], const double modelView[16]) {
        glPushAttrib(GL_ALL_ATTRIB_BITS);
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glLoadMatrixd(projection);
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glLoadMatrixd(modelView);
    }
    ~YGLMavoMatrixScope() {
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
        glPopMatrix();
        glPopAttrib();
    }
    YGLMavoMatrixScope(const YGLMavoMatrixScope&) = delete;
    YGLMavoMatrixScope& operator=(const YGLMavoMatrixScope&) = delete;
};
