#include <maya/MPxLocatorNode.h>

#include "detail/Access.h"
#include "detail/NodeRegistry.h"

using MayaInternal::NodeRegistry;

MObject MPxLocatorNode::underWorldObject;
MObject MPxLocatorNode::localPosition;
MObject MPxLocatorNode::localPositionX;
MObject MPxLocatorNode::localPositionY;
MObject MPxLocatorNode::localPositionZ;
MObject MPxLocatorNode::worldPosition;
MObject MPxLocatorNode::worldPositionX;
MObject MPxLocatorNode::worldPositionY;
MObject MPxLocatorNode::worldPositionZ;
MObject MPxLocatorNode::localScale;
MObject MPxLocatorNode::localScaleX;
MObject MPxLocatorNode::localScaleY;
MObject MPxLocatorNode::localScaleZ;
MObject MPxLocatorNode::nodeBoundingBox;
MObject MPxLocatorNode::nodeBoundingBoxMin;
MObject MPxLocatorNode::nodeBoundingBoxMinX;
MObject MPxLocatorNode::nodeBoundingBoxMinY;
MObject MPxLocatorNode::nodeBoundingBoxMinZ;
MObject MPxLocatorNode::nodeBoundingBoxMax;
MObject MPxLocatorNode::nodeBoundingBoxMaxX;
MObject MPxLocatorNode::nodeBoundingBoxMaxY;
MObject MPxLocatorNode::nodeBoundingBoxMaxZ;
MObject MPxLocatorNode::nodeBoundingBoxSize;
MObject MPxLocatorNode::nodeBoundingBoxSizeX;
MObject MPxLocatorNode::nodeBoundingBoxSizeY;
MObject MPxLocatorNode::nodeBoundingBoxSizeZ;
MObject MPxLocatorNode::center;
MObject MPxLocatorNode::boundingBoxCenterX;
MObject MPxLocatorNode::boundingBoxCenterY;
MObject MPxLocatorNode::boundingBoxCenterZ;
MObject MPxLocatorNode::matrix;
MObject MPxLocatorNode::inverseMatrix;
MObject MPxLocatorNode::worldMatrix;
MObject MPxLocatorNode::worldInverseMatrix;
MObject MPxLocatorNode::parentMatrix;
MObject MPxLocatorNode::parentInverseMatrix;
MObject MPxLocatorNode::visibility;
MObject MPxLocatorNode::intermediateObject;
MObject MPxLocatorNode::isTemplated;
MObject MPxLocatorNode::instObjGroups;
MObject MPxLocatorNode::objectGroups;
MObject MPxLocatorNode::objectGrpCompList;
MObject MPxLocatorNode::objectGroupId;
MObject MPxLocatorNode::objectGroupColor;
MObject MPxLocatorNode::useObjectColor;
MObject MPxLocatorNode::objectColor;

namespace {

// The built-in locator attributes, bound when the library loads.
struct BindStatics {
    static MObject attr(const char* name) {
        return MayaInternal::ApiAccess::object(NodeRegistry::instance().builtinAttribute("locator", name));
    }
    BindStatics() {
        MPxLocatorNode::underWorldObject = attr("underWorldObject");
        MPxLocatorNode::localPosition = attr("localPosition");
        MPxLocatorNode::localPositionX = attr("localPositionX");
        MPxLocatorNode::localPositionY = attr("localPositionY");
        MPxLocatorNode::localPositionZ = attr("localPositionZ");
        MPxLocatorNode::worldPosition = attr("worldPosition");
        MPxLocatorNode::worldPositionX = attr("worldPositionX");
        MPxLocatorNode::worldPositionY = attr("worldPositionY");
        MPxLocatorNode::worldPositionZ = attr("worldPositionZ");
        MPxLocatorNode::localScale = attr("localScale");
        MPxLocatorNode::localScaleX = attr("localScaleX");
        MPxLocatorNode::localScaleY = attr("localScaleY");
        MPxLocatorNode::localScaleZ = attr("localScaleZ");
        MPxLocatorNode::nodeBoundingBox = attr("boundingBox");
        MPxLocatorNode::nodeBoundingBoxMin = attr("boundingBoxMin");
        MPxLocatorNode::nodeBoundingBoxMinX = attr("boundingBoxMinX");
        MPxLocatorNode::nodeBoundingBoxMinY = attr("boundingBoxMinY");
        MPxLocatorNode::nodeBoundingBoxMinZ = attr("boundingBoxMinZ");
        MPxLocatorNode::nodeBoundingBoxMax = attr("boundingBoxMax");
        MPxLocatorNode::nodeBoundingBoxMaxX = attr("boundingBoxMaxX");
        MPxLocatorNode::nodeBoundingBoxMaxY = attr("boundingBoxMaxY");
        MPxLocatorNode::nodeBoundingBoxMaxZ = attr("boundingBoxMaxZ");
        MPxLocatorNode::nodeBoundingBoxSize = attr("boundingBoxSize");
        MPxLocatorNode::nodeBoundingBoxSizeX = attr("boundingBoxSizeX");
        MPxLocatorNode::nodeBoundingBoxSizeY = attr("boundingBoxSizeY");
        MPxLocatorNode::nodeBoundingBoxSizeZ = attr("boundingBoxSizeZ");
        MPxLocatorNode::center = attr("center");
        MPxLocatorNode::boundingBoxCenterX = attr("boundingBoxCenterX");
        MPxLocatorNode::boundingBoxCenterY = attr("boundingBoxCenterY");
        MPxLocatorNode::boundingBoxCenterZ = attr("boundingBoxCenterZ");
        MPxLocatorNode::matrix = attr("matrix");
        MPxLocatorNode::inverseMatrix = attr("inverseMatrix");
        MPxLocatorNode::worldMatrix = attr("worldMatrix");
        MPxLocatorNode::worldInverseMatrix = attr("worldInverseMatrix");
        MPxLocatorNode::parentMatrix = attr("parentMatrix");
        MPxLocatorNode::parentInverseMatrix = attr("parentInverseMatrix");
        MPxLocatorNode::visibility = attr("visibility");
        MPxLocatorNode::intermediateObject = attr("intermediateObject");
        MPxLocatorNode::isTemplated = attr("template");
        MPxLocatorNode::instObjGroups = attr("instObjGroups");
        MPxLocatorNode::objectGroups = attr("objectGroups");
        MPxLocatorNode::objectGrpCompList = attr("objectGrpCompList");
        MPxLocatorNode::objectGroupId = attr("objectGroupId");
        MPxLocatorNode::objectGroupColor = attr("objectGrpColor");
        MPxLocatorNode::useObjectColor = attr("useObjectColor");
        MPxLocatorNode::objectColor = attr("objectColor");
    }
} bindStatics;

}  // namespace

MPxLocatorNode::MPxLocatorNode() = default;
MPxLocatorNode::~MPxLocatorNode() = default;
MPxNode::Type MPxLocatorNode::type() const {
    return kLocatorNode;
}
bool MPxLocatorNode::isBounded() const {
    return false;
}
MBoundingBox MPxLocatorNode::boundingBox() const {
    return MBoundingBox();
}
bool MPxLocatorNode::isTransparent() const {
    return false;
}
bool MPxLocatorNode::drawLast() const {
    return false;
}
bool MPxLocatorNode::excludeAsLocator() const {
    return false;
}
bool MPxLocatorNode::useClosestPointForSelection() const {
    return false;
}

void MPxLocatorNode::draw(M3dView&, const MDagPath&, M3dView::DisplayStyle, M3dView::DisplayStatus) {}
