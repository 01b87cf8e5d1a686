// The braid curve manipulator: the curve's sampling, the widget anchors and shapes, picking, the
// press, drag and release edits and their write-back, and the drawing in both viewports.
#include "MayaBraidManipulatorV2.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include <maya/M3dView.h>
#include <maya/MDagPath.h>
#include <maya/MDoubleArray.h>
#include <maya/MFnCamera.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnDoubleArrayData.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnNurbsCurve.h>
#include <maya/MFnVectorArrayData.h>
#include <maya/MGLFunctionTable.h>
#include <maya/MGlobal.h>
#include <maya/MHardwareRenderer.h>
#include <maya/MMatrix.h>
#include <maya/MPlug.h>
#include <maya/MPoint.h>
#include <maya/MPointArray.h>
#include <maya/MUIDrawManager.h>
#include <maya/MUintArray.h>
#include <maya/MVector.h>
#include <maya/MVectorArray.h>

#include "../inc/DynamicAttrUtils.h"
#include "MayaBraidUtils.h"
#include "YmMavoPixelWidgets.h"
#include "core/SampledCurve.h"

using orvo::trelix::detail::TrelixSourceName;

// A radius operation outside radius mode, or a normal one outside normal mode.
#define MANIP_MODE_ERROR()                                                                                   \
    (std::fprintf(stderr, "[ymTrelix] %s(%d) Error: unexpected manipulator mode.\n",                         \
                  TrelixSourceName(__FILE__).c_str(), __LINE__),                                             \
     MStatus(MS::kFailure))

namespace {

// Shows and edits the radius or normal samples stored along a NURBS curve, using widgets built in
// pixel coordinates. Before a draw, preDrawUI rereads the samples from the curve's plugs and
// places the widgets; drawAllWidgets then builds them and gives them consecutive pick names.
// doPress turns the picked name back into a sample and snapshots the values, so it depends on the
// names left by the last draw. doDrag writes changed values straight to the plugs, which the next
// draw reads back. doRelease puts the snapshot back and then sets the new values with an undoable
// setAttr command, so one undo returns to the state at the press.
constexpr int kRadiusMode = 1;
constexpr int kNormalMode = 0;
constexpr unsigned kKinds = 5;

// The test is on the squared length, so a vector of length 1e-10 or less comes back unchanged
// instead of being divided by almost nothing. Callers can therefore receive a vector that is not
// unit, or is zero.
MVector Normalised(const MVector& v) {
    return v * v > 1e-20 ? v / v.length() : v;
}

bool Finite(const MVector& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

MUintArray Indices(std::initializer_list<unsigned> list) {
    MUintArray out;
    for (unsigned i : list) out.append(i);
    return out;
}

// A 2D screen point with the depth it is drawn at.
MPoint Pixel(double x, double y, double z) {
    return MPoint(x, y, z, 1.0);
}

MGLFunctionTable* GetMayaGLFT() {
    // The lookup runs once, on the first call, and its result is kept, including a null one when
    // there is no renderer. Callers must check for null.
    static MGLFunctionTable* table = [] {
        MHardwareRenderer* renderer = MHardwareRenderer::theRenderer();
        return renderer ? renderer->glFunctionTable() : nullptr;
    }();
    return table;
}

// The row vector times the upper-left 3x3 of the matrix: object direction to world direction.
MVector RowTimes3x3(const MVector& v, const MMatrix& m) {
    return MVector(v.x * m[0][0] + v.y * m[1][0] + v.z * m[2][0], v.x * m[0][1] + v.y * m[1][1] + v.z * m[2][1],
                   v.x * m[0][2] + v.y * m[1][2] + v.z * m[2][2]);
}

// The upper-left 3x3 applied as a column-vector product: world direction to object direction for a
// rotation-only matrix.
MVector Times3x3Column(const MMatrix& m, const MVector& v) {
    return MVector(m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z, m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z,
                   m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z);
}

// "setAttr "<path>.<attribute>" -type doubleArray <n> v...;" with the plug name quoted, so that the
// path always reaches setAttr as one argument.
std::string DoubleArraySetAttr(const MString& path, const char* attribute, const MDoubleArray& values) {
    std::string text = "setAttr ";
    text += MelQuoted(path + "." + attribute).asChar();
    text += " -type doubleArray " + std::to_string(values.length());
    char number[40];
    for (unsigned i = 0; i < values.length(); ++i) {
        // Seven significant digits are kept, so 0.123456789 is sent as 0.1234568 and the value
        // stored on release can differ slightly from the dragged one. The longest text this format
        // gives a finite double is 15 characters, well within the buffer.
        std::snprintf(number, sizeof number, " %.7g", values[i]);
        text += number;
    }
    return text + ";";
}

}  // namespace

const MTypeId MayaBraidCurveManip::s_nodeTypeId(0x12CF, 0x41);
MObject MayaBraidCurveManip::s_outDummyAttr;

// The working state of one manipulator. The entries of params match those of radiusValues in
// radius mode, and those of normalValues and angleValues in normal mode, so an insertion, removal
// or reordering must touch the matching arrays together.
struct MayaBraidCurveManip::Internals {
    struct Shape {
        MPointArray vertices;
        MUintArray triangles;
    };
    struct Names {
        unsigned first = 0, end = 0;
        // The range is half open, so equal ends hold no name. That is the state before the first
        // draw, and also that of a widget kind the current mode does not show.
        bool holds(unsigned name) const { return name >= first && name < end; }
    };

    int mode = kRadiusMode;
    float widgetScale = 1.0f;
    MDagPath curvePath;
    // World-space positions, unit tangents and reference normals at the curve's distinct knots.
    // The angles of normal samples are measured against these normals.
    orvo::trelix::SampledCurve sampledCurve;
    MMatrix worldMatrix;
    // The samples as they were at the press, which the release puts back into the plugs before it
    // runs the undoable command.
    std::vector<double> cachedParams, cachedRadiusValues;
    std::vector<MVector> cachedNormalValues;
    std::vector<double> params;
    std::vector<double> radiusValues;
    // Normals are held in the curve's object space, as the plugs store them.
    std::vector<MVector> normalValues;
    // Radians around the tangent, measured from the reference normal at the sample's parameter.
    // They are derived from normalValues and are not stored on the curve.
    std::vector<double> angleValues;
    // Entry k of this list, of creatorTangents and of creatorParams describes creator widget k,
    // halfway along a gap between samples.
    std::vector<MPoint> creatorPositions;
    std::vector<MVector> creatorTangents;
    std::vector<double> creatorParams;
    std::vector<MPoint> samplePositions;
    std::vector<MVector> sampleTangents;
    // The sample (index into params and the value arrays) that sample widget k stands for: samples
    // outside the knot domain get no widget, and picking goes through this list as drawing does.
    std::vector<unsigned> sampleIndices;
    // There is one vertex buffer per widget kind, overwritten for each widget of that kind. A back
    // end must use the vertices inside its draw call, before the next widget is built.
    Shape shapes[kKinds];
    unsigned firstHandle = 0;
    unsigned activeName = 0;
    Names names[kKinds];
    short colors[kKinds] = {};
    int pressX = 0, pressY = 0, cursorX = 0, cursorY = 0;
    // The curve parameter nearest the cursor at the last press or drag event; its changes are what
    // move the sample.
    double dragCursorParam = 0;
    unsigned dragSampleIndex = 0;
    // The parameter the drag asks for. It is not clamped here, so it may run past the end of the
    // curve while the sample itself stops there.
    double dragSampleParam = 0;
    // The sample index goes into the value arrays and the widget index into samplePositions. They
    // differ when a sample lies outside the knot domain: with parameters -1 and 0.5 on a domain of
    // 0 to 1, widget 0 stands for sample 1.
    unsigned radiusSampleIndex = 0, radiusWidgetIndex = 0;
    double radiusAtPress = 0;
    unsigned normalSampleIndex = 0, normalWidgetIndex = 0;
    double angleAtPress = 0;
    MMatrix worldToScreen;
    MVector cameraAxis{0, 0, 0};
    int dummyValueIndex = -1;

