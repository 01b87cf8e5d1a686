#pragma once
// The frame context of one draw: the frame's matrices with the drawn object's world matrix.
#include <maya/MApiNamespace.h>
#include <maya/MFrameContext.h>

OPENMAYA_MAJOR_NAMESPACE_OPEN

namespace MHWRender {

class MStateManager;

class MDrawContext : public MFrameContext {
public:
    enum LightFilter { kFilteredToLightLimit, kFilteredIgnoreLightLimit };

    MMatrix getMatrix(MFrameContext::MatrixType mtype, MStatus* ReturnStatus = NULL) const override;
    MDoubleArray getTuple(MFrameContext::TupleType ttype, MStatus* ReturnStatus = NULL) const override;
    MStatus getViewportDimensions(int& originX, int& originY, int& width, int& height) const override;
    MUint64 getFrameStamp() const;
    MStatus getRenderTargetSize(int& width, int& height) const;
    MStatus getDepthRange(float& nearVal, float& farVal) const;
    bool viewDirectionAlongNegZ(MStatus* ReturnStatus) const;
    unsigned int numberOfActiveLights(LightFilter lightFilter = kFilteredToLightLimit,
                                      MStatus* ReturnStatus = NULL) const;
    static const char* className();
    MStateManager* getStateManager() const;

private:
    friend struct MayaInternal::RenderAccess;
    explicit MDrawContext(MayaInternal::FrameState* state);
    ~MDrawContext() override;
};

}  // namespace MHWRender

OPENMAYA_NAMESPACE_CLOSE
