// Exclusive-or drawing and legacy text of a view, on the OpenGL context current on this thread.
#include <maya/M3dView.h>

#include <GL/gl.h>

#include "ViewRegistry.h"

MStatus M3dView::beginXorDrawing(bool drawOrthographic, bool disableDepthTesting, float lineWidth,
                                 LineStipplePattern stipplePattern, const MColor& lineColor) {
    MayaInternal::ViewState* v = MayaInternal::ViewRegistry::instance().view(fIndex);
    // Pairs do not nest: a second begin is refused until endXorDrawing has run.
    if (!v || v->xorDepth > 0) return MStatus::kFailure;
    ++v->xorDepth;
    // Kept so that endXorDrawing pops matrices exactly when this call pushed them.
    v->xorOrthographic = drawOrthographic;
    // Saves the logic operation, depth test, line state and colour changed below, for glPopAttrib
    // to restore.
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glEnable(GL_COLOR_LOGIC_OP);
    glLogicOp(GL_XOR);
    if (disableDepthTesting) glDisable(GL_DEPTH_TEST);
    glLineWidth(lineWidth);
    if (stipplePattern == kStippleDashed) {
        glEnable(GL_LINE_STIPPLE);
        // Bits are used from the lowest up, one pixel each: four drawn, four skipped.
        glLineStipple(1, 0x0F0F);
    }
    glColor4f(lineColor.r, lineColor.g, lineColor.b, lineColor.a);
    if (drawOrthographic) {
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glLoadIdentity();
        // One unit becomes one pixel, with (0, 0) at the lower left corner of the port.
        glOrtho(0.0, v->width, 0.0, v->height, -1.0, 1.0);
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glLoadIdentity();
    }
    return MStatus::kSuccess;
}

// Must run on the same context as the begin, whose stacks it unwinds.
MStatus M3dView::endXorDrawing() {
    MayaInternal::ViewState* v = MayaInternal::ViewRegistry::instance().view(fIndex);
    if (!v || v->xorDepth == 0) return MStatus::kFailure;
    --v->xorDepth;
    if (v->xorOrthographic) {
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
        glPopMatrix();
    }
    // Comes after the matrix pops because it also restores the matrix mode they change.
    glPopAttrib();
    return MStatus::kSuccess;
}

// This layer rasterises no font: the view keeps the text it was asked to draw.
MStatus M3dView::drawText(const MString& text, const MPoint, TextPosition) {
    MayaInternal::ViewState* v = MayaInternal::ViewRegistry::instance().view(fIndex);
    if (!v) return MStatus::kFailure;
    v->texts.push_back(text.asChar());
    return MStatus::kSuccess;
}
