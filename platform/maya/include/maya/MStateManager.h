#pragma once
// Viewport 2.0 draw state: rasterizer state descriptors, the immutable states made from them, and the
// state manager a draw context gives to read and change the current state.
#include <maya/MApiNamespace.h>
#include <maya/MStatus.h>

namespace MayaInternal {
struct FrameState;
struct RenderAccess;
}  // namespace MayaInternal

OPENMAYA_MAJOR_NAMESPACE_OPEN

namespace MHWRender {

class MRasterizerStateDesc {
public:
    MRasterizerStateDesc();
    void setDefaults();

    bool frontCounterClockwise;
    bool depthBiasIsFloat;
    float depthBias;
    float depthBiasClamp;
    float slopeScaledDepthBias;
    bool depthClipEnable;
    bool scissorEnable;
    bool multiSampleEnable;
    bool antialiasedLineEnable;
};

class MRasterizerState {
public:
    const MRasterizerStateDesc& desc(MStatus* ReturnStatus = NULL) const;

private:
    friend class MStateManager;
    friend struct MayaInternal::RenderAccess;
    explicit MRasterizerState(const MRasterizerStateDesc& desc);
    ~MRasterizerState();
    MRasterizerStateDesc fDesc;
};

class MStateManager {
public:
    MStatus setRasterizerState(const MRasterizerState* rasterizerState);
    const MRasterizerState* getRasterizerState(MStatus* ReturnStatus = NULL) const;
    static const MRasterizerState* acquireRasterizerState(const MRasterizerStateDesc& desc,
                                                          MStatus* ReturnStatus = NULL);
    static void releaseRasterizerState(const MRasterizerState* rasterizerState);

private:
    friend struct MayaInternal::RenderAccess;
    explicit MStateManager(MayaInternal::FrameState* state);
    ~MStateManager();
    MayaInternal::FrameState* fState;
    const MRasterizerState* fRasterizer;
};

}  // namespace MHWRender

OPENMAYA_NAMESPACE_CLOSE
