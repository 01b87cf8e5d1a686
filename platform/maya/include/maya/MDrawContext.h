#pragma once
// The frame context of one draw: the frame's matrices with the drawn object's world matrix.
#include <maya/MApiNamespace.h>
#include <maya/MFrameContext.h>
#include <maya/MString.h>
#include <maya/MStringArray.h>

OPENMAYA_MAJOR_NAMESPACE_OPEN

namespace MHWRender {

class MStateManager;

// The pass a draw belongs to: its identifier and the semantics it carries.
class MPassContext {
public:
    const MString& passIdentifier() const;
    const MStringArray& passSemantics() const;

    static const MString kColorPassSemantic;
    static const MString kSelectionPassSemantic;
    static const MString kOpaqueGeometrySemantic;

private:
    friend class MDrawContext;
    explicit MPassContext(MayaInternal::FrameState* state);
    ~MPassContext();
    MayaInternal::FrameState* fState;
};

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
    const MPassContext& getPassContext() const;

private:
    friend struct MayaInternal::RenderAccess;
    explicit MDrawContext(MayaInternal::FrameState* state);
    ~MDrawContext() override;
    MPassContext fPassContext;
};

}  // namespace MHWRender

OPENMAYA_NAMESPACE_CLOSE
