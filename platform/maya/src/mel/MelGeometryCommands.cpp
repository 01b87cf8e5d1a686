// Built-in geometry commands: curve, rebuildCurve, extendCurve and polyTriangulate.
#include <maya/MDagModifier.h>
#include <maya/MDoubleArray.h>
#include <maya/MFloatArray.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnMesh.h>
#include <maya/MFnMeshData.h>
#include <maya/MFnNurbsCurve.h>
#include <maya/MFnNurbsCurveData.h>
#include <maya/MIntArray.h>
#include <maya/MPointArray.h>

#include <cmath>

#include "CurveMath.h"
#include "HostText.h"
#include "MelCommandArgs.h"
#include "detail/Access.h"

namespace MayaInternal {
namespace mel {

namespace {

namespace cm = curvemath;

// The shape of a kind at a name (the name of the shape, or of a transform with one such shape).
MDagPath shapeByName(const std::string& name, MFn::Type kind, const char* command, Position pos) {
    MDagPath path = findPathByName(name, pos);
    // A path that already ends at a shape stays as it is. A transform with no shape, or with
    // several, is not extended and so fails the kind check below, which keeps callers from working
    // on a transform or on the wrong shape.
    path.extendToShape();
    if (!path.node().hasFn(kind))
        throw MelError{pos, std::string(command) + ": " + name + " is not a " +
                                (kind == MFn::kMesh ? "polygon mesh" : "NURBS curve") + "."};
    return path;
}

// One curve as plain values. With n control points and degree p, `knots` holds n + p - 1 entries:
// the outermost knot at each end is left out. `cm::fullKnots` gives the list of n + p + 1 that the
// curve math works on, so the two must not be mixed.
struct Curve {
    std::vector<MPoint> cvs;
    std::vector<double> knots;  // the host's list
    int degree = 0;
    MFnNurbsCurve::Form form = MFnNurbsCurve::kOpen;
};

// Control points come in object space, the default of `getCVs`. Geometry built from them can go
// back into the same shape without its transform being applied a second time.
Curve readCurve(const MDagPath& shape) {
    MFnNurbsCurve fn(shape);
    Curve c;
    MPointArray cvs;
    MDoubleArray knots;
    fn.getCVs(cvs);
    fn.getKnots(knots);
    c.cvs = MayaInternal::ApiAccess::items(cvs);
    c.knots = MayaInternal::ApiAccess::items(knots);
    c.degree = fn.degree();
    c.form = fn.form();
    return c;
}

// Curve data holding a curve, or a script error naming why the host refused it.
MObject curveData(const Curve& c, const char* command, Position pos) {
    // The data object is passed as the owner of the new curve, so the geometry lands in it and no
    // node appears in the scene. The two false arguments ask for a 3D curve without weights.
    // Callers build this before they touch a shape, so refused input throws with that shape
    // unchanged.
    MObject data = MFnNurbsCurveData().create();
    MStatus s;
    MFnNurbsCurve().create(MayaInternal::ApiAccess::array<MPointArray>(c.cvs),
                           MayaInternal::ApiAccess::array<MDoubleArray>(c.knots),
                           static_cast<unsigned int>(c.degree), c.form, false, false, data, &s);
    if (!s)
        throw MelError{pos,
                       std::string(command) + ": the control points, knots and degree do not make a curve."};
    return data;
}

// Puts new geometry into a shape's input attribute through an undoable modifier.
void replaceGeometry(const MDagPath& shape, const char* input, const MObject& data, const char* command,
                     Position pos) {
    MPlug plug = MFnDependencyNode(shape.node()).findPlug(input, true);
    // A connected input takes its value from upstream, so a value set here would not last. Such a
    // shape is refused before any modifier is made.
    if (plug.isDestination())
        throw MelError{pos, std::string(command) + ": " + shape.partialPathName().asChar() +
                                " has construction history; its geometry cannot be replaced."};
    // The modifier is on the heap because its ownership passes to `commitModifier`.
    auto mod = std::make_unique<MDGModifier>();
    mod->newPlugValue(plug, data);
    commitModifier(std::move(mod), pos, std::string(command) + ": the geometry could not be set");
}

// Makes a new shape of `type` under a new transform, holding `data` in `input`; answers the transform.
MObject newShape(const char* type, const char* input, const MObject& data, const std::string& name,
                 Position pos) {
    auto mod = std::make_unique<MDagModifier>();
    MStatus s;
    // For a shape type created without a parent, the modifier makes a transform above it and
    // answers that transform, not the shape.
    const MObject transform = mod->createNode(type, MObject(), &s);
    // The creation has to run now: the shape can only be found as a child, and its input plug only
    // exists, once the nodes do. If any part fails, what was made is undone before the error is
    // thrown.
    if (!s || mod->doIt() != MStatus::kSuccess || MFnDagNode(transform).childCount() == 0) {
        mod->undoIt();
        throw MelError{pos, std::string("could not make a ") + type};
    }
    const MObject shape = MFnDagNode(transform).child(0);
    // The value and the name are queued on the modifier that made the nodes, so undoing that one
    // modifier takes back creation, geometry and name together.
    mod->newPlugValue(MFnDependencyNode(shape).findPlug(input, true), data);
    if (!name.empty()) mod->renameNode(transform, MayaInternal::toMString(name));
    commitModifier(std::move(mod), pos, std::string("could not make a ") + type);
    return transform;
}

// curve [-r] -d degree -p x y z ... [-k knot ...] [object]: a new curve, or the object's curve replaced.
void curve(Interpreter&, CallContext& call) {
    CommandArgs a(call, {{"r", "replace", 0},
                         {"d", "degree", 1},
                         {"p", "point", 3},
                         {"k", "knot", 1},
                         {"n", "name", 1},
                         {"ws", "worldSpace", 0},
                         {"os", "objectSpace", 0},
                         {"per", "periodic", 1}});
    Curve c;
    c.degree = a.has("degree") ? static_cast<int>(a.value("degree").asInt()) : 3;
    for (const auto& p : a.uses("point"))
        c.cvs.push_back(MPoint(p[0].asFloat(), p[1].asFloat(), p[2].asFloat()));
    for (const auto& k : a.uses("knot")) c.knots.push_back(k[0].asFloat());
    // The degree is tested first, so a zero or negative one never reaches the unsigned conversion.
    // A cubic needs 4 points, the fewest that make one span.
    if (c.degree < 1 || c.cvs.size() < static_cast<size_t>(c.degree) + 1)
        throw MelError{call.pos, "curve: a curve of degree " + std::to_string(c.degree) + " needs at least " +
                                     std::to_string(c.degree + 1) + " points."};
    // Six points of degree 3 need 6 + 3 - 1 = 8 knots in the host's list.
    const size_t knotCount = c.cvs.size() + static_cast<size_t>(c.degree) - 1;
    if (c.knots.empty()) {
        // Without knots the host spaces them one apart, clamped at both ends.
        const int spans = static_cast<int>(c.cvs.size()) - c.degree;
        // Six points of degree 3 have 3 spans, giving 0 0 0 1 2 3 3 3: the end values appear
        // degree times and the inner knots once. With a single span there are no inner knots, as
        // in 0 0 0 1 1 1 for four points.
        c.knots.assign(static_cast<size_t>(c.degree), 0.0);
        for (int k = 1; k < spans; ++k) c.knots.push_back(k);
        c.knots.insert(c.knots.end(), static_cast<size_t>(c.degree), static_cast<double>(spans));
    }
    if (c.knots.size() != knotCount)
        throw MelError{call.pos, "curve: " + std::to_string(c.cvs.size()) + " points of degree " +
                                     std::to_string(c.degree) + " need " + std::to_string(knotCount) +
                                     " knots."};
    const MObject data = curveData(c, "curve", call.pos);
    if (a.has("replace")) {
        if (a.positional.size() != 1) throw MelError{call.pos, "curve: -replace needs the curve to replace"};
        const MDagPath shape = shapeByName(a.positional[0].asString(), MFn::kNurbsCurve, "curve", call.pos);
        replaceGeometry(shape, "create", data, "curve", call.pos);
        call.result = ScriptValue::ofString(MFnDagNode(shape.transform()).name().asChar());
        return;
    }
    // The name is a request: when it is taken, Maya picks a free one. That is why the answer below
    // is read back from the transform.
    const MObject t =
        newShape("nurbsCurve", "create", data, a.has("name") ? a.text("name") : "curve1", call.pos);
    call.result = ScriptValue::ofString(MFnDagNode(t).name().asChar());
}

// The curve's domain.
void domainOf(const Curve& c, double& start, double& end) {
    // For knots 0 0 0 1 2 3 3 3 and degree 3 these are entries 2 and 5, so the domain is 0 to 3.
    // Counting in from both ends also holds for knots that are not clamped.
    start = c.knots[static_cast<size_t>(c.degree - 1)];
    end = c.knots[c.knots.size() - static_cast<size_t>(c.degree)];
}

// rebuildCurve, uniform: a least-squares fit with the given spans and degree, end points kept, on [0, 1].
void rebuildCurve(Interpreter&, CallContext& call) {
    CommandArgs a(call, {{"ch", "constructionHistory", 1},
                         {"rpo", "replaceOriginal", 1},
                         {"rt", "rebuildType", 1},
                         {"end", "endKnots", 1},
                         {"kr", "keepRange", 1},
                         {"kcp", "keepControlPoints", 1},
                         {"kep", "keepEndPoints", 1},
                         {"kt", "keepTangents", 1},
                         {"s", "spans", 1},
                         {"d", "degree", 1},
                         {"tol", "tolerance", 1}});
    auto flag = [&](const char* name, long long fallback) {
        return a.has(name) ? a.value(name).asInt() : fallback;
    };
    // The fallbacks stand for flags left out, and two of them are not accepted values: `-end 1`
    // and `-kr 0` must be given explicitly. The others may be omitted.
    if (flag("rebuildType", 0) != 0 || flag("keepControlPoints", 0) != 0 || flag("keepTangents", 0) != 0 ||
        flag("keepEndPoints", 1) != 1 || flag("endKnots", 0) != 1 || flag("keepRange", 1) != 0)
        throw MelError{call.pos,
                       "rebuildCurve: only uniform rebuilds (-rt 0 -end 1 -kr 0 -kcp 0 -kep 1 -kt 0) "
                       "are supported"};
    const int spans = static_cast<int>(flag("spans", 4));
    const int degree = static_cast<int>(flag("degree", 3));
    // The upper limit on spans also bounds the work below: 100000 spans of degree 7 already mean
    // 2000140 sampling steps.
    if (spans < 1 || spans > 100000 || degree < 1 || degree > 7)
        throw MelError{call.pos, "rebuildCurve: spans must be at least 1 and the degree from 1 to 7"};
    std::vector<std::string> result;
    for (const std::string& name : namesOrSelection(a.positional)) {
        const MDagPath shape = shapeByName(name, MFn::kNurbsCurve, "rebuildCurve", call.pos);
        const Curve c = readCurve(shape);
        double start, end;
        domainOf(c, start, end);
        // Samples at even steps of the curve's own parameter map to even steps of the new one.
        const int numCVs = spans + degree;
        // At least 200 steps, and 20 for each control point once there are more than 10. Four
        // spans of degree 3 have 7 control points and use 200 steps; twenty spans have 23 and use
        // 460. Both ends are sampled, so there is one more point than steps.
        const int samples = std::max(200, 20 * numCVs);
        const std::vector<double> full = cm::fullKnots(c.knots);
        std::vector<MPoint> points;
        std::vector<double> params;
        for (int k = 0; k <= samples; ++k) {
            const double t = static_cast<double>(k) / samples;
            points.push_back(cm::evaluate(c.cvs, full, c.degree, start + t * (end - start)));
            params.push_back(t);
        }
        // The form keeps its default, so the rebuilt curve is open whatever form the source had.
        Curve rebuilt;
        rebuilt.degree = degree;
        rebuilt.knots = cm::uniformClampedKnots(spans, degree);
        if (!cm::fitClamped(points, params, cm::fullKnots(rebuilt.knots), degree, numCVs, rebuilt.cvs))
            throw MelError{call.pos, "rebuildCurve: the curve cannot be fitted"};
        const MObject data = curveData(rebuilt, "rebuildCurve", call.pos);
        // Without `-rpo` a new curve is made and the source is left alone.
        if (flag("replaceOriginal", 0) != 0) {
            replaceGeometry(shape, "create", data, "rebuildCurve", call.pos);
            result.push_back(MFnDagNode(shape.transform()).name().asChar());
        } else {
            result.push_back(
                MFnDagNode(newShape("nurbsCurve", "create", data, "curve1", call.pos)).name().asChar());
        }
    }
    call.result = ScriptValue::ofStrings(result);
}

// The curve continued past its end by `extra` in parameter: its last span's polynomial on a longer domain.
Curve extendedEnd(const Curve& c, double extra) {
    const int n = static_cast<int>(c.cvs.size()), p = c.degree;
    const std::vector<double> full = cm::fullKnots(c.knots);
    // In the full list, entry n is where the domain ends. For six points of degree 3 that list is
    // 0 0 0 0 1 2 3 3 3 3, and entry 6 is 3.
    const double end = full[static_cast<size_t>(n)];
    std::vector<double> moved = full;
    for (size_t j = static_cast<size_t>(n); j < moved.size(); ++j) moved[j] = end + extra;
    Curve out = c;
    // Only the last p control points depend on the moved knots; earlier ones keep their place, and
    // with them the shape of the existing curve. With the knots above and `extra` 1, points 3, 4
    // and 5 take the arguments (1, 2, 4), (2, 4, 4) and (4, 4, 4), the last being the curve's new
    // end point.
    for (int i = n - p; i < n; ++i) {
        // Each control point is the blossom of the last span at its (moved) knots.
        std::vector<double> args(moved.begin() + i + 1, moved.begin() + i + 1 + p);
        out.cvs[static_cast<size_t>(i)] = cm::blossom(c.cvs, full, p, n - 1, args);
    }
    // Dropping the first and last entry turns the full list back into the host's.
    out.knots.assign(moved.begin() + 1, moved.end() - 1);
    return out;
}

// Arc length as the sum of 2048 chords at even parameter steps, so it comes out slightly short on
// a bend. `extendCurve` also measures past the domain's end, which needs `cm::evaluate` to
// continue the last span there, as `extendedEnd` does.
double polylineLength(const Curve& c, double from, double to) {
    const std::vector<double> full = cm::fullKnots(c.knots);
    const int steps = 2048;
    double length = 0;
    MPoint previous = cm::evaluate(c.cvs, full, c.degree, from);
    for (int k = 1; k <= steps; ++k) {
        const MPoint next = cm::evaluate(c.cvs, full, c.degree, from + (to - from) * k / steps);
        length += previous.distanceTo(next);
        previous = next;
    }
    return length;
}

// extendCurve by distance with extrapolation at the end, joined into the curve in place.
void extendCurve(Interpreter&, CallContext& call) {
    CommandArgs a(call, {{"cos", "curveOnSurface", 1},
                         {"ch", "constructionHistory", 1},
                         {"em", "extendMethod", 1},
                         {"et", "extensionType", 1},
                         {"d", "distance", 1},
                         {"s", "start", 1},
                         {"jn", "join", 1},
                         {"rmk", "removeMultipleKnots", 1},
                         {"rpo", "replaceOriginal", 1}});
    // A flag left out passes; one that is given must have the single value handled here.
    const bool supported = (!a.has("extendMethod") || a.value("extendMethod").asInt() == 0) &&
                           (!a.has("extensionType") || a.value("extensionType").asInt() == 2) &&
                           (!a.has("start") || a.value("start").asInt() == 0) &&
                           (!a.has("join") || boolOf(a.value("join"), call.pos)) &&
                           (!a.has("replaceOriginal") || boolOf(a.value("replaceOriginal"), call.pos)) &&
                           (!a.has("curveOnSurface") || !boolOf(a.value("curveOnSurface"), call.pos));
    if (!supported)
        throw MelError{
            call.pos,
            "extendCurve: only extrapolation by distance at the end, joined in place, is supported"};
    const double distance = a.has("distance") ? a.value("distance").asFloat() : 1.0;
    // Written as a negation so that NaN is refused along with zero and negative distances.
    if (!(distance > 0) || !std::isfinite(distance))
        throw MelError{call.pos, "extendCurve: the distance must be positive"};
    std::vector<std::string> result;
    for (const std::string& name : namesOrSelection(a.positional)) {
        const MDagPath shape = shapeByName(name, MFn::kNurbsCurve, "extendCurve", call.pos);
        const Curve c = readCurve(shape);
        const int p = c.degree;
        const double end = c.knots.back();
        // The last p knots must be equal, as in 0 0 0 1 2 3 3 3 for degree 3, because
        // `extendedEnd` moves them as one block. A closed or periodic curve has no free end to
        // continue.
        for (int k = 0; k < p; ++k)
            if (c.form != MFnNurbsCurve::kOpen || c.knots[c.knots.size() - 1 - static_cast<size_t>(k)] != end)
                throw MelError{call.pos, "extendCurve: " + name + " does not end in a clamped knot."};
        // The parameter step whose extrapolated arc is `distance` long, by bracketing and bisection.
        const double startParam = c.knots[static_cast<size_t>(p - 1)];
        // The first guess assumes the curve's average speed: a domain of 3, a length of 6 and a
        // distance of 2 give a step of 1. It is doubled until the extension is long enough. The
        // floor of 1e-12 avoids a division by zero on a curve whose points coincide, and the limit
        // of 1e12 ends the search when no step suffices.
        double hi = (end - startParam) * distance / std::max(polylineLength(c, startParam, end), 1e-12);
        while (polylineLength(c, end, end + hi) < distance && hi < 1e12) hi *= 2;
        // The wanted step stays between `lo`, which is too short, and `hi`, which is long enough.
        // Sixty halvings narrow the gap to about the precision of a double.
        double lo = 0;
        for (int iteration = 0; iteration < 60; ++iteration) {
            const double mid = 0.5 * (lo + hi);
            (polylineLength(c, end, end + mid) < distance ? lo : hi) = mid;
        }
        replaceGeometry(shape, "create", curveData(extendedEnd(c, 0.5 * (lo + hi)), "extendCurve", call.pos),
                        "extendCurve", call.pos);
        result.push_back(MFnDagNode(shape.transform()).name().asChar());
    }
    call.result = ScriptValue::ofStrings(result);
}

// polyTriangulate: each face split into the triangles the mesh reports, UVs kept; the mesh is replaced.
void polyTriangulate(Interpreter&, CallContext& call) {
    CommandArgs a(call, {{"ch", "constructionHistory", 1}});
    for (const std::string& name : namesOrSelection(a.positional)) {
        const MDagPath shape = shapeByName(name, MFn::kMesh, "polyTriangulate", call.pos);
        MFnMesh fn(shape);
        MPointArray points;
        MIntArray counts, vertices, triangleCounts, triangleVertices, uvCounts, uvIds;
        fn.getPoints(points);
        fn.getVertices(counts, vertices);
        fn.getTriangles(triangleCounts, triangleVertices);
        MFloatArray u, v;
        fn.getUVs(u, v);
        // UVs are carried over only when every face corner has one. Then `uvIds` runs parallel to
        // `vertices`, and one index serves both.
        const bool hasUVs = fn.getAssignedUVs(uvCounts, uvIds) && uvIds.length() == vertices.length();
        MIntArray newCounts, newUVIds;
        // `faceStart` is the current face's first entry in `vertices`, while `tri` counts triangle
        // corners over the whole mesh. After a quad they stand at 4 and 6.
        unsigned int faceStart = 0, tri = 0;
        for (unsigned int f = 0; f < counts.length(); ++f) {
            for (int t = 0; t < triangleCounts[f]; ++t) {
                newCounts.append(3);
                for (int corner = 0; corner < 3; ++corner, ++tri) {
                    // A triangle corner's UV is that of the face corner with the same vertex.
                    for (int k = 0; hasUVs && k < counts[f]; ++k)
                        if (vertices[faceStart + static_cast<unsigned int>(k)] == triangleVertices[tri]) {
                            newUVIds.append(uvIds[faceStart + static_cast<unsigned int>(k)]);
                            break;
                        }
                }
            }
            // This advances by the face's own corner count, even for a face that reported no
            // triangles, or later faces would be matched against the wrong corners.
            faceStart += static_cast<unsigned int>(counts[f]);
        }
        MObject data = MFnMeshData().create();
        MStatus s;
        MFnMesh made;
        // The points are passed on unchanged, so the vertex numbers in `triangleVertices` still
        // fit and no vertex is added or moved.
        made.create(static_cast<int>(points.length()), static_cast<int>(newCounts.length()), points,
                    newCounts, triangleVertices, u, v, data, &s);
        if (s && hasUVs) {
            // Three UVs for each triangle, matching the three ids appended per triangle above.
            MIntArray ones(newCounts.length(), 3);
            s = made.assignUVs(ones, newUVIds);
        }
        if (!s) throw MelError{call.pos, "polyTriangulate: " + name + " could not be triangulated"};
        replaceGeometry(shape, "inMesh", data, "polyTriangulate", call.pos);
    }
    call.result = ScriptValue::emptyArray(ScriptValue::Type::String);
}

}  // namespace

void addGeometryCommands(Interpreter& interpreter) {
    interpreter.addBuiltin("curve", curve);
    interpreter.addBuiltin("rebuildCurve", rebuildCurve);
    interpreter.addBuiltin("extendCurve", extendCurve);
    interpreter.addBuiltin("polyTriangulate", polyTriangulate);
}

}  // namespace mel
}  // namespace MayaInternal
