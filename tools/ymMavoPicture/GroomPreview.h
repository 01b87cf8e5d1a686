#pragma once
// A locator that shows a groom in Viewport 2.0 through the fur drawer: its draw override brings the strand
// buffers up to date and draws the strands with the draw context's matrices, saving and restoring the GL
// state around the drawer as the fur node does.
#include <maya/MObject.h>
#include <maya/MStatus.h>

class YMavoFur;
class YGLMavoFur;

namespace mavopreview {

/// Registers the "mavoGroomPreview" locator and its draw override.
MStatus registerPreview();
MStatus deregisterPreview();
/// Makes the locator shape `node` show `fur` (which outlives the locator); false for another kind of node.
/// The drawer is created on the first draw, with the viewport's context current.
bool show(const MObject& node, const YMavoFur& fur);
/// Lights the locator's groom with one shadowing directional light shining along (x, y, z) in world space,
/// through the hair shader; a zero direction draws unlit again.
bool light(const MObject& node, double x, double y, double z, bool shadows = true);
/// The drawer of a locator shape once it has drawn; null before that.
YGLMavoFur* drawer(const MObject& node);

}  // namespace mavopreview
