// A stroke tool: press starts a tool command, drags add points, release runs it and hands it to the undo
// queue; the command moves a node by the stroke's extent in port pixels.
#include <maya/MArgList.h>
#include <maya/MCursor.h>
#include <maya/MEvent.h>
#include <maya/MFeedbackLine.h>
#include <maya/MFnPlugin.h>
#include <maya/MGlobal.h>
#include <maya/MPxContext.h>
#include <maya/MPxContextCommand.h>
#include <maya/MPxToolCommand.h>
#include <maya/MUIDrawManager.h>

#include <string>

#include "ManipDrawPlugin.h"
#include "SelectionPlugin.h"

namespace {

// One undoable stroke. The context fills in the node, the point count and the horizontal extent
// before it calls redoIt and then finalize; the command keeps the old translation for undoIt.
class StrokeTool : public MPxToolCommand {
public:
    // This is the name under which initializePlugin registers the tool command, and finalize
    // passes it on as the recorded command.
    StrokeTool() { setCommandString("mayaUiStrokeTool"); }
    static void* creator() { return new StrokeTool; }
    MStatus doIt(const MArgList&) override { return redoIt(); }
    MStatus redoIt() override {
        double tx = 0.0, ty = 0.0;
        // Both values are read before anything is set, so if either query fails the node stays
        // untouched and no earlier saved value is overwritten.
        if (!MGlobal::executeCommand("getAttr " + fNode + ".translateX", tx) ||
            !MGlobal::executeCommand("getAttr " + fNode + ".translateY", ty))
            return MStatus::kFailure;
        fBeforeX = tx;
        fBeforeY = ty;
        MString set = "setAttr " + fNode + ".translateX ";
        // The values are set, not added to the present ones: a stroke with an extent of 40 and 4
        // points leaves translateX at 40 and translateY at 4.
        set += fDx;
        set += "; setAttr " + fNode + ".translateY ";
        set += fPoints;
        return MGlobal::executeCommand(set);
    }
    MStatus undoIt() override {
        MString set = "setAttr " + fNode + ".translateX ";
        // Puts back what the latest redoIt saved, so it relies on redoIt having succeeded first.
        set += fBeforeX;
        set += "; setAttr " + fNode + ".translateY ";
        set += fBeforeY;
        return MGlobal::executeCommand(set);
    }
    bool isUndoable() const override { return true; }
    MStatus finalize() override {
        MArgList command;
        // The recorded command holds just the name; the stroke's data stays in this object's
        // fields, which undo and redo use.
        command.addArg(commandString());
        return doFinalize(command);
    }
    MString fNode;
    double fDx = 0.0;
    // Counts the press, each drag event and the release, so a click without dragging gives 2.
    int fPoints = 0;
    double fBeforeX = 0.0, fBeforeY = 0.0;
};

// Builds one StrokeTool per stroke and logs a letter for each callback. Setup, press, a drag with
// shift held and release give "SPDsR".
class StrokeContext : public MPxContext {
public:
    StrokeContext() {
        setTitleString("Stroke tool");
        setImage("stroke.png", kImage1);
    }
    void toolOnSetup(MEvent&) override {
        log += "S";
        setCursor(MCursor::pencilCursor);
        MFeedbackLine::setTitle("Stroke");
        // The single placeholder here is the one doDrag fills through index 0.
        MFeedbackLine::setFormat("^6.3f points");
    }
    void toolOffCleanup() override { log += "C"; }
    MStatus doPress(MEvent& event, MHWRender::MUIDrawManager& drawMgr, const MHWRender::MFrameContext&) override {
        log += "P";
        // The host makes the command with the creator registered beside this context, hence the
        // cast back to the concrete type.
        fTool = dynamic_cast<StrokeTool*>(newToolCommand());
        if (!fTool) return MStatus::kFailure;
        // The name is copied at the press, so editing the node flag during a stroke affects the
        // next stroke only.
        fTool->fNode = node;
        event.getPosition(fStartX, fStartY);
        fTool->fPoints = 1;
        drawMgr.beginDrawable();
        drawMgr.circle2d(MPoint(fStartX, fStartY), 5.0);
        drawMgr.endDrawable();
        return MStatus::kSuccess;
    }
    // Drags use the legacy form: the host's default Viewport 2.0 form calls it.
    MStatus doDrag(MEvent& event) override {
        log += "D";
        // The letter is logged even when no stroke is active, so the log shows the event although
        // the call fails.
        if (!fTool) return MStatus::kFailure;
        ++fTool->fPoints;
        MFeedbackLine::setValue(0, fTool->fPoints);
        if (event.isModifierShift()) log += "s";
        return MStatus::kSuccess;
    }
    MStatus doRelease(MEvent& event, MHWRender::MUIDrawManager&, const MHWRender::MFrameContext&) override {
        log += "R";
        if (!fTool) return MStatus::kFailure;
        short x, y;
        event.getPosition(x, y);
        ++fTool->fPoints;
        // Only the horizontal distance is kept, and it is signed: a press at x 100 and a release
        // at x 60 give -40.
        fTool->fDx = double(x - fStartX);
        StrokeTool* tool = fTool;
        // Cleared before the command runs, so the context holds no pointer to a finished stroke
        // and a later drag without a press fails early.
        fTool = nullptr;
        MStatus s = tool->redoIt();
        // A command that failed is not finalized, so it does not reach the undo queue.
        if (!s) return s;
        return tool->finalize();
    }
    // Completing and aborting just log, as a stroke is already finalized on release.
    void completeAction() override { log += "E"; }
    void abortAction() override { log += "A"; }
    MString node;
    std::string log;

private:
    // Set from press to release and null between strokes.
    StrokeTool* fTool = nullptr;
    short fStartX = 0, fStartY = 0;
};

class StrokeContextCommand : public MPxContextCommand {
public:
    static void* creator() { return new StrokeContextCommand; }
    MPxContext* makeObj() override {
        fContext = new StrokeContext;
        return fContext;
    }
    MStatus appendSyntax() override {
        MSyntax s = syntax();
        s.addFlag("-n", "-node", MSyntax::kString);
        s.addFlag("-l", "-log");
        return MStatus::kSuccess;
    }
    MStatus doEditFlags() override {
        MArgParser p = parser();
        // The name is stored unchecked; a node that does not exist shows up when redoIt queries
        // its attributes on release.
        if (p.isFlagSet("-node")) fContext->node = p.flagArgumentString("-node", 0);
        return MStatus::kSuccess;
    }
    MStatus doQueryFlags() override {
        MArgParser p = parser();
        if (p.isFlagSet("-log")) setResult(MString(fContext->log.c_str()));
        if (p.isFlagSet("-node")) setResult(fContext->node);
        return MStatus::kSuccess;
    }

private:
    StrokeContext* fContext = nullptr;
};

}  // namespace

MStatus initializePlugin(MObject obj) {
    MStatus status;
    MFnPlugin plugin(obj, "Mavo tests", "1.0", "Any", &status);
    if (!status) return status;
    // The context and its tool command are registered as a pair, which is what lets newToolCommand
    // create a StrokeTool.
    status = plugin.registerContextCommand("mayaUiStrokeCtx", StrokeContextCommand::creator, "mayaUiStrokeTool",
                                           StrokeTool::creator);
    if (!status) return status;
    status = registerPickContext(plugin);
    if (!status) return status;
    return registerMarkerManip(plugin);
}

MStatus uninitializePlugin(MObject obj) {
    MFnPlugin plugin(obj);
    // Undoes the registrations in reverse order; the first two results are ignored so that the
    // stroke context is still removed if one of them fails.
    deregisterMarkerManip(plugin);
    deregisterPickContext(plugin);
    return plugin.deregisterContextCommand("mayaUiStrokeCtx", "mayaUiStrokeTool");
}
