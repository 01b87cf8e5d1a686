#include "YmMavoManipPen.h"

#include <maya/MMatrix.h>
#include <maya/MQuaternion.h>

#include <GL/gl.h>

#include <vector>

#include "YmMavoContextHelpers.h"

void YmMavoDrawManagerPen::setDashed(bool dashed) {
    if (dashed)
        setDashedLine(m);
    else
        m.setLineStyle(MHWRender::MUIDrawManager::kSolid);
}

void YmMavoDrawManagerPen::polygon2d(const MPoint& centre, double r, const float (*points)[2], int n) {
    for (int i = 0; i < n; ++i) {
        const int j = (i + 1) % n;
        m.line2d(MPoint(centre.x + r * points[i][0], centre.y + r * points[i][1]),
                 MPoint(centre.x + r * points[j][0], centre.y + r * points[j][1]));
    }
}

void YmMavoGLPen::setColor(const MColor& colour) { glColor4f(colour.r, colour.g, colour.b, colour.a); }

void YmMavoGLPen::setBlending() {
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

void YmMavoGLPen::setDashed(bool dashed) {
    if (dashed) {
        glEnable(GL_LINE_STIPPLE);
        glLineStipple(1, m_stipple);
    } else {
        glDisable(GL_LINE_STIPPLE);
    }
}

void YmMavoGLPen::setPointSize(float size) { glPointSize(size); }

void YmMavoGLPen::setLineWidth(float width) { glLineWidth(width); }

void YmMavoGLPen::point(const MPoint& p) {
    glBegin(GL_POINTS);
    glVertex3d(p.x, p.y, p.z);
    glEnd();
}

void YmMavoGLPen::line(const MPoint& a, const MPoint& b) {
    glBegin(GL_LINES);
    glVertex3d(a.x, a.y, a.z);
    glVertex3d(b.x, b.y, b.z);
    glEnd();
}

void YmMavoGLPen::lineStrip(const MPointArray& points) {
    glBegin(GL_LINE_STRIP);
    for (unsigned int i = 0; i < points.length(); ++i) glVertex3d(points[i].x, points[i].y, points[i].z);
    glEnd();
}

void YmMavoGLPen::loop(const float (*points)[2], int n) const {
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(2, GL_FLOAT, 0, points);
    if (points == m_unitRing && n == m_n) {
        glDrawElements(GL_LINE_LOOP, n, GL_UNSIGNED_BYTE, m_indices);
    } else {
        glDrawArrays(GL_LINE_LOOP, 0, n);
    }
    glDisableClientState(GL_VERTEX_ARRAY);
}

void YmMavoGLPen::ring(const MPoint& centre, const MVector& normal, double r) {
    // The ring's plane turned from z onto the normal; row-vector matrices stored by rows are OpenGL's
    // column-major layout of the same transform.
    const MMatrix turn = MQuaternion(MVector(0.0, 0.0, 1.0), normal).asMatrix();
    double gl[16];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) gl[4 * i + j] = turn(i, j);
    glPushMatrix();
    glTranslated(centre.x, centre.y, centre.z);
    glMultMatrixd(gl);
    glScaled(r, r, r);
    loop(m_unitRing, m_n);
    glPopMatrix();
}

void YmMavoGLPen::circle2d(const MPoint& centre, double r) { polygon2d(centre, r, m_unitRing, m_n); }

void YmMavoGLPen::polygon2d(const MPoint& centre, double r, const float (*points)[2], int n) {
    glPushMatrix();
    glTranslated(centre.x, centre.y, 0.0);
    glScaled(r, r, 1.0);
    loop(points, n);
    glPopMatrix();
}

YmMavoPortPixelFrame::YmMavoPortPixelFrame(int portWidth, int portHeight) {
    glGetDoublev(GL_PROJECTION_MATRIX, m_projection);
    glGetDoublev(GL_MODELVIEW_MATRIX, m_modelView);
    glGetFloatv(GL_CURRENT_COLOR, m_colour);
    glGetFloatv(GL_POINT_SIZE, &m_pointSize);
    m_depth = glIsEnabled(GL_DEPTH_TEST);
    glPushAttrib(GL_ENABLE_BIT | GL_LINE_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0.0, double(portWidth), 0.0, double(portHeight), -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
    glColor3f(1.0f, 1.0f, 1.0f);
}

YmMavoPortPixelFrame::~YmMavoPortPixelFrame() {
    if (m_depth)
        glEnable(GL_DEPTH_TEST);
    else
        glDisable(GL_DEPTH_TEST);
    glPopAttrib();
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixd(m_projection);
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixd(m_modelView);
    glPointSize(m_pointSize);
    glColor4fv(m_colour);
}
