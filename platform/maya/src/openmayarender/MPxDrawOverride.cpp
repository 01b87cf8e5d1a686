/*
 * Gives draw overrides their default answers, which a subclass replaces as needed, and connects
 * the renderer's dirty notice to the viewport. The constructor stores the callback and the
 * always-dirty flag; the viewport reads that flag to decide whether to prepare data again, then
 * passes the data to the callback through invokeTheCallback.
 */
#include <maya/MPxDrawOverride.h>
#include <maya/MUserData.h>
#include <maya/MViewport2Renderer.h>

#include "vp2/RenderState.h"
#include "vp2/Viewport2.h"

OPENMAYA_MAJOR_NAMESPACE_OPEN

MUserData::MUserData(bool deleteAfterUse) : fDeleteAfterUse(deleteAfterUse) {}

MUserData::MUserData() = default;

MUserData::~MUserData() = default;

bool MUserData::deleteAfterUse() {
    return fDeleteAfterUse;
}

void MUserData::setDeleteAfterUse(bool shouldDelete) {
    fDeleteAfterUse = shouldDelete;
}

const char* MUserData::className() {
    return "MUserData";
}

namespace MHWRender {

MPxDrawOverride::MPxDrawOverride(const MObject& obj, GeometryDrawOverrideCb callback, bool isAlwaysDirty)
    : fObject(obj), fCallback(callback), fAlwaysDirty(isAlwaysDirty) {}

MPxDrawOverride::~MPxDrawOverride() = default;

::MHWRender::DrawAPI MPxDrawOverride::supportedDrawAPIs() const {
    return ::MHWRender::kOpenGL;
}

// While this is false the viewport skips addUIDrawables, so a subclass that queues UI must
// override both.
bool MPxDrawOverride::hasUIDrawables() const {
    return false;
}

MMatrix MPxDrawOverride::transform(const MDagPath& objPath, const MDagPath&) const {
    return objPath.inclusiveMatrix();
}

// An empty box carries no extent, which fits isBounded answering false below.
MBoundingBox MPxDrawOverride::boundingBox(const MDagPath&, const MDagPath&) const {
    return MBoundingBox();
}

bool MPxDrawOverride::isBounded(const MDagPath&, const MDagPath&) const {
    return false;
}

bool MPxDrawOverride::disableInternalBoundingBoxDraw() const {
    return false;
}

bool MPxDrawOverride::excludedFromPostEffects() const {
    return true;
}

bool MPxDrawOverride::isTransparent() const {
    return false;
}

void MPxDrawOverride::addUIDrawables(const MDagPath&, MUIDrawManager&, const MFrameContext&, const MUserData*) {}

bool MPxDrawOverride::traceCallSequence() const {
    return false;
}

void MPxDrawOverride::handleTraceMessage(const MString&) const {}

const char* MPxDrawOverride::className() {
    return "MPxDrawOverride";
}

// An override may be built without a callback; the draw then does nothing.
void MPxDrawOverride::invokeTheCallback(MDrawContext& drawContext, MUserData* userData) {
    if (fCallback) fCallback(drawContext, userData);
}

bool MPxDrawOverride::pointSnappingActive() {
    return false;
}

MRenderer* MRenderer::theRenderer(bool) {
    static MRenderer renderer;
    return &renderer;
}

// Marks only entries whose key is this node; their data is prepared again at the next frame that
// draws them.
void MRenderer::setGeometryDrawDirty(MObject obj, bool) {
    MayaInternal::Viewport2::instance().markDirty(obj);
}

::MHWRender::DrawAPI MRenderer::drawAPI() const {
    return ::MHWRender::kOpenGL;
}

}  // namespace MHWRender

OPENMAYA_NAMESPACE_CLOSE
