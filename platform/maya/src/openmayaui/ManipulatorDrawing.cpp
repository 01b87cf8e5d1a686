// Frames show the manipulators of the current tool: each plug-in manipulator node the tool's context holds is
// asked to get ready for the active view and then to draw into the frame's UI draw manager; containers show
// their base manipulators.
#include <maya/M3dView.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MPxContext.h>
#include <maya/MPxManipContainer.h>
#include <maya/MPxManipulatorNode.h>

#include <vector>

#include "BaseManipDrawing.h"
#include "ContextRegistry.h"
#include "ToolEvents.h"
#include "vp2/Viewport2.h"

namespace MayaInternal {

namespace {

int drawManipulators(MHWRender::MUIDrawManager& drawManager, const MHWRender::MFrameContext& frameContext) {
    // The tool that is current sets up now if it has not yet: Maya sets a tool up as it becomes current.
    MPxContext* context = ToolEvents::instance().current();
    if (!context) return 0;
    // A copy: a manipulator's drawing must not be able to pull the list from under the loop.
    const std::vector<MObject> held = ContextAccess::manipulators(*context);
    const M3dView view = M3dView::active3dView();
    int drawn = 0;
    for (const MObject& object : held) {
        MPxNode* node = MFnDependencyNode(object).userNode();
        if (auto* container = dynamic_cast<MPxManipContainer*>(node)) {
            if (drawBaseManipulators(*container, drawManager)) ++drawn;
            container->preDrawUI(view);
            container->drawUI(drawManager, frameContext);
            continue;
        }
        auto* manipulator = dynamic_cast<MPxManipulatorNode*>(node);
        if (!manipulator) continue;
        manipulator->preDrawUI(view);
        manipulator->drawUI(drawManager, frameContext);
        ++drawn;
    }
    return drawn;
}

// Installed when the tool tier is loaded.
const bool kInstalled = [] {
    Viewport2::instance().setManipulatorDrawer(&drawManipulators);
    return true;
}();

}  // namespace

}  // namespace MayaInternal