    Internals() { updateWidgetPrimitives(); }

    // ---- The curve and its samples ----

    bool curvePointAt(double u, MPoint& point, MVector& tangent) const {
        MStatus status;
        MFnNurbsCurve fn(curvePath, &status);
        // World-space queries work because the function set was given a DAG path; with the bare
        // node there would be no transform to apply. On failure the tangent is left as the caller
        // passed it.
        if (!status || !fn.getPointAtParam(u, point, MSpace::kWorld)) return false;
        tangent = Normalised(fn.tangent(u, MSpace::kWorld));
        return true;
    }

    // Samples the curve at both domain ends and at each distinct knot between them, then builds
    // the reference normals. Repeated knots stand next to each other, so comparing with the
    // previous one drops them: 0, 0, 0, 1, 2, 2, 2 gives samples at 0, 1 and 2. It needs curvePath
    // to be set.
    void refreshCurve() {
        worldMatrix = curvePath.inclusiveMatrix();
        MFnNurbsCurve fn(curvePath);
        double kmin = 0, kmax = 0;
        fn.getKnotDomain(kmin, kmax);
        MDoubleArray knots;
        fn.getKnots(knots);
        std::vector<double> u{kmin};
        for (unsigned k = 0; k < knots.length(); ++k)
            if (knots[k] > kmin && knots[k] < kmax && (k == 0 || knots[k] != knots[k - 1])) u.push_back(knots[k]);
        u.push_back(kmax);
        // The arrays must have their size before the loop writes through params(), positions() and
        // tangents().
        sampledCurve.setNumSamples(std::uint32_t(u.size()));
        for (std::size_t i = 0; i < u.size(); ++i) {
            sampledCurve.params()[i] = u[i];
            MPoint p;
            fn.getPointAtParam(u[i], p, MSpace::kWorld);
            // A zero tangent stays zero rather than turning every frame after it into NaN.
            const MVector t = Normalised(fn.tangent(u[i], MSpace::kWorld));
            for (int c = 0; c < 3; ++c) {
                sampledCurve.positions()[3 * i + c] = p[c];
                sampledCurve.tangents()[3 * i + c] = t[c];
            }
        }
        const double* t0 = sampledCurve.tangents();
        // Picks the axis along which the first tangent has its smallest component, so the cross
        // product below is far from zero for a unit tangent.
        int axis = std::fabs(t0[0]) > std::fabs(t0[1]) ? 1 : 0;
        if (std::fabs(t0[axis]) > std::fabs(t0[2])) axis = 2;
        MVector pick(0, 0, 0);
        pick[axis] = 1;
        const MVector c = MVector(t0[0], t0[1], t0[2]) ^ pick;
        MVector up(worldMatrix[1][0], worldMatrix[1][1], worldMatrix[1][2]);
        // Nudges the up vector, the object's Y axis in world space, off the tangent. With an
        // identity matrix and a first tangent of (0, 1, 0), the axis is X, c is (0, 0, -1) and up
        // becomes (0, 1, -1e-6). Without the nudge up would be parallel to the tangent and define
        // no normal. A zero tangent gives a zero c, and the test avoids dividing by it.
        if (c.length() > 0) up += (1e-6 / c.length()) * c;
        const double upVector[3] = {up.x, up.y, up.z};
        sampledCurve.updateNormalsFromUpVector(upVector, false);
    }

    unsigned sampleCount() const { return sampledCurve.numSamples; }
    double sampledParam(unsigned i) const { return sampledCurve.params()[i]; }
    MPoint sampledPoint(unsigned i) const {
        const double* p = sampledCurve.positions() + 3 * i;
        return MPoint(p[0], p[1], p[2]);
    }
    // The block is a packed x, y, z array, such as the one tangents() or normals() returns.
    MVector sampledVector(const double* block, unsigned i) const {
        return MVector(block[3 * i], block[3 * i + 1], block[3 * i + 2]);
    }

    // The sampled normal `i` carried to (p, t) by double reflection.
    MVector transported(unsigned i, const MPoint& p, const MVector& t) const {
        const double P0[3] = {sampledPoint(i).x, sampledPoint(i).y, sampledPoint(i).z};
        const double* T0 = sampledCurve.tangents() + 3 * i;
        const double* R0 = sampledCurve.normals() + 3 * i;
        const double P1[3] = {p.x, p.y, p.z}, T1[3] = {t.x, t.y, t.z};
        double out[3];
        orvo::trelix::CarryNormalByDoubleReflection(out, P0, T0, R0, P1, T1);
        return MVector(out[0], out[1], out[2]);
    }

    MStatus readRadiusValues() {
        if (mode != kRadiusMode) return MANIP_MODE_ERROR();
        MPlug valuesPlug, paramsPlug;
        MObject curve = curvePath.node();
        GetSampledRadiusPlugs(valuesPlug, paramsPlug, curve, nullptr);
        radiusValues = ReadDoubles(valuesPlug);
        params = ReadDoubles(paramsPlug);
        // The two plugs can hold arrays of different lengths. Both are cut to the shorter one so
        // that an index valid for one is valid for the other: three parameters with two radii
        // leave two samples.
        const std::size_t n = std::min(params.size(), radiusValues.size());
        params.resize(n);
        radiusValues.resize(n);
        return MS::kSuccess;
    }

    MStatus readNormalValues() {
        if (mode != kNormalMode) return MANIP_MODE_ERROR();
        MPlug valuesPlug, paramsPlug;
        MObject curve = curvePath.node();
        GetSampledNormalPlugs(valuesPlug, paramsPlug, curve, nullptr);
        // Cleared before the read, so a plug without usable data yields no samples rather than the
        // previous ones.
        normalValues.clear();
        MObject data;
        MStatus status;
        if (valuesPlug.getValue(data)) {
            MFnVectorArrayData fn(data, &status);
            if (status) {
                const MVectorArray a = fn.array();
                for (unsigned i = 0; i < a.length(); ++i) normalValues.push_back(a[i]);
            }
        }
        params = ReadDoubles(paramsPlug);
        const std::size_t n = std::min(params.size(), normalValues.size());
        params.resize(n);
        normalValues.resize(n);
        // This sets the length only. The angles do not match the normals until refreshAngleValues
        // has run, so refreshWidgets calls it straight after this.
        angleValues.resize(n);
        return MS::kSuccess;
    }

    // Returns an empty list when the plug has no data or holds another type, which the callers
    // treat as a curve without samples.
    static std::vector<double> ReadDoubles(const MPlug& plug) {
        std::vector<double> out;
        MObject data;
        if (!plug.getValue(data)) return out;
        MStatus status;
        MFnDoubleArrayData fn(data, &status);
        if (!status) return out;
        const MDoubleArray a = fn.array();
        for (unsigned i = 0; i < a.length(); ++i) out.push_back(a[i]);
        return out;
    }

    // Turns each stored normal into an angle from the reference normal at its parameter. The
    // segment index moves forward only, so one pass covers the whole list, and params must be in
    // ascending order.
    void refreshAngleValues() {
        unsigned i = 1;
        for (std::size_t j = 0; j < params.size(); ++j) {
            const double u = params[j];
            MPoint p;
            MVector t;
            curvePointAt(u, p, t);
            const MVector n = RowTimes3x3(normalValues[j], worldMatrix);
            while (i + 1 < sampleCount() && u > sampledParam(i)) ++i;
            // The reference normal: taken as it is when the sample sits on the segment's first
            // knot sample, otherwise carried there from that knot. With fewer than two curve
            // samples it is zero and the angle comes out as 0.
            MVector r;
            if (sampleCount() < 2)
                r = MVector(0, 0, 0);
            else if (u == sampledParam(i - 1))
                r = sampledVector(sampledCurve.normals(), i - 1);
            else
                r = transported(i - 1, p, t);
            // The angle runs from r towards t ^ r, so a normal equal to r gives 0 and one equal to
            // t ^ r gives pi/2. Only the ratio of the two products counts, so the stored normal
            // need not be unit length.
            angleValues[j] = std::atan2(n * (t ^ r), n * r);
        }
    }

