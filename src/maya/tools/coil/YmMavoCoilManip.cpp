// The coil manipulator's state, layout, widget shapes, mouse handling and commits.
#include "YmMavoCoilManip.h"

#include <GL/gl.h>
#include <maya/M3dView.h>
#include <maya/MDagPath.h>
#include <maya/MDoubleArray.h>
#include <maya/MFnCamera.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnDoubleArrayData.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnNurbsCurve.h>
#include <maya/MGlobal.h>
#include <maya/MMatrix.h>
#include <maya/MPlug.h>
#include <maya/MPoint.h>
#include <maya/MPointArray.h>
#include <maya/MUIDrawManager.h>
#include <maya/MUintArray.h>
#include <maya/MVector.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "YCoilSampleEdit.h"
#include "YDiscreteCoils.h"
#include "YmMavoCoilProps.h"
#include "YmMavoPixelWidgets.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// Vectors of length 1e-10 or less come back unchanged, so a degenerate tangent or cross product
// stays near zero instead of being divided by almost nothing. Callers can't assume a unit result
// in that case.
MVector normalised(const MVector& v) {
    return v * v > 1e-20 ? v.normal() : v;
}

// A projected point in pixels plus depth. When drawable is false the coordinates stay at 0 and
// mean nothing, so test the flag first.
struct Screen {
    bool drawable = false;
    double x = 0, y = 0, z = 0;
};

// Triangle indices are fixed once in the Internals constructor. The points are scratch space,
// rewritten for each sample or gap, so a shape has to be drawn before the next one of its kind is
// built.
struct Widget {
    MPointArray points;  // screen x, y, depth
    MUintArray triangles;
};

using Pixels = YmMavoPixelWidgets;

}  // namespace

const MString YmMavoCoilManip::typeName("ymMavoCoilManip");

// Working state shared by drawing and mouse handling. Each draw reloads samples from the curve's
// plug and rebuilds the position, tangent and index lists, then records the handle ranges. A press
// turns the picked handle into a widget index through those ranges and copies samples to
// cachedSamples. Drags change samples and write them to the plug, because the next draw would
// otherwise read back the old values. Release commits through flushSamples.
struct YmMavoCoilManip::Internals {
    float widgetScale = 1.0f;
    bool editRadius = false, editPitch = false;
    MDagPath curvePath;
    // Flat triples: entry 3*i is the curve parameter, 3*i+1 the radius scale and 3*i+2 the pitch
    // scale of sample i. cachedSamples is the copy taken at press.
    std::vector<double> samples, cachedSamples;
    // The three creator lists are parallel, as are samplePositions, sampleTangents and sampleIndex
    // below. refreshWidgets fills each set together, so one k addresses the same widget in all of
    // its lists.
    std::vector<MPoint> creatorPositions;
    std::vector<MVector> creatorTangents;
    std::vector<double> creatorParams;
    std::vector<MPoint> samplePositions;
    std::vector<MVector> sampleTangents;
    // Sample widget k stands for sampleIndex[k] of the array (samples before the curve's start or whose
    // position cannot be evaluated get no widget).
    std::vector<std::size_t> sampleIndex;
    Widget widgets[5];
    // nextHandle is the next free handle name while drawing. activeHandle is the one picked at
    // press, with 0 meaning that no widget is held.
    unsigned nextHandle = 0, activeHandle = 0;
    // Half-open [first, end) handle names, indexed by Kind. A kind that is switched off gets an
    // empty range, so no handle matches it.
    unsigned ranges[5][2] = {};
    short colours[5] = {};
    short pressX = 0, pressY = 0;
    int cursorX = 0, cursorY = 0;
    double lastCursorParam = 0;
    // An index into the sample array, unlike pitchSample and radiusSample, which are widget
    // indices. Sliding can change the sample's place in the array, so doDrag stores the index
    // slideSample returns.
    std::size_t dragSample = 0;
    // The parameter the drag has reached before clamping to the curve's domain; see doDrag.
    double dragParam = 0;
    std::size_t pitchSample = 0;
    double pitchAtPress = 0;
    std::size_t radiusSample = 0;
    double radiusAtPress = 0;
    MMatrix worldToScreen;
    // Set together with worldToScreen. pitchShape and updateScale both cross it with the tangent,
    // which keeps the drawn pitch widget and the drag direction on the same axis.
    MVector viewVector{0, 0, 0};
    int dummyValueIndex = -1;

