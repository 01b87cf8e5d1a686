#pragma once
// The coil node: for every NURBS curve connected to it, a coil around the curve from the curve's own coil
// settings and scale samples, output as a NURBS curve on the matching element of outCurves. It caches one
// record per input curve and re-reads, re-solves and re-uploads only the curves whose inputs changed. It
// draws the coils and their sampled centre lines, and can copy the coils' physical quantities onto the
// curves its outputs feed.
#include <maya/M3dView.h>
#include <maya/MApiNamespace.h>
#include <maya/MBoundingBox.h>
#include <maya/MObject.h>
#include <maya/MPxDrawOverride.h>
#include <maya/MPxLocatorNode.h>
#include <maya/MString.h>
#include <maya/MTypeId.h>
#include <maya/MUserData.h>

#include <memory>

class CoilPropsAttr;
struct YCoilCurve;

class YmMavoCoilNode : public MPxLocatorNode {
public:
    static const MString typeName;            ///< "ymMavoCoilNode"
    static const MString drawClassification;  ///< "drawdb/geometry/ymFurCoilNode"

    YmMavoCoilNode();
    ~YmMavoCoilNode() override;

    MStatus compute(const MPlug& plug, MDataBlock& block) override;
    MStatus setDependentsDirty(const MPlug& plug, MPlugArray& affected) override;
    void draw(M3dView& view, const MDagPath& path, M3dView::DisplayStyle style,
              M3dView::DisplayStatus status) override;
    bool isBounded() const override { return false; }
    MBoundingBox boundingBox() const override { return MBoundingBox(); }
    bool excludeAsLocator() const override { return true; }

    static void* creator();
    static MStatus initialize();
    static MTypeId getTypeId();
    /// The description of the per-curve inputs, shared by every coil node.
    static const CoilPropsAttr& GetCoilPropsAttr();
    /// The coil node behind obj, or null for anything else.
    static YmMavoCoilNode* coilNode(const MObject& obj);

    /// Brings the cache up to date and uploads the changed polylines, before drawing.
    void checkAndUpdateCoilCurves();
    /// Writes the coils' physical quantities onto every node an output element feeds, through
    /// `modifier` (executed after each step, so that its undo takes them all back) when one is given.
    MStatus dumpAllCoilAttributes(MDGModifier* modifier);

    /// The cached coil of the input at `index`, or null.
    const YCoilCurve* cachedCoil(unsigned index) const;
    /// The number of slots of the cache (one per logical input index up to the highest seen).
    unsigned cacheSlots() const;
    /// Solves of the coil at `index` since its record was made (for tests of what a change costs).
    unsigned solveCount(unsigned index) const;
    /// Solves of every coil since the node was made.
    unsigned totalSolves() const;

    /// Draws every cached curve with the shared curve program: centre lines in one colour, coils in the
    /// program's default one, each set under one bind.
    void drawGL(const MMatrix& view, const MMatrix& projection, size_t width, size_t height);

    static MObject oa_outCurves, ia_update, ia_relaxCenterLine, ia_displayCoilCurves, ia_displayCenterLines,
        ia_maxNumIterations;

    struct Internals;

private:
    std::unique_ptr<Internals> m;
};

/// What a Viewport 2.0 frame draws: the coil node it was prepared for (not owned).
class CoilDrawUserData : public MUserData {
public:
    CoilDrawUserData() : MUserData(false) {}
    ~CoilDrawUserData() override = default;
    YmMavoCoilNode* node = nullptr;
};

class ymCoilNodeDrawOverride : public MHWRender::MPxDrawOverride {
public:
    static MHWRender::MPxDrawOverride* creator(const MObject& obj);
    ~ymCoilNodeDrawOverride() override = default;

    MUserData* prepareForDraw(const MDagPath& objPath, const MDagPath& cameraPath,
                              const MHWRender::MFrameContext& frameContext, MUserData* oldData) override;
    static void draw(const MHWRender::MDrawContext& context, const MUserData* data);

private:
    explicit ymCoilNodeDrawOverride(const MObject& obj);
};
