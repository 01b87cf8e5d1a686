#include "vertcopy/maya/YmVertCopyNode.h"

#include <maya/MArrayDataBuilder.h>
#include <maya/MArrayDataHandle.h>
#include <maya/MDataBlock.h>
#include <maya/MDataHandle.h>
#include <maya/MDoubleArray.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnDoubleArrayData.h>
#include <maya/MFnEnumAttribute.h>
#include <maya/MFnGenericAttribute.h>
#include <maya/MFnIntArrayData.h>
#include <maya/MFnMatrixAttribute.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnTypedAttribute.h>
#include <maya/MIntArray.h>
#include <maya/MMatrix.h>
#include <maya/MPlug.h>
#include <maya/MString.h>
#include <orvo/Yhmat3.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "vertcopy/YmVertMatch.h"
#include "vertcopy/maya/YmVertAccess.h"

namespace ymVertCopy {

MTypeId ymVertCopyNode::id(0x101A, 0x40);
MObject ymVertCopyNode::numSource;
MObject ymVertCopyNode::iSourceGeo;
MObject ymVertCopyNode::iSourceUVSet;
MObject ymVertCopyNode::iSourceComp;
MObject ymVertCopyNode::iSourceMat;
MObject ymVertCopyNode::iSourceInv;
MObject ymVertCopyNode::iSourceW;
MObject ymVertCopyNode::iSourceW0;
MObject ymVertCopyNode::iSourceW1;
MObject ymVertCopyNode::iSourceRel;
MObject ymVertCopyNode::iSourceTopo;
MObject ymVertCopyNode::vertMap;
MObject ymVertCopyNode::vertMapLen;
MObject ymVertCopyNode::iDrivenGeo;
MObject ymVertCopyNode::iDrivenUVSet;
MObject ymVertCopyNode::iDrivenComp;
MObject ymVertCopyNode::iDrivenW;
MObject ymVertCopyNode::iDrivenW0;
MObject ymVertCopyNode::iDrivenW1;
MObject ymVertCopyNode::oDrivenGeo;

namespace {

// Elements whose logical index is a source number; a broken connection deletes the element.
void perSource(MFnAttribute& fn) {
    fn.setArray(true);
    fn.setDisconnectBehavior(MFnAttribute::kDelete);
}

MObject geometry(const char* name, const char* brief) {
    MFnGenericAttribute g;
    MObject a = g.create(name, brief);
    g.addDataAccept(MFnData::kMesh);
    g.addDataAccept(MFnData::kNurbsCurve);
    g.addDataAccept(MFnData::kNurbsSurface);
    return a;
}

// The logical indices below n at which a source geometry is connected, ascending. numSource is the
// user's to set, up to any int, and a source without geometry is skipped anyway: the per-source
// tables hold one entry per connected source, not one per number below numSource.
std::vector<unsigned> connectedSources(MDataBlock& data, int n) {
    std::vector<unsigned> indices;
    if (n <= 0) return indices;
    MArrayDataHandle a = data.inputArrayValue(ymVertCopyNode::iSourceGeo);
    for (unsigned k = 0, c = a.elementCount(); k < c; ++k, a.next())
        if (a.elementIndex() < unsigned(n)) indices.push_back(a.elementIndex());
    std::sort(indices.begin(), indices.end());
    indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
    return indices;
}

// Visits the elements of attr whose logical index is among the sources, with that source's table slot.
template <class Visit>
void forSourceElements(MDataBlock& data, const MObject& attr, const std::vector<unsigned>& sources,
                       Visit visit) {
    MArrayDataHandle a = data.inputArrayValue(attr);
    for (unsigned k = 0, c = a.elementCount(); k < c; ++k, a.next()) {
        const auto at = std::lower_bound(sources.begin(), sources.end(), a.elementIndex());
        if (at != sources.end() && *at == a.elementIndex())
            visit(size_t(at - sources.begin()), a.inputValue());
    }
}

// out[slot] = element i, for the sources.
void _getdoubles(double* out, MDataBlock& data, const MObject& attr, const std::vector<unsigned>& sources) {
    forSourceElements(data, attr, sources, [&](size_t slot, MDataHandle h) { out[slot] = h.asDouble(); });
}

// mats[slot] = mats[slot] * element i, for the sources.
void _getimat(Yhmat3<double>* mats, MDataBlock& data, const MObject& attr,
              const std::vector<unsigned>& sources) {
    forSourceElements(data, attr, sources, [&](size_t slot, MDataHandle h) {
        const MMatrix& m = h.asMatrix();
        Yhmat3<double> e;
        for (int r = 0; r < 4; ++r)
            for (int col = 0; col < 4; ++col) e(r, col) = m(r, col);
        mats[slot].assign_prod(mats[slot], e);
    });
}

void _getshorts(int16_t* out, MDataBlock& data, const MObject& attr, const std::vector<unsigned>& sources) {
    forSourceElements(data, attr, sources, [&](size_t slot, MDataHandle h) { out[slot] = h.asShort(); });
}

// Element i of an array attribute, or a null handle's object when it has none.
bool element(MDataBlock& data, const MObject& attr, unsigned i, MDataHandle& out) {
    MArrayDataHandle a = data.inputArrayValue(attr);
    if (!a.jumpToElement(i)) return false;
    out = a.inputValue();
    return true;
}

MDoubleArray doublesOf(MDataHandle h) {
    MObject d = h.data();
    if (d.isNull() || !d.hasFn(MFn::kDoubleArrayData)) return MDoubleArray();
    return MFnDoubleArrayData(d).array();
}

MIntArray intsOf(MDataHandle h) {
    MObject d = h.data();
    if (d.isNull() || !d.hasFn(MFn::kIntArrayData)) return MIntArray();
    return MFnIntArrayData(d).array();
}

// A vertex's weight between the two scales by its map entry. One that is not finite (a NaN scale or map
// entry, or scales whose difference overflows) counts as no weight: it would make the vertex NaN.
double weight(double w0, double w1, const MDoubleArray& map, int k) {
    const double w = unsigned(k) < map.length() ? w0 + (w1 - w0) * map[unsigned(k)] : w1;
    return std::isfinite(w) ? w : 0.0;
}

}  // namespace

void* ymVertCopyNode::creator() {
    return new ymVertCopyNode;
}

MStatus ymVertCopyNode::initialize() {
    MFnNumericAttribute n;
    MFnTypedAttribute t;
    MFnMatrixAttribute m;
    MFnEnumAttribute e;

    numSource = n.create("numSource", "ns", MFnNumericData::kInt, 0);
    n.setKeyable(true);
    n.setMin(0);
    addAttribute(numSource);

    iSourceGeo = geometry("iSourceGeo", "isg");
    {
        MFnGenericAttribute g(iSourceGeo);
        perSource(g);
        g.setStorable(false);
        g.setCached(false);
    }
    addAttribute(iSourceGeo);

    iSourceUVSet = t.create("iSourceUVSet", "iss", MFnData::kString);
    perSource(t);
    t.setHidden(true);
    addAttribute(iSourceUVSet);

    iSourceComp = t.create("iSourceComp", "isc", MFnData::kIntArray);
    perSource(t);
    t.setHidden(true);
    addAttribute(iSourceComp);

    iSourceMat = m.create("iSourceMat", "ism", MFnMatrixAttribute::kDouble);
    perSource(m);
    m.setStorable(false);
    addAttribute(iSourceMat);

    iSourceInv = m.create("iSourceInv", "isi", MFnMatrixAttribute::kDouble);
    perSource(m);
    m.setStorable(false);
    addAttribute(iSourceInv);

    iSourceW = t.create("iSourceW", "isw", MFnData::kDoubleArray);
    perSource(t);
    t.setStorable(false);
    t.setCached(false);
    addAttribute(iSourceW);

    iSourceW0 = n.create("iSourceW0", "isw0", MFnNumericData::kDouble, 0.0);
    perSource(n);
    n.setKeyable(true);
    n.setSoftMin(0);
    n.setSoftMax(1);
    addAttribute(iSourceW0);

    iSourceW1 = n.create("iSourceW1", "isw1", MFnNumericData::kDouble, 1.0);
    perSource(n);
    n.setKeyable(true);
    n.setSoftMin(0);
    n.setSoftMax(1);
    addAttribute(iSourceW1);

    iSourceRel = n.create("iSourceRel", "isr", MFnNumericData::kDouble, 0.0);
    perSource(n);
    n.setKeyable(true);
    n.setMin(0);
    n.setMax(1);
    addAttribute(iSourceRel);

    iSourceTopo = e.create("iSourceTopo", "ist", 0);
    e.addField("Map", 0);
    e.addField("Match", 1);
    e.addField("CompMatch", 2);
    e.addField("ByUV", 3);
    perSource(e);
    addAttribute(iSourceTopo);

    vertMap = t.create("vertMap", "vm", MFnData::kIntArray);
    perSource(t);
    t.setHidden(true);
    addAttribute(vertMap);

    vertMapLen = n.create("vertMapLen", "vml", MFnNumericData::kInt, 0);
    perSource(n);
    n.setHidden(true);
    n.setWritable(false);
    n.setStorable(false);
    n.setCached(false);
    n.setMin(0);
    addAttribute(vertMapLen);

    iDrivenGeo = geometry("iDrivenGeo", "idg");
    addAttribute(iDrivenGeo);

    iDrivenUVSet = t.create("iDrivenUVSet", "ids", MFnData::kString);
    perSource(t);
    t.setHidden(true);
    addAttribute(iDrivenUVSet);

    iDrivenComp = t.create("iDrivenComp", "idc", MFnData::kIntArray);
    perSource(t);
    t.setHidden(true);
    addAttribute(iDrivenComp);

    iDrivenW = t.create("iDrivenW", "idw", MFnData::kDoubleArray);
    t.setStorable(false);
    t.setCached(false);
    t.setDisconnectBehavior(MFnAttribute::kReset);
    addAttribute(iDrivenW);

    iDrivenW0 = n.create("iDrivenW0", "idw0", MFnNumericData::kDouble, 0.0);
    n.setKeyable(true);
    n.setSoftMin(0);
    n.setSoftMax(1);
    addAttribute(iDrivenW0);

    iDrivenW1 = n.create("iDrivenW1", "idw1", MFnNumericData::kDouble, 1.0);
    n.setKeyable(true);
    n.setSoftMin(0);
    n.setSoftMax(1);
    addAttribute(iDrivenW1);

    oDrivenGeo = geometry("oDrivenGeo", "odg");
    {
        MFnGenericAttribute g(oDrivenGeo);
        g.setWritable(false);
        g.setStorable(false);
        g.setCached(false);
    }
    addAttribute(oDrivenGeo);

    for (const MObject* a : {&state, &numSource, &iSourceGeo, &iSourceMat, &iSourceInv, &iSourceW, &iSourceW0,
                             &iSourceW1, &iSourceRel, &iSourceTopo, &vertMap, &iDrivenGeo, &iDrivenW, &iDrivenW0,
                             &iDrivenW1})
        attributeAffects(*a, oDrivenGeo);
    attributeAffects(numSource, vertMapLen);
    attributeAffects(vertMap, vertMapLen);
    return MStatus::kSuccess;
}

void ymVertCopyNode::postConstructor() {
    MPlug(thisMObject(), state).setKeyable(true);
}

MStatus ymVertCopyNode::connectionMade(const MPlug& plug, const MPlug& otherPlug, bool asSrc) {
    const MObject a = plug.attribute();
    if (!asSrc && (a == iSourceW0 || a == iSourceW1 || a == iDrivenW0 || a == iDrivenW1)) {
        MObject other = otherPlug.attribute();
        if (other.hasFn(MFn::kNumericAttribute)) {
            MFnNumericAttribute fn(other);
            const MString name = fn.name();
            const char* s = name.asChar();
            if (name.length() == 14 && std::strncmp(s, "ymVertCopy", 10) == 0 &&
                (std::strncmp(s + 10, "Src", 3) == 0 || std::strncmp(s + 10, "Drv", 3) == 0) &&
                (s[13] == '0' || s[13] == '1')) {
                if (!fn.hasSoftMin()) fn.setSoftMin(0);
                if (!fn.hasSoftMax()) fn.setSoftMax(1);
            }
        }
    }
    return MStatus::kUnknownParameter;
}

MStatus ymVertCopyNode::compute(const MPlug& plug, MDataBlock& data) {
    if (plug == oDrivenGeo) return p_computeGeometry(data);
    if (plug.attribute() == vertMapLen && plug.isElement()) {
        MDataHandle out = data.outputValue(plug);
        out.set(p_vertMapLength(data, plug.logicalIndex()));
        out.setClean();
        return MStatus::kSuccess;
    }
    if (plug == vertMapLen) {
        // The lengths pulled whole (a getAttr of the array, a connection of the whole array) are each
        // element's as its own pull gives it: left to the host, the array would be marked clean with
        // nothing written, and each length read after it would be 0 or an earlier map's. Its elements are
        // those the maps and the lengths hold, not one per source a typed count may ask for.
        std::vector<unsigned> indices;
        for (const MObject* attr : {&vertMap, &vertMapLen}) {
            MArrayDataHandle held =
                attr == &vertMap ? data.inputArrayValue(*attr) : data.outputArrayValue(*attr);
            for (unsigned k = 0, count = held.elementCount(); k < count; ++k)
                if (held.jumpToArrayElement(k)) indices.push_back(held.elementIndex());
        }
        std::sort(indices.begin(), indices.end());
        indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
        MArrayDataHandle lengths = data.outputArrayValue(vertMapLen);
        MArrayDataBuilder builder = lengths.builder();
        for (unsigned i : indices) builder.addElement(i).set(p_vertMapLength(data, i));
        lengths.set(builder);
        lengths.setAllClean();
        return MStatus::kSuccess;
    }
    return MStatus::kUnknownParameter;
}

// The entries of source i's vertex map, 0 past the source count or without a map.
int ymVertCopyNode::p_vertMapLength(MDataBlock& data, unsigned i) {
    const int n = data.inputValue(numSource).asInt();
    MDataHandle h;
    if (i < unsigned(n > 0 ? n : 0) && element(data, vertMap, i, h)) return int(intsOf(h).length());
    return 0;
}

MStatus ymVertCopyNode::p_computeGeometry(MDataBlock& data) {
    const int n = data.inputValue(numSource).asInt();
    MDataHandle out = data.outputValue(oDrivenGeo);
    MDataHandle in = data.inputValue(iDrivenGeo);
    const MFnData::Type kind = in.type();
    if (kind == MFnData::kMesh || kind == MFnData::kNurbsCurve || kind == MFnData::kNurbsSurface) out.copy(in);
    const auto done = [&]() {
        out.setClean();
        return MStatus::kSuccess;
    };
    if (n <= 0 || data.inputValue(state).asShort() == 1) return done();

    const double b0 = data.inputValue(iDrivenW0).asDouble();
    const double b1 = data.inputValue(iDrivenW1).asDouble();
    const MDoubleArray dmap = doublesOf(data.inputValue(iDrivenW));
    const unsigned L = dmap.length();
    if (b1 == 0 && (L == 0 || b0 == 0)) return done();

    const MDataHandle& inRead = in;
    const vertacc_t input(inRead);
    vertacc_t output(out);
    if (!output.isvalid()) return done();
    const int D = output.nvert;

    // Touched vertices, linked through their entries: -1 untouched, -2 the end of the list.
    std::unique_ptr<int[]> links(new int[size_t(D)]);
    for (int k = 0; k < D; ++k) links[size_t(k)] = -1;
    int head = -2;

    const std::vector<unsigned> sources = connectedSources(data, n);
    const size_t count = sources.size();
    std::vector<Yhmat3<double>> T(count);
    std::vector<double> a0(count, 0.0), a1(count, 1.0), rel(count, 0.0);
    std::vector<int16_t> topo(count, 0);
    _getimat(T.data(), data, iSourceMat, sources);
    _getimat(T.data(), data, iSourceInv, sources);
    _getdoubles(a0.data(), data, iSourceW0, sources);
    _getdoubles(a1.data(), data, iSourceW1, sources);
    _getdoubles(rel.data(), data, iSourceRel, sources);
    _getshorts(topo.data(), data, iSourceTopo, sources);

    for (size_t slot = 0; slot < count; ++slot) {
        const int i = int(sources[slot]);
        if (a0[slot] == 0 && a1[slot] == 0) continue;
        MDataHandle h;
        MDoubleArray M;
        if (element(data, iSourceW, unsigned(i), h)) M = doublesOf(h);
        if (a1[slot] == 0 && M.length() == 0) continue;
        const bool match = topo[slot] == 1;
        MIntArray map;
        if (!match) {
            if (!element(data, vertMap, unsigned(i), h)) continue;
            map = intsOf(h);
            if (map.length() == 0) continue;
        }
        MDataHandle geo;
        if (!element(data, iSourceGeo, unsigned(i), geo)) continue;
        const MDataHandle& geoRead = geo;
        const vertacc_t source(geoRead);
        if (!source.isvalid()) continue;
        const int S = source.nvert;
        const Yhmat3<double>& m = T[slot];
        const bool useT = !m.isidentity();
        const double r_ = rel[slot];

        const auto drive = [&](int s, int t) {
            const double f = weight(a0[slot], a1[slot], M, s);
            if (f == 0) return;
            Yvec3<double> p;
            source.getvertex(p, s);
            if (useT) p *= m;
            Yvec3<double> np;
            if (r_ > 0) {
                Yvec3<double> q, r;
                output.getvertex(q, t);
                input.getvertex(r, t);
                if (r_ < 1) {
                    const double g = 1 - r_;
                    r = r * (1 - g) + q * g;
                }
                np = q + (p - r) * f;
            } else if (f != 1) {
                Yvec3<double> q;
                output.getvertex(q, t);
                const double g = 1 - f;
                np = p * (1 - g) + q * g;
            } else {
                np = p;
            }
            output.setvertex(np, t);
            if (links[size_t(t)] == -1) {
                links[size_t(t)] = head;
                head = t;
            }
        };
        if (match) {
            for (int k = 0; k < S && k < D; ++k) drive(k, k);
        } else {
            forEachMapPair(&map[0], map.length(), S, D, drive);
        }
    }

    if (head != -2 && ((L > 0 && b0 != 1) || b1 != 1)) {
        for (int t = head; t != -2; t = links[size_t(t)]) {
            const double e = weight(b0, b1, dmap, t);
            if (e == 1) continue;
            Yvec3<double> q, r;
            output.getvertex(q, t);
            input.getvertex(r, t);
            const double g = 1 - e;
            output.setvertex(r * g + q * (1 - g), t);
        }
    }
    return done();
}

}  // namespace ymVertCopy
