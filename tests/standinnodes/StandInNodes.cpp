#include "StandInNodes.h"

#include "YMavoFur.h"
#include "YmMavoFurNode.h"

#include <mayasim/Session.h>

#include <maya/MDataBlock.h>
#include <maya/MDataHandle.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnTypedAttribute.h>
#include <maya/MPlug.h>

#include <string>

namespace standin {

namespace {

MObject numeric(const char* longName, const char* shortName, MFnNumericData::Type type, double value) {
    MFnNumericAttribute fn;
    return fn.create(longName, shortName, type, value);
}

MObject typed(const char* longName, const char* shortName, MFnData::Type type) {
    MFnTypedAttribute fn;
    return fn.create(longName, shortName, type);
}

}  // namespace

MObject StrandSelectNode::applySelection, StrandSelectNode::selectedStrands, StrandSelectNode::update;

void* StrandSelectNode::creator() { return new StrandSelectNode; }

MStatus StrandSelectNode::initialize() {
    applySelection = numeric("applySelection", "asl", MFnNumericData::kBoolean, 0.0);
    selectedStrands = typed("selectedStrands", "ss", MFnData::kIntArray);
    update = numeric("update", "upd", MFnNumericData::kBoolean, 0.0);
    for (MObject* a : {&applySelection, &selectedStrands, &update}) addAttribute(*a);
    return MStatus::kSuccess;
}

MStatus registerNodeTypes() {
    struct Type {
        const MString& name;
        const MTypeId& id;
        MCreatorFunction creator;
        MInitializeFunction initialize;
    };
    const Type types[] = {
        {YmMavoStrandSelectNode::typeName, YmMavoStrandSelectNode::id, StrandSelectNode::creator,
         StrandSelectNode::initialize}};
    for (const Type& t : types) {
        const MStatus status = mayasim::registerNode(t.name, t.id, t.creator, t.initialize, MPxNode::kLocatorNode);
        if (!status) return status;
    }
    return MStatus::kSuccess;
}

template <class T>
T* userNodeOf(const MObject& node) {
    MStatus status;
    const MFnDependencyNode fn(node, &status);
    return status ? dynamic_cast<T*>(fn.userNode()) : nullptr;
}

template StrandSelectNode* userNodeOf<StrandSelectNode>(const MObject&);

}  // namespace standin