    Internals() {
        widgets[CreatorWidget].triangles = Pixels::CreatorPlusTriangles();
        widgets[CloseWidget].triangles = Pixels::CloseCrossTriangles();
        widgets[DragWidget].triangles = Pixels::SliderTriangles();
        widgets[PitchWidget].triangles = Pixels::StripTriangles(5, 0);
        widgets[RadiusWidget].triangles = Pixels::RingBandTriangles();
    }

    MPlug samplesPlug() {
        MPlug plug;
        MObject curve = curvePath.node();
        GetCurveCoilScalingSamplesPlug(plug, curve, nullptr);
        return plug;
    }

    // Samples end up empty when the plug has no readable value or its data is not a double array,
    // so the layout then sees a curve without samples.
    void readSamples() {
        samples.clear();
        MObject data;
        if (!samplesPlug().getValue(data)) return;
        MStatus status;
        MFnDoubleArrayData fn(data, &status);
        if (!status) return;
        const MDoubleArray a = fn.array();
        for (unsigned i = 0; i < a.length(); ++i) samples.push_back(a[i]);
    }

    // Writes the plug directly, outside Maya's undo. With restoreCached it writes the press-time
    // copy and leaves the working samples alone, which flushSamples relies on.
    MStatus writeSamples(bool restoreCached) {
        const std::vector<double>& v = restoreCached ? cachedSamples : samples;
        MFnDoubleArrayData fn;
        const MObject data = fn.create(MDoubleArray(v.data(), unsigned(v.size())));
        return samplesPlug().setValue(data);
    }

    // The working samples as one undoable command; the plug holds the press-time samples when it runs, so
    // its undo restores them.
    MStatus flushSamples() {
        // If the press-time values can't be put back, nothing is committed, since the command's
        // undo would then return to a mid-drag state.
        const MStatus restored = writeSamples(true);
        if (!restored) return restored;
        // The full path keeps the command unambiguous when several nodes share a short name. With
        // samples {2, 1, 0.5} the text ends in ".CoilScalingSamples -type doubleArray 3 2 1 0.5;",
        // where 3 counts doubles, not samples.
        std::string text = "setAttr " + std::string(curvePath.fullPathName().asChar()) +
                           ".CoilScalingSamples -type doubleArray " + std::to_string(samples.size());
        char value[32];
        for (double v : samples) {
            // Seven significant digits are kept, so 1/3 is committed as 0.3333333 while the live
            // writes during a drag carry the full double. The longest such number fits well within
            // the 32 characters.
            std::snprintf(value, sizeof value, " %.7g", v);
            text += value;
        }
        text += ";";
        // The last argument makes the command undoable; the one before it turns off echoing.
        return MGlobal::executeCommand(MString(text.c_str()), false, true);
    }

    // Runs on release over creator widget k. The new sample takes the parameter at which that
    // widget was drawn, and a k beyond the current layout is ignored.
    void addSample(std::size_t k) {
        if (k >= creatorParams.size()) return;
        YCoilSampleEdit::addSample(samples, k, creatorParams[k]);
        flushSamples();
    }

    // Goes through sampleIndex because widget k need not be array sample k. The bounds test comes
    // first, so sampleIndex[k] is read only when valid, and a deletion that is refused leaves no
    // entry in the undo queue.
    void deleteSample(std::size_t k) {
        if (k >= sampleIndex.size() || !YCoilSampleEdit::deleteSample(samples, sampleIndex[k])) return;
        flushSamples();
    }

