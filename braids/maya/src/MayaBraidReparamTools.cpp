// The braid curve rebuild commands: samples stored as arc lengths and twist angles before a
// rebuild, and put back on the rebuilt (or straightened) curve after it.
#include "MayaBraidReparamTools.h"

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include <maya/MArgDatabase.h>
#include <maya/MArgList.h>
#include <maya/MDGModifier.h>
#include <maya/MDagPath.h>
#include <maya/MDoubleArray.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnDoubleArrayData.h>
#include <maya/MFnNurbsCurve.h>
#include <maya/MFnVectorArrayData.h>
#include <maya/MGlobal.h>
#include <maya/MPlug.h>
#include <maya/MPointArray.h>
#include <maya/MSelectionList.h>
#include <maya/MVectorArray.h>

#include "../inc/DynamicAttrUtils.h"
#include "BraidConnectorCommand.h"
#include "MayaBraidUtils.h"
#include "core/CurveReparam.h"

namespace {

// These three dynamic attributes carry the samples across the rebuild. Prepare writes them,
// Restore's doIt refuses a curve that lacks one, and Restore's work removes them once it has read
// them, so after a restore a new Prepare is needed before the next.
const char* const kNormalArcLen = "NormalArcLen";
const char* const kNormalTwisting = "NormalTwisting";
const char* const kRadiusArcLen = "RadiusArcLen";

/// Fills `curves` with the NURBS curve shapes of the command's objects (or of the active
/// selection); `flags`, when given, gets bit 1 for -resetTwisting and bit 2 for -makeStraight.
MStatus ParseArguments(std::vector<MDagPath>& curves, unsigned* flags, const MArgList& args, const MSyntax& syntax) {
    curves.clear();
    const BraidCommandArgs parsed(syntax, args);
    if (!parsed.status) return parsed.status;
    // Help counts as success with an empty curve list. The callers test for that pair, so nothing
    // runs and no "require a curve" error appears.
    if (parsed.help) return MS::kSuccess;
    const MArgDatabase& db = parsed.db;
    if (flags) {
        *flags = 0;
        // The bits are independent: both flags together give 3, and -makeStraight alone gives 2.
        if (db.isFlagSet("-rt")) *flags |= 1;
        if (db.isFlagSet("-ms")) *flags |= 2;
    }
    for (const MDagPath& path : BraidCommandShapePaths(db, false)) {
        MStatus node, curve;
        MFnDependencyNode fnNode(path.node(), &node);
        MFnNurbsCurve fnCurve(path, &curve);
        // Both function sets must attach. Other shapes are dropped without a message, so a mixed
        // selection works on its curves and fails below when none is left.
        if (node && curve) curves.push_back(path);
    }
    if (curves.empty()) {
        MGlobal::displayError("Require at least one nurbs curve.");
        return MS::kFailure;
    }
    return MS::kSuccess;
}

/// The curve in object space as the braid library takes it.
orvo::trelix::ReparamCurve ReadCurve(const MDagPath& path) {
    orvo::trelix::ReparamCurve curve;
    MFnNurbsCurve fn(path);
    MPointArray cvs;
    MDoubleArray knots;
    fn.getCVs(cvs, MSpace::kObject);
    fn.getKnots(knots);
    // Four doubles per control point, weight included, so point k starts at 4 * k.
    for (unsigned k = 0; k < cvs.length(); ++k) curve.cvs.insert(curve.cvs.end(), {cvs[k].x, cvs[k].y, cvs[k].z, cvs[k].w});
    for (unsigned k = 0; k < knots.length(); ++k) curve.knots.push_back(knots[k]);
    const int degree = fn.degree(), spans = fn.numSpans();
    // A plain cast would turn a negative result such as -1 into 4294967295, so anything not above
    // zero becomes 0.
    curve.degree = degree > 0 ? unsigned(degree) : 0u;
    curve.spans = spans > 0 ? unsigned(spans) : 0u;
    return curve;
}

// Reads the curve anew on each call, so a call after straighten() samples the straightened shape.
// Both commands pass the same `passes`, which keeps the lengths stored by Prepare comparable with
// those Restore looks up.
bool ComputeSamples(orvo::trelix::SampledCurve& sampled, const MDagPath& curve, unsigned passes) {
    return orvo::trelix::SampleCurveForReparam(sampled, ReadCurve(curve), passes);
}

/// The plug's doubles; false when it holds no data.
bool ReadDoubles(std::vector<double>& out, const MPlug& plug) {
    // Cleared before anything can fail, so a false return leaves an empty array. Restore relies on
    // this: it ignores the result and carries on with no samples.
    out.clear();
    MStatus status;
    MObject data = plug.asMObject(&status);
    if (!status || data.isNull()) return false;
    MFnDoubleArrayData fn(data, &status);
    if (!status) return false;
    const MDoubleArray values = fn.array();
    for (unsigned k = 0; k < values.length(); ++k) out.push_back(values[k]);
    return true;
}

// As ReadDoubles, with each vector flattened to x, y, z: four normals give twelve doubles, and the
// caller divides by 3 to get the count back.
bool ReadVectors(std::vector<double>& out, const MPlug& plug) {
    out.clear();
    MStatus status;
    MObject data = plug.asMObject(&status);
    if (!status || data.isNull()) return false;
    MFnVectorArrayData fn(data, &status);
    if (!status) return false;
    const MVectorArray values = fn.array();
    for (unsigned k = 0; k < values.length(); ++k) out.insert(out.end(), {values[k].x, values[k].y, values[k].z});
    return true;
}

// Runs the modifier at once so that later steps see the new value. A repeated doIt() executes just
// what was queued since the last one, while undoIt() still takes back the whole sequence. An empty
// `values` still creates a data object, which is what Restore's null check looks for.
MStatus SetDoubles(MDGModifier& modifier, const MPlug& plug, const std::vector<double>& values) {
    MDoubleArray array;
    for (double v : values) array.append(v);
    MFnDoubleArrayData fn;
    MStatus status = modifier.newPlugValue(plug, fn.create(array));
    if (status) status = modifier.doIt();
    return status;
}

MStatus SetVectors(MDGModifier& modifier, const MPlug& plug, const std::vector<double>& values) {
    MVectorArray array;
    // The bound drops an incomplete last triple: seven values give two vectors, from k = 0 and k =
    // 3.
    for (std::size_t k = 0; k + 2 < values.size(); k += 3) array.append(MVector(values[k], values[k + 1], values[k + 2]));
    MFnVectorArrayData fn;
    MStatus status = modifier.newPlugValue(plug, fn.create(array));
    if (status) status = modifier.doIt();
    return status;
}

// An absent attribute is success, so the caller need not test for it. The removal goes through the
// modifier, and undo brings the attribute back.
MStatus RemoveAttribute(MDGModifier& modifier, MObject& curve, const char* name) {
    MFnDependencyNode fn(curve);
    if (!fn.hasAttribute(name)) return MS::kSuccess;
    MStatus status = modifier.removeAttribute(curve, fn.attribute(name));
    if (status) status = modifier.doIt();
    return status;
}

/// The curve's normal samples and the two arrays that keep them across a rebuild, got or created
/// through the modifier.
struct NormalPlugs {
    MPlug values, params, arcLen, twisting;
    // Stops at the first failure, leaving the later plugs unset, so the plugs may be used only
    // after success. Attributes created here are undone with the rest of the command.
    MStatus get(MObject& curve, MDGModifier& modifier) {
        MStatus status = GetSampledNormalPlugs(values, params, curve, &modifier);
        if (status) status = GetOrCreateDynamicAttrPlug(arcLen, curve, kNormalArcLen, MFnData::kDoubleArray, &modifier);
        if (status) status = GetOrCreateDynamicAttrPlug(twisting, curve, kNormalTwisting, MFnData::kDoubleArray, &modifier);
        return status;
    }
};

/// The same for the radius samples and their arc lengths.
struct RadiusPlugs {
    MPlug values, params, arcLen;
    // There is no twist array here, as a radius is a plain number that does not depend on the
    // curve's frame. A rebuild changes just the parameter at which it sits, so the commands
    // convert `params` and leave `values` alone.
    MStatus get(MObject& curve, MDGModifier& modifier) {
        MStatus status = GetSampledRadiusPlugs(values, params, curve, &modifier);
        if (status) status = GetOrCreateDynamicAttrPlug(arcLen, curve, kRadiusArcLen, MFnData::kDoubleArray, &modifier);
        return status;
    }
};

/// "ymMavoBraidRebuildRestore - <curve>: <text>".
MString CurveMessage(const MDagPath& curve, const char* text) {
    return MString("ymMavoBraidRebuildRestore - ") + curve.fullPathName() + ": " + text;
}

}  // namespace

