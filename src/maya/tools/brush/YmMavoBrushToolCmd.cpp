#include "YmMavoBrushToolCmd.h"

#include <maya/M3dView.h>
#include <maya/MDagPath.h>
#include <maya/MFnMesh.h>
#include <maya/MFnNurbsCurve.h>
#include <maya/MFnNurbsCurveData.h>
#include <maya/MQuaternion.h>

#include <ygmath/Ymath.h>

#include "YMavoFur.h"
#include "YMavoMsg.h"
#include "YMavoStrand.h"
#include "YRampText.h"
#include "YmMavoContextHelpers.h"
#include "YmMavoHelpers.h"
#include "YmMavoFurNode.h"
#include "YmMavoNodeHelpers.h"

#include <algorithm>
#include <cmath>

namespace {

const char* const kThisFile = "src/maya/tools/brush/YmMavoBrushToolCmd";
// The trace is curve data built from world-space points, outside the DAG: its object space is world space,
// and object-space queries need no DAG path to place it.
constexpr MSpace::Space kTraceSpace = MSpace::kObject;

void report(const MStatus& status, int line) {
    if (!status) status.pAPIerror(kThisFile, line);
}

Yvec3<double> transformed(const Yvec3<double>& p, const Yhmat3<double>& m) {
    const Yhvec3<double> h = Yhvec3<double>(p.x, p.y, p.z, 1.0) * m;
    return Yvec3<double>(h.x / h.w, h.y / h.w, h.z / h.w);
}
Yvec3<float> world(const Yvec3<float>& p, const Yhmat3<double>& m) { return Yvec3<float>(transformed(Yvec3<double>(p), m)); }
Yvec3<float> local(const Yvec3<float>& p, const Yhmat3<double>& inverse) {
    return Yvec3<float>(transformed(Yvec3<double>(p), inverse));
}
Yvec3<float> yv(const MVector& v) { return Yvec3<float>(float(v.x), float(v.y), float(v.z)); }
bool unsetBase(const Yvec3<float>& b) { return b.x == 0.0f && b.y == 0.0f && b.z == 0.0f; }
void normalise(MVector& v) {
    const double l2 = v * v;
    if (l2 > 1e-20) v /= std::sqrt(l2);
}

MPoint pointAtLength(const MFnNurbsCurve& curve, double length) {
    MStatus status;
    const double param = curve.findParamFromLength(length, &status);
    report(status, __LINE__);
    MPoint p;
    report(curve.getPointAtParam(param, p, kTraceSpace), __LINE__);
    p.cartesianize();
    return p;
}

}  // namespace

const char* const YmMavoBrushToolCmd::typeName = "ymMavoBrushToolCommand";
const MPoint YmMavoBrushToolCmd::YMavoBrushInfPoint(1e9, 1e9, 1e9, 1.0);

YmMavoBrushToolCmd::YmMavoBrushToolCmd() { setCommandString(typeName); }

YmMavoBrushToolCmd::~YmMavoBrushToolCmd() = default;

void* YmMavoBrushToolCmd::creator() { return new YmMavoBrushToolCmd; }

MStatus YmMavoBrushToolCmd::doIt(const MArgList& args) {
    m_args = args;
    if (state() == 0) {
        std::vector<YmMavoFurNode*> nodes;
        if (!YmMavoNodeHelpers::findFurNodesBySelection(nodes) || nodes.empty()) {
            yMavoMsg << yMavoError << "YmMavoBrushToolCmd cannot find Fur node" << std::endl;
            return MS::kFailure;
        }
        furNodeObj(nodes.front()->thisMObject());
    }
    return redoIt();
}