    // The normal of sample k from its angle, at the curve point p with unit tangent t; false (and
    // nothing stored) when the frame there cannot be carried.
    bool updateNormalFromAngle(std::size_t k, const MPoint& p, const MVector& t) {
        // Without this test the subtraction below would wrap around to a huge unsigned index.
        if (sampleCount() == 0) return false;
        const double u = params[k], a = angleValues[k];
        unsigned lo = 0, hi = sampleCount() - 1;
        // Halves the range until lo and hi are neighbours around u. With knot samples at 0, 1 and
        // 2 and u = 1.5, mid is 1, lo becomes 1 and the loop ends. With a single sample the loop
        // does not run and lo stays 0.
        while (lo + 1 < hi) {
            const unsigned mid = (lo + hi) / 2;
            if (u < sampledParam(mid))
                hi = mid;
            else
                lo = mid;
        }
        const MVector r = u == sampledParam(lo) ? sampledVector(sampledCurve.normals(), lo) : transported(lo, p, t);
        // The inverse of the measurement in refreshAngleValues: an angle of 0 gives r and pi/2
        // gives t ^ r. The length of the previous normal plays no part, so an edit does not
        // preserve it.
        const MVector q = std::cos(a) * r + std::sin(a) * (t ^ r);
        const MVector n = Times3x3Column(worldMatrix, q);
        if (!Finite(n)) return false;
        normalValues[k] = n;
        return true;
    }

    // ---- Picking ----

    double findClosestCurvePointParamToCursor(M3dView& view, double previous) const {
        MPoint o;
        MVector d;
        // Without a ray for the cursor the previous parameter is returned, so the drag stands
        // still instead of jumping.
        if (!view.viewToWorld(short(cursorX), short(cursorY), o, d)) return previous;
        d = Normalised(d);
        if (sampleCount() < 2) return 0;
        double best = std::numeric_limits<double>::max();
        double result = previous;
        for (unsigned i = 1; i < sampleCount(); ++i) {
            const MPoint P = sampledPoint(i - 1), Q = sampledPoint(i);
            const MVector s = Q - P;
            // For a unit d this is minus the part of s perpendicular to the ray, which makes f
            // below the fraction of the segment where its line passes closest to the ray. For
            // example a = 3 and b = -1 give f = 0.75.
            const MVector n = d ^ (d ^ s);
            const double a = n * (P - o), b = n * (Q - o);
            const double f = a / (a - b);
            // A segment along the ray has no nearest point of its own.
            if (!std::isfinite(f)) continue;
            // The clamped fraction serves the distance alone, so a segment is judged by a point
            // that really lies on it.
            const double fc = std::min(std::max(f, 0.0), 1.0);
            const MVector e = P + fc * s - o;
            // Squared distance from that point to the ray's line by Pythagoras, which holds
            // because d is unit length.
            const double distance = e * e - (e * d) * (e * d);
            if (distance < best) {
                best = distance;
                // The unclamped f is used here, so the result can pass the end of the segment: on
                // a segment from 2 to 4, f = 1.25 gives 4.5. updateSampleParam clamps the sample's
                // own target to the curve.
                result = sampledParam(i - 1) + f * (sampledParam(i) - sampledParam(i - 1));
            }
        }
        return result;
    }

    // Maps a widget number to its sample. It fails when the widget is no longer in the list,
    // because the lists are rebuilt at each draw.
    bool widgetSample(unsigned widget, unsigned& sample) const {
        if (widget >= sampleIndices.size()) return false;
        sample = sampleIndices[widget];
        return true;
    }

    // ---- Edits ----

    void cacheCurrentRadiusValues() {
        cachedParams = params;
        cachedRadiusValues = radiusValues;
    }
    void cacheCurrentNormalValues() {
        cachedParams = params;
        cachedNormalValues = normalValues;
    }

    // Moves the dragged sample to the requested parameter, shifts the samples it passes so that
    // params stays sorted, and writes the result to the plugs. In normal mode the sample keeps its
    // angle, and its normal is computed again for the new place.
    MStatus updateSampleParam() {
        if (mode != kRadiusMode && mode != kNormalMode) return MS::kSuccess;
        const bool radius = mode == kRadiusMode;
        unsigned k = dragSampleIndex;
        const std::size_t length = radius ? std::min(params.size(), radiusValues.size())
                                          : std::min({params.size(), normalValues.size(), angleValues.size()});
        if (k >= length || sampleCount() == 0) return MS::kFailure;
        const double a = sampledParam(0), b = sampledParam(sampleCount() - 1);
        // Taking the smaller and the larger of the two ends makes the clamp work whichever comes
        // first. On a curve from 0 to 4 a request for 4.7 becomes 4. A NaN passes through the
        // clamp, and the next line catches it.
        const double target = std::min(std::max(dragSampleParam, std::min(a, b)), std::max(a, b));
        if (!std::isfinite(target)) return MS::kFailure;
        // Worked on copies: a step whose normal cannot be made leaves the samples as they were.
        std::vector<double> p = params, rv = radiusValues, av = angleValues;
        std::vector<MVector> nv = normalValues;
        // The shifting below overwrites the dragged sample's slot, so its value is saved first.
        const double keptValue = radius ? rv[k] : av[k];
        auto move = [&](unsigned from, unsigned to) {
            p[to] = p[from];
            if (radius) {
                rv[to] = rv[from];
            } else {
                nv[to] = nv[from];
                av[to] = av[from];
            }
        };
        // One step of an insertion sort. With parameters 0, 1, 2 and sample 0 dragged to 1.5, the
        // sample at 1 moves down to slot 0 and the dragged one lands in slot 1, giving 1, 1.5, 2.
        // The comparisons are strict, so a sample that only reaches its neighbour's parameter does
        // not pass it.
        if (target < p[k]) {
            while (k > 0 && target < p[k - 1]) {
                move(k - 1, k);
                --k;
            }
        } else {
            while (k + 1 < length && target > p[k + 1]) {
                move(k + 1, k);
                ++k;
            }
        }
        p[k] = target;
        (radius ? rv : av)[k] = keptValue;
        // The new arrays must be in place before updateNormalFromAngle, which reads params and
        // angleValues and stores into normalValues. The old ones are now in the local copies, so
        // swapping again on failure restores them.
        std::swap(params, p);
        std::swap(radiusValues, rv);
        std::swap(angleValues, av);
        std::swap(normalValues, nv);
        if (!radius) {
            MPoint point;
            MVector tangent;
            if (!curvePointAt(target, point, tangent) || !updateNormalFromAngle(k, point, tangent)) {
                std::swap(params, p);
                std::swap(radiusValues, rv);
                std::swap(angleValues, av);
                std::swap(normalValues, nv);
                return MS::kFailure;
            }
        }
        // Stored only after success. The next drag event has to continue from the slot the sample
        // now occupies, not from the one it was picked in.
        dragSampleIndex = k;
        return radius ? writeRadiusValues(true, false) : writeNormalValues(true, false);
    }

    // The press ray and the current ray, both unit.
    bool pressAndCursorRays(M3dView& view, MPoint& o1, MVector& d1, MPoint& o2, MVector& d2) const {
        if (!view.viewToWorld(short(pressX), short(pressY), o1, d1) ||
            !view.viewToWorld(short(cursorX), short(cursorY), o2, d2))
            return false;
        d1 = Normalised(d1);
        d2 = Normalised(d2);
        return true;
    }

