#pragma once
// A locator for NURBS wire curves acting on a groom. Its outputs only follow their inputs, and the plug-in
// registers no node type for it: wire deformation is the wire-pin tool's own deformer node. The class is
// kept so that its type name and id stay reserved.
#include <maya/MApiNamespace.h>
#include <maya/M3dView.h>
#include <maya/MDagPath.h>
#include <maya/MObject.h>
#include <maya/MPxLocatorNode.h>
#include <maya/MStatus.h>
#include <maya/MString.h>
#include <maya/MTypeId.h>

class YMavoFur;

class YmMavoWireNode : public MPxLocatorNode {
public:
    static const MString typeName;  ///< "ymMavoWireNode"
    static const MTypeId id;        ///< 0x115719

    MStatus compute(const MPlug& plug, MDataBlock& block) override;
    MStatus connectionMade(const MPlug& plug, const MPlug& otherPlug, bool asSource) override;
    MStatus connectionBroken(const MPlug& plug, const MPlug& otherPlug, bool asSource) override;
    void draw(M3dView& view, const MDagPath& path, M3dView::DisplayStyle style,
              M3dView::DisplayStatus status) override;
    bool isBounded() const override { return false; }

    static void* creator();
    static MStatus initialize();

    /// The groom of the fur node whose `furChanged` plug is connected to the node, or null.
    YMavoFur* fur() const { return mFur; }
    /// The last `drawColour` the node read.
    const double* drawColour() const { return mDrawColour; }

    static MObject ca_sync, ia_drawColour, ia_wireCurves, oa_modifiedFur, ia_furHasChanged, ca_updateNurbs;

private:
    YMavoFur* mFur = nullptr;
    double mDrawColour[3] = {0.0, 0.0, 0.0};
};