MStatus YmMavoBrushToolCmd::redoIt() {
    if (state() == 2) {
        applyStrandPose(m_redoPoses);
        M3dView::active3dView().refresh(true, true);
        return MS::kSuccess;
    }
    if (m_args.length() != kNumArgs) {
        yMavoMsg << yMavoError << "YmMavoBrushToolCmd::redoIt() wrong number of args. got " << m_args.length()
                 << ", wanted " << kNumArgs << std::endl;
        return MS::kFailure;
    }
    unsigned int i = 0;
    m_radius = m_args.asDouble(i++);
    m_fallOff = m_args.asDouble(i++);
    m_fallOffRampText = m_args.asString(i++);
    const int x = int(m_args.asDouble(i++)), y = int(m_args.asDouble(i++));
    const int px = m_args.asInt(i++), py = m_args.asInt(i++);
    m_offsetAngle = m_args.asDouble(i++);
    m_offsetRampText = m_args.asString(i++);
    m_opacity = float(m_args.asDouble(i++));
    m_opacityRampText = m_args.asString(i++);
    m_startBend = float(m_args.asDouble(i++));
    m_tangentVariationMin = float(m_args.asDouble(i++));
    m_tangentVariationMax = float(m_args.asDouble(i++));
    m_mirror = m_args.asBool(i++);
    m_randomizer.reseed(std::uint32_t(m_args.asInt(i++)));

    M3dView view = M3dView::active3dView();
    MPoint source;
    MVector direction, normal;
    MPoint current, previous;
    bool hitCurrent = false, hitPrevious = false;
    if (view.viewToWorld(short(x), short(y), source, direction))
        hitCurrent = handleClickOnSelectedFurObjects(source, direction, current, normal);
    if (view.viewToWorld(short(px), short(py), source, direction))
        hitPrevious = handleClickOnSelectedFurObjects(source, direction, previous, normal);
    if (m_firstStep && std::hypot(double(x - px), double(y - py)) <= 1.0) return MS::kSuccess;
    if (hitCurrent && hitPrevious) applyBrushing(previous, current);
    state(1);
    return MS::kSuccess;
}

MStatus YmMavoBrushToolCmd::undoIt() {
    applyStrandPose(m_undoPoses);
    M3dView::active3dView().refresh(true, true);
    return MS::kSuccess;
}

MStatus YmMavoBrushToolCmd::finalize() {
    state(2);
    MArgList command;
    command.addArg(commandString());
    return MPxToolCommand::doFinalize(command);
}

bool YmMavoBrushToolCmd::handleClickOnSelectedFurObjects(const MPoint& rayPoint, const MVector& rayDirection,
                                                         MPoint& point, MVector& normal) {
    MObject node = furNodeObj();
    if (node.isNull()) {
        yMavoMsg << yMavoError << "YmMavoBrushToolCmd::handleClickOnSelectedFurObjects() - no Fur node" << std::endl;
        return false;
    }
    MDagPath meshPath;
    MStatus status = YmMavoHelpers::findMeshNodeFromFurNode(node, meshPath);
    report(status, __LINE__);
    if (!status) return false;
    MFnMesh mesh(meshPath, &status);
    report(status, __LINE__);
    if (!status || mesh.numVertices() <= 0) return false;
    return bool(YmMavoHelpers::findPointOnMesh(mesh, rayPoint, rayDirection, point, normal));
}

void YmMavoBrushToolCmd::storeUndoStrandPose(const std::vector<YMavoStrand*>& strands) {
    if (const YMavoFur* f = fur()) m_undoPoses.store(*f, strands, false);
}

void YmMavoBrushToolCmd::storeRedoStrandPose(const std::vector<YMavoStrand*>& strands) {
    if (const YMavoFur* f = fur()) m_redoPoses.store(*f, strands, true);
}

void YmMavoBrushToolCmd::applyStrandPose(const YmMavoStrandPoses& poses) {
    // This tool's poses put back the colour-and-distance records too.
    if (YMavoFur* f = fur()) YmMavoToolCommand::applyStrandPose(*f, poses, true);
}

void YmMavoBrushToolCmd::evaluateRampAttr(const MString& ramp, YsplineAttr& spline) {
    YRampText::parse(ramp.asChar(), ramp.length(), spline);
}

bool YmMavoBrushToolCmd::buildTracesCurve(MObject& curveData) {
    const YMavoFur* f = fur();
    if (!f || m_strokePoints.length() < 2) return false;
    double path = 0.0;
    for (unsigned int k = 1; k < m_strokePoints.length(); ++k) path += m_strokePoints[k].distanceTo(m_strokePoints[k - 1]);
    if (path < 0.1) return false;
    MStatus status;
    MFnNurbsCurveData data;
    MObject first = data.create(&status);
    report(status, __LINE__);
    MFnNurbsCurve firstCurve;
    firstCurve.createWithEditPoints(m_strokePoints, 3, MFnNurbsCurve::kOpen, false, false, true, first, &status);
    report(status, __LINE__);
    const std::size_t m = f->numVerticesPerStrand();
    const double L1 = firstCurve.length(0.001, &status);
    report(status, __LINE__);
    MPointArray samples;
    for (std::size_t k = 0; k < m; ++k)
        samples.append(pointAtLength(firstCurve, m > 1 ? double(k) * L1 / double(m - 1) : 0.0));
    MFnNurbsCurveData traceData;
    curveData = traceData.create(&status);
    report(status, __LINE__);
    MFnNurbsCurve trace;
    trace.createWithEditPoints(samples, 3, MFnNurbsCurve::kOpen, false, false, true, curveData, &status);
    report(status, __LINE__);
    return bool(status);
}

