#pragma once

// The wire deformer: a locator that binds strands of one groom to a NURBS wire. Every evaluation measures
// the wire's displacement from its reference copy (its `YMavoWire`) once per vertex fraction of the groom
// and moves each bound strand's rest pose by it, scaled by the strand's influence. The fur node pulls "wireChanged" in its
// tools stage, which runs this evaluation.
//
// The tool makes the reference copy when it binds the wire (`setUpReference`), as a hidden curve under the
// wire's transform whose object-space geometry feeds the node's own "referenceWireCurve"; it goes with the
// wire when the deformer's transform is deleted. A deformer made by a script has no such copy: its first
// evaluation takes the wire as it is then as the rest, into "referenceWireCurve" itself (saved with the
// scene), so that moving the wire afterwards moves the bound strands. The bindings are kept on the node,
// hidden, so that a saved scene opens with them.
//
// Both viewports draw the bound strands as grey lines, white at full influence and black at none, while
// "draw" is on.

#include <maya/MApiNamespace.h>
#include <maya/M3dView.h>
#include <maya/MDagPath.h>
#include <maya/MObject.h>
#include <maya/MPoint.h>
#include <maya/MPxDrawOverride.h>
#include <maya/MPxLocatorNode.h>
#include <maya/MStatus.h>
#include <maya/MString.h>
#include <maya/MTypeId.h>
#include <maya/MUserData.h>

#include <orvo/Yvec3.h>

#include <memory>
#include <vector>

#include "YMavoWireBinding.h"
#include "YmMavoLineDrawing.h"

class YMavoFur;
class YMavoStrand;
class YMavoWire;

class YmMavoWireDeformerNode : public MPxLocatorNode {
public:
    static const MString typeName;  ///< "ymMavoWireDeformerNode"
    static const MTypeId id;        ///< 0x11570E
    static const MString drawClassification;

    YmMavoWireDeformerNode();
    ~YmMavoWireDeformerNode() override;

    MStatus compute(const MPlug& plug, MDataBlock& block) override;
    void draw(M3dView& view, const MDagPath& path, M3dView::DisplayStyle style,
              M3dView::DisplayStatus status) override;
    bool isBounded() const override { return false; }

    static void* creator();
    static MStatus initialize();

    /// Binds the strands not bound yet with full influence, at their current pose.
    void setStrands(const std::vector<YMavoStrand*>& strands);
    /// One brush dab: the centre in world space, where the roots are measured as the tool's search found them;
    /// released strands go back to rest. Nothing happens without a groom or with a groom matrix that cannot be
    /// inverted.
    void addOrRemoveStrands(YmMavoWireMode::AddOrRemoveMode mode, MPoint& centre, float radius, float fallOff,
                            const std::vector<YMavoStrand*>& strands);
    /// Binds outright (`kAdd`: strands not bound yet, at full influence as `setStrands` binds) or releases
    /// outright (`kRemove`: every vertex back at rest), without a brush.
    void addOrRemoveStrands(YmMavoWireMode::AddOrRemoveMode mode, const std::vector<YMavoStrand*>& strands);
    void getStrandInfluenceData(YmMavoWireBindings& out) const { out = mBindings; }
    /// Every bound strand back at rest, then the given bindings (none with `restoreOnly`); the next
    /// evaluation moves their strands.
    void setStrandInfluenceData(const YmMavoWireBindings& data, bool restoreOnly);

    /// Makes the wire's reference copy from the curve that feeds "inputWireCurve" as it is now, replacing the
    /// copy the node held, and connects it to "referenceWireCurve". For the tool, never for the evaluation.
    MStatus setUpReference();
    /// The same, then the new copy's control points put back to `rest` (when it has as many): a wire's rest as
    /// it was before the tool moved the wire, for the move's undo.
    MStatus setUpReference(const std::vector<MPoint>& rest);
    /// The rest's control points as the node holds them now, in the rest curve's own space; none without one.
    std::vector<MPoint> referencePoints() const;
    /// Lays the wire through the strand's vertices (world space) and makes a new reference from it, so the
    /// new shape is the wire's rest. Remembers the strand. Failure for a null strand or no wire.
    MStatus moveWire(YMavoStrand* strand);

