#pragma once
// The plug-in data types some fur node attributes carry, registered before the node as the plug-in does:
// the real clump parameters and a stand-in for the deformer data. Shared by the fur node tests and
// benchmarks.
#include <maya/MPxData.h>
#include <mayasim/Session.h>

#include "YmMavoClumpAttribute.h"
#include "YmMavoFurNode.h"

namespace furnodetest {

template <unsigned Id>
class StandInData : public MPxData {
public:
    static void* creator() { return new StandInData; }
    MStatus readASCII(const MArgList&, unsigned int&) override { return MStatus::kSuccess; }
    MStatus writeASCII(std::ostream&) override { return MStatus::kSuccess; }
    MStatus readBinary(std::istream&, unsigned int) override { return MStatus::kSuccess; }
    MStatus writeBinary(std::ostream&) override { return MStatus::kSuccess; }
    void copy(const MPxData&) override {}
    MTypeId typeId() const override { return MTypeId(Id); }
    MString name() const override { return Id == 0x12CF43 ? "ymMavoDeformerData" : "ymMavoClumpAttribute"; }
};

// Registers the stand-in data types and the fur node type in the current session.
inline bool registerFurNodeType() {
    const MString classification("drawdb/geometry/ymFurNode");
    return mayasim::registerData("ymMavoDeformerData", YmMavoFurNode::deformerDataId,
                                 StandInData<0x12CF43>::creator) &&
           mayasim::registerData(YmMavoClumpAttribute::typeName, YmMavoClumpAttribute::id,
                                 YmMavoClumpAttribute::creator) &&
           mayasim::registerNode(YmMavoFurNode::typeName, YmMavoFurNode::id, YmMavoFurNode::creator,
                                 YmMavoFurNode::initialize, MPxNode::kLocatorNode, &classification);
}

}  // namespace furnodetest
