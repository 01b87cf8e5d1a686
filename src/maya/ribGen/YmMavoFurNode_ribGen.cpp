// The fur node's RIB generator factory. It lives beside the generator, which the node library
// cannot reach: the plug-in publishes it through the node's ribGenFunc attribute.
#include "YmMavoFurNode.h"
#include "ymsMavoRibGen.h"

ymsMavoRibGen* YmMavoFurNode::ymsRibGenCreate(const MDagPath& path) {
    MDagPath shape(path);
    const MStatus extended = shape.extendToShape();
    if (!extended) extended.pAPIerror("src/maya/ribGen/YmMavoFurNode_ribGen", __LINE__);
    // A path that leads to no fur node gets no generator: there is no slot to keep it in.
    YmMavoFurNode* node = shape.isValid() ? furNode(shape.node()) : nullptr;
    if (node == nullptr) return nullptr;
    if (node->mRibGen == nullptr) node->mRibGen = new ymsMavoRibGen(path);
    return node->mRibGen;
}