MString StraightCurveCommand(unsigned degree, const std::vector<double>& points, const std::vector<double>& knots,
                             const MString& shapePath) {
    // Every digit a double carries: six significant digits would move the control points and
    // change the length the straightening keeps.
    std::ostringstream mel;
    mel.precision(17);
    // With -r the command replaces the named curve in place instead of making a new one. Degree 1,
    // points (0,0,0) and (0,2,0) and knots 0 and 1 give: curve -r -d 1 -p 0 0 0 -p 0 2 0 -k 0 -k
    // 1, followed by the quoted path.
    mel << "curve -r -d " << degree;
    for (std::size_t k = 0; k + 2 < points.size(); k += 3)
        mel << " -p " << points[k] << ' ' << points[k + 1] << ' ' << points[k + 2];
    for (double knot : knots) mel << " -k " << knot;
    mel << ' ' << MelQuoted(shapePath).asChar();
    return MString(mel.str().c_str());
}

// ---------------------------------------------------------------------------------------------
// What both commands share

class BraidCurveReparamCmd::Internals {
public:
    std::vector<MDagPath> curves;
    // One modifier serves all the curves of a call, in the order the work was done, so a single
    // undoIt() or doIt() covers the whole command.
    MDGModifier modifier;
    unsigned flags = 0;  // 1 reset twisting, 2 make straight
    // Set by the first redoIt(); tells the first run, which computes, from later ones, which
    // replay.
    bool done = false;
};

