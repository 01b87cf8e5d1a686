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
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>

#include <immintrin.h>
#include <omp.h>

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
    if (!numbersBut(m_args, {2, 8, 10}, "YmMavoBrushToolCmd") || !pixelsAt(m_args, {3, 4}, "YmMavoBrushToolCmd"))
        return MS::kFailure;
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

double YmMavoBrushToolCmd::validCurveLength(const MPoint& catchPoint, const MFnNurbsCurve& trace) const {
    double u = 0.0;
    MStatus status;
    trace.closestPoint(catchPoint, &u, 1e-4, kTraceSpace, &status);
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

namespace {

// The stroke's points and normals as the workers read them.
struct StrokeNormals {
    std::vector<MPoint> points;
    std::vector<MVector> normals;

    // The normal at the nearest point, the first of equally near ones, none 10,000 or more away. A point
    // is measured only when its squared distance, taken here, leaves room for it to be nearer than the
    // best so far; the comparison itself is the host's distance, so the choice is the plain scan's.
    void nearest(const MPoint& point, MVector& normal) const {
        constexpr double kRoom = 1.0 + 1e-9;
        double best = 10000.0, bound = best * best * kRoom;
        for (std::size_t k = 0; k < points.size(); ++k) {
            const double dx = points[k].x - point.x, dy = points[k].y - point.y, dz = points[k].z - point.z;
            if (dx * dx + dy * dy + dz * dz >= bound) continue;
            const double d = points[k].distanceTo(point);
            if (d < best) {
                best = d;
                bound = best * best * kRoom;
                normal = normals[k];
            }
        }
    }
};

// The bits of a double and of a point, as keys of the host queries a step shares between strands.
std::uint64_t bitsOf(double v) {
    std::uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}
struct PointKey {
    std::uint64_t x, y, z, w;
    explicit PointKey(const MPoint& p) : x(bitsOf(p.x)), y(bitsOf(p.y)), z(bitsOf(p.z)), w(bitsOf(p.w)) {}
    bool operator==(const PointKey& o) const { return x == o.x && y == o.y && z == o.z && w == o.w; }
};
struct PointKeyHash {
    std::size_t operator()(const PointKey& k) const {
        std::uint64_t h = k.x * 0x9e3779b97f4a7c15ull;
        h = (h ^ (h >> 29) ^ k.y) * 0xbf58476d1ce4e5b9ull;
        h = (h ^ (h >> 31) ^ k.z) * 0x94d049bb133111ebull;
        return std::size_t((h ^ (h >> 29) ^ k.w) * 0x9e3779b97f4a7c15ull);
    }
};

// The place of each distinct length a step asks, by the length's bits: open addressing in one flat array
// (no node per answer), grown to keep it at most half full. A place is stored plus one; 0 is a free slot.
class AnswerPlaces {
public:
    explicit AnswerPlaces(std::size_t expected) {
        std::size_t size = 64;
        while (size < 2 * expected) size *= 2;
        m_slots.assign(size, Slot{0, 0});
    }
    // The place of `key`, or `next` given to it when it is new (`isNew` then set).
    std::uint32_t find(std::uint64_t key, std::uint32_t next, bool& isNew) {
        isNew = false;
        std::size_t mask = m_slots.size() - 1;
        for (std::size_t k = spread(key) & mask;; k = (k + 1) & mask) {
            Slot& slot = m_slots[k];
            if (slot.place == 0) break;
            if (slot.key == key) return slot.place - 1;
        }
        if (2 * (m_used + 1) > m_slots.size()) grow();
        mask = m_slots.size() - 1;
        std::size_t k = spread(key) & mask;
        while (m_slots[k].place != 0) k = (k + 1) & mask;
        m_slots[k] = Slot{key, next + 1};
        ++m_used;
        isNew = true;
        return next;
    }

private:
    struct Slot {
        std::uint64_t key;
        std::uint32_t place;
    };
    static std::size_t spread(std::uint64_t key) {
        key ^= key >> 33;
        key *= 0xff51afd7ed558ccdull;
        key ^= key >> 33;
        return std::size_t(key);
    }
    void grow() {
        std::vector<Slot> old(m_slots.size() * 2, Slot{0, 0});
        old.swap(m_slots);  // `old` now holds the slots to move into the doubled table.
        const std::size_t mask = m_slots.size() - 1;
        for (const Slot& slot : old) {
            if (slot.place == 0) continue;
            std::size_t k = spread(slot.key) & mask;
            while (m_slots[k].place != 0) k = (k + 1) & mask;
            m_slots[k] = slot;
        }
    }
    std::vector<Slot> m_slots;
    std::size_t m_used = 0;
};

// Lays the vertices given targets since the last step on the surface: each from the root, turned about
// the root normal by the strand's tangent angle, its lift direction the stroke normal nearest to its
// target, turned from the catch's normal to the root's; the vertices after it follow along the same
// segment direction until they are laid themselves.
void attachToSurface(const YMavoStrand* s, const YMavoBrushStrand& record, YMavoBrushVertex* vertices, std::size_t n,
                     const StrokeNormals& stroke, const MVector& catchNormal, const Yhmat3<double>& m,
                     const Yhmat3<double>& inverse) {
    bool all = true;
    for (std::size_t i = 1; i < n; ++i) all = all && vertices[i].state == 2;
    if (all) return;
    const Yvec3<double> rootW = transformed(Yvec3<double>(s->vertices()[0]), m);
    const MPoint root(rootW.x, rootW.y, rootW.z);
    const Yvec3<float> nf = s->rootSubdMatrix().yAxis;
    MVector rootNormal;
    for (int j = 0; j < 3; ++j) rootNormal[j] = inverse(j, 0) * nf.x + inverse(j, 1) * nf.y + inverse(j, 2) * nf.z;
    rootNormal /= rootNormal.length() + Ymath<double>::Min;
    const MQuaternion q(record.tangentAngle * 3.1415926 / 180.0, rootNormal);
    for (std::size_t i = 1; i < n; ++i) {
        if (vertices[i].target == YmMavoBrushToolCmd::YMavoBrushInfPoint || vertices[i].state == 2) continue;
        const MPoint p = root + (vertices[i].target - record.catchPoint).rotateBy(q);
        MVector ni(0.0, 0.0, 0.0);
        stroke.nearest(vertices[i].target, ni);
        MVector dir = std::fabs(rootNormal * catchNormal) <= 0.95 ? ni.rotateBy(catchNormal.rotateTo(rootNormal)) : ni;
        normalise(dir);
        vertices[i - 1].layerBase = Yvec3<float>(float(p.x), float(p.y), float(p.z));
        vertices[i - 1].layerNormal = yv(dir);
        const Yvec3<float> g = i == 1 ? vertices[0].layerBase - Yvec3<float>(rootW)
                                      : vertices[i - 1].layerBase - vertices[i - 2].layerBase;
        const float e = g.length() + Ymath<float>::Min;
        vertices[i].state = 2;
        for (std::size_t j = i + 1; j < n; ++j) {
            vertices[j - 1].layerNormal = vertices[j - 2].layerNormal;
            vertices[j - 1].layerBase = vertices[j - 2].layerBase + g * (vertices[j].segmentLength / e);
        }
    }
}

bool anyBaseSet(const YMavoBrushVertex* vertices, std::size_t n) {
    for (std::size_t i = 0; i + 1 < n; ++i)
        if (!unsetBase(vertices[i].layerBase)) return true;
    return false;
}

}  // namespace

// A step: the trace is rebuilt from every stroke point; strands newly under the brush are caught; then every
// caught strand still within reach (or not yet laid whole) has its vertices given targets on the trace as the
// trace grows past them, laid on the surface, lifted, blended with its catch pose and given back its segment
// lengths. The host's curve is asked only on this thread, once per distinct question of the step (strands
// caught in one step share their catch point, hence their start length and their root's target); the
// per-strand work runs on the workers, each strand on its own records and vertices.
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
    // Searched and weighed in the world: on a groom under a scale the radius is the one the artist sees.
    const Yvec3<float> c(float(C.x), float(C.y), float(C.z));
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
    f->nearestStrandsWorld(c, float(m_reach), -1, found, YMavoSelectMode(1), false);
    evaluateRampAttr(m_opacityRampText, m_opacityRamp);
    evaluateRampAttr(m_fallOffRampText, m_fallOffRamp);
    const std::size_t n = f->numVerticesPerStrand();
    if (m_records.empty()) m_vertexCount = n;
    // A groom regrown with another vertex count mid-stroke no longer matches the records.
    if (n != m_vertexCount) {
        storeUndoStrandPose(found);
        return MS::kSuccess;
    }

    // The strands caught now, in the order found: their random tangent angles are drawn in that order.
    const std::size_t firstFresh = m_records.size();
    std::vector<YMavoStrand*> freshStrands;
    bool haveStart = false;
    double startLength = 0.0;
    // Nearly every strand found was caught at an earlier step: the loop is a walk over the found strands
    // (scattered in memory) and their slots, so each strand and then its slot are fetched a few strands
    // ahead of the one tested.
    constexpr std::size_t kStrandAhead = 16, kSlotAhead = 8;
    for (std::size_t j = 0; j < found.size(); ++j) {
        if (j + kStrandAhead < found.size() && found[j + kStrandAhead])
            __builtin_prefetch(found[j + kStrandAhead]);
        if (j + kSlotAhead < found.size() && found[j + kSlotAhead]) {
            const std::size_t ahead = found[j + kSlotAhead]->index();
            if (ahead < m_slots.size()) __builtin_prefetch(m_slots.data() + ahead);
        }
        YMavoStrand* s = found[j];
        if (!s) continue;
        const std::uint64_t index = s->index();
        if (index < m_slots.size() && m_slots[index] != 0) continue;
        if (index >= m_slots.size()) m_slots.resize(std::max<std::size_t>(index + 1, f->numStrands()), 0u);
        YMavoBrushStrand record;
        record.index = index;
        record.catchPoint = C;
        const float r = m_randomizer.value(YRandomizer::Uniform);
        float angle = r * m_tangentVariationMax + (1.0f - r) * m_tangentVariationMin;
        if (m_mirror) angle *= m_randomizer.value(YRandomizer::Uniform) > 0.5f ? 1.0f : -1.0f;
        record.tangentAngle = double(angle);
        if (!haveStart) {
            const double V = validCurveLength(C, trace);
            startLength = V <= m_traceLength ? m_traceLength - V : 0.0;
            haveStart = true;
        }
        record.startLength = startLength;
        m_records.push_back(record);
        m_slots[index] = std::uint32_t(m_records.size());
        freshStrands.push_back(s);
    }
    const long fresh = long(m_records.size() - firstFresh);
    // A fresh record's vertex records are made by the worker that sorts its block (below), which reads
    // them first.
    m_vertices.resize(m_records.size() * n);
    const auto makeFreshRecord = [&](std::size_t r) {
        YMavoBrushVertex* vertices = m_vertices.data() + r * n;
        const Yvec3<float>* v = freshStrands[r - firstFresh]->vertices();
        for (std::size_t i = 0; i < n; ++i)
            ::new (static_cast<void*>(vertices + i))
                YMavoBrushVertex{0.0f, 0, {}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, YMavoBrushInfPoint};
        for (std::size_t i = 1; i < n; ++i) {
            vertices[i - 1].restPosition = world(v[i], m);
            vertices[i].segmentLength =
                float(y_length(transformed(Yvec3<double>(v[i]), m) - transformed(Yvec3<double>(v[i - 1]), m)));
        }
    };
    // The fresh strands' undo poses, and the records in strand-index order. Every strand found now that is
    // not fresh was caught, and recorded, at an earlier step. A catch covering a good share of the groom
    // is put in order by one pass over the slots; a small one is sorted and merged.
    std::vector<YMavoStrand*> freshInOrder;
    if (fresh > 0) {
        std::vector<std::uint32_t> added;
        if (std::size_t(fresh) * 16 >= m_slots.size()) {
            std::vector<std::uint32_t> order;
            std::vector<std::uint64_t> orderIndex;
            order.reserve(m_records.size());
            orderIndex.reserve(m_records.size());
            for (std::size_t index = 0; index < m_slots.size(); ++index) {
                const std::uint32_t slot = m_slots[index];
                if (!slot) continue;
                order.push_back(slot - 1);
                orderIndex.push_back(index);
                if (slot > firstFresh) added.push_back(slot - 1);
            }
            m_order.swap(order);
            m_orderIndex.swap(orderIndex);
        } else {
            added.resize(static_cast<std::size_t>(fresh));
            for (std::size_t k = 0; k < added.size(); ++k) added[k] = std::uint32_t(firstFresh + k);
            const auto byIndex = [this](std::uint32_t a, std::uint32_t b) {
                return m_records[a].index < m_records[b].index;
            };
            std::sort(added.begin(), added.end(), byIndex);
            // Merged by the strand indices kept beside the order, read in turn, rather than through the
            // records (scattered in catch order); the strands are distinct, so the order is std::merge's.
            std::vector<std::uint32_t> order;
            std::vector<std::uint64_t> orderIndex;
            order.resize(m_order.size() + added.size());
            orderIndex.resize(order.size());
            std::size_t i = 0, j = 0;
            for (std::size_t k = 0; k < order.size(); ++k) {
                const bool fromAdded =
                    j < added.size() && (i == m_order.size() || m_records[added[j]].index < m_orderIndex[i]);
                if (fromAdded) {
                    order[k] = added[j];
                    orderIndex[k] = m_records[added[j]].index;
                    ++j;
                } else {
                    order[k] = m_order[i];
                    orderIndex[k] = m_orderIndex[i];
                    ++i;
                }
            }
            m_order.swap(order);
            m_orderIndex.swap(orderIndex);
        }
        freshInOrder.reserve(added.size());
        for (const std::uint32_t r : added)
            freshInOrder.push_back(freshStrands[r - firstFresh]);
    }
    // The fresh strands' undo poses, taken before any of them is laid. A catch the poses copy on one thread
    // anyway (as a stroke's later steps catch) is recorded by a worker beside the questions; a large one
    // here, where the copy runs on the workers.
    constexpr std::size_t kUndoBesideQuestions = 2048;
    const bool undoBeside = freshInOrder.size() < kUndoBesideQuestions;
    if (!undoBeside) m_undoPoses.store(*f, freshInOrder, false);
    std::atomic<int> undoState{undoBeside ? 0 : 2};
    const auto storeUndo = [&] { m_undoPoses.store(*f, freshInOrder, false); };

    StrokeNormals stroke;
    const unsigned int strokeCount = std::min(m_strokePoints.length(), m_strokeNormals.length());
    stroke.points.resize(strokeCount);
    stroke.normals.resize(strokeCount);
    for (unsigned int k = 0; k < strokeCount; ++k) {
        stroke.points[k] = m_strokePoints[k];
        stroke.normals[k] = m_strokeNormals[k];
    }

    // 0: the record's strand is gone; 1: re-laid to its catch pose or skipped out of reach; 2: to be laid.
    const long count = long(m_order.size());
    std::vector<std::uint8_t> work(m_order.size(), 0);
    std::vector<double> weights(m_order.size(), 0.0);
    // The questions of each strand to lay, written by the worker that sorts its block and read by this
    // thread: how many, and for each the vertex the trace now reaches without a target yet and its length
    // along the trace, packed in strand order from the block's first place (a block has n places for each
    // of its strands), so that this thread reads a block's lengths as one run instead of a few lines of
    // every strand, which the sorting workers have just written in their own caches. Where each strand's
    // questions start is for its worker only. How each strand to lay finds its root target: the answer to
    // its first question (it asks its first vertex now), the same target as the block's strand to lay
    // before it, or the target it already has (copied for this thread); or it needs none, being left
    // unlaid by this step (see below).
    enum RootFrom : std::uint8_t {
        kNotLaid = 0,
        kRootAskedNow = 1,
        kRootAsBefore = 2,
        kRootKept = 3,
        kNoDirection = 4
    };
    const std::size_t places = m_order.size() * n;
    const std::unique_ptr<std::uint32_t[]> askCount(new std::uint32_t[m_order.size()]);
    const std::unique_ptr<std::uint32_t[]> askFrom(new std::uint32_t[m_order.size()]);
    const std::unique_ptr<std::uint8_t[]> rootFrom(new std::uint8_t[m_order.size()]);
    const std::unique_ptr<std::uint32_t[]> askVertex(new std::uint32_t[places]);
    const std::unique_ptr<double[]> askLength(new double[places]);
    const std::unique_ptr<MPoint[]> rootTarget(new MPoint[m_order.size()]);
    // The distinct answers in the order asked (a point's four coordinates, left unset until written, so
    // that only the pages written are touched), and which answer each question got, in the questions'
    // places: a strand's worker gives them to its vertices once its block is answered.
    const std::unique_ptr<double[]> answers(new double[places * 4]);
    const std::unique_ptr<std::uint32_t[]> answerOf(new std::uint32_t[places]);
    const std::size_t numStrands = f->numStrands();
    f->startUpdatingStrands();
    // The step runs in one team, a block of strands at a time through each stage: the workers sort the
    // blocks into strands to lay or not (0: not taken, 1: taken, 2: sorted); this thread asks the host's
    // curve (only here) the questions of each sorted block in order and publishes how far it has come; one
    // worker makes room for the redo poses meanwhile; and a block is laid, lifted and its redo poses written
    // once its answers are in. Each hand-over is a release of what the stage wrote and an acquire before the
    // next reads it, so the result is the same however the threads run; a stage no worker has taken is done
    // by whichever thread needs it, so one thread runs them all in order.
    constexpr long kBlock = 16;
    const long blocks = (count + kBlock - 1) / kBlock;
    const std::unique_ptr<std::atomic<std::uint8_t>[]> sorted(
        new std::atomic<std::uint8_t>[std::size_t(blocks)]);
    for (long b = 0; b < blocks; ++b) sorted[std::size_t(b)].store(0, std::memory_order_relaxed);
    // Each counter on a cache line of its own: the workers waiting for answers read `answered` over and
    // over, and no write of this thread's other variables, nor the workers' taking of blocks, should
    // take that line from them (nor they it from this thread between its questions).
    struct alignas(64) Counter {
        std::atomic<long> value{0};
    };
    Counter fromLastCounter, answeredCounter, nextBlockCounter;
    std::atomic<long>& fromLast = fromLastCounter.value;
    std::atomic<long>& answered = answeredCounter.value;
    std::atomic<long>& nextBlock = nextBlockCounter.value;
    // The workers waiting for answers sleep until this thread has answered another part of the strands: a
    // worker that kept its processor busy meanwhile (spinning or yielding) slows this thread's own host
    // questions, which bound the step. Waking a sleeping team costs the waker the time of a few host
    // questions per sleeper, so this thread wakes one of them (`wakeOne`), and the first worker to wake for
    // a part wakes the others. Such a wake may find nobody asleep yet and be lost; a worker then sleeps on
    // to the next part, and the last wake (`wakeAll`, under the lock) is never lost.
    std::mutex answersMutex;
    std::condition_variable moreAnswered;
    std::atomic<long> wakeCount{0}, relayedWake{0};
    const auto wakeOne = [&] {
        wakeCount.fetch_add(1, std::memory_order_relaxed);
        moreAnswered.notify_one();
    };
    const auto wakeAll = [&] {
        { const std::lock_guard<std::mutex> lock(answersMutex); }
        moreAnswered.notify_all();
    };
    const auto waitAnswered = [&](long last) {
        std::unique_lock<std::mutex> lock(answersMutex);
        while (answered.load(std::memory_order_acquire) < last) {
            moreAnswered.wait(lock);
            const long wake = wakeCount.load(std::memory_order_relaxed);
            if (relayedWake.exchange(wake, std::memory_order_relaxed) != wake) moreAnswered.notify_all();
        }
    };

    // Which caught strands of a block this step lays, and whether the trace reaches any vertex of theirs
    // that has no target yet.
    const auto sortBlock = [&](long b) {
        std::size_t to = std::size_t(b) * std::size_t(kBlock) * n;
        // The root target of the block's last strand to lay, when it kept the one it had.
        PointKey keptKey{MPoint()};
        bool haveKept = false;
        for (long k = b * kBlock; k < std::min(count, (b + 1) * kBlock); ++k) {
            rootFrom[std::size_t(k)] = kNotLaid;
            if (m_order[std::size_t(k)] >= firstFresh) makeFreshRecord(m_order[std::size_t(k)]);
            const YMavoBrushStrand& record = m_records[m_order[std::size_t(k)]];
            if (record.index >= numStrands) continue;
            const YMavoStrand* s = f->strand(std::size_t(record.index));
            if (!s) continue;
            work[std::size_t(k)] = 1;
            const YMavoBrushVertex* vertices = m_vertices.data() + std::size_t(m_order[std::size_t(k)]) * n;
            const Yvec3<float>* v = s->vertices();
            const float d = (world(v[0], m) - c).length();
            const double t = (m_reach - double(d)) / m_fallOff;
            weights[std::size_t(k)] = t < 1.0 ? double(m_fallOffRamp.getValue(float(1.0 - t))) : 1.0;
            if (double(d) > m_reach) {
                bool reached = false;
                for (std::size_t i = 0; i + 1 < n; ++i) {
                    const Yvec3<float>& base = vertices[i].layerBase;
                    if (unsetBase(base) ||
                        (base - Yvec3<float>(float(C.x), float(C.y), float(C.z))).length() < float(m_reach)) {
                        reached = true;
                        break;
                    }
                }
                if (!reached) continue;
            }
            work[std::size_t(k)] = 2;
            const double room = m_traceLength - record.startLength;
            std::uint32_t q = 0;
            float a = 0.0f;
            for (std::size_t i = 0; i < n; ++i) {
                a += vertices[i].segmentLength;
                if (!(double(a) < room && vertices[i].state == 0)) continue;
                askVertex[to + q] = std::uint32_t(i);
                askLength[to + q] = double(a) + record.startLength;
                ++q;
            }
            askCount[std::size_t(k)] = q;
            askFrom[std::size_t(k)] = std::uint32_t(to);
            // A strand whose vertices after the root get no target now and none of which was laid before
            // is put back to its catch pose by the lay (its root's target, if asked now, is kept for later
            // steps): the trace's direction at its root target would change no vertex, so it is not asked.
            const bool laysAny = q > 1 || (q == 1 && askVertex[to] != 0) || anyBaseSet(vertices, n);
            if (!laysAny) {
                rootFrom[std::size_t(k)] = kNoDirection;
            } else if (q != 0 && askVertex[to] == 0) {
                rootFrom[std::size_t(k)] = kRootAskedNow;
                haveKept = false;
            } else {
                const PointKey key(vertices[0].target);
                rootFrom[std::size_t(k)] = haveKept && key == keptKey ? kRootAsBefore : kRootKept;
                rootTarget[std::size_t(k)] = vertices[0].target;
                keptKey = key;
                haveKept = true;
            }
            to += q;
        }
        sorted[std::size_t(b)].store(2, std::memory_order_release);
    };
    // Runs `task` on the first thread to come (state 0: not taken, 1: taken, 2: done); `runOnce` also
    // waits until it is done.
    const auto tryOnce = [](std::atomic<int>& state, const auto& task) {
        int expected = 0;
        if (!state.compare_exchange_strong(expected, 1, std::memory_order_relaxed)) return;
        task();
        state.store(2, std::memory_order_release);
    };
    const auto runOnce = [&tryOnce](std::atomic<int>& state, const auto& task) {
        tryOnce(state, task);
        while (state.load(std::memory_order_acquire) != 2) std::this_thread::yield();
    };
    // Sorts block b unless another thread has taken it, then waits for it to be sorted. This thread asks
    // from the first block on and the workers sort from the last one back, so it seldom waits; when it
    // does, it spins rather than yield its processor.
    const auto takeBlock = [&](long b) {
        std::uint8_t expected = 0;
        if (sorted[std::size_t(b)].compare_exchange_strong(expected, 1, std::memory_order_relaxed))
            sortBlock(b);
    };
    const auto waitSorted = [&](long b, bool spin) {
        takeBlock(b);
        for (unsigned spins = 0; sorted[std::size_t(b)].load(std::memory_order_acquire) != 2; ++spins) {
            if (spin && spins < 16384)
                _mm_pause();
            else
                std::this_thread::yield();
        }
    };

    // The stroke normal nearest to a catch point, found by each worker for the catch points of the strands
    // it lays and kept while it lays (strands caught in one step share theirs).
    struct CatchNormals {
        std::unordered_map<PointKey, MVector, PointKeyHash> known;
        PointKey lastKey{MPoint()};
        MVector last;
        bool haveLast = false;
    };
    const auto catchNormalOf = [&](const MPoint& p, CatchNormals& normals) -> const MVector& {
        const PointKey key(p);
        if (normals.haveLast && key == normals.lastKey) return normals.last;
        auto found = normals.known.find(key);
        if (found == normals.known.end()) {
            MVector normal(0.0, 0.0, 0.0);
            stroke.nearest(p, normal);
            found = normals.known.emplace(key, normal).first;
        }
        normals.lastKey = key;
        normals.last = found->second;
        normals.haveLast = true;
        return normals.last;
    };

    // The targets on the trace at the lengths along it the strands reach, given to the vertices the trace
    // now grows past, and the trace's direction where it passes nearest to each strand's root target.
    // Every strand to lay gets the direction at its root target, which the lay does not move: the target
    // set at an earlier step, or the one asked now for its first vertex. Strands caught in one step share
    // that target; a strand the lay leaves unlaid does not use its direction.
    // The distinct directions in the order asked (three coordinates each, unset until written) and which
    // one each strand to lay got.
    const std::unique_ptr<double[]> directionTable(new double[m_order.size() * 3]);
    const std::unique_ptr<std::uint32_t[]> directionOf(new std::uint32_t[m_order.size()]);
    // 1: laid along the trace; 0: back to its catch pose (nothing of it is laid yet).
    std::vector<std::uint8_t> layered(m_order.size(), 0);
    // The host's questions in the order this thread asks them, planned a block at a time (in block order)
    // by whichever thread holds the plan: a length not asked before in the step (its answer is the next
    // distinct answer), the direction at a root target (the answer to a question of the step, or a target
    // kept from an earlier step; its direction is the next distinct direction), or the end of a block,
    // after which that block's strands have all their answers. The plan gives each question its answer's
    // place and each strand its direction's, so that this thread reads one run of questions and writes
    // one run of answers, and does nothing else between the host's calls.
    enum Asked : std::uint32_t {
        kAskLength = 0,
        kAskDirectionAtAnswer = 1,
        kAskDirectionAtKept = 2,
        kBlockAnswered = 3
    };
    struct Question {
        double length;
        std::uint32_t kind;
        std::uint32_t ref;
    };
    const std::unique_ptr<Question[]> questions(
        new Question[places + std::size_t(count) + std::size_t(blocks) + 1]);
    Counter plannedCounter, plannedBlocksCounter;
    std::atomic<long>& planned = plannedCounter.value;
    // How many blocks are planned, for the workers that plan only when the plan runs short.
    std::atomic<long>& plannedBlocks = plannedBlocksCounter.value;
    std::atomic<int> planToken{0};
    // How many blocks the plan is kept ahead of this thread's answers.
    constexpr long kPlanAhead = 8;
    // The plan's own state, read and written only by the thread holding the plan.
    struct Plan {
        explicit Plan(std::size_t expected) : atLength(expected) {}
        AnswerPlaces atLength;
        long nextBlock = 0;
        std::size_t size = 0;
        std::uint32_t distinct = 0;
        std::uint64_t lastKey = 0;
        std::uint32_t last = 0;
        bool haveLast = false;
        // Directions by where their root comes from: the answer to a question of the step, or a kept target.
        std::unordered_map<std::uint32_t, std::uint32_t> atAnswer;
        std::unordered_map<PointKey, std::uint32_t, PointKeyHash> atKept;
        std::uint32_t directionCount = 0;
        bool lastFromAnswer = false;
        std::uint32_t lastAnswer = 0;
        PointKey lastRootKey{MPoint()};
        std::uint32_t lastDirection = 0;
        bool haveLastRoot = false;
    };
    Plan plan{std::size_t(count)};
    const auto planBlock = [&](long b) {
        waitSorted(b, true);
        std::size_t first = std::size_t(b) * std::size_t(kBlock) * n;
        const long end = std::min(count, (b + 1) * kBlock);
        for (long k = b * kBlock; k < end; ++k) {
            const std::uint8_t from = rootFrom[std::size_t(k)];
            if (from == kNotLaid) continue;
            const std::uint32_t asks = askCount[std::size_t(k)];
            for (std::size_t j = first; j < first + asks; ++j) {
                // Neighbours in strand order often ask the same length: the last answer is tried first.
                const std::uint64_t key = bitsOf(askLength[j]);
                if (!plan.haveLast || key != plan.lastKey) {
                    bool isNew = false;
                    plan.last = plan.atLength.find(key, plan.distinct, isNew);
                    if (isNew) {
                        questions[plan.size++] = Question{askLength[j], kAskLength, plan.distinct};
                        ++plan.distinct;
                    }
                    plan.lastKey = key;
                    plan.haveLast = true;
                }
                answerOf[j] = plan.last;
            }
            const std::size_t asked = first;
            first += asks;
            if (from == kNoDirection) continue;
            // The block's strand to lay before this one had the same kept target, hence the last root.
            if (from == kRootAsBefore) {
                directionOf[std::size_t(k)] = plan.lastDirection;
                continue;
            }
            if (from == kRootAskedNow) {
                const std::uint32_t answer = answerOf[asked];
                if (!(plan.haveLastRoot && plan.lastFromAnswer && plan.lastAnswer == answer)) {
                    auto known = plan.atAnswer.find(answer);
                    if (known == plan.atAnswer.end()) {
                        questions[plan.size++] = Question{0.0, kAskDirectionAtAnswer, answer};
                        known = plan.atAnswer.emplace(answer, plan.directionCount++).first;
                    }
                    plan.lastDirection = known->second;
                    plan.lastFromAnswer = true;
                    plan.lastAnswer = answer;
                    plan.haveLastRoot = true;
                }
            } else {
                const PointKey rootKey(rootTarget[std::size_t(k)]);
                if (!(plan.haveLastRoot && !plan.lastFromAnswer && plan.lastRootKey == rootKey)) {
                    auto known = plan.atKept.find(rootKey);
                    if (known == plan.atKept.end()) {
                        questions[plan.size++] = Question{0.0, kAskDirectionAtKept, std::uint32_t(k)};
                        known = plan.atKept.emplace(rootKey, plan.directionCount++).first;
                    }
                    plan.lastDirection = known->second;
                    plan.lastFromAnswer = false;
                    plan.lastRootKey = rootKey;
                    plan.haveLastRoot = true;
                }
            }
            directionOf[std::size_t(k)] = plan.lastDirection;
        }
        questions[plan.size++] = Question{0.0, kBlockAnswered, std::uint32_t(end)};
        planned.store(long(plan.size), std::memory_order_release);
    };
    // Plans the next block unless another thread holds the plan: the first block not planned after it
    // (`blocks` once every block is planned), or -1 when the plan was held.
    const auto planNext = [&]() -> long {
        int expected = 0;
        if (!planToken.compare_exchange_strong(expected, 1, std::memory_order_acquire)) return -1;
        const long b = plan.nextBlock;
        if (b < blocks) {
            planBlock(b);
            plan.nextBlock = b + 1;
            plannedBlocks.store(b + 1, std::memory_order_relaxed);
        }
        planToken.store(0, std::memory_order_release);
        return std::min(b + 1, blocks);
    };
    // The host's questions, asked on this thread only, in the plan's order. When it runs out of planned
    // questions it plans the next block itself if no other thread is planning one.
    const auto ask = [&] {
        std::uint32_t answerCount = 0;
        std::uint32_t directionCount = 0;
        std::size_t i = 0;
        long done = 0;
        // The sleeping workers are woken about sixteen times a step, so that the strands of one part are
        // laid while the next part is asked.
        const long wakeEvery = std::max(kBlock, count / 16);
        long wakeAt = wakeEvery;
        while (done < count) {
            const std::size_t available = std::size_t(planned.load(std::memory_order_acquire));
            if (i == available) {
                if (planToken.load(std::memory_order_relaxed) == 0)
                    planNext();
                else
                    _mm_pause();
                continue;
            }
            for (; i < available; ++i) {
                const Question& q = questions[i];
                if (q.kind == kAskLength) {
                    const MPoint p = pointAtLength(trace, q.length);
                    double* to = answers.get() + std::size_t(answerCount++) * 4;
                    to[0] = p.x;
                    to[1] = p.y;
                    to[2] = p.z;
                    to[3] = p.w;
                } else if (q.kind == kBlockAnswered) {
                    done = long(q.ref);
                    answered.store(done, std::memory_order_release);
                    if (done >= wakeAt) {
                        wakeOne();
                        wakeAt = done + wakeEvery;
                    }
                } else {
                    MPoint root;
                    if (q.kind == kAskDirectionAtAnswer) {
                        const double* p = answers.get() + std::size_t(q.ref) * 4;
                        root = MPoint(p[0], p[1], p[2], p[3]);
                    } else {
                        root = rootTarget[q.ref];
                    }
                    double u = 0.0;
                    trace.closestPoint(root, &u, 1e-4, kTraceSpace, &status);
                    report(status, __LINE__);
                    MVector D = trace.tangent(u, kTraceSpace, &status);
                    report(status, __LINE__);
                    normalise(D);
                    double* to = directionTable.get() + std::size_t(directionCount++) * 3;
                    to[0] = D.x;
                    to[1] = D.y;
                    to[2] = D.z;
                }
            }
        }
        answered.store(count, std::memory_order_release);
        wakeAll();
    };
    const auto lay = [&](long k, CatchNormals& normals) {
        if (work[std::size_t(k)] != 2) return;
        const YMavoBrushStrand& record = m_records[m_order[std::size_t(k)]];
        YMavoBrushVertex* vertices = m_vertices.data() + std::size_t(m_order[std::size_t(k)]) * n;
        // The answers this thread's block got, given to the vertices they were asked for.
        const std::size_t first = askFrom[std::size_t(k)];
        for (std::size_t j = first; j < first + askCount[std::size_t(k)]; ++j) {
            const double* p = answers.get() + std::size_t(answerOf[j]) * 4;
            YMavoBrushVertex& vertex = vertices[askVertex[j]];
            vertex.target = MPoint(p[0], p[1], p[2], p[3]);
            vertex.state = 1;
        }
        YMavoStrand* s = f->strand(std::size_t(record.index));
        attachToSurface(s, record, vertices, n, stroke, catchNormalOf(record.catchPoint, normals), m,
                        inverse);
        layered[std::size_t(k)] = n >= 2 && anyBaseSet(vertices, n);
        if (!layered[std::size_t(k)]) {
            Yvec3<float>* v = s->vertices();
            for (std::size_t i = 1; i < n; ++i) v[i] = local(vertices[i - 1].restPosition, inverse);
        }
    };
    // The strands the step writes (laid, put back, or left as they were), in strand-index order, and where
    // each one's redo pose goes, found by one worker once the blocks are sorted: each strand's pose is
    // recorded by its worker as soon as it is final.
    std::vector<YMavoStrand*> changed;
    std::vector<std::uint32_t> changedAt(m_order.size(), 0);
    std::vector<YmMavoStrandPoses::Place> redoPlaces;
    bool redoInStep = false;
    std::atomic<int> planState{0};
    const auto planRedo = [&] {
        changed.reserve(m_order.size());
        for (long b = 0; b < blocks; ++b) {
            waitSorted(b, false);
            for (long k = b * kBlock; k < std::min(count, (b + 1) * kBlock); ++k) {
                if (!work[std::size_t(k)]) continue;
                changedAt[std::size_t(k)] = std::uint32_t(changed.size());
                changed.push_back(f->strand(std::size_t(m_records[m_order[std::size_t(k)]].index)));
            }
        }
        redoPlaces = m_redoPoses.place(*f, changed, true);
        redoInStep = redoPlaces.size() == changed.size();
        for (std::size_t j = 0; redoInStep && j < changed.size(); ++j)
            redoInStep = redoPlaces[j].strand == changed[j];
    };
    // A laid strand lifted off its base by the offset angle, blended with its catch pose by the opacity (and
    // the fall-off weight), then given back its segment lengths.
    const bool inWorld = !m.isidentity();
    const auto liftStrand = [&](long k, std::vector<Yvec3<float>>& segment,
                                std::vector<Yvec3<float>>& placed) {
        YMavoBrushStrand& record = m_records[m_order[std::size_t(k)]];
        const YMavoBrushVertex* vertices = m_vertices.data() + std::size_t(m_order[std::size_t(k)]) * n;
        YMavoStrand* s = f->strand(std::size_t(record.index));
        Yvec3<float>* v = s->vertices();
        // The lift at the first vertex, from how far along the trace the strand's root lies.
        const Yvec3<double> rootW = transformed(Yvec3<double>(v[0]), m);
        MVector E = MPoint(rootW.x, rootW.y, rootW.z) - vertices[0].target;
        const double e = E.length();
        normalise(E);
        const double s1 = n > 1 ? double(vertices[1].segmentLength) : 0.0;
        const double* d = directionTable.get() + std::size_t(directionOf[std::size_t(k)]) * 3;
        double x = (s1 * 1.0 + (E * MVector(d[0], d[1], d[2])) * e + m_reach + record.startLength) /
                   (double(n - 1) * s1 + m_traceLength + m_reach);
        if (x < 0.0) x = 0.01;
        const double p = std::pow(x, 0.3);
        const float h = float(0.01 * p + (1.0 - p) * m_offsetAngle);
        // A start bend of 0 or below bends from the first vertex: it is clamped before it becomes a count.
        const float span = float(n - 1) * m_startBend;
        unsigned long K = span >= 1.0f ? (unsigned long)span : 0ul;
        if (K == 0) K = 1;
        const double G = std::log(double(vertices[1].segmentLength) * double(K) + 1.0);
        for (std::size_t i = 1; i < n; ++i) {
            const float lift =
                float(std::log(double(vertices[1].segmentLength) * double(i) + 1.0) * (double(h) / G));
            v[i] = local(vertices[i - 1].layerBase + vertices[i - 1].layerNormal * lift, inverse);
        }
        for (std::size_t i = 1; i < n; ++i) {
            const float o = m_opacity * m_opacityRamp.getValue(float(i) / float(n - 1));
            v[i] = local(vertices[i - 1].restPosition, inverse) * (1.0f - o) + v[i] * o;
        }
        const double weight = weights[std::size_t(k)];
        if (weight > record.maxWeight) record.maxWeight = weight;
        if (m_fallOff != 0.0) {
            const float w = float(record.maxWeight);
            for (std::size_t i = 1; i < n; ++i)
                v[i] = local(vertices[i - 1].restPosition, inverse) * (1.0f - w) + v[i] * w;
        }
        if (inWorld) {
            // The segment lengths are the world ones the strand was caught with: they are given back in
            // the world, so that a groom under a scale keeps its strands' lengths.
            placed[0] = world(v[0], m);
            for (std::size_t i = 1; i < n; ++i) placed[i] = world(v[i], m);
            for (std::size_t i = 1; i < n; ++i)
                segment[i] =
                    (placed[i] - placed[i - 1]) / ((placed[i] - placed[i - 1]).length() + Ymath<float>::Min);
            for (std::size_t i = 1; i < n; ++i)
                placed[i] = placed[i - 1] + segment[i] * vertices[i].segmentLength;
            for (std::size_t i = 1; i < n; ++i) v[i] = local(placed[i], inverse);
            return;
        }
        for (std::size_t i = 1; i < n; ++i)
            segment[i] = (v[i] - v[i - 1]) / ((v[i] - v[i - 1]).length() + Ymath<float>::Min);
        for (std::size_t i = 1; i < n; ++i) v[i] = v[i - 1] + segment[i] * vertices[i].segmentLength;
    };
#pragma omp parallel
    {
        std::vector<Yvec3<float>> segment(n), placed(inWorld ? n : 0);
        CatchNormals normals;
        if (omp_get_thread_num() == 0) {
            ask();
        } else if (omp_get_thread_num() == 1) {
            // One worker plans the questions ahead of this thread, block by block, and no more than a few
            // blocks ahead of its answers: a planner further ahead gives its processor up, so that on a
            // busy machine it does not keep this thread from a processor they share.
            // How far the plan has got is read from the shared count: the waiting workers plan blocks too.
            for (;;) {
                const long next = plannedBlocks.load(std::memory_order_relaxed);
                if (next >= blocks) break;
                if (next - answered.load(std::memory_order_relaxed) / kBlock > kPlanAhead) {
                    std::this_thread::yield();
                    continue;
                }
                if (planNext() < 0) _mm_pause();
            }
        } else {
            tryOnce(undoState, storeUndo);
            for (;;) {
                const long b = blocks - 1 - fromLast.fetch_add(1, std::memory_order_relaxed);
                if (b < 0) break;
                takeBlock(b);
            }
        }
        runOnce(planState, planRedo);
        runOnce(undoState, storeUndo);
        // Laid a few strands at a time, so that the strands of the last block answered are shared out
        // and the step ends soon after its last question.
        constexpr long kLay = 4;
        for (;;) {
            const long first = nextBlock.fetch_add(kLay, std::memory_order_relaxed);
            if (first >= count) break;
            const long last = std::min(first + kLay, count);
            while (answered.load(std::memory_order_acquire) < last) {
                // On a busy machine the planning worker is often off its processor for longer than the
                // plan lasts, and the calling thread would plan for itself between its questions: a worker
                // waiting for answers plans the next block instead when the plan runs short. The plan
                // is the same whichever thread makes it (one holder at a time, in block order).
                const long planAt = plannedBlocks.load(std::memory_order_relaxed);
                if (planAt < blocks &&
                    planAt - answered.load(std::memory_order_relaxed) / kBlock < kPlanAhead / 2 &&
                    planToken.load(std::memory_order_relaxed) == 0)
                    planNext();
                else
                    waitAnswered(last);
            }
            for (long k = first; k < last; ++k) {
                lay(k, normals);
                if (layered[std::size_t(k)]) liftStrand(k, segment, placed);
                if (redoInStep && work[std::size_t(k)])
                    m_redoPoses.write(redoPlaces[changedAt[std::size_t(k)]], n);
            }
        }
    }
    // The edit batch's close reads every written strand's record (its index) on this thread, while the
    // workers were the last to read them: they are all fetched in one pass first, so that the close does
    // not wait on each in turn.
    for (const YMavoStrand* s : changed) __builtin_prefetch(s);
    f->stopUpdatingStrands(changed, YMavoFur::PositionsChanged);
    // Every strand the step re-laid gets its redo pose, not only those found under the brush now.
    if (!redoInStep) storeRedoStrandPose(changed);
    return MS::kSuccess;
}
