// The GL function table forwards every call to the OpenGL of the context current on the calling thread: the
// viewport's own while a frame draws, whatever the caller made current otherwise.
#include <maya/MHardwareRenderer.h>

#include <GL/gl.h>

OPENMAYA_MAJOR_NAMESPACE_OPEN

namespace {

// The leading :: in each forwarder picks the global OpenGL function; without it the name would
// resolve to the member itself and recurse without end. The table holds no state, so one instance
// serves any number of callers.
class SystemGLTable final : public MGLFunctionTable {
public:
    // Reading an error also clears it in OpenGL, so an error fetched here is no longer there for
    // the next reader of the same context.
    MGLenum glGetError() override { return ::glGetError(); }
    // The caller's array must hold as many values as the query yields, for instance 4 for
    // GL_VIEWPORT.
    void glGetIntegerv(MGLenum pname, MGLint* params) override { ::glGetIntegerv(pname, params); }
    void glGetFloatv(MGLenum pname, MGLfloat* params) override { ::glGetFloatv(pname, params); }
    void glGetDoublev(MGLenum pname, MGLdouble* params) override { ::glGetDoublev(pname, params); }
    void glEnable(MGLenum cap) override { ::glEnable(cap); }
    void glDisable(MGLenum cap) override { ::glDisable(cap); }
    MGLboolean glIsEnabled(MGLenum cap) override { return ::glIsEnabled(cap); }
    // This is the context's own attribute stack, the one the viewport pushes around each draw
    // callback, so each push needs its pop before the callback returns.
    void glPushAttrib(MGLbitfield mask) override { ::glPushAttrib(mask); }
    void glPopAttrib() override { ::glPopAttrib(); }

    void glMatrixMode(MGLenum mode) override { ::glMatrixMode(mode); }
    void glLoadIdentity() override { ::glLoadIdentity(); }
    void glLoadMatrixd(const MGLdouble* m) override { ::glLoadMatrixd(m); }
    void glLoadMatrixf(const MGLfloat* m) override { ::glLoadMatrixf(m); }
    void glMultMatrixd(const MGLdouble* m) override { ::glMultMatrixd(m); }
    void glPushMatrix() override { ::glPushMatrix(); }
    void glPopMatrix() override { ::glPopMatrix(); }

    void glBegin(MGLenum mode) override { ::glBegin(mode); }
    void glEnd() override { ::glEnd(); }
    void glVertex3f(MGLfloat x, MGLfloat y, MGLfloat z) override { ::glVertex3f(x, y, z); }
    void glVertex3d(MGLdouble x, MGLdouble y, MGLdouble z) override { ::glVertex3d(x, y, z); }
    void glColor3f(MGLfloat r, MGLfloat g, MGLfloat b) override { ::glColor3f(r, g, b); }
    void glColor4f(MGLfloat r, MGLfloat g, MGLfloat b, MGLfloat a) override { ::glColor4f(r, g, b, a); }
    void glPointSize(MGLfloat size) override { ::glPointSize(size); }
    void glLineWidth(MGLfloat width) override { ::glLineWidth(width); }

    void glEnableClientState(MGLenum array) override { ::glEnableClientState(array); }
    void glDisableClientState(MGLenum array) override { ::glDisableClientState(array); }
    // OpenGL keeps only the address and reads the vertices at the draw call, so client memory has
    // to stay valid until then.
    void glVertexPointer(MGLint size, MGLenum type, MGLsizei stride, const MGLvoid* pointer) override {
        ::glVertexPointer(size, type, stride, pointer);
    }
    void glDrawArrays(MGLenum mode, MGLint first, MGLsizei count) override { ::glDrawArrays(mode, first, count); }
    void glDrawElements(MGLenum mode, MGLsizei count, MGLenum type, const MGLvoid* indices) override {
        ::glDrawElements(mode, count, type, indices);
    }
};

// The one renderer of the session.
class SessionRenderer final : public MHardwareRenderer {};

}  // namespace

MHardwareRenderer::MHardwareRenderer() = default;
MHardwareRenderer::~MHardwareRenderer() = default;

// The local static is built on the first call and lives until exit; callers borrow the pointer and
// must not delete it.
MHardwareRenderer* MHardwareRenderer::theRenderer() {
    static SessionRenderer renderer;
    return &renderer;
}

MGLFunctionTable* MHardwareRenderer::glFunctionTable() const {
    static SystemGLTable table;
    return &table;
}

OPENMAYA_NAMESPACE_CLOSE
