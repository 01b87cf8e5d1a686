// A tool that shows a manipulator: the marker draws a square of 12 pixels around the world origin's place
// in the view, in its x colour, and a line along the world x axis in its z colour, each as a handle.
#include "ManipDrawPlugin.h"

#include <maya/M3dView.h>
#include <maya/MEvent.h>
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

}  // namespace

MStatus registerMarkerManip(MFnPlugin& plugin) {
    MStatus s = plugin.registerNode("mayaUiMarkerManip", MTypeId(0x7f130), &MarkerManip::creator,
                                    &MarkerManip::initialize, MPxNode::kManipulatorNode);
    if (!s) return s;
    return plugin.registerContextCommand("mayaUiMarkerCtx", MarkerContextCommand::creator);
}

MStatus deregisterMarkerManip(MFnPlugin& plugin) {
    plugin.deregisterContextCommand("mayaUiMarkerCtx");
    return plugin.deregisterNode(MTypeId(0x7f130));
}