    // Reloads the samples and lays the widgets out afresh. The lists are cleared before the curve
    // is opened, so a curve that can't be read shows no widgets rather than stale ones.
    void refreshWidgets() {
        readSamples();
        creatorPositions.clear();
        creatorTangents.clear();
        creatorParams.clear();
        samplePositions.clear();
        sampleTangents.clear();
        sampleIndex.clear();
        MStatus status;
        MFnNurbsCurve curve(curvePath, &status);
        if (!status) return;
        double start = 0, end = 0;
        if (!curve.getKnotDomain(start, end)) return;
        YCoilSampleEdit::Layout layout;
        YCoilSampleEdit::layout(samples, start, end, layout);
        for (std::size_t k = 0; k < layout.sampleIndices.size(); ++k) {
            MPoint p;
            // Skipping here leaves a gap between widget numbers and array numbers. If the second
            // of three samples can't be evaluated, sampleIndex becomes {0, 2} and widget 1 edits
            // sample 2.
            if (!curve.getPointAtParam(layout.sampleParams[k], p, MSpace::kWorld)) continue;
            samplePositions.push_back(p);
            sampleTangents.push_back(normalised(curve.tangent(layout.sampleParams[k], MSpace::kWorld)));
            sampleIndex.push_back(layout.sampleIndices[k]);
        }
        for (double m : layout.creatorParams) {
            MPoint p;
            if (!curve.getPointAtParam(m, p, MSpace::kWorld)) continue;
            creatorPositions.push_back(p);
            creatorTangents.push_back(normalised(curve.tangent(m, MSpace::kWorld)));
            creatorParams.push_back(m);
        }
    }

    void updateWorldToScreenMatrix(const M3dView& view) {
        worldToScreen = Pixels::WorldToPixels(view, &viewVector);
    }

    // Multiplies by the matrix of the last updateWorldToScreenMatrix call, so that call has to
    // come first in a draw. A w of zero or less has no usable perspective division, and the point
    // is reported as not drawable.
    Screen project(const MPoint& P) const {
        const MPoint h = MPoint(P.x, P.y, P.z, 1.0) * worldToScreen;
        Screen s;
        s.drawable = h.w > 0;
        if (s.drawable) {
            s.x = float(h.x / h.w);
            s.y = float(h.y / h.w);
            s.z = float(h.z / h.w);
        }
        return s;
    }

    // The screen direction of a world tangent at P.
    void screenDirection(const MPoint& P, const MVector& T, double& dx, double& dy) const {
        Pixels::PixelDirection(worldToScreen, P, T, dx, dy);
    }

    static MPoint anchor(const Screen& s) { return MPoint(s.x, s.y, s.z); }

    // Widget shapes in screen space; false when a needed point is not drawable.
    bool dragShape(std::size_t k) {
        const Screen C = project(samplePositions[k]);
        if (!C.drawable) return false;
        double dx, dy;
        screenDirection(samplePositions[k], sampleTangents[k], dx, dy);
        Pixels::Slider(anchor(C), dx, dy, widgets[DragWidget].points);
        return true;
    }

    bool closeShape(std::size_t k) {
        const Screen C = project(samplePositions[k]);
        if (!C.drawable) return false;
        double dx, dy;
        screenDirection(samplePositions[k], sampleTangents[k], dx, dy);
        Pixels::CloseCross(anchor(C), dx, dy, widgets[CloseWidget].points);
        return true;
    }

    bool creatorShape(std::size_t k) {
        const Screen C = project(creatorPositions[k]);
        if (!C.drawable) return false;
        Pixels::CreatorPlus(anchor(C), widgets[CreatorWidget].points);
        return true;
    }

