// How a plug-in manipulator colours and names its handles: colours come from the active colour table, the
// handle being dragged takes the selected colour, and legacy selection draws load the handle's GL name.
#include <maya/MPxManipulatorNode.h>
#include <maya/MUIDrawManager.h>

#include <GL/gl.h>

#include "ManipNodeState.h"
#include "vp2/ColorPalette.h"

using MayaInternal::ColorPalette;
using MayaInternal::ColorTableKind;

namespace {

// Manipulator colours as indices of the active table: main light blue, axes red, green and blue, the dragged
// handle yellow.
constexpr short kMainColor = 18;
constexpr short kXColor = 13;
constexpr short kYColor = 14;
constexpr short kZColor = 6;
constexpr short kSelectedColor = 17;

bool activeColor(short index, MColor& color) {
    return index >= 0 && ColorPalette::color(ColorTableKind::Active, static_cast<unsigned int>(index), color);
}

}  // namespace

void MPxManipulatorNode::preDrawUI(const M3dView&) {}

void MPxManipulatorNode::drawUI(MHWRender::MUIDrawManager&, const MHWRender::MFrameContext&) const {}

void MPxManipulatorNode::draw(M3dView&, const MDagPath&, M3dView::DisplayStyle, M3dView::DisplayStatus) {}

MStatus MPxManipulatorNode::shouldDrawHandleAsSelected(unsigned int name, bool& useSelectedColor) const {
    useSelectedColor = fState->hasActive && fState->active == name;
    return MStatus::kSuccess;
}

MStatus MPxManipulatorNode::setHandleColor(MHWRender::MUIDrawManager& drawManager, unsigned int handleName,
                                           short colorIndex) const {
    bool selected = false;
    shouldDrawHandleAsSelected(handleName, selected);
    MColor color;
    if (!activeColor(colorIndex, color)) return MStatus::kInvalidParameter;
    if (selected) activeColor(kSelectedColor, color);
    drawManager.setColor(color);
    return MStatus::kSuccess;
}

MStatus MPxManipulatorNode::colorAndName(M3dView& view, MGLuint glName, bool glNameIsPickable,
                                         short colorIndex) const {
    MColor color;
    if (!activeColor(colorIndex, color)) return MStatus::kInvalidParameter;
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
