#include "YmMavoHelpers.h"

#include <maya/MFnDependencyNode.h>
#include <maya/MItDependencyNodes.h>

namespace {
const char* const kThisFile = "src/mayautils/YmMavoHelpers";
}

namespace YmMavoHelpers {

MObject findDGNodeByNameAndTypeId(const MString& name, const MTypeId& id, MStatus& status) {
    status = MStatus::kSuccess;
    MItDependencyNodes it(MFn::kDependencyNode, &status);
    if (!status) {
        status.pAPIerror(kThisFile, __LINE__);
        return MObject();
    }
    for (; !it.isDone(&status); status = it.next()) {
        if (!status) break;
        MObject node = it.thisNode(&status);
        if (!status) break;
        MFnDependencyNode fn(node);
        if (fn.typeId() == id && fn.name() == name) return node;
    }
    if (!status) {
        status.pAPIerror(kThisFile, __LINE__);
        return MObject();
    }
    return MObject();
}

}  // namespace YmMavoHelpers
