#include <maya/MDrawContext.h>
#include <maya/MFrameContext.h>
#include <maya/MVector.h>

#include <cmath>

#include "vp2/RenderState.h"

namespace MayaInternal {

MHWRender::MFrameContext* RenderAccess::frameContext(FrameState* state) {
    return new MHWRender::MFrameContext(state);
}

MHWRender::MDrawContext* RenderAccess::drawContext(FrameState* state) {
    return new MHWRender::MDrawContext(state);
}

void RenderAccess::destroy(MHWRender::MFrameContext* context) {
    delete context;
}

namespace {

MMatrix productFor(const FrameState& s, int group) {
    switch (group) {
    case 0: return s.world;
    case 1: return s.view;
    case 2: return s.projection;
    case 3: return s.view * s.projection;
    case 4: return s.world * s.view;
    default: return s.world * s.view * s.projection;
    }
}

}  // namespace

}  // namespace MayaInternal

OPENMAYA_MAJOR_NAMESPACE_OPEN
namespace MHWRender {

MFrameContext::MFrameContext(MayaInternal::FrameState* state) : fState(state) {}

MFrameContext::~MFrameContext() = default;

MMatrix MFrameContext::getMatrix(MFrameContext::MatrixType mtype, MStatus* ReturnStatus) const {
    const int t = static_cast<int>(mtype);
    if (t < 0 || t > kWorldViewProjTranspInverseMtx) {
        if (ReturnStatus) *ReturnStatus = MStatus::kInvalidParameter;
        return MMatrix();
    }
    MMatrix m = MayaInternal::productFor(*fState, t / 4);
    switch (t % 4) {
    case 1: m = m.transpose(); break;
    case 2: m = m.inverse(); break;
    case 3: m = m.inverse().transpose(); break;
    default: break;
    }
    if (ReturnStatus) *ReturnStatus = MStatus::kSuccess;
    return m;
}

MDoubleArray MFrameContext::getTuple(MFrameContext::TupleType ttype, MStatus* ReturnStatus) const {
    const MayaInternal::FrameState& s = *fState;
    // The camera's frame in world space is the inverse of the view matrix: rows are right, up, back, eye.
    const MMatrix camera = s.view.inverse();
    MDoubleArray out;
    auto row = [&](int r, double sign) {
        MVector v(camera(r, 0), camera(r, 1), camera(r, 2));
        if (r < 3) v.normalize();
        for (int i = 0; i < 3; ++i) out.append(sign * v[i]);
    };
    if (ReturnStatus) *ReturnStatus = MStatus::kSuccess;
    switch (ttype) {
    case kViewPosition: row(3, 1.0); break;
    case kViewDirection: row(2, -1.0); break;
    case kViewUp: row(1, 1.0); break;
    case kViewRight: row(0, 1.0); break;
    case kViewportPixelSize:
        out.append(s.width);
        out.append(s.height);
        break;
    // The renderer works in the scene's own units, so the normalized and unnormalized planes agree.
    case kViewNearClipValue:
    case kViewUnnormlizedNearClipValue: out.append(s.nearClip); break;
    case kViewFarClipValue:
    case kViewUnnormalizedFarClipValue: out.append(s.farClip); break;
    default:
        if (ReturnStatus) *ReturnStatus = MStatus::kInvalidParameter;
        break;
    }
    return out;
}

MStatus MFrameContext::getViewportDimensions(int& originX, int& originY, int& width, int& height) const {
    originX = fState->originX;
    originY = fState->originY;
    width = fState->width;
    height = fState->height;
    return MStatus::kSuccess;
}

float MFrameContext::getGlobalLineWidth() const {
    return fState->globalLineWidth;
}

MDagPath MFrameContext::getCurrentCameraPath(MStatus* ReturnStatus) const {
    if (ReturnStatus) *ReturnStatus = fState->camera.isValid() ? MStatus::kSuccess : MStatus::kFailure;
    return fState->camera;
}

unsigned int MFrameContext::getDisplayStyle() const {
    return fState->displayStyle;
}

MFrameContext::LightingMode MFrameContext::getLightingMode() const {
    return fState->lighting;
}

unsigned int MFrameContext::getLightLimit() const {
    return fState->lightLimit;
}

MFrameContext::RenderingDestination MFrameContext::renderingDestination(MString& destinationName) const {
    destinationName = "modelPanel4";
    return k3dViewport;
}

void MFrameContext::worldToViewport(const MPoint& inPoint, double& xPos, double& yPos) const {
    const MPoint clip = MPoint(inPoint.x, inPoint.y, inPoint.z, 1.0) * (fState->view * fState->projection);
    const double w = clip.w != 0.0 ? clip.w : 1.0;
    xPos = fState->originX + (clip.x / w + 1.0) * 0.5 * fState->width;
    yPos = fState->originY + (clip.y / w + 1.0) * 0.5 * fState->height;
}

void MFrameContext::viewportToWorld(double xPos, double yPos, MPoint& worldNearPt, MPoint& worldFarPt) const {
    const double nx = fState->width > 0 ? 2.0 * (xPos - fState->originX) / fState->width - 1.0 : 0.0;
    const double ny = fState->height > 0 ? 2.0 * (yPos - fState->originY) / fState->height - 1.0 : 0.0;
    const MMatrix inv = (fState->view * fState->projection).inverse();
    auto unproject = [&](double z) {
        MPoint p = MPoint(nx, ny, z, 1.0) * inv;
        return p.w != 0.0 ? MPoint(p.x / p.w, p.y / p.w, p.z / p.w) : MPoint(p.x, p.y, p.z);
    };
    worldNearPt = unproject(-1.0);
    worldFarPt = unproject(1.0);
}

bool MFrameContext::inUserInteraction() {
    return false;
}

bool MFrameContext::userChangingViewContext() {
    return false;
}

const char* MFrameContext::className() {
    return "MFrameContext";
}

MDrawContext::MDrawContext(MayaInternal::FrameState* state) : MFrameContext(state), fPassContext(state) {}

const MPassContext& MDrawContext::getPassContext() const {
    return fPassContext;
}

const MString MPassContext::kColorPassSemantic("colorPass");
const MString MPassContext::kSelectionPassSemantic("selectionPass");
const MString MPassContext::kOpaqueGeometrySemantic("opaqueGeometry");

MPassContext::MPassContext(MayaInternal::FrameState* state) : fState(state) {}

MPassContext::~MPassContext() = default;

const MString& MPassContext::passIdentifier() const {
    static const MString none;
    return fState ? fState->passIdentifier : none;
}

const MStringArray& MPassContext::passSemantics() const {
    static const MStringArray none;
    return fState ? fState->passSemantics : none;
}

MDrawContext::~MDrawContext() = default;

MMatrix MDrawContext::getMatrix(MFrameContext::MatrixType mtype, MStatus* ReturnStatus) const {
    return MFrameContext::getMatrix(mtype, ReturnStatus);
}

MDoubleArray MDrawContext::getTuple(MFrameContext::TupleType ttype, MStatus* ReturnStatus) const {
    return MFrameContext::getTuple(ttype, ReturnStatus);
}

MStatus MDrawContext::getViewportDimensions(int& originX, int& originY, int& width, int& height) const {
    return MFrameContext::getViewportDimensions(originX, originY, width, height);
}

MUint64 MDrawContext::getFrameStamp() const {
    return fState->frameStamp;
}

MStatus MDrawContext::getRenderTargetSize(int& width, int& height) const {
    width = fState->width;
    height = fState->height;
    return MStatus::kSuccess;
}

MStatus MDrawContext::getDepthRange(float& nearVal, float& farVal) const {
    nearVal = 0.0f;
    farVal = 1.0f;
    return MStatus::kSuccess;
}

bool MDrawContext::viewDirectionAlongNegZ(MStatus* ReturnStatus) const {
    if (ReturnStatus) *ReturnStatus = MStatus::kSuccess;
    return true;
}

unsigned int MDrawContext::numberOfActiveLights(LightFilter lightFilter, MStatus* ReturnStatus) const {
    if (ReturnStatus) *ReturnStatus = MStatus::kSuccess;
    const unsigned int n = fState->activeLights;
    return lightFilter == kFilteredToLightLimit && n > fState->lightLimit ? fState->lightLimit : n;
}

const char* MDrawContext::className() {
    return "MDrawContext";
}

}  // namespace MHWRender
OPENMAYA_NAMESPACE_CLOSE
