#pragma once
// Base class of plug-in shapes: DAG shapes whose geometry the plug-in defines. The host finds a
// shape's geometry through the attributes it names here.
#include <maya/MApiNamespace.h>
#include <maya/MBoundingBox.h>
#include <maya/MObject.h>
#include <maya/MPxNode.h>

OPENMAYA_MAJOR_NAMESPACE_OPEN

class MPxSurfaceShape : public MPxNode {
public:
    MPxSurfaceShape();
    ~MPxSurfaceShape() override;

    MPxNode::Type type() const override;

    // The attributes through which the shape takes its geometry from history and gives it out, in
    // object and in world space; each answers a null object unless the shape names one.
    virtual MObject localShapeInAttr() const;
    virtual MObject localShapeOutAttr() const;
    virtual MObject worldShapeOutAttr() const;
    virtual MObject cachedShapeAttr() const;

    virtual bool isBounded() const;
    virtual MBoundingBox boundingBox() const;
};

OPENMAYA_NAMESPACE_CLOSE

using OPENMAYA_MAJOR_NAMESPACE_SCHEMA::MPxSurfaceShape;