BraidCurveReparamCmd::BraidCurveReparamCmd() : m_internals(new Internals) {}
// Defaulted here and not in the header, because unique_ptr needs the complete Internals type to
// delete it.
BraidCurveReparamCmd::~BraidCurveReparamCmd() = default;

// Collects the curves and flags but starts no work; doIt() does that through redoIt(). The help
// text appears both on a failed parse and when help was asked for, the case of success with no
// curves.
MStatus BraidCurveReparamCmd::parse(const MArgList& args, const char* help) {
    const MStatus status = ParseArguments(m_internals->curves, &m_internals->flags, args, syntax());
    if (!status || m_internals->curves.empty()) MGlobal::displayInfo(help);
    return status;
}

MStatus BraidCurveReparamCmd::redoIt() {
    // Replaying the modifier redoes exactly what the first run did.
    if (m_internals->done) return m_internals->modifier.doIt();
    // Set before the loop, so a run in which some curve failed is also replayed and not computed a
    // second time on changed curves.
    m_internals->done = true;
    MStatus result = MS::kSuccess;
    // A failing curve does not stop the others; it just makes the whole command report failure.
    for (const MDagPath& curve : m_internals->curves)
        if (!work(curve)) result = MS::kFailure;
    return result;
}

MStatus BraidCurveReparamCmd::undoIt() {
    return m_internals->modifier.undoIt();
}

// ---------------------------------------------------------------------------------------------
// Prepare

const char* const BraidCurveReparamPrepareCmd::s_help =
    "ymMavoBraidRebuildPrepare\n\n"
    "    Store the normal/radius samples of a braid curve in a format\n"
    "    that does not depend of the parameterisation of the curve.\n\n"
    "    This can be used with ymMavoBraidRebuildRestore to preserve the    position/value of the samples when "
    "rebuilding the curve.\n\n"
    "Options:\n\n"
    "    -help/-h\n"
    "    Shows this help.\n\n";

void* BraidCurveReparamPrepareCmd::Creator() {
    return new BraidCurveReparamPrepareCmd;
}

MSyntax BraidCurveReparamPrepareCmd::GetSyntax() {
    return BraidHelpSyntax();
}

void BraidCurveReparamPrepareCmd::ShowHelp() {
    MGlobal::displayInfo(s_help);
}

MStatus BraidCurveReparamPrepareCmd::doIt(const MArgList& args) {
    const MStatus status = parse(args, s_help);
    // A help request returns its success here without touching the scene.
    return status && !m_internals->curves.empty() ? redoIt() : status;
}

