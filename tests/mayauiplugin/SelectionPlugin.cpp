// A selection tool the tests drive: the host's own selection behaviour, with a log of what the tool saw.
#include <maya/MFnPlugin.h>
#include <maya/MPxContextCommand.h>
#include <maya/MPxSelectionContext.h>

#include <string>

#include "SelectionPlugin.h"

namespace {

// Each handler lets the base class act first and then appends to the log, so an entry shows the
// selection state after the host has dealt with the event. The base status is returned unchanged.
class PickContext : public MPxSelectionContext {
public:
    PickContext() { setTitleString("Pick"); }
    MStatus doPress(MEvent& event) override {
        const MStatus s = MPxSelectionContext::doPress(event);
        // An upper case letter means a selection is in progress after the event, a lower case one
        // that it is not; release uses R and r the same way.
        log += isSelecting() ? "P" : "p";
        return s;
    }
    MStatus doDrag(MEvent& event) override {
        const MStatus s = MPxSelectionContext::doDrag(event);
        const MPoint last = lastDragPoint(), start = startPoint();
        // The offset is measured from the press point, not from the previous drag, and is cut to
        // whole numbers: start (10, 20) and last (25, 18) append "D15,-2".
        log += "D" + std::to_string(int(last.x - start.x)) + "," + std::to_string(int(last.y - start.y));
        return s;
    }
    MStatus doRelease(MEvent& event) override {
        const MStatus s = MPxSelectionContext::doRelease(event);
        log += isSelecting() ? "R" : "r";
        return s;
    }
    void getClassName(MString& name) const override { name = "mayaUiPickCtx"; }
    std::string log;
};

class PickContextCommand : public MPxContextCommand {
public:
    static void* creator() { return new PickContextCommand; }
    MPxContext* makeObj() override {
        fContext = new PickContext;
        return fContext;
    }
    MStatus appendSyntax() override {
        MSyntax s = syntax();
        s.addFlag("-l", "-log");
        return MStatus::kSuccess;
    }
    MStatus doQueryFlags() override {
        // Querying leaves the log as it is, so entries build up over the life of the context.
        if (parser().isFlagSet("-log")) setResult(MString(fContext->log.c_str()));
        return MStatus::kSuccess;
    }

private:
    // The context from the latest makeObj call, kept so that queries can reach its log.
    PickContext* fContext = nullptr;
};

}  // namespace

MStatus registerPickContext(MFnPlugin& plugin) {
    return plugin.registerContextCommand("mayaUiPickCtx", PickContextCommand::creator);
}

MStatus deregisterPickContext(MFnPlugin& plugin) {
    return plugin.deregisterContextCommand("mayaUiPickCtx");
}
