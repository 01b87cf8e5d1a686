#pragma once
// For the fuzz targets that make fur nodes in a headless session: the data types the fur node's
// attributes name (the clump attribute data as an empty stand-in, since no target reads it) and the
// node type itself, registered as the plug-in registers them.

#include <maya/MPxData.h>
#include <mayasim/Session.h>

#include "YmMavoDeformerData.h"
#include "YmMavoFurNode.h"

namespace fuzzfur {

class ClumpData : public MPxData {
public:
    static void* creator() { return new ClumpData; }
    void copy(const MPxData&) override {}
    MTypeId typeId() const override { return YmMavoFurNode::clumpAttributeDataId; }
    MString name() const override { return "ymMavoClumpAttribute"; }
};

inline void registerFurNodeTypes() {
    mayasim::registerData(YmMavoDeformerData::typeName, YmMavoDeformerData::id, YmMavoDeformerData::creator);
    mayasim::registerData("ymMavoClumpAttribute", YmMavoFurNode::clumpAttributeDataId, ClumpData::creator);
    mayasim::registerNode(YmMavoFurNode::typeName, YmMavoFurNode::id, YmMavoFurNode::creator,
                          YmMavoFurNode::initialize, MPxNode::kLocatorNode);
}

}  // namespace fuzzfur
