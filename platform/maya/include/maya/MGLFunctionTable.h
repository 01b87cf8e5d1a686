#pragma once
// The host's table of OpenGL entry points, reached through MHardwareRenderer::glFunctionTable(); each call
// goes to the OpenGL context current on the calling thread. Declares the calls this layer's users make.
#include <maya/MApiNamespace.h>
#include <maya/MGLdefinitions.h>

OPENMAYA_MAJOR_NAMESPACE_OPEN

class MGLFunctionTable {
public:
    virtual MGLenum glGetError() = 0;
    virtual void glGetIntegerv(MGLenum pname, MGLint* params) = 0;
    virtual void glGetFloatv(MGLenum pname, MGLfloat* params) = 0;
    virtual void glGetDoublev(MGLenum pname, MGLdouble* params) = 0;
    virtual void glEnable(MGLenum cap) = 0;
    virtual void glDisable(MGLenum cap) = 0;
    virtual MGLboolean glIsEnabled(MGLenum cap) = 0;
    virtual void glPushAttrib(MGLbitfield mask) = 0;
    virtual void glPopAttrib() = 0;

    virtual void glMatrixMode(MGLenum mode) = 0;
    virtual void glLoadIdentity() = 0;
    virtual void glLoadMatrixd(const MGLdouble* m) = 0;
    virtual void glLoadMatrixf(const MGLfloat* m) = 0;
    virtual void glMultMatrixd(const MGLdouble* m) = 0;
    virtual void glPushMatrix() = 0;
    virtual void glPopMatrix() = 0;

    virtual void glBegin(MGLenum mode) = 0;
    virtual void glEnd() = 0;
    virtual void glVertex3f(MGLfloat x, MGLfloat y, MGLfloat z) = 0;
    virtual void glVertex3d(MGLdouble x, MGLdouble y, MGLdouble z) = 0;
    virtual void glColor3f(MGLfloat red, MGLfloat green, MGLfloat blue) = 0;
    virtual void glColor4f(MGLfloat red, MGLfloat green, MGLfloat blue, MGLfloat alpha) = 0;
    virtual void glPointSize(MGLfloat size) = 0;
    virtual void glLineWidth(MGLfloat width) = 0;

    virtual void glEnableClientState(MGLenum array) = 0;
    virtual void glDisableClientState(MGLenum array) = 0;
    virtual void glVertexPointer(MGLint size, MGLenum type, MGLsizei stride, const MGLvoid* pointer) = 0;
    virtual void glDrawArrays(MGLenum mode, MGLint first, MGLsizei count) = 0;
    virtual void glDrawElements(MGLenum mode, MGLsizei count, MGLenum type, const MGLvoid* indices) = 0;

protected:
    MGLFunctionTable() = default;
    virtual ~MGLFunctionTable() = default;
    MGLFunctionTable(const MGLFunctionTable&) = delete;
    MGLFunctionTable& operator=(const MGLFunctionTable&) = delete;
};

OPENMAYA_NAMESPACE_CLOSE