    // Changes the pressed sample's radius by the distance the cursor has moved away from the
    // sample since the press. The radius is computed from the press values at each event, so
    // rounding errors do not build up over a long drag.
    MStatus updateSampleRadius(M3dView& view) {
        if (mode != kRadiusMode) return MANIP_MODE_ERROR();
        const unsigned i = radiusSampleIndex;
        if (radiusWidgetIndex >= samplePositions.size() || i >= radiusValues.size()) return MS::kFailure;
        MPoint o1, o2;
        MVector d1, d2;
        if (!pressAndCursorRays(view, o1, d1, o2, d2)) return MS::kFailure;
        const MPoint p = samplePositions[radiusWidgetIndex];
        // The point on the press ray nearest the sample. It lies in the plane through the sample
        // perpendicular to that ray.
        const MPoint q1 = o1 + ((p - o1) * d1) * d1;
        // Where the current ray meets that same plane, so the two points can be compared.
        const MPoint q2 = o2 + (((p - o2) * d1) / (d1 * d2)) * d2;
        // The outward direction on the side that was pressed, which makes either end of the bar
        // work. A press exactly on the sample gives a zero vector, and the radius stays at its
        // press value.
        const MVector r = Normalised(q1 - p);
        // Dividing by the widget scale undoes the factor the bar is drawn with. With a scale of 2
        // and a radius of 1 at the press, moving 0.5 outwards gives 1.25.
        const double value = ((q2 - q1) * r) / widgetScale + radiusAtPress;
        // A ray along the plane or a widget scale of 0 has no answer: the curve keeps its radius.
        if (!std::isfinite(value)) return MS::kFailure;
        radiusValues[i] = value;
        // The parameters have not changed, so the values alone are written. The plugs follow the
        // cursor directly; the undoable command comes at the release.
        return writeRadiusValues(false, false);
    }

    // Turns the pressed sample's normal around the tangent. Both rays are cut with the plane
    // through the sample perpendicular to the tangent, which is the plane of the drawn ring.
    MStatus updateSampleNormal(M3dView& view) {
        if (mode != kNormalMode) return MANIP_MODE_ERROR();
        const unsigned i = normalSampleIndex;
        if (normalWidgetIndex >= samplePositions.size() || i >= angleValues.size()) return MS::kFailure;
        MPoint o1, o2;
        MVector d1, d2;
        if (!pressAndCursorRays(view, o1, d1, o2, d2)) return MS::kFailure;
        const MPoint p = samplePositions[normalWidgetIndex];
        const MVector t = sampleTangents[normalWidgetIndex];
        const MPoint q1 = o1 + (((p - o1) * t) / (d1 * t)) * d1;
        const MPoint q2 = o2 + (((p - o2) * t) / (d2 * t)) * d2;
        const MVector e = q1 - p;
        const double rho = e.length();
        // The direction in which the pressed point would start to travel if the ring turned,
        // perpendicular to its spoke.
        const MVector b = t ^ (e / rho);
        // Movement along that direction divided by the distance from the sample gives radians: 0.5
        // along it at a distance of 2 adds 0.25. The result is not wrapped at pi, so the angle
        // does not jump there during a drag.
        const double angle = ((q2 - q1) * b) / rho + angleAtPress;
        // A ray along the plane, or a press on the curve itself, has no answer.
        if (!std::isfinite(angle)) return MS::kFailure;
        // Kept so that a failed step can put the angle back, leaving it in agreement with the
        // unchanged normal.
        const double previous = angleValues[i];
        angleValues[i] = angle;
        if (!updateNormalFromAngle(i, p, t)) {
            angleValues[i] = previous;
            return MS::kFailure;
        }
        return writeNormalValues(false, false);
    }

    // Where a new sample at u goes: after every sample whose parameter is not greater.
    static std::size_t InsertPosition(const std::vector<double>& p, std::size_t n, double u) {
        // Scans from the end past the larger parameters. For 0, 1, 1, 2 and a new sample at 1 the
        // result is 3, after both equal ones. The list must be sorted.
        std::size_t j = n;
        while (j > 0 && p[j - 1] > u) --j;
        return j;
    }

    // Inserts a sample at the place of creator k, with a radius between those of its neighbours.
    // The index counts creator widgets, unlike the one deleteRadiusSample takes, which counts
    // samples.
    MStatus addRadiusSample(unsigned k) {
        if (mode != kRadiusMode) return MANIP_MODE_ERROR();
        if (k >= creatorParams.size()) return MS::kFailure;
        const double u = creatorParams[k];
        const std::size_t n = std::min(params.size(), radiusValues.size());
        params.resize(n);
        radiusValues.resize(n);
        const std::size_t j = InsertPosition(params, n, u);
        // The neighbours by parameter: creator k sits before sample widget k.
        const double value =
            n == 0 ? 1.0 : 0.5 * (radiusValues[j == 0 ? 0 : j - 1] + radiusValues[std::min(j, n - 1)]);
        params.insert(params.begin() + std::ptrdiff_t(j), u);
        radiusValues.insert(radiusValues.begin() + std::ptrdiff_t(j), value);
        // Writes the snapshot from the press, not the arrays just changed, so that the command run
        // next records the old samples as the state to undo to.
        const MStatus status = writeRadiusValues(true, true);
        if (!status) return status;
        return flushRadiusSamples(true);
    }

    // Works like addRadiusSample, but averages the angles rather than the normals and derives the
    // normal from the result: angles of 0.2 and 0.6 give 0.4. The first sample gets angle 0, the
    // reference normal itself.
    MStatus addNormalSample(unsigned k) {
        if (mode != kNormalMode) return MANIP_MODE_ERROR();
        if (k >= creatorParams.size()) return MS::kFailure;
        const double u = creatorParams[k];
        const std::size_t n = std::min({params.size(), normalValues.size(), angleValues.size()});
        params.resize(n);
        normalValues.resize(n);
        angleValues.resize(n);
        const std::size_t j = InsertPosition(params, n, u);
        const double angle =
            n == 0 ? 0.0 : 0.5 * (angleValues[j == 0 ? 0 : j - 1] + angleValues[std::min(j, n - 1)]);
        params.insert(params.begin() + std::ptrdiff_t(j), u);
        angleValues.insert(angleValues.begin() + std::ptrdiff_t(j), angle);
        // A placeholder: updateNormalFromAngle stores into slot j, which must exist before the
        // call.
        normalValues.insert(normalValues.begin() + std::ptrdiff_t(j), MVector(0, 0, 0));
        if (!updateNormalFromAngle(j, creatorPositions[k], creatorTangents[k])) {
            // Without a usable normal the insertion is undone in the three arrays, so they stay
            // matched and nothing is written.
            params.erase(params.begin() + std::ptrdiff_t(j));
            angleValues.erase(angleValues.begin() + std::ptrdiff_t(j));
            normalValues.erase(normalValues.begin() + std::ptrdiff_t(j));
            return MS::kFailure;
        }
        const MStatus status = writeNormalValues(true, true);
        if (!status) return status;
        return flushNormalSamples(true);
    }

    // Takes a sample index, which doRelease has already looked up from the close widget. The
    // snapshot goes to the plugs first and the shortened arrays follow through the undoable
    // command, as for an added sample.
    MStatus deleteRadiusSample(unsigned k) {
        if (mode != kRadiusMode) return MANIP_MODE_ERROR();
        const std::size_t n = std::min(params.size(), radiusValues.size());
        if (k >= n) return MS::kFailure;
        params.resize(n);
        radiusValues.resize(n);
        params.erase(params.begin() + k);
        radiusValues.erase(radiusValues.begin() + k);
        const MStatus status = writeRadiusValues(true, true);
        if (!status) return status;
        return flushRadiusSamples(true);
    }

    MStatus deleteNormalSample(unsigned k) {
        if (mode != kNormalMode) return MANIP_MODE_ERROR();
        const std::size_t n = std::min({params.size(), normalValues.size(), angleValues.size()});
        if (k >= n) return MS::kFailure;
        params.resize(n);
        normalValues.resize(n);
        angleValues.resize(n);
        params.erase(params.begin() + k);
        normalValues.erase(normalValues.begin() + k);
        // The angle goes together with the parameter and the normal; left behind, it would shift
        // the later angles onto the wrong samples.
        angleValues.erase(angleValues.begin() + k);
        const MStatus status = writeNormalValues(true, true);
        if (!status) return status;
        return flushNormalSamples(true);
    }