double YmMavoBrushToolCmd::validCurveLength(YMavoBrushStrand& record, const MFnNurbsCurve& trace) {
    double u = 0.0;
    MStatus status;
    trace.closestPoint(record.catchPoint, &u, 1e-4, kTraceSpace, &status);
    report(status, __LINE__);
    double a = 0.0, b = 0.0;
    report(trace.getKnotDomain(a, b), __LINE__);
    double length = 0.0;
    MPoint last;
    for (int k = 0; k < 50; ++k) {
        MPoint p;
        report(trace.getPointAtParam(a + (u - a) * double(k) / 49.0, p, kTraceSpace), __LINE__);
        if (k) length += p.distanceTo(last);
        last = p;
    }
    return m_traceLength - length;
}

void YmMavoBrushToolCmd::flagStrandCV(const YMavoStrand*, YMavoBrushStrand& record, const MFnNurbsCurve& trace) {
    float a = 0.0f;
    for (std::size_t i = 0; i < record.vertexStates.size(); ++i) {
        a += record.segmentLengths[i];
        if (double(a) < m_traceLength - record.startLength && record.vertexStates[i] == 0) {
            record.targets[i] = pointAtLength(trace, double(a) + record.startLength);
            record.vertexStates[i] = 1;
        }
    }
}

void YmMavoBrushToolCmd::searchNormals(const MPoint& point, MVector& normal) const {
    double best = 10000.0;
    for (unsigned int k = 0; k < m_strokePoints.length() && k < m_strokeNormals.length(); ++k) {
        const double d = m_strokePoints[k].distanceTo(point);
        if (d < best) {
            best = d;
            normal = m_strokeNormals[k];
        }
    }
}

void YmMavoBrushToolCmd::attachToSurface(YMavoStrand* s, YMavoBrushStrand& record, const MFnNurbsCurve&,
                                         const Yhmat3<double>& m, const Yhmat3<double>& inverse) {
    const std::size_t n = s->numVertices();
    bool all = true;
    for (std::size_t i = 1; i < n; ++i) all = all && record.vertexStates[i] == 2;
    if (all) return;
    const Yvec3<double> rootW = transformed(Yvec3<double>(s->vertices()[0]), m);
    const MPoint root(rootW.x, rootW.y, rootW.z);
    const Yvec3<float> nf = s->rootSubdMatrix().yAxis;
    MVector rootNormal;
    for (int j = 0; j < 3; ++j) rootNormal[j] = inverse(j, 0) * nf.x + inverse(j, 1) * nf.y + inverse(j, 2) * nf.z;
    rootNormal /= rootNormal.length() + Ymath<double>::Min;
    MVector catchNormal(0.0, 0.0, 0.0);
    searchNormals(record.catchPoint, catchNormal);
    const MQuaternion q(record.tangentAngle * 3.1415926 / 180.0, rootNormal);
    for (std::size_t i = 1; i < n; ++i) {
        if (record.targets[i] == YMavoBrushInfPoint || record.vertexStates[i] == 2) continue;
        const MPoint p = root + (record.targets[i] - record.catchPoint).rotateBy(q);
        MVector ni(0.0, 0.0, 0.0);
        searchNormals(record.targets[i], ni);
        MVector dir = std::fabs(rootNormal * catchNormal) <= 0.95 ? ni.rotateBy(catchNormal.rotateTo(rootNormal)) : ni;
        normalise(dir);
        record.layerBases[i - 1] = Yvec3<float>(float(p.x), float(p.y), float(p.z));
        record.layerNormals[i - 1] = yv(dir);
        const Yvec3<float> g = i == 1 ? record.layerBases[0] - Yvec3<float>(rootW) : record.layerBases[i - 1] - record.layerBases[i - 2];
        const float e = g.length() + Ymath<float>::Min;
        record.vertexStates[i] = 2;
        for (std::size_t j = i + 1; j < n; ++j) {
            record.layerNormals[j - 1] = record.layerNormals[j - 2];
            record.layerBases[j - 1] = record.layerBases[j - 2] + g * (record.segmentLengths[j] / e);
        }
    }
}