    // Draws the pitch as a zigzag from the curve point to a point widgetScale * pitch away, at
    // right angles to the view vector and the tangent. Its length on screen therefore grows with
    // the pitch value.
    bool pitchShape(std::size_t k) {
        const std::size_t s = sampleIndex[k];
        const double p = samples[3 * s + 2];
        const MPoint P = samplePositions[k];
        const MVector a = normalised(viewVector ^ sampleTangents[k]);
        const MPoint E = P + a * (widgetScale * p);
        const Screen C = project(P), Es = project(E);
        if (!C.drawable || !Es.drawable) return false;
        const double ex = Es.x - C.x, ey = Es.y - C.y, L = std::hypot(ex, ey);
        // Rejects a zigzag seen end on, and a zero pitch before it is used as a divisor below.
        if (!(L > 0) || p == 0) return false;
        // (nx, ny) is the unit normal on screen and makes the strip one pixel wide to each side.
        // (zx, zy) is the height of the teeth; dividing by p cancels the growth of ex and ey with
        // the pitch. With p = 1 and ex = 80, ey = 0 it is 10 pixels, and with p = 2 and ex = 160
        // it is still 10.
        const double nx = ey / L, ny = -ex / L, zx = 0.125 / p * ey, zy = 0.125 / p * -ex;
        // Six centre points make five segments, matching StripTriangles(5, 0) in the constructor.
        // For ex = 80 they lie at 0, 10, 30, 50, 70 and 80 pixels, and the signs below put the
        // first and last on the axis and the others on alternating sides. Changing the count means
        // changing both places.
        const double f[6] = {0, 1.0 / 8, 3.0 / 8, 5.0 / 8, 7.0 / 8, 1};
        const double sign[6] = {0, -1, 1, -1, 1, 0};
        MPointArray& points = widgets[PitchWidget].points;
        points.clear();
        for (int m = 0; m < 6; ++m) {
            const double cx = C.x + f[m] * ex + sign[m] * zx, cy = C.y + f[m] * ey + sign[m] * zy;
            points.append(MPoint(cx + nx, cy + ny, C.z));
            points.append(MPoint(cx - nx, cy - ny, C.z));
        }
        return true;
    }

    // Draws a circle of radius widgetScale * radius scale in the plane across the curve. It is
    // built in world space and projected point by point, so it is foreshortened like the coil's
    // cross-section.
    bool radiusShape(std::size_t k) {
        const std::size_t s = sampleIndex[k];
        const float r = widgetScale * float(samples[3 * s + 1]);
        const MPoint P = samplePositions[k];
        const MVector T = sampleTangents[k];
        // u and v are perpendicular to the tangent and to each other, so cos and sin trace a
        // circle. Point 0 lies along u and point 4, at 4 * pi / 8, along v.
        const MVector u = normalised(T ^ MVector(1, 1, 1)), v = T ^ u;
        MPoint ring[16];
        for (int i = 0; i < 16; ++i) {
            const Screen sc = project(P + (u * std::cos(i * kPi / 8) + v * std::sin(i * kPi / 8)) * r);
            // One point that can't be projected drops the whole ring, because the band needs all
            // 16.
            if (!sc.drawable) return false;
            ring[i] = anchor(sc);
        }
        widgets[RadiusWidget].points.clear();
        Pixels::RingBand(ring, widgets[RadiusWidget].points);
        return true;
    }

    // A curve parameter from a port position's ray.
    double closestParam(M3dView& view, int x, int y) const {
        MPoint O;
        MVector d;
        // Without a ray the last cursor parameter is returned, so a drag step computes a
        // difference of zero and the sample stays put.
        if (!view.viewToWorld(short(x), short(y), O, d)) return lastCursorParam;
        d = normalised(d);
        MFnNurbsCurve curve(curvePath);
        MDoubleArray knots;
        curve.getKnots(knots);
        std::vector<double> k(knots.length());
        for (unsigned i = 0; i < knots.length(); ++i) k[i] = knots[i];
        // Lets the search evaluate the curve in world space, the space of the ray. Returning false
        // tells it that the parameter has no point.
        const YCoilSampleEdit::CurvePoint at = [&](double u, Yvec3<double>& p) {
            MPoint q;
            if (!curve.getPointAtParam(u, q, MSpace::kWorld)) return false;
            p = Yvec3<double>(q.x, q.y, q.z);
            return true;
        };
        return YCoilSampleEdit::closestParamToRay(k, unsigned(curve.degree()), at,
                                                  Yvec3<double>(O.x, O.y, O.z), Yvec3<double>(d.x, d.y, d.z));
    }

