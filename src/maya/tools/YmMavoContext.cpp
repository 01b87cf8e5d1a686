#include "YmMavoContext.h"

#include "YGLMavoStrandPasses.h"
#include "YRampText.h"

#include <maya/M3dView.h>
#include <maya/MMatrix.h>
#include <maya/MPointArray.h>
#include <maya/MQuaternion.h>

#include <GL/gl.h>
#include <GL/glext.h>

#include <cmath>

namespace {
const char* const kDefaultFallOffRamp = "1,0,2,0,1,2";
const int kProfilePoints = 21;
}  // namespace

YmMavoContext::YmMavoContext() { fallOffSpline(MString(kDefaultFallOffRamp)); }

YmMavoContext::~YmMavoContext() {
    // A session without GL, or another GL context current, makes no GL call: the list is not ours to
    // delete there.
    if (circleList != 0 && yMavoGLCurrentContext() == circleListContext &&
        yMavoGLLabelled(GL_DISPLAY_LIST, circleList, circleListLabel))
        glDeleteLists(circleList, 1);
}

void YmMavoContext::fallOffSpline(const MString& ramp) {
    fallOffRamp = ramp;
    YRampText::parse(ramp.asChar(), ramp.length(), fallOffSplineAttr);
}

bool YmMavoContext::checkForAndHandleRadiusFallOffAdjustment(const MEvent& event) {
    lastMouseX = mouseX;
    lastMouseY = mouseY;
    event.getPosition(mouseX, mouseY);
    MStatus status;
    const MEvent::MouseButtonType button = event.mouseButton(&status);
    if (!status || button != MEvent::kMiddleMouse || event.isModifierNone()) return false;
    const float delta = 0.05f * float(mouseX - lastMouseX) - 0.05f * float(mouseY - lastMouseY);
    if (event.isModifierControl()) {
        fallOff += delta;
        if (fallOff <= 0.0f) fallOff = 0.0f;
    }
    if (event.isModifierShift()) {
        radius += delta;
        if (radius <= 0.0f) radius = 0.0f;
    }
    return true;
}

void YmMavoContext::fallOffProfile(MPoint* points) const {
    const MQuaternion q(MVector(0.0, 1.0, 0.0), brushNormal);
    const float outer = radius + fallOff;
    for (int i = 0; i < kProfilePoints; ++i) {
        const float d = float(i) * outer / float(kProfilePoints - 1);
        float h = opacity;
        if (d >= radius && fallOff > 0.0f) h = opacity * fallOffSplineAttr.getValue((d - radius) / fallOff);
        points[i] = brushPosition + MVector(d, h, 0.0).rotateBy(q);
    }
}

MStatus YmMavoContext::drawRadiusAndFallOffCircles(MHWRender::MUIDrawManager* manager) {
    if (!brushVisible) return MS::kSuccess;
    M3dView::active3dView().refresh(true, true);
    const MQuaternion q(MVector(0.0, 1.0, 0.0), brushNormal);
    const MVector up = MVector(0.0, 1.0, 0.0).rotateBy(q);
    MPoint profile[kProfilePoints];
    fallOffProfile(profile);
    if (!manager) {
        M3dView view = M3dView::active3dView();
        view.beginXorDrawing(false, true, 2.0f, M3dView::kStippleNone, MColor(1.0f, 1.0f, 1.0f));
        drawLegacyCircle(brushPosition, brushNormal, radius, radius, 0.0);
        if (fallOff > 0.0f) drawLegacyCircle(brushPosition, brushNormal, radius + fallOff, radius + fallOff, 0.0);
        const MPoint tip = brushPosition + up;
        glBegin(GL_LINES);
        glVertex3d(brushPosition.x, brushPosition.y, brushPosition.z);
        glVertex3d(tip.x, tip.y, tip.z);
        glEnd();
        glBegin(GL_LINE_STRIP);
        for (const MPoint& p : profile) glVertex3d(p.x, p.y, p.z);
        glEnd();
        glPointSize(5.0f);
        glBegin(GL_POINTS);
        glVertex3d(tip.x, tip.y, tip.z);
        glEnd();
        view.endXorDrawing();
        return MS::kSuccess;
    }
    manager->circle(brushPosition, brushNormal, radius, false);
    if (fallOff > 0.0f) manager->circle(brushPosition, brushNormal, radius + fallOff, false);
    manager->line(brushPosition, brushPosition + up);
    MPointArray strip;
    for (const MPoint& p : profile) strip.append(p);
    manager->lineStrip(strip, false);
    manager->setPointSize(5.0f);
    manager->point(brushPosition + up);
    return MS::kSuccess;
}