    /// The bound strand of the greatest length when bound (the first, by index, of equal ones); a length must
    /// exceed 0 to count. Null when none.
    YMavoStrand* pickLongestStrandAsWire();
    /// Lays the wire along the longest bound strand from where its first control point stands (the strand's
    /// shape carried there in world space) and makes that its rest. Failure when no strand is bound or no
    /// wire is connected.
    MStatus reshapeWire();
    /// The parameter of the rest curve's point closest to `point` (world space); with `report` it goes to the
    /// debug stream. -1 when the node has no rest.
    double correspondingParameter(const MPoint& point, bool report) const;
    /// The wire as the evaluation reads it: "inputWireCurve" in world space.
    MObject updateWire(MDataBlock& block) const;

    /// The groom, or null until it is set or found through "wireChanged".
    YMavoFur* fur() const { return mFur; }
    void fur(YMavoFur* f) { mFur = f; }
    /// The wire and its rest as the last evaluation or set-up left them.
    YMavoWire& wire() const { return *mWire; }
    /// The strand the wire was last laid along, by index; -1 when none.
    long wireStrandIndex() const { return mWireStrand; }

    static MObject ia_wireCurve, ia_freeze, ia_draw, ia_selectedStrandsChanged, oa_wireChanged;
    static MObject ia_referenceCurve, ia_bindings;

    /// What both viewports do before drawing: evaluates the node (so the strands follow the wire), then
    /// reads "draw". True when the bound strands are to be drawn: "draw" on and a groom found.
    bool prepareDrawing();
    /// Builds the lines of the bound strands as they are now: segment by segment, in the groom's space, in
    /// the grey of each strand's influence. False (nothing built) when no bound strand exists. Needs a
    /// current GL context.
    bool rebuildLines();
    /// Draws the built lines, 2 pixels wide, with the two matrices (row vectors, as GL loads them); the
    /// model-view matrix takes groom space to the camera.
    void drawLines(const double* modelView, const double* projection, bool lessOrEqualDepth);
    bool linesBuilt() const { return mLines.built(); }

private:
    // The groom through the fur node "wireChanged" feeds.
    YMavoFur* findFur();
    // The wire's data as the rest of a deformer that has none, into "referenceWireCurve"; false for a groom
    // without strands or data that cannot be copied.
    bool takeReference(MDataBlock& block, const YMavoFur& fur, const MObject& wire, MObject& reference);
    // Writes the bindings into their hidden attribute.
    void storeBindings();
    void closeBatch(const std::vector<YMavoStrand*>& strands, unsigned int flags);

    YMavoFur* mFur = nullptr;
    // Made with the node, gone with it.
    std::unique_ptr<YMavoWire> mWire;
    YmMavoWireBindings mBindings;
    // The bindings laid out for the evaluation, made again after every change of them.
    YMavoWireBinding::PackedBindings mPacked;
    bool mPackedValid = false;
    // The bindings are read from the node once, at the first evaluation after a scene opened.
    bool mBindingsRead = false;
    long mWireStrand = -1;
    YmMavoLineDrawing mLines;
};

/// What one frame draws of a wire deformer: the node it was prepared for.
class WireDeformerDrawUserData : public MUserData {
public:
    WireDeformerDrawUserData() : MUserData(false) {}
    ~WireDeformerDrawUserData() override = default;
    YmMavoWireDeformerNode* node = nullptr;
};

class ymWireDeformerNodeDrawOverride : public MHWRender::MPxDrawOverride {
public:
    static MHWRender::MPxDrawOverride* creator(const MObject& obj);
    ~ymWireDeformerNodeDrawOverride() override = default;
    MUserData* prepareForDraw(const MDagPath& objPath, const MDagPath& cameraPath,
                              const MHWRender::MFrameContext& frameContext, MUserData* oldData) override;
    static void draw(const MHWRender::MDrawContext& context, const MUserData* data);

private:
    explicit ymWireDeformerNodeDrawOverride(const MObject& obj);
};