    // Turns a handle name into a widget index of the given kind, using the ranges of the last
    // draw. With drag handles [10, 13), handle 12 gives k = 2 and handle 13 is rejected. k is left
    // unchanged on failure.
    bool inRange(Kind kind, unsigned handle, std::size_t& k) const {
        if (handle < ranges[kind][0] || handle >= ranges[kind][1]) return false;
        k = handle - ranges[kind][0];
        return true;
    }

    // Pitch or radius from the press ray and the current ray, about sample widget k.
    void updateScale(M3dView& view, std::size_t k, bool pitch) {
        if (k >= samplePositions.size()) return;
        MPoint Op, Oc;
        MVector dp, dc;
        if (!view.viewToWorld(pressX, pressY, Op, dp) ||
            !view.viewToWorld(short(cursorX), short(cursorY), Oc, dc))
            return;
        dp = normalised(dp);
        dc = normalised(dc);
        const MPoint P = samplePositions[k];
        const MVector T = sampleTangents[k];
        // The point of the press ray nearest P. It lies in the plane through P perpendicular to
        // that ray, and B below is where the current ray meets the same plane, so B - A is the
        // mouse movement measured at the curve's depth.
        const MPoint A = Op + dp * ((P - Op) * dp);
        const double denom = dp * dc;
        if (denom == 0) return;  // the current ray runs along the plane: no crossing
        const MPoint B = Oc + dc * (((P - Oc) * dp) / denom);
        // Pitch is measured along the axis on which its widget is drawn. Radius is measured from
        // the curve point towards the place that was pressed, so pulling away from the curve
        // enlarges it from whichever side of the ring was grabbed.
        const MVector axis = normalised(pitch ? viewVector ^ T : A - P);
        // Dividing by widgetScale undoes the enlargement of the drawn widget. Moving 0.5 world
        // units along the axis at scale 2 gives 0.25, so a scale of 1 at press becomes 1.25. The
        // change is added to the press value, not to the last one, so rounding doesn't build up
        // over a long drag.
        const double delta = ((B - A) * axis) / widgetScale;
        const std::size_t s = sampleIndex[k];
        if (3 * s + 2 >= samples.size()) return;
        // A drag past the curve stops at the smallest scale the coil node reads, so the ring shows the radius
        // the node will build rather than a negative one it would raise.
        if (pitch)
            samples[3 * s + 2] = std::max(pitchAtPress + delta, YDiscreteCoils::kMinScale);
        else
            samples[3 * s + 1] = std::max(radiusAtPress + delta, YDiscreteCoils::kMinScale);
        writeSamples(false);
    }
};

YmMavoCoilManip::YmMavoCoilManip() : m(std::make_unique<Internals>()) {}
YmMavoCoilManip::~YmMavoCoilManip() = default;

void* YmMavoCoilManip::Creator() {
    return new YmMavoCoilManip;
}
MStatus YmMavoCoilManip::Initialize() {
    return MStatus::kSuccess;
}
MTypeId YmMavoCoilManip::GetTypeId() {
    return MTypeId(0x12CF, 0x96);
}

// The value is added here and not in the constructor, because the Maya side of the node doesn't
// exist until the constructor has finished. connectToDependNode needs the index stored here.
void YmMavoCoilManip::postConstructor() {
    addDoubleValue("dummyValue", 0.0, m->dummyValueIndex);
}

void YmMavoCoilManip::setWidgetScale(float scale) {
    m->widgetScale = scale;
}
void YmMavoCoilManip::setEditables(bool editRadius, bool editPitch) {
    m->editRadius = editRadius;
    m->editPitch = editPitch;
}
void YmMavoCoilManip::handleRange(Kind kind, unsigned& first, unsigned& end) const {
    first = m->ranges[kind][0];
    end = m->ranges[kind][1];
}
unsigned YmMavoCoilManip::sampleWidgets() const {
    return unsigned(m->samplePositions.size());
}
unsigned YmMavoCoilManip::creatorWidgets() const {
    return unsigned(m->creatorPositions.size());
}