double YmMavoBrushToolCmd::offset(const YMavoStrand* s, YMavoBrushStrand& record, unsigned long first,
                                  const MFnNurbsCurve& trace) {
    const Yhmat3<double>& m = s->fur().surfaceMatrix();
    double u = 0.0;
    MStatus status;
    trace.closestPoint(record.targets[0], &u, 1e-4, kTraceSpace, &status);
    report(status, __LINE__);
    MVector D = trace.tangent(u, kTraceSpace, &status);
    report(status, __LINE__);
    normalise(D);
    const Yvec3<double> rootW = transformed(Yvec3<double>(s->vertices()[0]), m);
    MVector E = MPoint(rootW.x, rootW.y, rootW.z) - record.targets[0];
    const double e = E.length();
    normalise(E);
    const double s1 = record.segmentLengths.size() > 1 ? double(record.segmentLengths[1]) : 0.0;
    const std::size_t n = s->numVertices();
    double x = (s1 * double(first) + (E * D) * e + m_reach + record.startLength) /
               (double(n - 1) * s1 + m_traceLength + m_reach);
    if (x < 0.0) x = 0.01;
    const double p = std::pow(x, 0.3);
    return 0.01 * p + (1.0 - p) * m_offsetAngle;
}

bool YmMavoBrushToolCmd::layerStrand(YMavoStrand* s, YMavoBrushStrand& record, const MFnNurbsCurve& trace,
                                     const Yhmat3<double>& inverse) {
    const std::size_t n = s->numVertices();
    if (n < 2) return false;
    if (std::all_of(record.layerBases.begin(), record.layerBases.end(), unsetBase)) return false;
    const float h = float(offset(s, record, 1, trace));
    const float s1 = record.segmentLengths[1];
    // A start bend of 0 or below bends from the first vertex: it is clamped before it becomes a count.
    const float span = float(n - 1) * m_startBend;
    unsigned long K = span >= 1.0f ? (unsigned long)span : 0ul;
    if (K == 0) K = 1;
    const double G = std::log(double(s1) * double(K) + 1.0);
    Yvec3<float>* v = s->vertices();
    for (std::size_t i = 1; i < n; ++i) {
        const float a = float(std::log(double(s1) * double(i) + 1.0) * (double(h) / G));
        v[i] = local(record.layerBases[i - 1] + record.layerNormals[i - 1] * a, inverse);
    }
    return true;
}