unsigned int YmMavoContext::legacyCircleList() {
    const void* context = yMavoGLCurrentContext();
    if (circleList != 0 && context == circleListContext &&
        yMavoGLLabelled(GL_DISPLAY_LIST, circleList, circleListLabel))
        return circleList;
    // First draw, or a draw in another GL context: that context's list (if any) stays with it.
    circleListContext = context;
    circleListLabel = yMavoGLNewLabel("brush ring");
    circleList = glGenLists(1);
    glNewList(circleList, GL_COMPILE);
    glBegin(GL_LINE_LOOP);
    for (int i = 0; i < 20; ++i) glVertex3d(std::cos(2.0 * M_PI * i / 20.0), 0.0, std::sin(2.0 * M_PI * i / 20.0));
    glEnd();
    glEndList();
    glObjectLabel(GL_DISPLAY_LIST, circleList, GLsizei(circleListLabel.size()), circleListLabel.data());
    return circleList;
}

// The unit circle turned by `angle` about Y, then Y onto the normal, scaled and moved to the centre.
void YmMavoContext::drawLegacyCircle(const MPoint& centre, const MVector& normal, double scaleX, double scaleZ,
                                     double angle) {
    const MVector y(0.0, 1.0, 0.0);
    const MMatrix m = MQuaternion(angle, y).asMatrix() * MQuaternion(y, normal).asMatrix();
    // Row-vector matrices stored by rows are OpenGL's column-major layout of the same transform.
    double gl[16];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) gl[4 * r + c] = m(r, c);
    const unsigned int list = legacyCircleList();
    glPushMatrix();
    glTranslated(centre.x, centre.y, centre.z);
    glMultMatrixd(gl);
    glScaled(scaleX, 1.0, scaleZ);
    glCallList(list);
    glPopMatrix();
}

void YmMavoContext::drawCircle(const MPoint& centre, const MVector& normal, float r,
                               MHWRender::MUIDrawManager* manager) {
    if (manager)
        manager->circle(centre, normal, r, false);
    else
        drawLegacyCircle(centre, normal, r, r, 0.0);
}

void YmMavoContext::drawEllipse(const MPoint& centre, const MVector& normal, float radiusX, float radiusZ,
                                double angle, MHWRender::MUIDrawManager* manager) {
    if (!manager) {
        drawLegacyCircle(centre, normal, radiusX, radiusZ, angle);
        return;
    }
    if (radiusX == radiusZ) {
        manager->circle(centre, normal, radiusX, false);
        return;
    }
    const MVector y(0.0, 1.0, 0.0);
    const MMatrix m = MQuaternion(angle, y).asMatrix() * MQuaternion(y, normal).asMatrix();
    MPointArray outline;
    for (int i = 0; i < 64; ++i) {
        const double t = 2.0 * M_PI * i / 64.0;
        MPoint p = MPoint(radiusX * std::cos(t), 0.0, radiusZ * std::sin(t)) * m;
        p.cartesianize();
        outline.append(MPoint(centre.x + p.x, centre.y + p.y, centre.z + p.z));
    }
    manager->mesh(MHWRender::MUIDrawManager::kClosedLine, outline);
}
