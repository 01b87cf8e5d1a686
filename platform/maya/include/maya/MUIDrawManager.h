#pragma once
// Simple UI drawing (lines, points, circles, meshes) queued by draw overrides and drawn by the renderer
// after the frame's geometry.
#include <maya/MApiNamespace.h>
#include <maya/MString.h>
#include <maya/MColor.h>
#include <maya/MColorArray.h>
#include <maya/MPoint.h>
#include <maya/MPointArray.h>
#include <maya/MStatus.h>
#include <maya/MUintArray.h>
#include <maya/MVector.h>
#include <maya/MVectorArray.h>

namespace MayaInternal {
struct UIRecording;
struct RenderAccess;
}  // namespace MayaInternal

OPENMAYA_MAJOR_NAMESPACE_OPEN

namespace MHWRender {

class MUIDrawManager {
public:
    enum LineStyle { kSolid, kShortDotted, kShortDashed, kDashed, kDotted };
    enum PaintStyle { kFlat, kStippled, kShaded };
    enum Primitive { kPoints, kLines, kLineStrip, kClosedLine, kTriangles, kTriStrip };
    enum Selectability { kNonSelectable, kSelectable, kAutomatic };
    enum TextAlignment { kLeft, kCenter, kRight };

    MUIDrawManager(const MUIDrawManager&) = delete;
    MUIDrawManager& operator=(const MUIDrawManager&) = delete;

    // Drawing calls count only between beginDrawable and endDrawable; the state set inside lasts until the end.
    void beginDrawable(Selectability selectability = kAutomatic, unsigned int selectionName = 0);
    void beginDrawable(unsigned int name, bool nameIsPickable);
    void endDrawable();
    void setColor(const MColor& color);
    void setPointSize(float value);
    void setLineWidth(float value);
    void setLineStyle(LineStyle style);
    // A repeat factor and a 16-bit stipple pattern, low bit first.
    void setLineStyle(unsigned int factor, unsigned short pattern);
    void setPaintStyle(PaintStyle style);
    unsigned int depthPriority() const;
    void setDepthPriority(unsigned int priority);
    void line(const MPoint& startPoint, const MPoint& endPoint);
    // 2D forms take viewport pixel coordinates, origin at the lower left.
    void line2d(const MPoint& startPoint, const MPoint& endPoint);
    MStatus lineList(const MPointArray& points, bool draw2D);
    MStatus lineStrip(const MPointArray& points, bool draw2D);
    void point(const MPoint& point);
    void point2d(const MPoint& point);
    MStatus points(const MPointArray& points, bool draw2D);
    void circle(const MPoint& center, const MVector& normal, double radius, bool filled = false);
    void circle2d(const MPoint& center, double radius, bool filled = false);
    void circle(const MPoint& center, const MVector& normal, double radius, int numSubdivision, bool filled);
    void circle2d(const MPoint& center, double radius, int numSubdivision, bool filled);
    // Text at a world point, or at a port position for the 2D form.
    void text(const MPoint& position, const MString& text, TextAlignment alignment = kLeft,
              const int* backgroundSize = NULL, const MColor* backgroundColor = NULL, bool dynamic = false);
    void text2d(const MPoint& position, const MString& text, TextAlignment alignment = kLeft,
                const int* backgroundSize = NULL, const MColor* backgroundColor = NULL, bool dynamic = false);
    void mesh(Primitive mode, const MPointArray& position, const MVectorArray* normal = NULL,
              const MColorArray* color = NULL, const MUintArray* index = NULL, const MPointArray* texcoord = NULL);
    void mesh2d(Primitive mode, const MPointArray& position, const MColorArray* color = NULL,
                const MUintArray* index = NULL, const MPointArray* texcoord = NULL);

private:
    friend struct MayaInternal::RenderAccess;
    explicit MUIDrawManager(MayaInternal::UIRecording* recording);
    ~MUIDrawManager();
    MayaInternal::UIRecording* fRecording;
};

}  // namespace MHWRender

OPENMAYA_NAMESPACE_CLOSE
