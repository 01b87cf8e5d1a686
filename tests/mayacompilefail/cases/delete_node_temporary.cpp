// MGlobal::deleteNode takes the node by non-const reference: a temporary or a const object is refused.
#include <maya/MGlobal.h>

MStatus control(MObject& node) {
    return MGlobal::deleteNode(node);
}

#ifdef MAVO_EXPECT_REJECT
MStatus rejected(const MObject& node) {
    return MGlobal::deleteNode(node);
}
#endif
