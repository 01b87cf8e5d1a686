#include "YmMavoContextHelpers.h"

#include "YMavoFur.h"
#include "YMavoMath.h"
#include "YMavoSubdPartition.h"
#include "YmMavoBrushManip.h"
#include "YmMavoContext.h"
#include "YmMavoNodeHelpers.h"

#include "YmMavoHelpers.h"

#include <GL/gl.h>
#include <maya/M3dView.h>
#include <maya/MCursor.h>
#include <maya/MFeedbackLine.h>
#include <maya/MDagPath.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnMesh.h>
#include <maya/MGlobal.h>
#include <maya/MSelectionList.h>

#include <cmath>

namespace {
const char* const kThisFile = "src/maya/tools/YmMavoContextHelpers";
}

const MColor kDefaultBrushRingColor(0.8f, 0.8f, 0.8f, 1.0f);
const MColor kReflectedBrushRingColor(0.0f, 1.0f, 0.0f, 1.0f);
const MString kBrushRingOpacityOptionName("ymMavoBrushRingOpacity");

MColor getBrushRingColor(bool mouseDown, bool reflected) {
    MColor color = reflected ? kReflectedBrushRingColor : kDefaultBrushRingColor;
    if (mouseDown) {
        bool exists = false;
        const double opacity = MGlobal::optionVarDoubleValue(kBrushRingOpacityOptionName, &exists);
        color.a = exists ? float(opacity) : 0.5f;
    }
    return color;
}

void setDashedLine(MHWRender::MUIDrawManager& drawManager) { drawManager.setLineStyle(1, 0xF000); }

MStatus findSelectedNodesByType(MObjectArray& nodes, MTypeId id) {
    nodes.clear();
    MSelectionList selection;
    MGlobal::getActiveSelectionList(selection);
    for (unsigned int i = 0; i < selection.length(); ++i) {
        MDagPath path;
        MStatus status = selection.getDagPath(i, path);
        if (status) path.extendToShape();
        MObject node = status ? path.node() : MObject::kNullObj;
        MFnDependencyNode fn(node, &status);
        if (!status) return status;
        if (fn.typeId() == id) nodes.append(node);
    }
    return MS::kSuccess;
}

bool rayCastWithFurNode(short x, short y, MPoint& hitPoint, MVector& hitNormal, MObject& furNode, int reflection) {
    if (furNode.isNull()) return false;
    MPoint source;
    MVector direction;
    MStatus status = M3dView::active3dView().viewToWorld(x, y, source, direction);
    if (!status) {
        status.pAPIerror(kThisFile, __LINE__);
        return false;
    }
    if (reflection >= 1 && reflection <= 3) {
        source[reflection - 1] = -source[reflection - 1];
        direction[reflection - 1] = -direction[reflection - 1];
    }
    MDagPath meshPath;
    status = YmMavoHelpers::findMeshNodeFromFurNode(furNode, meshPath);
    if (!status) {
        status.pAPIerror(kThisFile, __LINE__);
        return false;
    }
    MFnMesh mesh(meshPath, &status);
    if (!status) {
        status.pAPIerror(kThisFile, __LINE__);
        return false;
    }
    return bool(YmMavoHelpers::findPointOnMesh(mesh, source, direction, hitPoint, hitNormal));
}

void refresh3dViews() {
    M3dView::scheduleRefreshAllViews();
    M3dView::active3dView().refresh(true, false);
}

void drawScreenRing(MHWRender::MUIDrawManager* manager, short x, short y, double radius, const MColor& colour,
                    float legacyLineWidth) {
    constexpr int kSegments = 60;
    if (manager) {
        manager->beginDrawable(MHWRender::MUIDrawManager::kAutomatic, 0);
        manager->setColor(colour);
        manager->circle2d(MPoint(x, y, 0.0), radius, kSegments, false);
        manager->endDrawable();
        return;
    }
    // Exclusive-or in port pixels, so the next draw at the same place erases it.
    M3dView view = M3dView::active3dView();
    view.setDrawColor(colour);
    view.refresh(true, true);
    view.beginXorDrawing(true, true, legacyLineWidth, M3dView::kStippleNone, MColor(1.0f, 1.0f, 1.0f, 1.0f));
    glBegin(GL_LINE_LOOP);
    for (int i = 0; i < kSegments; ++i) {
        const double a = 2.0 * M_PI * i / kSegments;
        glVertex2d(x + radius * std::cos(a), y + radius * std::sin(a));
    }
    glEnd();
    view.endXorDrawing();
}

Yvec3<float> cartesianPoint(const MPoint& point) {
    MPoint p = point;
    p.cartesianize();
    return Yvec3<float>(float(p.x), float(p.y), float(p.z));
}

Yvec3<float> furSurfaceNormalNear(YMavoFur& fur, const Yvec3<float>& local) {
    YMavoSubdPartition& partition = fur.subdPartition();
    partition.update();
    Yvec3<float> point;
    YSubdF1Index face;
    Yvec2<float> uv;
    if (!partition.nearestPoint(point, face, uv, local)) return Yvec3<float>(0.0f, 1.0f, 0.0f);
    return YMavoMath::yAxisFromMatrix(fur.surfaceTransformationMatrixAtIndexedPoint(face, Yvec2<double>(uv.x, uv.y)),
                                      YMavoMath::RowMajor);
}

const MCursor& blankCursor() {
    static unsigned char bits[] = {0};
    static unsigned char mask[] = {0};
    static const MCursor cursor(1, 1, 0, 0, bits, mask);
    return cursor;
}

bool trackSurfaceBrush(MEvent& event, YmMavoContext& brush, YmMavoBrushManip* manip) {
    event.getPosition(brush.mouseX, brush.mouseY);
    MObject none = MObject::kNullObj;
    brush.brushVisible = bool(YmMavoNodeHelpers::findPointOnFurMeshFrom2dScreenCoords(
        brush.mouseX, brush.mouseY, brush.brushPosition, brush.brushNormal, none, YmMavoNodeHelpers::kNoReflection));
    if (manip) {
        if (brush.brushVisible) {
            manip->setNormal(brush.brushNormal);
            manip->setPosition(brush.brushPosition);
        }
        manip->setVisible(brush.brushVisible);
    }
    return brush.brushVisible;
}

void showBrushSize(const char* title, const char* stem, float radius, float fallOff, bool feedback, bool sliders) {
    if (feedback) {
        MFeedbackLine::setTitle(title);
        MFeedbackLine::setFormat("radius:^4.0f");
        MFeedbackLine::setValue(0, double(radius));
    }
    if (!sliders) return;
    const MString radiusSlider = MString(stem) + "RadiusSlider", fallOffSlider = MString(stem) + "FallOffSlider";
    int exists = 0;
    MGlobal::executeCommand("floatSliderGrp -ex " + radiusSlider, exists, false, false);
    if (exists != 1) return;
    MString r, f;
    r.set(double(radius));
    f.set(double(fallOff));
    MGlobal::executeCommand("floatSliderGrp -edit -value " + r + " " + radiusSlider, false, false);
    MGlobal::executeCommand("floatSliderGrp -edit -value " + f + " " + fallOffSlider, false, false);
}