// Ties the manipulator to the curve through a dummy double attribute, made on first use and reused
// afterwards. The samples don't pass through it: they are read and written on their own plug,
// found from curvePath.
MStatus YmMavoCoilManip::connectToDependNode(const MObject& node) {
    MStatus status = MDagPath::getAPathTo(node, m->curvePath);
    if (!status) {
        std::fprintf(stderr, "could not get a path to the curve!\n");
        return status;
    }
    MFnDependencyNode fn(node);
    if (!fn.hasAttribute("dummyAttr")) {
        MFnNumericAttribute n;
        const MObject attr = n.create("dummyAttr", "", MFnNumericData::kDouble, 0.0, &status);
        if (!status) {
            std::fprintf(stderr, "[ymMavo] Could not create dummyAttr on curve.\n");
        } else {
            // Not storable, so the helper attribute's value isn't saved with the scene.
            n.setStorable(false);
            n.setWritable(true);
            n.setKeyable(true);
            status = fn.addAttribute(attr);
            if (!status) std::fprintf(stderr, "[ymMavo] Could not add dummyAttr to curve.\n");
        }
    }
    MPlug plug;
    // Looked up only if the attribute already existed or was added just now; otherwise the earlier
    // failure carries through to the return below.
    if (status) plug = fn.findPlug("dummyAttr", true, &status);
    if (!status) {
        std::fprintf(stderr, "[ymMavo] Could not connect coil manipulator to curve.\n");
        return status;
    }
    int plugIndex = 0;
    connectPlugToValue(plug, m->dummyValueIndex, plugIndex);
    // Maya expects this after the plugs are connected and before the base class's
    // connectToDependNode, so the order of these last three calls matters.
    finishAddingManips();
    return MPxManipulatorNode::connectToDependNode(node);
}

// Prepares a draw in either viewport. The matrix, layout and colours must be current before shapes
// are made, and nextHandle has to restart at the first name Maya gives, or the recorded ranges
// wouldn't match what is picked.
void YmMavoCoilManip::preDrawUI(const M3dView& view) {
    m->updateWorldToScreenMatrix(view);
    m->refreshWidgets();
    m->colours[CreatorWidget] = zColor();
    m->colours[CloseWidget] = xColor();
    m->colours[DragWidget] = xColor();
    m->colours[PitchWidget] = yColor();
    m->colours[RadiusWidget] = mainColor();
    MGLuint first = 0;
    glFirstHandle(first);
    m->nextHandle = first;
}

// Every widget in handle order (drag, pitch when shown, radius when shown, close, creator), each handed
// to `draw` with its handle name and whether its shape could be made; the ranges are recorded.
template <class Draw>
void drawAllWidgets(YmMavoCoilManip::Internals& s, Draw draw) {
    using K = YmMavoCoilManip;
    // Uses up a handle even when the shape could not be made, so that handle minus range start
    // always equals the widget index. Starting at 100 with two samples, three gaps, pitch on and
    // radius off: drag gets 100-101, pitch 102-103, radius an empty range at 104, close 104-105
    // and creator 106-108.
    auto kindRun = [&](K::Kind kind, bool on, std::size_t count, auto shape) {
        s.ranges[kind][0] = s.nextHandle;
        if (on)
            for (std::size_t k = 0; k < count; ++k) draw(kind, s.nextHandle++, bool(shape(k)));
        s.ranges[kind][1] = s.nextHandle;
    };
    const std::size_t n = s.samplePositions.size();
    kindRun(K::DragWidget, true, n, [&](std::size_t k) { return s.dragShape(k); });
    kindRun(K::PitchWidget, s.editPitch, n, [&](std::size_t k) { return s.pitchShape(k); });
    kindRun(K::RadiusWidget, s.editRadius, n, [&](std::size_t k) { return s.radiusShape(k); });
    kindRun(K::CloseWidget, true, n, [&](std::size_t k) { return s.closeShape(k); });
    kindRun(K::CreatorWidget, true, s.creatorPositions.size(),
            [&](std::size_t k) { return s.creatorShape(k); });
}

