// A tool that shows a manipulator: the marker draws a square of 12 pixels around the world origin's place
// in the view, in its x colour, and a line along the world x axis in its z colour, each as a handle. The gauge
// tool shows a container on the selected transform: a distance along x at half translateX, a toggle at
// (0, 2, 0) for visibility and a circle sweep of radius 1 about (-2, -2, 0) for rotateZ. The surface gauge shows a
// point-on-surface manipulator, moved one unit along x, at the selected surface holder's (u, v).
#include "ManipDrawPlugin.h"
#include "TestManips.h"

#include <maya/M3dView.h>
#include <maya/MEvent.h>
#include <maya/MFnCircleSweepManip.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnDistanceManip.h>
#include <maya/MFnToggleManip.h>
#include <maya/MGlobal.h>
#include <maya/MPxManipContainer.h>
#include <maya/MSelectionList.h>
#include <maya/MPointArray.h>
#include <maya/MPxContext.h>
#include <maya/MPxContextCommand.h>
#include <maya/MPxManipulatorNode.h>
#include <maya/MUIDrawManager.h>

namespace {

class MarkerManip : public MPxManipulatorNode {
public:
    static void* creator() { return new MarkerManip; }
    static MStatus initialize() { return MPxManipulatorNode::initialize(); }
    void preDrawUI(const M3dView& view) override {
        ++prepared;
        fVisible = view.worldToView(MPoint(0.0, 0.0, 0.0), fX, fY);
    }
    void drawUI(MHWRender::MUIDrawManager& drawManager, const MHWRender::MFrameContext&) const override {
        MGLuint first = 0;
        const_cast<MarkerManip*>(this)->glFirstHandle(first);
        if (fVisible) {
            drawManager.beginDrawable(first, true);
            setHandleColor(drawManager, first, xColor());
            MPointArray square;
            square.append(MPoint(fX - 6.0, fY - 6.0));
            square.append(MPoint(fX + 6.0, fY - 6.0));
            square.append(MPoint(fX + 6.0, fY + 6.0));
            square.append(MPoint(fX - 6.0, fY + 6.0));
            MUintArray triangles;
            for (unsigned int i : {0u, 1u, 2u, 2u, 3u, 0u}) triangles.append(i);
            drawManager.mesh2d(MHWRender::MUIDrawManager::kTriangles, square, nullptr, &triangles);
            drawManager.endDrawable();
        }
        drawManager.beginDrawable(first + 1, true);
        setHandleColor(drawManager, first + 1, zColor());
        drawManager.setLineWidth(3.0f);
        drawManager.line(MPoint(1.0, 0.0, 0.0), MPoint(3.0, 0.0, 0.0));
        drawManager.endDrawable();
    }
    static inline int prepared = 0;

private:
    bool fVisible = false;
    short fX = 0, fY = 0;
};

// Shows a marker while it is the current tool.
class MarkerContext : public MPxContext {
public:
    void toolOnSetup(MEvent&) override {
        MObject object;
        if (MPxManipulatorNode::newManipulator("mayaUiMarkerManip", object)) addManipulator(object);
    }
    void toolOffCleanup() override { deleteManipulators(); }
};

class MarkerContextCommand : public MPxContextCommand {
public:
    static void* creator() { return new MarkerContextCommand; }
    MPxContext* makeObj() override { return new MarkerContext; }
};

// The length manipulator with its toggle and sweep moved apart from the distance handle.
class GaugeManip : public LengthManip {
public:
    static void* creator() { return new GaugeManip; }
    MStatus connectToDependNode(const MObject& node) override {
        const MStatus s = LengthManip::connectToDependNode(node);
        if (!s) return s;
        MPoint start(0.0, 2.0, 0.0);
        MFnToggleManip(fToggle).setStartPoint(start);
        MFnCircleSweepManip sweep(fSweep);
        sweep.setCenterPoint(MPoint(-2.0, -2.0, 0.0));
        return sweep.setRadius(1.0);
    }
};

class GaugeContextCommand : public MPxContextCommand {
public:
    static void* creator() { return new GaugeContextCommand; }
    MPxContext* makeObj() override;
};

// The surface slider, its manipulator moved one unit along x.
class SurfaceGaugeManip : public SurfacePointManip {
public:
    static void* creator() { return new SurfaceGaugeManip; }
    MStatus connectToDependNode(const MObject& node) override {
        MFnPointOnSurfaceManip(fPoint).setTranslation(MVector(1.0, 0.0, 0.0), MSpace::kTransform);
        return SurfacePointManip::connectToDependNode(node);
    }
};

// Shows a container of the given type on the first selected node while it is the current tool.
template <class Container>
class ContainerContext : public MPxContext {
public:
    explicit ContainerContext(const char* type) : fType(type) {}
    void toolOnSetup(MEvent&) override {
        MSelectionList selection;
        MGlobal::getActiveSelectionList(selection);
        MObject node;
        if (selection.length() == 0 || !selection.getDependNode(0, node)) return;
        MObject object;
        auto* container = dynamic_cast<Container*>(MPxManipContainer::newManipulator(fType, object));
        if (container && container->connectToDependNode(node)) addManipulator(object);
    }
    void toolOffCleanup() override { deleteManipulators(); }

private:
    MString fType;
};

class SurfaceGaugeContextCommand : public MPxContextCommand {
public:
    static void* creator() { return new SurfaceGaugeContextCommand; }
    MPxContext* makeObj() override { return new ContainerContext<SurfaceGaugeManip>("mayaUiSurfaceGaugeManip"); }
};

MPxContext* GaugeContextCommand::makeObj() {
    return new ContainerContext<GaugeManip>("mayaUiGaugeManip");
}

}  // namespace

MStatus registerMarkerManip(MFnPlugin& plugin) {
    MStatus s = plugin.registerNode("mayaUiMarkerManip", MTypeId(0x7f130), &MarkerManip::creator,
                                    &MarkerManip::initialize, MPxNode::kManipulatorNode);
    if (!s) return s;
    s = plugin.registerContextCommand("mayaUiMarkerCtx", MarkerContextCommand::creator);
    if (!s) return s;
    s = plugin.registerNode("mayaUiGaugeManip", MTypeId(0x7f131), &GaugeManip::creator, &LengthManip::initialize,
                            MPxNode::kManipContainer);
    if (!s) return s;
    s = plugin.registerContextCommand("mayaUiGaugeCtx", GaugeContextCommand::creator);
    if (!s) return s;
    s = plugin.registerNode("mayaUiSurfaceHolder", MTypeId(0x7f132), &SurfaceHolder::creator,
                            &SurfaceHolder::initialize);
    if (!s) return s;
    s = plugin.registerNode("mayaUiSurfaceGaugeManip", MTypeId(0x7f133), &SurfaceGaugeManip::creator,
                            &SurfacePointManip::initialize, MPxNode::kManipContainer);
    if (!s) return s;
    return plugin.registerContextCommand("mayaUiSurfaceGaugeCtx", SurfaceGaugeContextCommand::creator);
}

MStatus deregisterMarkerManip(MFnPlugin& plugin) {
    plugin.deregisterContextCommand("mayaUiSurfaceGaugeCtx");
    plugin.deregisterNode(MTypeId(0x7f133));
    plugin.deregisterNode(MTypeId(0x7f132));
    plugin.deregisterContextCommand("mayaUiGaugeCtx");
    plugin.deregisterNode(MTypeId(0x7f131));
    plugin.deregisterContextCommand("mayaUiMarkerCtx");
    return plugin.deregisterNode(MTypeId(0x7f130));
}
