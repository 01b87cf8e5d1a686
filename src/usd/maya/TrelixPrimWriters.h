#pragma once
// The prim writers of the braid nodes. Each checks its node's type id and defines its prim when it
// is made; a writer whose construction stopped has no prim and writes nothing.
// - DeformerWriter ("ymBraidDeformer"): basis curves with the braid deformer API: the fly-away
//   guides' topology, bind pose and two settings once, their current pose and offset wherever
//   they change.
// - DebrisWriter ("ymBraidDebris"): a braid debris prim with the node's scattering settings once,
//   and the prototype file as metadata read through a payload that selects the braid debris format.
// - WindMotionWriter ("ymBraidWindMotion"): a wind-motion prim with the sixteen wind settings
//   wherever they change.
#include <maya/MApiNamespace.h>

#include <mayaUsd/fileio/primWriter.h>
#include <mayaUsd/fileio/writeJobContext.h>

#include <pxr/pxr.h>
#include <pxr/usd/usd/timeCode.h>

namespace TrelixUsd {

class DeformerWriter : public PXR_NS::UsdMayaPrimWriter {
public:
    DeformerWriter(const MFnDependencyNode& depNodeFn, const PXR_NS::SdfPath& usdPath,
                   PXR_NS::UsdMayaWriteJobContext& jobCtx);
    ~DeformerWriter() override;

    void Write(const PXR_NS::UsdTimeCode& usdTime) override;

private:
    PXR_NS::UsdTimeCode m_previousTime = PXR_NS::UsdTimeCode::Default();
};

class DebrisWriter : public PXR_NS::UsdMayaPrimWriter {
public:
    DebrisWriter(const MFnDependencyNode& depNodeFn, const PXR_NS::SdfPath& usdPath,
                 PXR_NS::UsdMayaWriteJobContext& jobCtx);
    ~DebrisWriter() override;

    void Write(const PXR_NS::UsdTimeCode& usdTime) override;

private:
    PXR_NS::UsdTimeCode m_previousTime = PXR_NS::UsdTimeCode::Default();
};

class WindMotionWriter : public PXR_NS::UsdMayaPrimWriter {
public:
    WindMotionWriter(const MFnDependencyNode& depNodeFn, const PXR_NS::SdfPath& usdPath,
                     PXR_NS::UsdMayaWriteJobContext& jobCtx);
    ~WindMotionWriter() override;

    void Write(const PXR_NS::UsdTimeCode& usdTime) override;

private:
    PXR_NS::UsdTimeCode m_previousTime = PXR_NS::UsdTimeCode::Default();
};

}  // namespace TrelixUsd