void YmMavoCoilManip::drawUI(MHWRender::MUIDrawManager& drawManager, const MHWRender::MFrameContext&) const {
    Internals& s = *m;
    // The screen points go back to world space, where the draw manager draws.
    const MMatrix inverse = s.worldToScreen.inverse();
    drawAllWidgets(s, [&](Kind kind, unsigned handle, bool shaped) {
        drawManager.beginDrawable(handle, true);
        setHandleColor(drawManager, handle, s.colours[kind]);
        if (shaped)
            drawManager.mesh(MHWRender::MUIDrawManager::kTriangles, Pixels::ToWorld(inverse, s.widgets[kind].points),
                             nullptr, nullptr, &s.widgets[kind].triangles);
        drawManager.endDrawable();
    });
}

void YmMavoCoilManip::draw(M3dView& view, const MDagPath&, M3dView::DisplayStyle, M3dView::DisplayStatus) {
    // This path prepares its own state; drawUI relies on preDrawUI having run before it.
    preDrawUI(view);
    Internals& s = *m;
    view.beginGL();
    GLint mode = GL_RENDER;
    // The same code serves drawing and picking, and the projection helper is told which of the two
    // is under way.
    glGetIntegerv(GL_RENDER_MODE, &mode);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    GLdouble S[16];
    // Read before glLoadMatrixd below replaces it, because the pixel projection takes the current
    // projection as an input.
    glGetDoublev(GL_PROJECTION_MATRIX, S);
    // At least 1, so an empty port can't give a zero size.
    const int width = std::max(view.portWidth(), 1), height = std::max(view.portHeight(), 1);
    GLdouble P[16];
    Pixels::LegacyPixelProjection(view, mode == GL_SELECT, width, height, S, P);
    glLoadMatrixd(P);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    // The points are already in screen space, so no model or view transform may act on them.
    glLoadIdentity();
    glDisable(GL_POLYGON_STIPPLE);
    glEnableClientState(GL_VERTEX_ARRAY);
    std::vector<double> vertices;
    drawAllWidgets(s, [&](Kind kind, unsigned handle, bool shaped) {
        // Names the handle before the shape test, so the naming order stays the same when a widget
        // can't be drawn.
        colorAndName(view, handle, true, s.colours[kind]);
        if (!shaped) return;
        vertices.clear();
        const MPointArray& points = s.widgets[kind].points;
        for (unsigned i = 0; i < points.length(); ++i)
            vertices.insert(vertices.end(), {points[i].x, points[i].y, points[i].z, 1.0});
        // OpenGL keeps only the pointer, so vertices must stay unchanged until glDrawElements has
        // read it. It is declared outside the lambda to reuse its storage from widget to widget.
        glVertexPointer(4, GL_DOUBLE, 0, vertices.data());
        const MUintArray& t = s.widgets[kind].triangles;
        std::vector<GLuint> indices(t.length());
        for (unsigned i = 0; i < t.length(); ++i) indices[i] = t[i];
        glDrawElements(GL_TRIANGLES, GLsizei(indices.size()), GL_UNSIGNED_INT, indices.data());
    });
    glDisableClientState(GL_VERTEX_ARRAY);
    // glPopMatrix acts on the current matrix mode, so each stack is selected before its pop,
    // restoring the projection and modelview saved above.
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    view.endGL();
}