    // ---- Write-back ----

    static MObject DoubleData(const std::vector<double>& values) {
        MFnDoubleArrayData fn;
        return fn.create(Doubles(values));
    }
    static MObject VectorData(const std::vector<MVector>& values) {
        MFnVectorArrayData fn;
        return fn.create(Vectors(values));
    }

    // The parameters (when asked for) and then the values into the curve's plugs; the first failed
    // set is reported and returned, and nothing after it is written.
    static MStatus WriteSamples(MPlug& paramsPlug, const MObject* paramsData, MPlug& valuesPlug,
                                const MObject& valuesData) {
        MStatus status;
        if (paramsData && !(status = paramsPlug.setValue(*paramsData))) {
            TRELIX_REPORT(status, "MPlug::setValue");
            return status;
        }
        if (!(status = valuesPlug.setValue(valuesData))) {
            TRELIX_REPORT(status, "MPlug::setValue");
            return status;
        }
        return MS::kSuccess;
    }

    // Sets the plugs from the current samples or from the snapshot taken at the press. Without
    // withParams the parameter plug is left untouched. These direct sets give feedback during a
    // drag and prepare the undo state at the release.
    MStatus writeRadiusValues(bool withParams, bool useCached) {
        if (mode != kRadiusMode) return MANIP_MODE_ERROR();
        MPlug valuesPlug, paramsPlug;
        MObject curve = curvePath.node();
        GetSampledRadiusPlugs(valuesPlug, paramsPlug, curve, nullptr);
        const MObject p = DoubleData(useCached ? cachedParams : params);
        return WriteSamples(paramsPlug, withParams ? &p : nullptr, valuesPlug,
                            DoubleData(useCached ? cachedRadiusValues : radiusValues));
    }

    MStatus writeNormalValues(bool withParams, bool useCached) {
        if (mode != kNormalMode) return MANIP_MODE_ERROR();
        MPlug valuesPlug, paramsPlug;
        MObject curve = curvePath.node();
        GetSampledNormalPlugs(valuesPlug, paramsPlug, curve, nullptr);
        const MObject p = DoubleData(useCached ? cachedParams : params);
        return WriteSamples(paramsPlug, withParams ? &p : nullptr, valuesPlug,
                            VectorData(useCached ? cachedNormalValues : normalValues));
    }

    static MDoubleArray Doubles(const std::vector<double>& values) {
        return MDoubleArray(values.data(), unsigned(values.size()));
    }
    static MVectorArray Vectors(const std::vector<MVector>& values) {
        MVectorArray array;
        for (const MVector& v : values) array.append(v);
        return array;
    }

    MStatus runFlush(const MString& text) {
        // The last argument makes the command undoable and the one before it keeps the command
        // from being echoed. A failure is reported here, so callers just pass the status on.
        const MStatus status = MGlobal::executeCommand(text, false, true);
        if (!status) TRELIX_REPORT(status, "MGlobal::executeCommand");
        return status;
    }

    // Sends the current samples, not the snapshot, so it must follow the writeRadiusValues call
    // that restores the snapshot.
    MStatus flushRadiusSamples(bool withParams) {
        if (mode != kRadiusMode) return MANIP_MODE_ERROR();
        const MDoubleArray p = Doubles(params);
        return runFlush(RadiusSetAttrText(curvePath.fullPathName(), withParams ? &p : nullptr, Doubles(radiusValues)));
    }

    MStatus flushNormalSamples(bool withParams) {
        if (mode != kNormalMode) return MANIP_MODE_ERROR();
        const MDoubleArray p = Doubles(params);
        return runFlush(NormalSetAttrText(curvePath.fullPathName(), withParams ? &p : nullptr, Vectors(normalValues)));
    }

    // ---- Drawing ----

    void updateWidgetPrimitives() {
        // Indexed by widget kind, so the order must follow the WidgetKind enum. Each size must
        // cover the highest index in that kind's triangle list, such as 7 for the radius bar and
        // 35 for the normal ring. The triangles are set once here; the vertices are refilled for
        // each widget.
        const unsigned sizes[kKinds] = {8, 8, 6, 8, 36};
        for (unsigned kind = 0; kind < kKinds; ++kind) shapes[kind].vertices.setLength(sizes[kind]);
        shapes[kCreatorWidget].triangles = YmMavoPixelWidgets::CreatorPlusTriangles();
        shapes[kCloseWidget].triangles = YmMavoPixelWidgets::CloseCrossTriangles();
        shapes[kDragWidget].triangles = YmMavoPixelWidgets::SliderTriangles();
        // Two triangles for the flared end at a, two for the thin bar and two for the flared end
        // at b. The indices refer to the order in which drawModifierRadiusWidget fills its
        // vertices.
        shapes[kRadiusWidget].triangles = Indices({3, 0, 2, 2, 0, 1, 2, 1, 6, 6, 1, 5, 6, 5, 7, 7, 5, 4});
        // The normal ring's band, then the spoke from the sample to the ring's first point.
        MUintArray& ring = shapes[kNormalWidget].triangles;
        ring = YmMavoPixelWidgets::RingBandTriangles();
        for (unsigned i : {32u, 33u, 34u, 33u, 34u, 35u}) ring.append(i);
    }

    void updateWorldToScreenMatrix(const M3dView& view) {
        worldToScreen = YmMavoPixelWidgets::WorldToPixels(view, &cameraAxis);
    }

    // The point in pixels with its depth, and the unit screen direction of `vector` there ((1, 0)
    // without one); false behind the camera.
    bool projectToScreen(MPoint& position, const MPoint& point, double* direction = nullptr,
                         const MVector* vector = nullptr) const {
        // The row vector convention: the point stands on the left of the matrix. Dividing by w
        // then gives pixels, so x = 200 with w = 2 lands at pixel 100. A w of zero or less has no
        // position on the screen.
        const MPoint h = MPoint(point.x, point.y, point.z, 1.0) * worldToScreen;
        if (h.w <= 0) return false;
        position = Pixel(h.x / h.w, h.y / h.w, h.z / h.w);
        if (direction) {
            direction[0] = 1;
            direction[1] = 0;
            if (vector) YmMavoPixelWidgets::PixelDirection(worldToScreen, point, *vector, direction[0], direction[1]);
        }
        return true;
    }

    bool projectPosNVectorToScreen(double position[2], double derivative[2], const MPoint& point,
                                   const MVector& vector) const {
        const MPoint h = MPoint(point.x, point.y, point.z, 1.0) * worldToScreen;
        if (h.w <= 0) return false;
        const MPoint g = MPoint(vector.x, vector.y, vector.z, 0.0) * worldToScreen;
        position[0] = h.x / h.w;
        position[1] = h.y / h.w;
        derivative[0] = (g.x * h.w - h.x * g.w) / (h.w * h.w);
        derivative[1] = (g.y * h.w - h.y * g.w) / (h.w * h.w);
        return true;
    }