MStatus BraidCurveReparamPrepareCmd::work(const MDagPath& path) {
    MDGModifier& modifier = m_internals->modifier;
    orvo::trelix::SampledCurve sampled;
    // Sampling comes first because both conversions below need it. If it fails, `result` skips the
    // normals and nothing is created for them.
    MStatus result = ComputeSamples(sampled, path, 5) ? MS::kSuccess : MS::kFailure;
    MObject curve = path.node();
    NormalPlugs normal;
    if (result && (result = normal.get(curve, modifier))) {
        std::vector<double> params, normals, arcLengths, twisting;
        // Curves without samples still get their arrays, empty ones, so that Restore finds data
        // and accepts the curve. Positions without normals store arc lengths and an empty twist
        // array.
        if (ReadDoubles(params, normal.params)) {
            arcLengths = orvo::trelix::ArcLengthsFromParams(sampled, params.data(), params.size());
            if (ReadVectors(normals, normal.values))
                twisting = orvo::trelix::TwistingFromNormals(sampled, normals.data(), normals.size() / 3, params.data(),
                                                             params.size());
        }
        SetDoubles(modifier, normal.arcLen, arcLengths);
        SetDoubles(modifier, normal.twisting, twisting);
    }
    RadiusPlugs radius;
    MStatus status = MS::kFailure;
    // Tests the samples and not `result`, so that a failure on the normal attributes does not keep
    // the radius arc lengths from being stored.
    if (sampled.numSamples > 0 && (status = radius.get(curve, modifier))) {
        std::vector<double> params, arcLengths;
        if (ReadDoubles(params, radius.params))
            arcLengths = orvo::trelix::ArcLengthsFromParams(sampled, params.data(), params.size());
        SetDoubles(modifier, radius.arcLen, arcLengths);
    }
    // One message covers both halves. What was stored before the failure stays in the modifier and
    // can be undone.
    if (!result || !status) {
        MGlobal::displayError(MString("ymMavoBraidRebuildPrepare - ") + path.fullPathName() +
                              ": its samples could not be stored.");
        return MS::kFailure;
    }
    return MS::kSuccess;
}

// ---------------------------------------------------------------------------------------------
// Restore

const char* const BraidCurveReparamRestoreCmd::s_help =
    "ymMavoBraidRebuildRestore\n\n"
    "    Restore the normal/radius samples of a braid curve from the\n"
    "    data created in a previous call to ymMavoBraidRebuildPrepare.\n\n"
    "Options:\n\n"
    "    -help/-h\n"
    "    Shows this help.\n\n"
    "    -resetTwisting/-rt\n"
    "    Removes any twisting of the braid when restoring the normal samples.\n\n"
    "    -makeStraight/-ms\n"
    "    Straighten the braid curve, while preserving its length and twisting.\n\n";

void* BraidCurveReparamRestoreCmd::Creator() {
    return new BraidCurveReparamRestoreCmd;
}

MSyntax BraidCurveReparamRestoreCmd::GetSyntax() {
    MSyntax syntax = BraidHelpSyntax();
    // Neither flag takes a value. ParseArguments looks them up by these short names, so the two
    // places must change together.
    syntax.addFlag("-rt", "-resetTwisting");
    syntax.addFlag("-ms", "-makeStraight");
    return syntax;
}

void BraidCurveReparamRestoreCmd::ShowHelp() {
    MGlobal::displayInfo(s_help);
}

MStatus BraidCurveReparamRestoreCmd::doIt(const MArgList& args) {
    const MStatus status = parse(args, s_help);
    // Covers both a failed parse and a help request; in neither case may the check below or
    // redoIt() run.
    if (!status || m_internals->curves.empty()) return status;
    // Without the data of a Prepare there is nothing to restore from: refuse before any change.
    for (const MDagPath& curve : m_internals->curves) {
        MFnDependencyNode fn(curve.node());
        for (const char* name : {kNormalArcLen, kNormalTwisting, kRadiusArcLen}) {
            // The attribute alone is not enough: its plug must also hold a data object. An empty
            // array passes, as Prepare writes one for a curve without samples.
            if (fn.hasAttribute(name) && !fn.findPlug(name, true).asMObject().isNull()) continue;
            MGlobal::displayError(CurveMessage(curve, "it carries no data of ymMavoBraidRebuildPrepare; run "
                                                      "ymMavoBraidRebuildPrepare before rebuilding the curve."));
            // One curve without data refuses the whole command, and emptying the list leaves
            // nothing for a later redoIt() to work on.
            m_internals->curves.clear();
            return MS::kFailure;
        }
    }
    return redoIt();
}

