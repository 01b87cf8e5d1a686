#include <maya/MDrawContext.h>
#include <maya/MStateManager.h>

#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>

#include <mutex>
#include <vector>

#include "vp2/RenderState.h"

OPENMAYA_MAJOR_NAMESPACE_OPEN

namespace MHWRender {

namespace {

bool sameDesc(const MRasterizerStateDesc& a, const MRasterizerStateDesc& b) {
    return a.frontCounterClockwise == b.frontCounterClockwise && a.depthBiasIsFloat == b.depthBiasIsFloat &&
           a.depthBias == b.depthBias && a.depthBiasClamp == b.depthBiasClamp &&
           a.slopeScaledDepthBias == b.slopeScaledDepthBias && a.depthClipEnable == b.depthClipEnable &&
           a.scissorEnable == b.scissorEnable && a.multiSampleEnable == b.multiSampleEnable &&
           a.antialiasedLineEnable == b.antialiasedLineEnable;
}

void enable(GLenum what, bool on) {
    if (on)
        glEnable(what);
    else
        glDisable(what);
}

// Puts a rasterizer state into the current OpenGL context. A float depth bias is in depth-range units,
// an integer one in the depth buffer's smallest steps (24-bit depth here).
void apply(const MRasterizerStateDesc& d) {
    enable(GL_MULTISAMPLE, d.multiSampleEnable);
    enable(GL_SCISSOR_TEST, d.scissorEnable);
    // Anti-aliased lines give way to multisampling.
    enable(GL_LINE_SMOOTH, d.antialiasedLineEnable && !d.multiSampleEnable);
    enable(GL_DEPTH_CLAMP, !d.depthClipEnable);
    const float units = d.depthBiasIsFloat ? d.depthBias * 16777215.0f : d.depthBias;
    const bool bias = units != 0.0f || d.slopeScaledDepthBias != 0.0f;
    enable(GL_POLYGON_OFFSET_FILL, bias);
    enable(GL_POLYGON_OFFSET_LINE, bias);
    enable(GL_POLYGON_OFFSET_POINT, bias);
    glPolygonOffset(d.slopeScaledDepthBias, units);
}

// States are shared by equal descriptions and live for the session, so a pointer a plug-in keeps stays good.
std::mutex& poolMutex() {
    static std::mutex m;
    return m;
}

}  // namespace

MRasterizerStateDesc::MRasterizerStateDesc() {
    setDefaults();
}

void MRasterizerStateDesc::setDefaults() {
    frontCounterClockwise = false;
    depthBiasIsFloat = true;
    depthBias = 0.0f;
    depthBiasClamp = 0.0f;
    slopeScaledDepthBias = 0.0f;
    depthClipEnable = true;
    scissorEnable = false;
    multiSampleEnable = false;
    antialiasedLineEnable = false;
}

MRasterizerState::MRasterizerState(const MRasterizerStateDesc& desc) : fDesc(desc) {}

MRasterizerState::~MRasterizerState() = default;

const MRasterizerStateDesc& MRasterizerState::desc(MStatus* ReturnStatus) const {
    if (ReturnStatus) *ReturnStatus = MStatus::kSuccess;
    return fDesc;
}

MStateManager::MStateManager(MayaInternal::FrameState* state) : fState(state), fRasterizer(nullptr) {}

MStateManager::~MStateManager() = default;

const MRasterizerState* MStateManager::acquireRasterizerState(const MRasterizerStateDesc& desc,
                                                              MStatus* ReturnStatus) {
    // Never destroyed: states handed out stay valid through the end of the process.
    static auto* pool = new std::vector<const MRasterizerState*>;
    std::lock_guard<std::mutex> lock(poolMutex());
    if (ReturnStatus) *ReturnStatus = MStatus::kSuccess;
    for (const MRasterizerState* s : *pool)
        if (sameDesc(s->desc(), desc)) return s;
    pool->push_back(new MRasterizerState(desc));
    return pool->back();
}

void MStateManager::releaseRasterizerState(const MRasterizerState*) {
    // States are shared by equal descriptions and kept for the session: a release leaves them usable.
}

MStatus MStateManager::setRasterizerState(const MRasterizerState* rasterizerState) {
    if (!rasterizerState) return MStatus::kInvalidParameter;
    fRasterizer = rasterizerState;
    apply(rasterizerState->desc());
    return MStatus::kSuccess;
}

const MRasterizerState* MStateManager::getRasterizerState(MStatus* ReturnStatus) const {
    if (ReturnStatus) *ReturnStatus = fRasterizer ? MStatus::kSuccess : MStatus::kFailure;
    return fRasterizer;
}

MStateManager* MDrawContext::getStateManager() const {
    return fState ? fState->stateManager : nullptr;
}

}  // namespace MHWRender

OPENMAYA_NAMESPACE_CLOSE

namespace MayaInternal {

MHWRender::MStateManager* RenderAccess::stateManager(FrameState* state) {
    auto* manager = new MHWRender::MStateManager(state);
    reset(*manager);
    return manager;
}

void RenderAccess::destroy(MHWRender::MStateManager* manager) {
    delete manager;
}

void RenderAccess::reset(MHWRender::MStateManager& manager) {
    MHWRender::MRasterizerStateDesc desc;
    desc.multiSampleEnable = manager.fState && manager.fState->samples > 1;
    manager.setRasterizerState(MHWRender::MStateManager::acquireRasterizerState(desc));
}

}  // namespace MayaInternal
