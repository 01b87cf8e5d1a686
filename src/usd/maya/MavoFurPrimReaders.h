#pragma once
// The prim readers of the groom: fur-node prims become a transform with a fur node under it that
// holds the prim's groom; fur-geometry prims are read by the reader of their former type (maya-usd's
// mesh reader) and then feed the fur nodes recorded on them. The two meet through two custom-data
// entries on the mesh prim: "mavoFurGeoType" (its type before it was re-typed) and
// "mavoConnections" (the fur-node prims whose fur nodes take the mesh).
#include <maya/MApiNamespace.h>
#include <maya/MObject.h>

#include <mayaUsd/fileio/primReader.h>
#include <mayaUsd/fileio/primReaderArgs.h>
#include <mayaUsd/fileio/primReaderContext.h>

#include <pxr/base/tf/token.h>
#include <pxr/pxr.h>
#include <pxr/usd/sdf/path.h>
#include <pxr/usd/usd/prim.h>
#include <pxr/usd/usd/stage.h>

namespace jentra {
class MavoUsdFurNode;
}

namespace MavoUsd {

class MavoFurNodePrimReader : public PXR_NS::UsdMayaPrimReader {
public:
    explicit MavoFurNodePrimReader(const PXR_NS::UsdMayaPrimReaderArgs& args);
    bool Read(PXR_NS::UsdMayaPrimReaderContext& context) override;
    bool HasPostReadSubtree() const override { return false; }
};

class MavoFurGeoPrimReader : public PXR_NS::UsdMayaPrimReader {
public:
    explicit MavoFurGeoPrimReader(const PXR_NS::UsdMayaPrimReaderArgs& args);
    bool Read(PXR_NS::UsdMayaPrimReaderContext& context) override;
    bool HasPostReadSubtree() const override { return false; }

private:
    PXR_NS::UsdMayaPrimReaderSharedPtr delegate;
};

// Fills a new fur node from a fur-node prim: the prim's groom (its groom file, then the groom pose
// stored on it) through the node's groom copy function, then the settings plugs. False, with the
// node untouched, when the node publishes no copy function or the prim holds no groom.
bool TransferFurPrimAttributes(const MObject& furNode, const jentra::MavoUsdFurNode& prim);

// The fur-geometry prim at path: a plain mesh there is re-typed, with its former type recorded; an
// invalid prim when the prim there is neither.
PXR_NS::UsdPrim OverrideFurGeoMeshType(const PXR_NS::UsdStageWeakPtr& stage, const PXR_NS::SdfPath& path);

// Appends a fur-node prim's path to the fur-geometry prim's "mavoConnections".
void PushConnectedFurNodeIntoMetadata(PXR_NS::UsdPrim& furGeo, const PXR_NS::SdfPath& furNodePath);

}  // namespace MavoUsd
