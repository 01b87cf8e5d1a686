#pragma once

// Free functions the tool contexts and manipulators share: brush-ring colours, finding selected nodes by
// type, casting the cursor's ray onto a fur node's mesh, refreshing the 3D views.

#include <maya/MApiNamespace.h>
#include <maya/MColor.h>
#include <maya/MObject.h>
#include <maya/MObjectArray.h>
#include <maya/MPoint.h>
#include <maya/MStatus.h>
#include <maya/MString.h>
#include <maya/MTypeId.h>
#include <maya/MUIDrawManager.h>
#include <maya/MVector.h>

extern const MColor kDefaultBrushRingColor;
extern const MColor kReflectedBrushRingColor;
/// A preference variable (double): the alpha of brush rings while the mouse button is down.
extern const MString kBrushRingOpacityOptionName;

/// The ring colour; while the button is down its alpha is the user's ring opacity (0.5 without one).
MColor getBrushRingColor(bool mouseDown, bool reflected);
/// Stipple factor 1, pattern 0xF000: four pixels drawn, twelve left out.
void setDashedLine(MHWRender::MUIDrawManager& drawManager);
/// The selected nodes (paths extended to their shapes) of type `id`, in selection order. A selected item
/// that is no DAG node ends the walk with its failure; what was found so far stays in `nodes`.
MStatus findSelectedNodesByType(MObjectArray& nodes, MTypeId id);
/// The active view's ray through the port position, mirrored across x, y or z = 0 for reflection 1, 2, 3,
/// onto the mesh the fur node grows on: true on a hit, with the world-space point and normal.
bool rayCastWithFurNode(short x, short y, MPoint& hitPoint, MVector& hitNormal, MObject& furNode, int reflection);
void refresh3dViews();
/// The ring of a screen-space brush: 60 segments around (x, y) in port pixels, through the draw manager in
/// Viewport 2.0; with a null manager (the legacy viewport) drawn exclusive-or into the active view, after
/// a forced refresh, with `legacyLineWidth`.
void drawScreenRing(MHWRender::MUIDrawManager* manager, short x, short y, double radius, const MColor& colour,
                    float legacyLineWidth);

class YMavoFur;
template <class T>
class Yvec3;
class YmMavoContext;
class YmMavoBrushManip;
/// The normal of the fur's surface at the point nearest to the fur-space point, after bringing the surface
/// partition up to date; +Y when the surface has nothing to search.
Yvec3<float> furSurfaceNormalNear(YMavoFur& fur, const Yvec3<float>& local);

/// A world point divided by its w, as floats. Taken by reference and copied: GCC 12 at -O2 can drop a
/// caller's writes of a point it hands by value to a function that calls cartesianize() on it.
Yvec3<float> cartesianPoint(const MPoint& point);
/// A surface brush follows the cursor: the pointer's ray onto the first selected fur node's mesh gives the
/// brush point and normal; the manipulator shows there exactly while it hits. Answers whether it hits.
bool trackSurfaceBrush(MEvent& event, YmMavoContext& brush, YmMavoBrushManip* manip);
/// Shows a surface brush's size: radius on the feedback line under `title` (format "radius:^4.0f"), and,
/// when the tool-settings window is open, in its sliders `<stem>RadiusSlider` and `<stem>FallOffSlider`.
void showBrushSize(const char* title, const char* stem, float radius, float fallOff, bool feedback, bool sliders);
/// A 1 x 1 cursor whose bit and mask are clear: the pointer disappears and the brush stands in for it.
const MCursor& blankCursor();