// Records what the rest of the gesture is measured from: the cursor, the samples and the value of
// the grabbed widget. Close and creator widgets need nothing more, since they act on release.
MStatus YmMavoCoilManip::doPress(M3dView& view) {
    Internals& s = *m;
    // Cleared first, so a press that hits no handle makes the following doDrag and doRelease
    // return without editing.
    s.activeHandle = 0;
    MGLuint active = 0;
    if (!glActiveName(active) || active == 0) return MStatus::kUnknownParameter;
    s.activeHandle = active;
    short x = 0, y = 0;
    mousePosition(x, y);
    s.pressX = x;
    s.pressY = y;
    s.cursorX = x;
    s.cursorY = y;
    // Taken before any drag writes to the plug. flushSamples puts this copy back so that undo
    // returns to it.
    s.cachedSamples = s.samples;
    std::size_t k = 0;
    if (s.inRange(DragWidget, active, k)) {
        if (k < s.sampleIndex.size()) {
            s.dragSample = s.sampleIndex[k];
            s.dragParam = s.samples[3 * s.dragSample];
            s.lastCursorParam = s.closestParam(view, x, y);
        }
    } else if (s.inRange(PitchWidget, active, k)) {
        if (k < s.sampleIndex.size()) {
            s.pitchSample = k;
            s.pitchAtPress = s.samples[3 * s.sampleIndex[k] + 2];
        }
    } else if (s.inRange(RadiusWidget, active, k)) {
        if (k < s.sampleIndex.size()) {
            s.radiusSample = k;
            s.radiusAtPress = s.samples[3 * s.sampleIndex[k] + 1];
        }
    }
    return MStatus::kSuccess;
}

MStatus YmMavoCoilManip::doDrag(M3dView& view) {
    Internals& s = *m;
    if (s.activeHandle == 0) return MStatus::kUnknownParameter;
    short x = 0, y = 0;
    mousePosition(x, y);
    s.cursorX = x;
    s.cursorY = y;
    std::size_t k = 0;
    if (s.inRange(DragWidget, s.activeHandle, k)) {
        if (k >= s.sampleIndex.size() || 3 * s.dragSample + 2 >= s.samples.size()) return MStatus::kSuccess;
        const double p = s.closestParam(view, x, y);
        // Adds the cursor's movement along the curve rather than jumping to the cursor, so a
        // sample grabbed off centre doesn't leap.
        s.dragParam += p - s.lastCursorParam;
        s.lastCursorParam = p;
        MFnNurbsCurve curve(s.curvePath);
        double start = 0, end = 0;
        curve.getKnotDomain(start, end);
        // Only the target is clamped, while dragParam keeps the overshoot. On a domain of 0 to 10,
        // a sample at 9 dragged by +3 has dragParam 12 and sits at 10; moving back by 1 gives 11
        // and it still sits at 10, so it leaves the end only once the cursor has made up the
        // excess.
        const double target = std::max(std::min(s.dragParam, end), start);
        s.dragSample = YCoilSampleEdit::slideSample(s.samples, s.dragSample, target);
        s.writeSamples(false);
    } else if (s.inRange(PitchWidget, s.activeHandle, k)) {
        s.updateScale(view, s.pitchSample, true);
    } else if (s.inRange(RadiusWidget, s.activeHandle, k)) {
        s.updateScale(view, s.radiusSample, false);
    }
    return MStatus::kSuccess;
}

// Ends the gesture with one commit. Creator and close widgets change the samples here for the
// first time, while drag, pitch and radius have already changed them and only need them turned
// into an undoable command.
MStatus YmMavoCoilManip::doRelease(M3dView&) {
    Internals& s = *m;
    if (s.activeHandle == 0) return MStatus::kUnknownParameter;
    std::size_t k = 0;
    if (s.inRange(CreatorWidget, s.activeHandle, k))
        s.addSample(k);
    else if (s.inRange(CloseWidget, s.activeHandle, k))
        s.deleteSample(k);
    else if (s.inRange(RadiusWidget, s.activeHandle, k) || s.inRange(DragWidget, s.activeHandle, k) ||
             s.inRange(PitchWidget, s.activeHandle, k))
        s.flushSamples();
    return MStatus::kSuccess;
}

MStatus YmMavoCoilManip::doMove(M3dView&, bool&) {
    return MStatus::kUnknownParameter;
}
