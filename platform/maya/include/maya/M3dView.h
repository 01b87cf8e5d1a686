#pragma once
// A 3D view (model panel) of the interface: its camera, port and drawing state.
#include <maya/MApiNamespace.h>
#include <maya/MColor.h>
#include <maya/MDagPath.h>
#include <maya/MMatrix.h>
#include <maya/MPoint.h>
#include <maya/MStatus.h>
#include <maya/MString.h>
#include <maya/MVector.h>

// The X11 and GLX types a view's native handles come in, declared as Xlib and GLX declare them, so either
// header may come before or after this one.
typedef struct _XDisplay Display;
typedef struct __GLXcontextRec* GLXContext;
typedef unsigned long MNativeWindowHdl;

OPENMAYA_MAJOR_NAMESPACE_OPEN

class M3dView {
public:
    enum DisplayStyle { kBoundingBox, kFlatShaded, kGouraudShaded, kWireFrame, kPoints };
    enum DisplayStatus {
        kActive,
        kLive,
        kDormant,
        kInvisible,
        kHilite,
        kTemplate,
        kActiveTemplate,
        kActiveComponent,
        kLead,
        kIntermediateObject,
        kActiveAffected,
        kNoStatus
    };
    enum ColorTable { kActiveColors = kActive, kDormantColors = kDormant, kTemplateColor = kTemplate, kBackgroundColor };
    enum LightingMode { kLightAll, kLightSelected, kLightActive, kLightDefault, kUnused1, kLightNone };
    enum RendererName { kDefaultQualityRenderer, kHighQualityRenderer, kViewport2Renderer, kExternalRenderer };
    enum LineStipplePattern { kStippleNone, kStippleDashed };
    enum TextPosition { kLeft, kCenter, kRight };

    M3dView();
    virtual ~M3dView();

    int portWidth(MStatus* ReturnStatus = NULL);
    int portHeight(MStatus* ReturnStatus = NULL);
    // The view's port rectangle in pixels: origin and size.
    MStatus viewport(unsigned int& x, unsigned int& y, unsigned int& width, unsigned int& height) const;
    bool isVisible(MStatus* ReturnStatus = NULL);
    MStatus beginGL();
    MStatus endGL();
    MStatus getCamera(MDagPath& camera);
    MStatus setCamera(MDagPath& camera);
    MStatus scheduleRefresh();
    MStatus refresh(bool all = false, bool force = false);
    MStatus refresh(bool all, bool force, bool offscreen);
    MStatus getLightCount(unsigned int& count, bool visible = true);
    MStatus getLightingMode(LightingMode& mode);
    MStatus getLightPath(unsigned int lightNumber, MDagPath& light);
    // Port coordinates have their origin at the lower left.
    MStatus viewToWorld(short x_pos, short y_pos, MPoint& worldPt, MVector& worldVector) const;
    MStatus viewToWorld(short x_pos, short y_pos, MPoint& nearClipPt, MPoint& farClipPt) const;
    bool worldToView(const MPoint& worldPt, short& x_pos, short& y_pos, MStatus* ReturnStatus = NULL) const;
    MStatus projectionMatrix(MMatrix& projectionMatrix) const;
    MStatus modelViewMatrix(MMatrix& modelViewMatrix) const;
    DisplayStyle displayStyle(MStatus* ReturnStatus = NULL) const;
    bool isShadeActiveOnly(MStatus* ReturnStatus = NULL) const;
    bool twoSidedLighting(MStatus* ReturnStatus = NULL) const;
    MStatus setDisplayStyle(DisplayStyle style, bool activeOnly = false);
    RendererName getRendererName(MStatus* ReturnStatus) const;
    // Whether the view draws for selection rather than for display.
    bool selectMode() const;

    // Exclusive-or drawing into the OpenGL context current: lines drawn between the two calls invert what
    // is under them, so drawing the same figure twice erases it. Orthographic drawing works in port pixels.
    MStatus beginXorDrawing(bool drawOrthographic = true, bool disableDepthTesting = true, float lineWidth = 1.0f,
                            LineStipplePattern stipplePattern = kStippleNone, const MColor& lineColor = MColor(1, 1, 1));
    MStatus endXorDrawing();
    // Text at a world point in the legacy viewport.
    MStatus drawText(const MString& text, const MPoint position, TextPosition textPosition = kLeft);

    // Colour tables: the current OpenGL colour from a table's entry, or given directly.
    MStatus setDrawColor(unsigned int index, ColorTable table = kActiveColors);
    MStatus setDrawColor(const MColor& color);
    MColor colorAtIndex(unsigned int index, ColorTable table = kActiveColors, MStatus* ReturnStatus = NULL);
    unsigned int numDormantColors(MStatus* ReturnStatus = NULL);
    unsigned int numActiveColors(MStatus* ReturnStatus = NULL);

    // The X display, GLX context and X window the view draws with; they exist while the interface has an X
    // display (kFailure otherwise).
    Display* display(MStatus* ReturnStatus = NULL);
    GLXContext glxContext(MStatus* ReturnStatus = NULL);
    MNativeWindowHdl window(MStatus* ReturnStatus = NULL);

    static M3dView active3dView(MStatus* ReturnStatus = NULL);
    static unsigned int numberOf3dViews();
    static MStatus get3dView(const unsigned int index, M3dView& view);
    static MStatus scheduleRefreshAllViews();
    static const char* className();

private:
    // Index of the host's view this object stands for.
    unsigned int fIndex = 0;
};

OPENMAYA_NAMESPACE_CLOSE
