/*
 * Gives drawing code a read-only view of the current frame, backed by a FrameState it reaches
 * through one pointer. Matrices and tuples are picked by enum value, other settings have their own
 * getters, and two methods convert between world points and pixels. Plug-in code receives a
 * context by reference and cannot create, copy or delete one.
 */
#pragma once
// What a frame of the viewport is drawn with: matrices, viewport, camera and display settings.
#include <maya/MApiNamespace.h>
#include <maya/MDagPath.h>
#include <maya/MDoubleArray.h>
#include <maya/MMatrix.h>
#include <maya/MPoint.h>
#include <maya/MStatus.h>
#include <maya/MTypes.h>

namespace MayaInternal {
struct FrameState;
struct RenderAccess;
}  // namespace MayaInternal

OPENMAYA_MAJOR_NAMESPACE_OPEN

namespace MHWRender {

class MFrameContext {
public:
    // Six matrices in four variants each: plain, transpose, inverse and inverse transpose.
    // Combined ones multiply in the order of their names, so a row vector meets world, then view,
    // then projection.
    enum MatrixType {
        kWorldMtx,
        kWorldTransposeMtx,
        kWorldInverseMtx,
        kWorldTranspInverseMtx,
        kViewMtx,
        kViewTransposeMtx,
        kViewInverseMtx,
        kViewTranspInverseMtx,
        kProjectionMtx,
        kProjectionTranposeMtx,
        kProjectionInverseMtx,
        kProjectionTranspInverseMtx,
        kViewProjMtx,
        kViewProjTranposeMtx,
        kViewProjInverseMtx,
        kViewProjTranspInverseMtx,
        kWorldViewMtx,
        kWorldViewTransposeMtx,
        kWorldViewInverseMtx,
        kWorldViewTranspInverseMtx,
        kWorldViewProjMtx,
        kWorldViewProjTransposeMtx,
        kWorldViewProjInverseMtx,
        kWorldViewProjTranspInverseMtx
    };
    enum TupleType {
        kViewPosition,
        kViewDirection,
        kViewUp,
        kViewRight,
        kViewportPixelSize,
        kViewNearClipValue,
        kViewFarClipValue,
        kViewUnnormlizedNearClipValue,
        kViewUnnormalizedFarClipValue
    };
    // Each style is one bit, and getDisplayStyle returns them combined: kGouraudShaded with
    // kTextured is 1 + 8 = 9. Test with &, not ==.
    enum DisplayStyle {
        kGouraudShaded = (0x1),
        kWireFrame = (0x1 << 1),
        kBoundingBox = (0x1 << 2),
        kTextured = (0x1 << 3),
        kDefaultMaterial = (0x1 << 4),
        kXrayJoint = (0x1 << 5),
        kXray = (0x1 << 6),
        kTwoSidedLighting = (0x1 << 7),
        kFlatShaded = (0x1 << 8),
        kShadeActiveOnly = (0x1 << 9),
        kXrayActiveComponents = (0x1 << 10),
        kBackfaceCulling = (0x1 << 11),
        kSmoothWireframe = (0x1 << 12)
    };
    enum LightingMode { kNoLighting, kAmbientLight, kLightDefault, kSelectedLights, kSceneLights, kCustomLights };
    enum RenderingDestination { k3dViewport, k2dViewport, kImage };

    MFrameContext(const MFrameContext&) = delete;
    MFrameContext& operator=(const MFrameContext&) = delete;

    // Matrices in the row-vector convention of MMatrix; the projection is OpenGL's (clip z from -w to w).
    // Matrices involving the object's world matrix use identity outside a draw.
    virtual MMatrix getMatrix(MFrameContext::MatrixType mtype, MStatus* ReturnStatus = NULL) const;
    // The array's length depends on ttype: a direction takes several numbers, a clip value one.
    virtual MDoubleArray getTuple(MFrameContext::TupleType ttype, MStatus* ReturnStatus = NULL) const;
    virtual MStatus getViewportDimensions(int& originX, int& originY, int& width, int& height) const;
    virtual float getGlobalLineWidth() const;
    MDagPath getCurrentCameraPath(MStatus* ReturnStatus = NULL) const;
    unsigned int getDisplayStyle() const;
    LightingMode getLightingMode() const;
    unsigned int getLightLimit() const;
    RenderingDestination renderingDestination(MString& destinationName) const;
    // Pixel coordinates (origin at the viewport's lower left) of a world point, and back to a world ray.
    void worldToViewport(const MPoint& inPoint, double& xPos, double& yPos) const;
    // The two points lie on the near and far clip planes under the pixel; worldFarPt - worldNearPt
    // is the ray's direction, not normalized.
    void viewportToWorld(double xPos, double yPos, MPoint& worldNearPt, MPoint& worldFarPt) const;

    static bool inUserInteraction();
    static bool userChangingViewContext();
    static const char* className();

protected:
    explicit MFrameContext(MayaInternal::FrameState* state);
    // Being protected, it keeps outside code from deleting a context through this type.
    virtual ~MFrameContext();

private:
    // Since fState is private, even a derived class reaches it only if it is named as a friend
    // here.
    friend struct MayaInternal::RenderAccess;
    friend class MDrawContext;
    MayaInternal::FrameState* fState;
};

}  // namespace MHWRender

OPENMAYA_NAMESPACE_CLOSE
