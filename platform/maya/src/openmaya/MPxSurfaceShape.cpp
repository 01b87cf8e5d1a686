#include <maya/MPxSurfaceShape.h>

MPxSurfaceShape::MPxSurfaceShape() = default;

MPxSurfaceShape::~MPxSurfaceShape() = default;

MPxNode::Type MPxSurfaceShape::type() const {
    return kSurfaceShape;
}

MObject MPxSurfaceShape::localShapeInAttr() const {
    return MObject::kNullObj;
}

MObject MPxSurfaceShape::localShapeOutAttr() const {
    return MObject::kNullObj;
}

MObject MPxSurfaceShape::worldShapeOutAttr() const {
    return MObject::kNullObj;
}

MObject MPxSurfaceShape::cachedShapeAttr() const {
    return MObject::kNullObj;
}

bool MPxSurfaceShape::isBounded() const {
    return false;
}

MBoundingBox MPxSurfaceShape::boundingBox() const {
    return MBoundingBox();
}
