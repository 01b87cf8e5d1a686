#include "YMavoWire.h"

#include <maya/MDagModifier.h>
#include <maya/MDoubleArray.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnNurbsCurve.h>
#include <maya/MPointArray.h>

#include <cstring>

#include "YMavoMsg.h"

namespace {

const char* const kThisFile = "src/maya/tools/wirePin/YMavoWire";

MStatus reported(const MStatus& status, int line) {
    if (!status) status.pAPIerror(kThisFile, line);
    return status;
}

// By reference and copied, as the comb's: GCC 12 at -O2 can drop a caller's writes of a point handed by
// value to a function that calls cartesianize() on it.
MPoint cartesian(const MPoint& in) {
    MPoint p = in;
    if (p.w != 1.0) p.cartesianize();
    return p;
}

// The rest's arc length is measured as the deformer always has.
constexpr double kReferenceTolerance = 1e-6;

bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

bool samePoints(const MPointArray& a, const MPointArray& b) {
    if (a.length() != b.length()) return false;
    for (unsigned int i = 0; i < a.length(); ++i)
        if (!sameBits(a[i].x, b[i].x) || !sameBits(a[i].y, b[i].y) || !sameBits(a[i].z, b[i].z) ||
            !sameBits(a[i].w, b[i].w))
            return false;
    return true;
}

bool sameValues(const MDoubleArray& a, const MDoubleArray& b) {
    if (a.length() != b.length()) return false;
    for (unsigned int i = 0; i < a.length(); ++i)
        if (!sameBits(a[i], b[i])) return false;
    return true;
}

bool isCurve(const MObject& object) {
    MStatus status;
    const MFnNurbsCurve curve(object, &status);
    return status && curve.numCVs() >= 2;
}

}  // namespace

MStatus YMavoWire::wireSetup(MObject& curveNode) {
    wireCurve = curveNode;
    MDagPath wirePath;
    MStatus status = reported(MDagPath::getAPathTo(curveNode, wirePath), __LINE__);
    if (!status) return status;
    MFnNurbsCurve wire(wirePath, &status);
    if (!reported(status, __LINE__)) return status;
    MPointArray cvs;
    MDoubleArray knots;
    reported(wire.getCVs(cvs, MSpace::kWorld), __LINE__);
    reported(wire.getKnots(knots), __LINE__);
    MFnNurbsCurve made;
    const MObject transform = made.create(cvs, knots, unsigned(wire.degree()), wire.form(), false, false,
                                          MObject::kNullObj, &status);
    if (!reported(status, __LINE__)) return status;
    const MString name = MFnDagNode(wirePath.transform()).name() + "_reference";
    MDagModifier modifier;
    reported(modifier.reparentNode(transform, wirePath.transform()), __LINE__);
    reported(modifier.renameNode(transform, name), __LINE__);
    status = reported(modifier.doIt(), __LINE__);
    MFnDagNode fn(transform);
    referenceCurve = fn.child(0);
    // Hidden: the artist sees and edits only the wire.
    reported(fn.findPlug("visibility", true).setValue(false), __LINE__);
    reported(MDagPath::getAPathTo(referenceCurve, referenceCurvePath), __LINE__);
    return status;
}

bool YMavoWire::hasCurves() const { return isCurve(wireCurve) && isCurve(referenceCurve); }

MVector YMavoWire::offset(double fraction, bool) const {
    MStatus a, b;
    const MFnNurbsCurve wire(wireCurve, &a), reference(referenceCurve, &b);
    if (!a || !b || wire.numCVs() < 2 || reference.numCVs() < 2) return MVector(0.0, 0.0, 0.0);
    double p = 0.0;
    if (!restParameter(reference, fraction, p)) return MVector(0.0, 0.0, 0.0);
    MPoint from, to;
    reported(reference.getPointAtParam(p, from), __LINE__);
    reported(wire.getPointAtParam(p, to), __LINE__);
    return cartesian(to) - cartesian(from);
}

double YMavoWire::restLength(const MObject& curve) const {
    const MFnNurbsCurve reference(curve);
    MPointArray cvs;
    MDoubleArray knots;
    reference.getCVs(cvs);
    reference.getKnots(knots);
    const int degree = reference.degree();
    const int form = int(reference.form());
    if (!m_rest.measured || degree != m_rest.degree || form != m_rest.form || !samePoints(cvs, m_rest.cvs) ||
        !sameValues(knots, m_rest.knots)) {
        m_rest.length = reference.length(kReferenceTolerance);
        m_rest.degree = degree;
        m_rest.form = form;
        m_rest.cvs = cvs;
        m_rest.knots = knots;
        m_rest.parameters.clear();
        m_rest.measured = true;
    }
    return m_rest.length;
}

bool YMavoWire::restParameter(const MFnNurbsCurve& reference, double fraction, double& parameter) const {
    const double length = restLength(referenceCurve);
    std::uint64_t key = 0;
    std::memcpy(&key, &fraction, sizeof key);
    const auto kept = m_rest.parameters.find(key);
    if (kept != m_rest.parameters.end()) {
        parameter = kept->second;
        return true;
    }
    MStatus status;
    parameter = reference.findParamFromLength(length * fraction, &status);
    if (!reported(status, __LINE__)) return false;
    // Bounded: callers other than the deformer may ask at fractions that never repeat.
    constexpr std::size_t kMostKept = 4096;
    if (m_rest.parameters.size() < kMostKept) m_rest.parameters.emplace(key, parameter);
    return true;
}

double YMavoWire::correspondingParameter(const MPoint& point, bool report) const {
    MStatus status;
    MFnNurbsCurve reference(referenceCurve, &status);
    if (referenceCurve.isNull() || !status) return -1.0;
    double parameter = 0.0;
    // The rest's own space is world space: it is made from the wire's world-space points.
    reference.closestPoint(point, &parameter, 1e-5, MSpace::kObject, &status);
    if (!status) return -1.0;
    if (report) yMavoMsg << yMavoDebug << "corresponding parameter is: " << parameter << std::endl;
    return parameter;
}
