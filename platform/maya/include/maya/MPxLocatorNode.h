/*
 * Extends MPxNode with the questions a viewport asks about a locator, such as its bounds,
 * transparency and draw order, and with handles to the attributes locators have. A plug-in
 * overrides the virtual methods to describe its shape. The static MObject members belong to the
 * class and not to one node, so combine one with a node in an MPlug to reach that node's value.
 */
#pragma once
// Base class of plug-in locators: DAG shapes the plug-in draws itself.
#include <maya/MApiNamespace.h>
#include <maya/MBoundingBox.h>
#include <maya/MColor.h>
#include <maya/MPxNode.h>
#include <maya/M3dView.h>

OPENMAYA_MAJOR_NAMESPACE_OPEN

class MPxLocatorNode : public MPxNode {
public:
    MPxLocatorNode();
    ~MPxLocatorNode() override;

    Type type() const override;
    // Goes together with boundingBox: an override that answers true should also return a box
    // enclosing everything drawn, or the shape can be culled while still in view.
    virtual bool isBounded() const;
    virtual MBoundingBox boundingBox() const;
    virtual bool isTransparent() const;
    virtual bool drawLast() const;
    virtual bool excludeAsLocator() const;
    virtual bool useClosestPointForSelection() const;
    // Legacy viewport drawing, deprecated in Maya; the host's own viewport never calls it.
    virtual void draw(M3dView& view, const MDagPath& path, M3dView::DisplayStyle style,
                      M3dView::DisplayStatus status);

    static MObject underWorldObject;
    // A compound attribute; the X, Y and Z members that follow are its children and can be read or
    // connected one by one.
    static MObject localPosition;
    static MObject localPositionX;
    static MObject localPositionY;
    static MObject localPositionZ;
    static MObject worldPosition;
    static MObject worldPositionX;
    static MObject worldPositionY;
    static MObject worldPositionZ;
    static MObject localScale;
    static MObject localScaleX;
    static MObject localScaleY;
    static MObject localScaleZ;
    static MObject nodeBoundingBox;
    static MObject nodeBoundingBoxMin;
    static MObject nodeBoundingBoxMinX;
    static MObject nodeBoundingBoxMinY;
    static MObject nodeBoundingBoxMinZ;
    static MObject nodeBoundingBoxMax;
    static MObject nodeBoundingBoxMaxX;
    static MObject nodeBoundingBoxMaxY;
    static MObject nodeBoundingBoxMaxZ;
    static MObject nodeBoundingBoxSize;
    static MObject nodeBoundingBoxSizeX;
    static MObject nodeBoundingBoxSizeY;
    static MObject nodeBoundingBoxSizeZ;
    static MObject center;
    static MObject boundingBoxCenterX;
    static MObject boundingBoxCenterY;
    static MObject boundingBoxCenterZ;
    static MObject matrix;
    static MObject inverseMatrix;
    // An array attribute with one element per instance of the shape, so a plug on it needs an
    // index before its matrix is read.
    static MObject worldMatrix;
    static MObject worldInverseMatrix;
    static MObject parentMatrix;
    static MObject parentInverseMatrix;
    static MObject visibility;
    static MObject intermediateObject;
    static MObject isTemplated;
    static MObject instObjGroups;
    static MObject objectGroups;
    static MObject objectGrpCompList;
    static MObject objectGroupId;
    static MObject objectGroupColor;
    static MObject useObjectColor;
    static MObject objectColor;
};

OPENMAYA_NAMESPACE_CLOSE
