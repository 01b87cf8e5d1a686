#pragma once
// The prim reader of braid-curves prims (the current type and the legacy one): a Maya transform and
// NURBS curve shape from the prim's first curve, given its braid attributes by ymMavo's braid
// commands and filled from the prim's static properties, reference arrays and samples.
#include <maya/MApiNamespace.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MObject.h>

#include <mayaUsd/fileio/primReader.h>
#include <mayaUsd/fileio/primReaderArgs.h>
#include <mayaUsd/fileio/primReaderContext.h>

#include <pxr/pxr.h>
#include <pxr/usd/usd/attribute.h>
#include <pxr/usd/usd/timeCode.h>
#include <pxr/usd/usdGeom/nurbsCurves.h>

#include <string>

namespace jentra::trelix::usd {
class BraidCurves;
}

namespace TrelixUsd {

class BraidCurvesReader : public PXR_NS::UsdMayaPrimReader {
public:
    explicit BraidCurvesReader(const PXR_NS::UsdMayaPrimReaderArgs& args);
    ~BraidCurvesReader() override;

    bool Read(PXR_NS::UsdMayaPrimReaderContext& context) override;
    bool HasPostReadSubtree() const override;
};

// A NURBS curve shape under `parent` from the prim's first curve, its points read at the first
// sample within the import's interval (else the earliest time), which goes to `sampleTime`. Null
// when the topology or points are missing or the first curve does not hold together (fewer points
// or knots than its count and order need); `why`, when given, then says which.
MObject CreateMayaCurveFromPrim(const PXR_NS::UsdGeomNurbsCurves& prim, MObject parent,
                                const PXR_NS::UsdMayaPrimReaderArgs& args,
                                PXR_NS::UsdMayaPrimReaderContext* context, PXR_NS::UsdTimeCode& sampleTime,
                                std::string* why = nullptr);

// The scalar table, the reference curve and the reference samples onto the curve's braid
// attributes, all at the earliest time; "TrelixEnable" is set to 1.
void ImportStaticBraidProperties(MFnDagNode& shape, const jentra::trelix::usd::BraidCurves& schema);

// The first element of an int array at the earliest time when it is positive; else 0.
int GetCountAttrValue(const PXR_NS::UsdAttribute& attribute);

}  // namespace TrelixUsd