MStatus BraidCurveReparamRestoreCmd::straighten(const MDagPath& path) {
    const orvo::trelix::ReparamCurve curve = ReadCurve(path);
    MFnNurbsCurve fn(path);
    // Maya's knot vector has no extra end knots, so the curve starts at knot degree - 1. A cubic
    // of one span has knots 0 0 0 1 1 1 and starts at index 2. The guard avoids index -1 for
    // degree 0 and a read from an empty vector.
    const double t0 = curve.knots.empty() || curve.degree == 0 ? 0.0 : curve.knots[curve.degree - 1];
    MPoint start;
    fn.getPointAtParam(t0, start, MSpace::kObject);
    // Turns a weighted point into a plain one. Weight 1 needs no division and weight 0 would
    // divide by zero.
    if (start.w != 0.0 && start.w != 1.0) start = MPoint(start.x / start.w, start.y / start.w, start.z / start.w);
    const MVector tangent = fn.tangent(t0, MSpace::kObject);
    const double p0[3] = {start.x, start.y, start.z}, T0[3] = {tangent.x, tangent.y, tangent.z};
    std::vector<double> points;
    // The straight line leaves the start point along the start tangent. Failure comes before
    // anything is queued, so the curve is then unchanged.
    if (!orvo::trelix::StraightenedControlPoints(points, curve, p0, T0)) return MS::kFailure;
    MDGModifier& modifier = m_internals->modifier;
    // Degree and knots are passed on as they were, so just the control points differ. The MEL runs
    // inside the modifier, which lets undo restore the old shape along with the samples.
    MStatus status =
        modifier.commandToExecute(StraightCurveCommand(curve.degree, points, curve.knots, path.fullPathName()));
    if (status) status = modifier.doIt();
    return status;
}

MStatus BraidCurveReparamRestoreCmd::work(const MDagPath& path) {
    MDGModifier& modifier = m_internals->modifier;
    const bool resetTwisting = (m_internals->flags & 1) != 0, makeStraight = (m_internals->flags & 2) != 0;
    MStatus result = MS::kSuccess;
    // Must run before sampling: the parameters and normals below belong to the final shape. A
    // failure is reported but does not end the work, and the samples are then restored on the
    // curve as it stands.
    if (makeStraight && !straighten(path)) {
        MGlobal::displayError(CurveMessage(path, "a curve of no length cannot be straightened."));
        result = MS::kFailure;
    }
    orvo::trelix::SampledCurve sampled;
    if (!ComputeSamples(sampled, path, 5)) {
        MGlobal::displayError(CurveMessage(path, "the curve cannot be sampled; its samples were not restored."));
        // Returns before any stored array is read or removed, so the data of Prepare is still on
        // the curve.
        return MS::kFailure;
    }
    MObject curve = path.node();
    NormalPlugs normal;
    MStatus status = normal.get(curve, modifier);
    if (status) {
        std::vector<double> arcLengths, twisting, params, normals;
        ReadDoubles(arcLengths, normal.arcLen);
        // Looks up where each stored length falls on the curve as it is now. The normals below are
        // built at these new parameters, so this step has to come first.
        params = orvo::trelix::ParamsFromArcLengths(sampled, arcLengths.data(), arcLengths.size());
        ReadDoubles(twisting, normal.twisting);
        // The stored twist is turned back into vectors against the new curve's own samples;
        // `resetTwisting` asks for normals without it.
        orvo::trelix::NormalsFromTwisting(normals, params, sampled, twisting, resetTwisting);
        SetDoubles(modifier, normal.params, params);
        SetVectors(modifier, normal.values, normals);
        // Removed after the values were read and written. Undo puts the arrays back, so Restore
        // can be run again after it.
        RemoveAttribute(modifier, curve, kNormalArcLen);
        RemoveAttribute(modifier, curve, kNormalTwisting);
    } else {
        result = status;
    }
    RadiusPlugs radius;
    status = radius.get(curve, modifier);
    if (status) {
        std::vector<double> arcLengths;
        ReadDoubles(arcLengths, radius.arcLen);
        // Radius values stay in their order and untouched; just their parameters are replaced.
        SetDoubles(modifier, radius.params, orvo::trelix::ParamsFromArcLengths(sampled, arcLengths.data(), arcLengths.size()));
        RemoveAttribute(modifier, curve, kRadiusArcLen);
    } else {
        result = status;
    }
    return result;
}
