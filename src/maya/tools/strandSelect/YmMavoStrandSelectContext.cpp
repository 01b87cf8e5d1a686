/*
 * Turns a marquee drag into one edit of a strand selection. The press makes a tool command and
 * starts the marquee, drags redraw it, and the release searches the rectangle, writes the found
 * strands as command arguments, then runs and finalizes the command. The command pointer is the
 * state that links press and release, so a release without a press edits nothing.
 */
#include "YmMavoStrandSelectContext.h"

#include "YGLMavoFur.h"
#include "YMavoMsg.h"
#include "YMavoStrand.h"
#include "YmMavoFurNode.h"
#include "YmMavoScreenSearch.h"
#include "YmMavoStrandSelectGlobals.h"
#include "YmMavoStrandSelectNode.h"
#include "YmMavoStrandSelectToolCommand.h"
#include "YmMavoToolIdentities.h"

#include <maya/M3dView.h>
#include <maya/MArgList.h>
#include <maya/MGlobal.h>
#include <maya/MSelectionList.h>

#include <cstdlib>

namespace {
// The strings below are built from this entry during static initialization, so it has to stay
// defined above them.
const YmMavoToolIdentity& kIdentity = YmMavoToolIdentities::kTools[YmMavoToolIdentities::StrandSelect];
}  // namespace

const MString YmMavoStrandSelectContext::typeName(kIdentity.contextCommand);
const MString YmMavoStrandSelectContext::TitleString(kIdentity.title);
const MString YmMavoStrandSelectContext::HelpString(kIdentity.help);
const MString YmMavoStrandSelectContext::ImageFileName(kIdentity.icon);
YmMavoStrandSelectContext* YmMavoStrandSelectContext::activeContext = nullptr;

YmMavoStrandSelectContext::YmMavoStrandSelectContext() {
    setTitleString(TitleString);
    setImage(ImageFileName, MPxContext::kImage1);
}

YmMavoStrandSelectContext::~YmMavoStrandSelectContext() {
    // Only the context the pointer names clears it, so destroying an older context leaves a newer
    // one registered.
    if (activeContext == this) activeContext = nullptr;
}

void YmMavoStrandSelectContext::toolOnSetup(MEvent&) { setHelpString(HelpString); }

MStatus YmMavoStrandSelectContext::doEnterRegion(MEvent&) { return setHelpString(HelpString); }

void YmMavoStrandSelectContext::getClassName(MString& name) const { name = typeName; }

MStatus YmMavoStrandSelectContext::doPress(MEvent& event) {
    // Made at the press but not run until the release, when the rectangle is known.
    m_toolCommand = static_cast<YmMavoStrandSelectToolCommand*>(newToolCommand());
    beginMarquee(event);
    return MS::kSuccess;
}

MStatus YmMavoStrandSelectContext::doDrag(MEvent& event) {
    dragMarquee(event);
    return MS::kSuccess;
}

bool YmMavoStrandSelectContext::getSelectedStrands(short x0, short y0, short x1, short y1,
                                                   YmMavoFurNode* furNode,
                                                   std::vector<YMavoStrand*>& strands) {
    strands.clear();
    // The corners may come in either order: (100, 50) and (60, 90) give 40 by 40 around the centre
    // (80, 70). A side of exactly 4 pixels still counts as a click, which is a success with no
    // strands.
    const int width = std::abs(int(x1) - int(x0)), height = std::abs(int(y1) - int(y0));
    if (!furNode || width <= 4 || height <= 4) return true;
    YGLMavoFur* drawer = furNode->furGpi();
    if (!drawer) return true;
    return ymMavoStrandsInScreenRectangle(*drawer, (float(x0) + float(x1)) * 0.5f,
                                          (float(y0) + float(y1)) * 0.5f, float(width), float(height),
                                          strands, YMavoSelectMode(2), "Strand Select Tool");
}

MStatus YmMavoStrandSelectContext::doRelease(MEvent& event) {
    short top = 0, left = 0, bottom = 0, right = 0;
    releaseMarquee(event, top, left, bottom, right);
    YmMavoFurNode* furNode = nullptr;
    YmMavoStrandSelectNode* selectNode = nullptr;
    // Both pointers start null so that the selection alone decides. The select node may stay null,
    // since the command makes one when it finds none.
    YmMavoStrandSelectGlobals::getNodes(furNode, selectNode);
    if (!furNode) {
        yMavoMsg << yMavoError
                 << "YmMavoStrandSelectContext::doRelease() - Please select exactly one Fur node, or strand select node"
                 << std::endl;
        return MS::kFailure;
    }
    std::vector<YMavoStrand*> strands;
    // A failed search is no empty rectangle: Maya's selection and the node's list stay, and no step is left.
    if (!getSelectedStrands(left, bottom, right, top, furNode, strands)) {
        m_toolCommand = nullptr;
        return MS::kFailure;
    }
    if (strands.empty() || !m_toolCommand) {
        // A click, or a rectangle over no strand: the usual meaning of clicking into empty space.
        MGlobal::clearSelectionList();
        return MS::kSuccess;
    }
    MArgList args;
    args.addArg(MString("-strandSelectMode"));
    // Ctrl is read from the release event, so its state at the press does not matter.
    args.addArg(MString(event.isModifierControl() ? "remove" : "add"));
    args.addArg(MString("-strands"));
    // With Ctrl held, strands 4 and 9 give: -strandSelectMode remove -strands 4 9.
    for (const YMavoStrand* s : strands)
        if (s) args.addArg(int(s->index()));
    // The member is cleared before the command runs, so neither outcome below leaves it pointing
    // at a used command.
    YmMavoStrandSelectToolCommand* command = m_toolCommand;
    m_toolCommand = nullptr;
    // A failed command is not finalized, so it leaves no undo step.
    if (!command->doIt(args)) return MS::kFailure;
    command->finalize();
    M3dView view = M3dView::active3dView();
    view.refresh(true, true);
    return MS::kSuccess;
}

MPxContext* YmMavoStrandSelectContextCommand::makeObj() {
    // The pointer is only a record: making another context overwrites it without deleting the one
    // before.
    YmMavoStrandSelectContext::activeContext = new YmMavoStrandSelectContext;
    return YmMavoStrandSelectContext::activeContext;
}