    // Rereads the samples and rebuilds the widget anchors at each draw, so changes made during a
    // drag or elsewhere show up. One walk over the sorted parameters places a widget on each
    // sample inside the knot domain and a creator halfway along each gap. On a domain of 0 to 4
    // with samples at 1 and 3, the creators go to 0.5, 2 and 3.5.
    void refreshWidgets() {
        if (mode == kRadiusMode) {
            readRadiusValues();
        } else if (mode == kNormalMode) {
            readNormalValues();
            refreshAngleValues();
        } else {
            // Without samples the walk below leaves one creator in the middle of the curve, and
            // doRelease does nothing for it in such a mode.
            params.clear();
        }
        // Emptied before the early return below, so a curve that can no longer be read shows no
        // widgets from an earlier draw.
        creatorPositions.clear();
        creatorTangents.clear();
        creatorParams.clear();
        samplePositions.clear();
        sampleTangents.clear();
        sampleIndices.clear();
        MStatus status;
        MFnNurbsCurve fn(curvePath, &status);
        if (!status) return;
        double kmin = 0, kmax = 0;
        fn.getKnotDomain(kmin, kmax);
        double prev = kmin;
        std::size_t j = 0;
        while (j < params.size() && params[j] < kmin) ++j;
        // The loop makes one extra round after the last sample, with the end of the domain in
        // place of a parameter, to handle the final gap.
        for (;; ++j) {
            const bool end = j >= params.size();
            const double u = end ? kmax : params[j];
            if (!end && u <= kmax) {
                MPoint p;
                MVector t;
                if (curvePointAt(u, p, t)) {
                    samplePositions.push_back(p);
                    sampleTangents.push_back(t);
                    // Pushed together with the position and tangent. A sample that is skipped
                    // breaks the match between widget number and sample number, and this list
                    // restores it.
                    sampleIndices.push_back(unsigned(j));
                }
            }
            // A sample past the end of the domain gets no widget, but the gap leading to it is
            // still offered up to the domain end.
            const double b = end ? kmax : std::min(kmax, u);
            // Samples with equal parameters, or one at the very start of the curve, leave no gap
            // and get no creator between them.
            if (b > prev) {
                const double mid = (prev + b) / 2;
                MPoint p;
                MVector t;
                if (curvePointAt(mid, p, t)) {
                    creatorPositions.push_back(p);
                    creatorTangents.push_back(t);
                    creatorParams.push_back(mid);
                }
                prev = b;
            }
            if (end) break;
        }
    }

    MPointArray& vertices(WidgetKind kind) { return shapes[kind].vertices; }

    bool drawModifierDragWidget(unsigned k) {
        MPoint c;
        double d[2];
        // The tangent's direction on the screen turns the slider so that it lies along the curve.
        if (!projectToScreen(c, samplePositions[k], d, &sampleTangents[k])) return false;
        YmMavoPixelWidgets::Slider(c, d[0], d[1], vertices(kDragWidget));
        return true;
    }

    bool drawModifierRadiusWidget(unsigned k) {
        unsigned sample = 0;
        if (!widgetSample(k, sample) || sample >= radiusValues.size()) return false;
        // Perpendicular to both the viewing axis and the tangent, so the bar lies across the curve
        // as seen by the camera.
        const MVector side = Normalised(cameraAxis ^ sampleTangents[k]);
        // Half the length of the bar in world units. updateSampleRadius divides by the same scale
        // to turn a cursor movement back into a radius.
        const double L = widgetScale * radiusValues[sample];
        MPoint a, b;
        if (!projectToScreen(a, samplePositions[k] - L * side) || !projectToScreen(b, samplePositions[k] + L * side))
            return false;
        double ux = b.x - a.x, uy = b.y - a.y;
        YmMavoPixelWidgets::Normalise(ux, uy);
        const double nx = -uy, ny = ux;
        // Offsets an end point by pixels along the bar and across it, keeping that end's depth.
        // The flared ends and the bar's thickness thus stay the same size on the screen while the
        // length follows the radius.
        auto at = [&](const MPoint& o, double along, double across) {
            return Pixel(o.x + along * ux + across * nx, o.y + along * uy + across * ny, o.z);
        };
        MPointArray& v = vertices(kRadiusWidget);
        v[0] = at(a, -4, 4);
        v[1] = at(a, -0.8, 0.8);
        v[2] = at(a, -0.8, -0.8);
        v[3] = at(a, -4, -4);
        v[4] = at(b, 4, 4);
        v[5] = at(b, 0.8, 0.8);
        v[6] = at(b, 0.8, -0.8);
        v[7] = at(b, 4, -4);
        return true;
    }

    bool drawModifierNormalWidget(unsigned k) {
        unsigned sample = 0;
        if (!widgetSample(k, sample) || sample >= normalValues.size()) return false;
        const MPoint p = samplePositions[k];
        const MVector t = sampleTangents[k];
        // The stored normal is in object space, while the ring is laid out in world space before
        // it is projected.
        const MVector nw = RowTimes3x3(normalValues[sample], worldMatrix);
        const MVector b = t ^ nw;
        MPoint r[16];
        // Sixteen steps make one full turn in the plane of the normal and b. Point 0 lies in the
        // direction of the normal itself, which is why the spoke below ends there. If one point
        // cannot be projected, the whole widget is dropped.
        for (int i = 0; i < 16; ++i) {
            const double angle = i * 0.39269908169872414;
            if (!projectToScreen(r[i], p + widgetScale * (std::cos(angle) * nw + std::sin(angle) * b))) return false;
        }
        MPoint q;
        if (!projectToScreen(q, p)) return false;
        MPointArray& v = vertices(kNormalWidget);
        YmMavoPixelWidgets::RingBand(r, v);
        double ex, ey;
        YmMavoPixelWidgets::Direction(q, r[0], ex, ey);
        const double mx = -ey, my = ex;
        // The spoke's corners sit 2 pixels to either side of the line from the sample to the ring,
        // making it 4 pixels wide.
        v[32] = Pixel(q.x + 2 * mx, q.y + 2 * my, q.z);
        v[33] = Pixel(q.x - 2 * mx, q.y - 2 * my, q.z);
        v[34] = Pixel(r[0].x + 2 * mx, r[0].y + 2 * my, r[0].z);
        v[35] = Pixel(r[0].x - 2 * mx, r[0].y - 2 * my, r[0].z);
        return true;
    }

    bool drawModifierCloseWidget(unsigned k) {
        MPoint c;
        double d[2];
        if (!projectToScreen(c, samplePositions[k], d, &sampleTangents[k])) return false;
        YmMavoPixelWidgets::CloseCross(c, d[0], d[1], vertices(kCloseWidget));
        return true;
    }

    bool drawCreatorWidget(unsigned k) {
        MPoint c;
        if (!projectToScreen(c, creatorPositions[k])) return false;
        YmMavoPixelWidgets::CreatorPlus(c, vertices(kCreatorWidget));
        return true;
    }

    // Every widget in name order (drag, radius in radius mode, normal in normal mode, close,
    // creator); the back end gets each built widget with its name, and a widget that cannot be
    // built (behind the camera) still takes its name.
    template <class Backend>
    void drawAllWidgets(Backend& backend) {
        // Names run on without gaps from the first handle. With 10 as the first handle, three
        // samples in radius mode and four creators, the drag widgets get 10 to 12, radius 13 to
        // 15, close 16 to 18 and creators 19 to 22, while the normal range is empty.
        unsigned name = firstHandle;
        auto run = [&](WidgetKind kind, bool shown, std::size_t count, auto build) {
            // The range is recorded even for a kind that is not shown. Otherwise names from an
            // earlier draw could still match in doPress.
            names[kind].first = name;
            if (shown)
                for (unsigned k = 0; k < count; ++k, ++name)
                    if (build(k)) backend.draw(kind, name);
            names[kind].end = name;
        };
        const std::size_t n = samplePositions.size();
        run(kDragWidget, true, n, [&](unsigned k) { return drawModifierDragWidget(k); });
        run(kRadiusWidget, mode == kRadiusMode, n, [&](unsigned k) { return drawModifierRadiusWidget(k); });
        run(kNormalWidget, mode == kNormalMode, n, [&](unsigned k) { return drawModifierNormalWidget(k); });
        run(kCloseWidget, true, n, [&](unsigned k) { return drawModifierCloseWidget(k); });
        run(kCreatorWidget, true, creatorPositions.size(), [&](unsigned k) { return drawCreatorWidget(k); });
    }
};

namespace {

// Viewport 2.0: the pixel vertices mapped back to world space, one indexed triangle mesh per widget.
struct VP2DrawFunc {
    const MayaBraidCurveManip& manip;
    MayaBraidCurveManip::Internals& in;
    MHWRender::MUIDrawManager& drawManager;
    MMatrix screenToWorld;

