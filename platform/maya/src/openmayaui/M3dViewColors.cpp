// A view's colour tables: entries are set as the current OpenGL colour of the context drawing the view.
#include <maya/M3dView.h>

#include <GL/gl.h>

#include "vp2/ColorPalette.h"

using MayaInternal::ColorPalette;
using MayaInternal::ColorTableKind;

OPENMAYA_MAJOR_NAMESPACE_OPEN

namespace {

// Values outside the four cases fall back to Dormant, so callers test knownTable first to have
// such a table refused.
ColorTableKind kindOf(M3dView::ColorTable table) {
    switch (table) {
    case M3dView::kActiveColors: return ColorTableKind::Active;
    case M3dView::kDormantColors: return ColorTableKind::Dormant;
    case M3dView::kTemplateColor: return ColorTableKind::Template;
    case M3dView::kBackgroundColor: return ColorTableKind::Background;
    }
    return ColorTableKind::Dormant;
}

bool knownTable(M3dView::ColorTable table) {
    return table == M3dView::kActiveColors || table == M3dView::kDormantColors ||
           table == M3dView::kTemplateColor || table == M3dView::kBackgroundColor;
}

}  // namespace

// The palette lookup must succeed before anything is drawn with; an unknown table or index leaves
// the current OpenGL colour as it was.
MStatus M3dView::setDrawColor(unsigned int index, ColorTable table) {
    MColor color;
    if (!knownTable(table) || !ColorPalette::color(kindOf(table), index, color)) return MStatus::kInvalidParameter;
    return setDrawColor(color);
}

// Needs a current OpenGL context. The colour is context state, so it stays in force for later
// drawing until something sets another.
MStatus M3dView::setDrawColor(const MColor& color) {
    glColor4f(color.r, color.g, color.b, color.a);
    return MStatus::kSuccess;
}

// A failed lookup returns a default MColor, which could also be a real entry, so the status
// decides.
MColor M3dView::colorAtIndex(unsigned int index, ColorTable table, MStatus* ReturnStatus) {
    MColor color;
    const bool found = knownTable(table) && ColorPalette::color(kindOf(table), index, color);
    if (ReturnStatus) *ReturnStatus = found ? MStatus::kSuccess : MStatus::kInvalidParameter;
    return found ? color : MColor();
}

// Counts come from the shared palette, not from this view, so no view lookup can fail here.
unsigned int M3dView::numDormantColors(MStatus* ReturnStatus) {
    if (ReturnStatus) *ReturnStatus = MStatus::kSuccess;
    return ColorPalette::count(ColorTableKind::Dormant);
}

unsigned int M3dView::numActiveColors(MStatus* ReturnStatus) {
    if (ReturnStatus) *ReturnStatus = MStatus::kSuccess;
    return ColorPalette::count(ColorTableKind::Active);
}

OPENMAYA_NAMESPACE_CLOSE
