#pragma once
// The strand-select node: a persistent selection of strand indices of one fur node, kept in the scene.
// While `applySelection` is on, the fur node's masking stage keeps the selected strands enabled and
// masks out the others; while the node is selected it highlights its strands in the viewport.
#include <maya/MApiNamespace.h>
#include <maya/MIntArray.h>
#include <maya/MObject.h>
#include <maya/MPxDrawOverride.h>
#include <maya/MPxLocatorNode.h>
#include <maya/MStatus.h>
#include <maya/MString.h>
#include <maya/MTypeId.h>
#include <maya/MUserData.h>

#include "YmMavoLineDrawing.h"

class YMavoFur;
class YmMavoFurNode;

class YmMavoStrandSelectNode : public MPxLocatorNode {
public:
    static const MString typeName;  ///< "ymMavoStrandSelectNode"
    static const MTypeId id;        ///< 0x115702
    /// The Viewport 2.0 classification its draw override is registered under.
    static const MString drawClassification;

    static MObject oa_update;
    static MObject ia_time;
    static MObject ia_selectedStrands;
    static MObject ia_applySelection;
    static MObject ia_furNodeConnection;

    YmMavoStrandSelectNode();
    ~YmMavoStrandSelectNode() override;
    static void* creator();
    static MStatus initialize();

    MStatus compute(const MPlug& plug, MDataBlock& data) override;
    void draw(M3dView& view, const MDagPath& path, M3dView::DisplayStyle style,
              M3dView::DisplayStatus status) override;
    bool isBounded() const override { return false; }

    /// The one fur node connected to `update`, or null (with an error message) for none or several.
    YmMavoFurNode* furNode();
    /// Whether the node's transform is in the active selection, through itself or its shape.
    bool thisNodeIsSelected();
    /// The stored indices; an empty list when the plug holds no data.
    MIntArray selectedStrands() const;

    /// Rebuilds the highlight from `strands` (those within the fur's strand count); false when nothing
    /// was built. Needs a current GL context.
    bool rebuildShapes(const YMavoFur& fur, const MIntArray& strands);
    /// Draws the built highlight with the two matrices (row vectors, as GL loads them).
    void drawShapes(const double* modelView, const double* projection, bool lessOrEqualDepth);
    bool shapesBuilt() const { return m_lines.built(); }

private:
    YmMavoLineDrawing m_lines;
};

/// What one frame draws of a strand-select node: the node and a copy of its indices.
class StrandSelectDrawUserData : public MUserData {
public:
    StrandSelectDrawUserData() : MUserData(false) {}
    ~StrandSelectDrawUserData() override = default;
    YmMavoStrandSelectNode* node = nullptr;
    MIntArray strands;
};

class ymStrandSelectNodeDrawOverride : public MHWRender::MPxDrawOverride {
public:
    static MHWRender::MPxDrawOverride* creator(const MObject& obj);
    ~ymStrandSelectNodeDrawOverride() override = default;
    bool isTransparent() const override { return true; }
    MUserData* prepareForDraw(const MDagPath& objPath, const MDagPath& cameraPath,
                              const MHWRender::MFrameContext& frameContext, MUserData* oldData) override;
    static void draw(const MHWRender::MDrawContext& context, const MUserData* data);

private:
    explicit ymStrandSelectNodeDrawOverride(const MObject& obj);
};