    void draw(MayaBraidCurveManip::WidgetKind kind, unsigned name) {
        // The name given here is the one doPress later receives for a hit on this mesh, so it must
        // be the widget's own.
        drawManager.beginDrawable(MHWRender::MUIDrawManager::kSelectable, name);
        manip.setHandleColor(drawManager, name, in.colors[kind]);
        const MPointArray world = YmMavoPixelWidgets::ToWorld(screenToWorld, in.shapes[kind].vertices);
        drawManager.mesh(MHWRender::MUIDrawManager::kTriangles, world, nullptr, nullptr, &in.shapes[kind].triangles);
        drawManager.endDrawable();
    }
};

// The legacy viewport: the pixel vertices drawn as they are under a pixel projection.
struct VP1DrawFunc {
    const MayaBraidCurveManip& manip;
    MayaBraidCurveManip::Internals& in;
    M3dView& view;
    MGLFunctionTable& gl;
    std::vector<double> scratch;

    void draw(MayaBraidCurveManip::WidgetKind kind, unsigned name) {
        // Sets the colour and the pick name before the geometry is sent, since both apply to what
        // is drawn after them.
        manip.colorAndName(view, name, true, in.colors[kind]);
        const MPointArray& pixels = in.shapes[kind].vertices;
        // Reused from widget to widget to save allocations. glVertexPointer keeps just the
        // address, so the buffer must not be resized before glDrawElements has read it.
        scratch.resize(4 * std::size_t(pixels.length()));
        for (unsigned i = 0; i < pixels.length(); ++i) {
            scratch[4 * i] = pixels[i].x;
            scratch[4 * i + 1] = pixels[i].y;
            scratch[4 * i + 2] = pixels[i].z;
            scratch[4 * i + 3] = 1.0;
        }
        const MUintArray& triangles = in.shapes[kind].triangles;
        // glDrawElements needs a plain contiguous array of indices, so they are copied out of the
        // Maya array.
        std::vector<unsigned> indices(triangles.length());
        for (unsigned i = 0; i < triangles.length(); ++i) indices[i] = triangles[i];
        gl.glVertexPointer(4, MGL_DOUBLE, 0, scratch.data());
        gl.glDrawElements(MGL_TRIANGLES, MGLsizei(indices.size()), MGL_UNSIGNED_INT, indices.data());
    }
};

}  // namespace

MString MayaBraidCurveManip::RadiusSetAttrText(const MString& curvePath, const MDoubleArray* params,
                                               const MDoubleArray& radii) {
    std::string text;
    // A null params leaves the first setAttr out, so the command touches the values alone. When
    // present, both statements share one string and run as one command.
    if (params) text += DoubleArraySetAttr(curvePath, "RadiusParams", *params);
    text += DoubleArraySetAttr(curvePath, "RadiusValues", radii);
    return MString(text.c_str());
}

MString MayaBraidCurveManip::NormalSetAttrText(const MString& curvePath, const MDoubleArray* params,
                                               const MVectorArray& normals) {
    std::string text;
    if (params) text += DoubleArraySetAttr(curvePath, "NormalParams", *params);
    text += "setAttr ";
    text += MelQuoted(curvePath + ".NormalValues").asChar();
    // The count is the number of vectors, not of components: normals (0, 1, 0) and (0, 0, 1) are
    // written as 2 0 1 0 0 0 1.
    text += " -type vectorArray " + std::to_string(normals.length());
    char number[120];
    for (unsigned i = 0; i < normals.length(); ++i) {
        std::snprintf(number, sizeof number, " %.7g %.7g %.7g", normals[i].x, normals[i].y, normals[i].z);
        text += number;
    }
    return MString((text + ";").c_str());
}

MayaBraidCurveManip::MayaBraidCurveManip() : m_internals(std::make_unique<Internals>()) {}
// Defined here because deleting the Internals object needs the complete type.
MayaBraidCurveManip::~MayaBraidCurveManip() = default;

void* MayaBraidCurveManip::creator() {
    return new MayaBraidCurveManip;
}

MStatus MayaBraidCurveManip::initialize() {
    MFnNumericAttribute fn;
    MStatus status;
    s_outDummyAttr = fn.create("outDummyAttr", "", MFnNumericData::kDouble, 0.0, &status);
    if (!status) {
        TRELIX_REPORT(status, "MFnNumericAttribute::create");
        return status;
    }
    fn.setStorable(false);
    fn.setWritable(false);
    status = addAttribute(s_outDummyAttr);
    if (!status) TRELIX_REPORT(status, "MPxNode::addAttribute");
    return status;
}

MTypeId MayaBraidCurveManip::getTypeId() {
    return s_nodeTypeId;
}

void MayaBraidCurveManip::postConstructor() {
    // Done here rather than in the constructor because the Maya node behind the object does not
    // exist until construction is over. connectToDependNode uses the index that is stored.
    addDoubleValue("dummyValue", 0.0, m_internals->dummyValueIndex);
}

void MayaBraidCurveManip::setMode(int mode) {
    m_internals->mode = mode;
}
void MayaBraidCurveManip::setWidgetScale(float scale) {
    m_internals->widgetScale = scale;
}
int MayaBraidCurveManip::getMode() const {
    return m_internals->mode;
}
float MayaBraidCurveManip::getWidgetScale() const {
    return m_internals->widgetScale;
}

// Gives the half-open name range from the last draw; equal values mean the kind has no widgets.
void MayaBraidCurveManip::getNames(WidgetKind kind, unsigned& first, unsigned& end) const {
    first = m_internals->names[kind].first;
    end = m_internals->names[kind].end;
}

MStatus MayaBraidCurveManip::connectCurrentNode() {
    return MS::kSuccess;
}
MStatus MayaBraidCurveManip::disconnectCurrentNode() {
    return MS::kSuccess;
}
MStatus MayaBraidCurveManip::initializeWithCurrentNode() {
    m_internals->refreshCurve();
    return MS::kSuccess;
}

// Finds the curve's path, samples the curve, and ties the manipulator's placeholder value to a
// placeholder attribute on the curve. The samples themselves do not travel over that connection;
// they are read and written through their own plugs. Trouble with the placeholder attribute is
// reported but does not stop the connection, whereas a missing path does.
MStatus MayaBraidCurveManip::connectToDependNode(const MObject& node) {
    Internals& in = *m_internals;
    MStatus status = MDagPath::getAPathTo(node, in.curvePath);
    if (!status) {
        TRELIX_REPORT(status, "MDagPath::getAPathTo");
        return status;
    }
    // Must come after the path is found, because the sampling reads the curve and its world matrix
    // through that path.
    in.refreshCurve();
    MFnDependencyNode fn(node);
    MPlug plug;
    // The attribute is added to the curve once and found again by later manipulators, which are
    // rebuilt at each selection change.
    if (!fn.hasAttribute("dummyAttr")) {
        MFnNumericAttribute numeric;
        const MObject attr = numeric.create("dummyAttr", "", MFnNumericData::kDouble, 0.0, &status);
        if (!status) {
            TRELIX_REPORT(status, "MFnNumericAttribute::create");
        } else {
            // Keeps the placeholder attribute's value out of saved scenes.
            numeric.setStorable(false);
            numeric.setWritable(true);
            numeric.setKeyable(true);
            if (!(status = fn.addAttribute(attr))) TRELIX_REPORT(status, "MFnDependencyNode::addAttribute");
        }
    }
    plug = fn.findPlug("dummyAttr", true, &status);
    if (!status) TRELIX_REPORT(status, "MFnDependencyNode::findPlug");
    int plugIndex = 0;
    connectPlugToValue(plug, in.dummyValueIndex, plugIndex);
    // Comes after the value has been connected and before the base class call, the order Maya
    // expects.
    finishAddingManips();
    return MPxManipulatorNode::connectToDependNode(node);
}

// Prepares what the drawing needs: the projection, fresh samples and anchors, colours and the
// first pick name. drawUI and the legacy draw rely on it having run for the current view.
void MayaBraidCurveManip::preDrawUI(const M3dView& view) {
    Internals& in = *m_internals;
    in.updateWorldToScreenMatrix(view);
    in.refreshWidgets();
    in.colors[kCreatorWidget] = zColor();
    in.colors[kCloseWidget] = xColor();
    in.colors[kDragWidget] = xColor();
    in.colors[kRadiusWidget] = mainColor();
    in.colors[kNormalWidget] = yColor();
    MGLuint first = 0;
    // Maya gives out the first name this manipulator may use. Counting from there keeps its names
    // apart from those of other manipulators.
    glFirstHandle(first);
    in.firstHandle = first;
}

void MayaBraidCurveManip::drawUI(MHWRender::MUIDrawManager& drawManager, const MHWRender::MFrameContext&) const {
    Internals& in = *m_internals;
    // Although the method is const, drawing fills the shared vertex buffers and name ranges
    // through the internals pointer. The matrix is inverted once here rather than for each widget.
    VP2DrawFunc backend{*this, in, drawManager, in.worldToScreen.inverse()};
    in.drawAllWidgets(backend);
}

void MayaBraidCurveManip::draw(M3dView& view, const MDagPath&, M3dView::DisplayStyle, M3dView::DisplayStatus) {
    unsigned x = 0, y = 0, width = 0, height = 0;
    view.viewport(x, y, width, height);
    // An empty viewport has no pixel space to build widgets in, so the samples are not refreshed
    // either.
    if (width == 0 || height == 0) return;
    preDrawUI(view);
    MGLFunctionTable* gl = GetMayaGLFT();
    if (!gl) return;
    view.beginGL();
    MGLint renderMode = MGL_RENDER;
    // Maya also calls draw to find out what was hit. The mode is read so that the pixel projection
    // can be made for selection as well as for display.
    gl->glGetIntegerv(MGL_RENDER_MODE, &renderMode);
    MGLdouble P[16];
    // The current projection is read before it is replaced below, because the pixel projection is
    // computed from it.
    gl->glGetDoublev(MGL_PROJECTION_MATRIX, P);
    MGLdouble pixels[16];
    YmMavoPixelWidgets::LegacyPixelProjection(view, renderMode == MGL_SELECT, width, height, P, pixels);
    gl->glMatrixMode(MGL_PROJECTION);
    gl->glPushMatrix();
    gl->glLoadMatrixd(pixels);
    gl->glMatrixMode(MGL_MODELVIEW);
    gl->glPushMatrix();
    // The vertices are already in pixels, so no model or camera transform may be applied to them
    // again.
    gl->glLoadIdentity();
    gl->glDisable(MGL_POLYGON_STIPPLE);
    gl->glEnableClientState(MGL_VERTEX_ARRAY);
    VP1DrawFunc backend{*this, *m_internals, view, *gl, {}};
    m_internals->drawAllWidgets(backend);
    gl->glDisableClientState(MGL_VERTEX_ARRAY);
    // The two matrix stacks are separate, so the matching mode has to be selected before each pop.
    // The calls end with the modelview matrix selected.
    gl->glMatrixMode(MGL_PROJECTION);
    gl->glPopMatrix();
    gl->glMatrixMode(MGL_MODELVIEW);
    gl->glPopMatrix();
    view.endGL();
}

MStatus MayaBraidCurveManip::doPress(M3dView& view) {
    Internals& in = *m_internals;
    MGLuint active = 0;
    glActiveName(active);
    in.activeName = active;
    // A name of 0 means that none of this manipulator's handles was hit. Returning
    // kUnknownParameter tells Maya that the press was not handled.
    if (active == 0) return MS::kUnknownParameter;
    short x = 0, y = 0;
    mousePosition(x, y);
    in.pressX = in.cursorX = x;
    in.pressY = in.cursorY = y;
    unsigned sample = 0;
    if (in.names[kDragWidget].holds(active)) {
        if (in.widgetSample(active - in.names[kDragWidget].first, sample) && sample < in.params.size()) {
            in.dragSampleIndex = sample;
            in.dragSampleParam = in.params[sample];
            // Where on the curve the cursor grabbed, which may differ from the sample's own
            // parameter. Later movement is measured from here, so the sample does not jump to the
            // cursor when the drag starts.
            in.dragCursorParam = in.findClosestCurvePointParamToCursor(view, in.params[sample]);
        }
    } else if (in.names[kRadiusWidget].holds(active)) {
        const unsigned k = active - in.names[kRadiusWidget].first;
        if (in.widgetSample(k, sample) && sample < in.radiusValues.size()) {
            in.radiusWidgetIndex = k;
            in.radiusSampleIndex = sample;
            in.radiusAtPress = in.radiusValues[sample];
        }
    } else if (in.names[kNormalWidget].holds(active)) {
        const unsigned k = active - in.names[kNormalWidget].first;
        if (in.widgetSample(k, sample) && sample < in.angleValues.size()) {
            in.normalWidgetIndex = k;
            in.normalSampleIndex = sample;
            in.angleAtPress = in.angleValues[sample];
        }
    }
    // Taken for a press on creator and close widgets too, because adding and deleting write this
    // snapshot back at the release.
    if (in.mode == kRadiusMode)
        in.cacheCurrentRadiusValues();
    else if (in.mode == kNormalMode)
        in.cacheCurrentNormalValues();
    return MS::kSuccess;
}

MStatus MayaBraidCurveManip::doDrag(M3dView& view) {
    Internals& in = *m_internals;
    if (in.activeName == 0) return MS::kUnknownParameter;
    short x = 0, y = 0;
    mousePosition(x, y);
    in.cursorX = x;
    in.cursorY = y;
    if (in.names[kDragWidget].holds(in.activeName)) {
        const double c = in.findClosestCurvePointParamToCursor(view, in.dragCursorParam);
        // Moves the sample by the cursor's change in parameter. A sample at 1.0 that was grabbed
        // at 1.1 goes to 1.5 when the cursor reaches 1.6.
        in.dragSampleParam += c - in.dragCursorParam;
        in.dragCursorParam = c;
        // The status is not passed on: a step without a valid answer leaves the samples as they
        // were, and the drag goes on with the next event.
        in.updateSampleParam();
    } else if (in.names[kRadiusWidget].holds(in.activeName)) {
        in.updateSampleRadius(view);
    } else if (in.names[kNormalWidget].holds(in.activeName)) {
        in.updateSampleNormal(view);
    }
    return MS::kSuccess;
}

MStatus MayaBraidCurveManip::doRelease(M3dView&) {
    Internals& in = *m_internals;
    const unsigned active = in.activeName;
    unsigned sample = 0;
    // Creator and close widgets act here, not at the press. A drag on them changes nothing.
    if (in.names[kCreatorWidget].holds(active)) {
        const unsigned k = active - in.names[kCreatorWidget].first;
        if (in.mode == kRadiusMode)
            in.addRadiusSample(k);
        else if (in.mode == kNormalMode)
            in.addNormalSample(k);
    } else if (in.names[kCloseWidget].holds(active)) {
        if (in.widgetSample(active - in.names[kCloseWidget].first, sample)) {
            if (in.mode == kRadiusMode)
                in.deleteRadiusSample(sample);
            else if (in.mode == kNormalMode)
                in.deleteNormalSample(sample);
        }
    } else if (in.names[kDragWidget].holds(active) || in.names[kRadiusWidget].holds(active) ||
               in.names[kNormalWidget].holds(active)) {
        // Only a move along the curve changes the parameters, so radius and normal edits leave
        // that plug out of both the restore and the command.
        const bool withParams = in.names[kDragWidget].holds(active);
        if (in.mode == kRadiusMode) {
            // The plugs still hold the last drag step. Putting the snapshot back first makes the
            // command's undo return to the values at the press; the other order would discard the
            // edit.
            in.writeRadiusValues(withParams, true);
            in.flushRadiusSamples(withParams);
        } else if (in.mode == kNormalMode) {
            in.writeNormalValues(withParams, true);
            in.flushNormalSamples(withParams);
        }
    } else {
        return MS::kUnknownParameter;
    }
    return MS::kSuccess;
}

MStatus MayaBraidCurveManip::doMove(M3dView&, bool&) {
    // Reports plain cursor movement as not handled.
    return MS::kUnknownParameter;
}
