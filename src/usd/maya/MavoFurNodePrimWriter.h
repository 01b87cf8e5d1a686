#pragma once
// The prim writer of fur nodes: one JentraMavoFurNode prim per node with the node's settings, its
// groom pose and its clump regions at the default time, and after the export the relationships to
// the prims of its mesh, skinning and guide-curve deformer nodes, intersectors and debris nodes.
#include <maya/MApiNamespace.h>
#include <maya/MObjectArray.h>

#include <mayaUsd/fileio/primWriter.h>
#include <mayaUsd/fileio/writeJobContext.h>

#include <pxr/base/tf/token.h>
#include <pxr/base/vt/array.h>
#include <pxr/pxr.h>
#include <pxr/usd/sdf/path.h>

#include <string>
#include <vector>

namespace jentra {
class MavoUsdFurNode;
}

namespace MavoUsd {

// A clump attribute's region: "default" for "clumpIndex", else the name from its twelfth character
// on (the eleventh, normally "_", is skipped).
std::string ClumpRegionName(const std::string& attributeName);

// Clump ids of `numStrands` strands from clump records (a count, then that many strand indices;
// record k is clump k). The array is sized by the groom alone, never by the indices: an index
// outside [0, numStrands) is left out and counted in `outside` (may be null). A count running past
// the data is cut at its end.
PXR_NS::VtArray<int> ClumpIdsFromRecords(const std::vector<int>& records, std::size_t numStrands,
                                         std::size_t* outside = nullptr);

class MavoFurNodePrimWriter : public PXR_NS::UsdMayaPrimWriter {
public:
    MavoFurNodePrimWriter(const MFnDependencyNode& depNodeFn, const PXR_NS::SdfPath& usdPath,
                          PXR_NS::UsdMayaWriteJobContext& jobCtx);
    ~MavoFurNodePrimWriter() override;

    void Write(const PXR_NS::UsdTimeCode& usdTime) override;
    void PostExport() override;

private:
    void initializeClumpAttributes(const MFnDependencyNode& node);
    void writeStaticFurNodeData(jentra::MavoUsdFurNode& furNode);

    MObjectArray clumpAttributes;
    std::vector<PXR_NS::TfToken> clumpRegionNames;
    PXR_NS::SdfPath furGeoPath;
    PXR_NS::SdfPathVector skinningNodePaths;
    PXR_NS::SdfPathVector deformerPaths;
    PXR_NS::SdfPathVector intersectorPaths;
    PXR_NS::SdfPathVector debrisNodePaths;
    // Set when the default-time write left the prim out: the export's end relates nothing to it.
    bool leftOut = false;
};

}  // namespace MavoUsd
