// How a plug-in manipulator colours and names its handles: colours come from the active colour table, the
// handle being dragged takes the selected colour, and legacy selection draws load the handle's GL name.
#include <maya/MPxManipulatorNode.h>
#include <maya/MUIDrawManager.h>

#include <GL/gl.h>

#include "ManipNodeState.h"
#include "ManipColors.h"

namespace {

constexpr short kMainColor = MayaInternal::kManipMainColor;
constexpr short kXColor = MayaInternal::kManipXColor;
constexpr short kYColor = MayaInternal::kManipYColor;
constexpr short kZColor = MayaInternal::kManipZColor;
constexpr short kSelectedColor = MayaInternal::kManipSelectedColor;

// A negative index is refused before the cast to unsigned for the table, and a failed lookup gives
// false as well; the handle methods report either as kInvalidParameter.
bool activeColor(short index, MColor& color) {
    return MayaInternal::manipColor(index, color);
}

}  // namespace

void MPxManipulatorNode::preDrawUI(const M3dView&) {}

void MPxManipulatorNode::drawUI(MHWRender::MUIDrawManager&, const MHWRender::MFrameContext&) const {}

void MPxManipulatorNode::draw(M3dView&, const MDagPath&, M3dView::DisplayStyle, M3dView::DisplayStatus) {}

// The name in active counts only while hasActive is set, so a number left there highlights
// nothing.
MStatus MPxManipulatorNode::shouldDrawHandleAsSelected(unsigned int name, bool& useSelectedColor) const {
    useSelectedColor = fState->hasActive && fState->active == name;
    return MStatus::kSuccess;
}

MStatus MPxManipulatorNode::setHandleColor(MHWRender::MUIDrawManager& drawManager, unsigned int handleName,
                                           short colorIndex) const {
    bool selected = false;
    shouldDrawHandleAsSelected(handleName, selected);
    MColor color;
    // The requested index must be valid even for the handle being dragged, which then takes
    // kSelectedColor instead: with handle 3 active, a request for index 13 looks up 17.
    if (!activeColor(colorIndex, color)) return MStatus::kInvalidParameter;
    if (selected) activeColor(kSelectedColor, color);
    drawManager.setColor(color);
    return MStatus::kSuccess;
}

MStatus MPxManipulatorNode::colorAndName(M3dView& view, MGLuint glName, bool glNameIsPickable,
                                         short colorIndex) const {
    MColor color;
    if (!activeColor(colorIndex, color)) return MStatus::kInvalidParameter;
    // Selection draws need only a name, so they return without touching the draw colour.
    // glLoadName replaces the top of the GL name stack and is an error on an empty one, so the
    // stack must already hold an entry; a handle that is not pickable leaves that top as it was.
    if (view.selectMode()) {
        if (glNameIsPickable) glLoadName(glName);
        return MStatus::kSuccess;
    }
    bool selected = false;
    shouldDrawHandleAsSelected(glName, selected);
    if (selected) activeColor(kSelectedColor, color);
    return view.setDrawColor(color);
}

short MPxManipulatorNode::mainColor() const {
    return kMainColor;
}
short MPxManipulatorNode::xColor() const {
    return kXColor;
}
short MPxManipulatorNode::yColor() const {
    return kYColor;
}
short MPxManipulatorNode::zColor() const {
    return kZColor;
}
short MPxManipulatorNode::selectedColor() const {
    return kSelectedColor;
}