MStatus YmMavoBrushToolCmd::applyBrushing(const MPoint& previous, const MPoint& current) {
    if (previous == current) return MS::kSuccess;
    m_firstStep = false;
    std::vector<YmMavoFurNode*> nodes;
    if (!YmMavoNodeHelpers::findFurNodesBySelection(nodes) || nodes.empty()) {
        yMavoMsg << yMavoError << "YmMavoBrushToolCmd::applyBrushing() - no Fur node selected" << std::endl;
        return MS::kFailure;
    }
    furNodeObj(nodes.front()->thisMObject());
    YMavoFur* f = fur();
    if (!f) return MS::kFailure;
    const Yhmat3<double> m = f->surfaceMatrix();
    Yhmat3<double> inverse;
    inverse.assign_inverse(m);
    MPoint C = current;
    C.cartesianize();
    const Yvec3<float> c = local(Yvec3<float>(float(C.x), float(C.y), float(C.z)), inverse);
    // The trace is curve data of the command's own: no node of the scene is made, renamed or deleted.
    MObject traceData;
    if (!buildTracesCurve(traceData)) return MS::kSuccess;
    MStatus status;
    MFnNurbsCurve trace(traceData, &status);
    report(status, __LINE__);
    m_traceLength = trace.length(0.001, &status);
    report(status, __LINE__);
    m_reach = m_radius + m_fallOff;
    std::vector<YMavoStrand*> found;
    f->nearestStrandsLocal(c, float(m_reach), -1, found, YMavoSelectMode(1), false);
    storeUndoStrandPose(found);
    evaluateRampAttr(m_opacityRampText, m_opacityRamp);
    evaluateRampAttr(m_fallOffRampText, m_fallOffRamp);
    const std::size_t n = f->numVerticesPerStrand();
    for (YMavoStrand* s : found) {
        if (!s || m_brushStrands.count(s->index())) continue;
        YMavoBrushStrand record;
        record.catchPoint = C;
        record.segmentLengths.assign(n, 0.0f);
        record.restPositions.resize(n > 0 ? n - 1 : 0);
        record.layerBases.assign(n > 0 ? n - 1 : 0, Yvec3<float>(0.0f, 0.0f, 0.0f));
        record.layerNormals.assign(n > 0 ? n - 1 : 0, Yvec3<float>(0.0f, 0.0f, 0.0f));
        record.vertexStates.assign(n, 0);
        record.targets.assign(n, YMavoBrushInfPoint);
        const Yvec3<float>* v = s->vertices();
        for (std::size_t i = 1; i < n; ++i) {
            record.restPositions[i - 1] = world(v[i], m);
            record.segmentLengths[i] = float(y_length(transformed(Yvec3<double>(v[i]), m) - transformed(Yvec3<double>(v[i - 1]), m)));
        }
        const float r = m_randomizer.value(YRandomizer::Uniform);
        float angle = r * m_tangentVariationMax + (1.0f - r) * m_tangentVariationMin;
        if (m_mirror) angle *= m_randomizer.value(YRandomizer::Uniform) > 0.5f ? 1.0f : -1.0f;
        record.tangentAngle = double(angle);
        const double V = validCurveLength(record, trace);
        record.startLength = V <= m_traceLength ? m_traceLength - V : 0.0;
        m_brushStrands.emplace(s->index(), std::move(record));
    }
    f->startUpdatingStrands();
    std::vector<YMavoStrand*> changed;
    std::vector<Yvec3<float>> directions(n);
    for (auto& [index, record] : m_brushStrands) {
        if (index >= f->numStrands()) continue;
        YMavoStrand* s = f->strand(std::size_t(index));
        if (!s) continue;
        changed.push_back(s);
        Yvec3<float>* v = s->vertices();
        const float d = (v[0] - c).length();
        const double t = (m_reach - double(d)) / m_fallOff;
        const double weight = t < 1.0 ? double(m_fallOffRamp.getValue(float(1.0 - t))) : 1.0;
        if (double(d) > m_reach) {
            bool reached = false;
            for (const Yvec3<float>& b : record.layerBases) {
                if (unsetBase(b) || (b - Yvec3<float>(float(C.x), float(C.y), float(C.z))).length() < float(m_reach)) {
                    reached = true;
                    break;
                }
            }
            if (!reached) continue;
        }
        flagStrandCV(s, record, trace);
        attachToSurface(s, record, trace, m, inverse);
        if (!layerStrand(s, record, trace, inverse)) {
            for (std::size_t i = 1; i < n; ++i) v[i] = local(record.restPositions[i - 1], inverse);
            continue;
        }
        for (std::size_t i = 1; i < n; ++i) {
            const float o = m_opacity * m_opacityRamp.getValue(float(i) / float(n - 1));
            v[i] = local(record.restPositions[i - 1], inverse) * (1.0f - o) + v[i] * o;
        }
        if (weight > record.maxWeight) record.maxWeight = weight;
        if (m_fallOff != 0.0) {
            const float w = float(record.maxWeight);
            for (std::size_t i = 1; i < n; ++i) v[i] = local(record.restPositions[i - 1], inverse) * (1.0f - w) + v[i] * w;
        }
        for (std::size_t i = 1; i < n; ++i) directions[i] = (v[i] - v[i - 1]) / ((v[i] - v[i - 1]).length() + Ymath<float>::Min);
        for (std::size_t i = 1; i < n; ++i) v[i] = v[i - 1] + directions[i] * record.segmentLengths[i];
    }
    f->stopUpdatingStrands(changed, YMavoFur::PositionsChanged);
    // Every strand the step re-laid gets its redo pose, not only those found under the brush now.
    storeRedoStrandPose(changed);
    return MS::kSuccess;
}
