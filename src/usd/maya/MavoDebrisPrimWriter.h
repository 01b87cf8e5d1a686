#pragma once
// The prim writer of groom debris nodes: a JentraMavoDebrisNode prim that names where the debris
// prototypes come from (asset-path metadata read by the debris file format through a payload whose
// path only selects that format), with the node's seed and manually added strands at the default
// time and its instancing ranges and scale profile sampled wherever they change.
#include <maya/MApiNamespace.h>

#include <mayaUsd/fileio/primWriter.h>
#include <mayaUsd/fileio/writeJobContext.h>

#include <pxr/base/gf/vec3f.h>
#include <pxr/base/vt/array.h>
#include <pxr/pxr.h>
#include <pxr/usd/usd/timeCode.h>

#include <string>

namespace jentra {
class MavoUsdDebrisNode;
}

namespace MavoUsd {

// The scale-weight ramp text (position, value, interpolation per entry) as (value, position,
// interpolation) triples; parsing stops at the first text that is no number, and a trailing group
// of one or two numbers is dropped.
PXR_NS::VtArray<PXR_NS::GfVec3f> ParseScaleProfile(const std::string& text);

class MavoDebrisPrimWriter : public PXR_NS::UsdMayaPrimWriter {
public:
    MavoDebrisPrimWriter(const MFnDependencyNode& depNodeFn, const PXR_NS::SdfPath& usdPath,
                         PXR_NS::UsdMayaWriteJobContext& jobCtx);
    ~MavoDebrisPrimWriter() override;

    void Write(const PXR_NS::UsdTimeCode& time) override;

private:
    void writeStaticDebrisNodeData(jentra::MavoUsdDebrisNode& prim, const MFnDependencyNode& node);
    void writeDynamicDebrisNodeData(jentra::MavoUsdDebrisNode& prim, const MFnDependencyNode& node,
                                    const PXR_NS::UsdTimeCode& time);

    PXR_NS::UsdTimeCode previousTime = PXR_NS::UsdTimeCode::Default();
};

}  // namespace MavoUsd
