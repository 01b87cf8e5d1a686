// The bind operation of the vertex-copy command, its control attributes, and the bind pass that
// computes each source's correspondence (by position, index or UV) and stores it on the node.
// Every scene change goes through the command's undo records or its change list.

#include <maya/MDGModifier.h>
#include <maya/MDagPath.h>
#include <maya/MDoubleArray.h>
#include <maya/MFnAttribute.h>
#include <maya/MFnComponent.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnDoubleArrayData.h>
#include <maya/MFnDoubleIndexedComponent.h>
#include <maya/MFnIntArrayData.h>
#include <maya/MFnMatrixData.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnSingleIndexedComponent.h>
#include <maya/MFnTypedAttribute.h>
#include <maya/MIOStream.h>
#include <maya/MIntArray.h>
#include <maya/MMatrix.h>
#include <maya/MPlugArray.h>
#include <yfrange/Yfrange.h>

#include <cstdio>
#include <vector>

#include "vertcopy/YmVertUV.h"
#include "vertcopy/maya/YmVertAccess.h"
#include "vertcopy/maya/YmVertCopyCmd.h"
#include "vertcopy/maya/YmVertCopyNode.h"

namespace ymVertCopy {

namespace {

using Node = ymVertCopyNode;

MPlug firstSource(const MPlug& p) {
    MPlugArray in;
    if (p.isNull() || !p.connectedTo(in, true, false) || in.length() == 0) return MPlug();
    return in[0];
}

bool wholeComponent(const MObject& comp, int nvert) {
    if (comp.isNull()) return true;
    MFnComponent fc(comp);
    return fc.isComplete() || (nvert > 0 && fc.elementCount() >= nvert);
}

int accessorCount(const MPlug& outplug, int* nvcv = nullptr) {
    if (outplug.isNull()) return 0;
    MObject data = outplug.asMObject();
    if (data.isNull()) return 0;
    vertacc_t acc(data);
    if (nvcv) *nvcv = acc.nvcv;
    return acc.isvalid() ? acc.nvert : 0;
}

// The matrix value of an element with an incoming connection; false without one.
bool connectedMatrix(Yhmat3<double>& out, const MObject& node, const MObject& attr, unsigned j) {
    MPlug e = MPlug(node, attr).elementByLogicalIndex(j);
    if (firstSource(e).isNull()) return false;
    MObject d = e.asMObject();
    if (d.isNull()) return false;
    const MMatrix m = MFnMatrixData(d).matrix();
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) out(r, c) = m(r, c);
    return true;
}

void accessorBounds(Ybbox3<double>& box, const vertacc_t& acc, const Yhmat3<double>* m) {
    std::vector<Yvec3<double>> pts(size_t(acc.nvert > 0 ? acc.nvert : 0));
    for (int k = 0; k < acc.nvert; ++k) acc.getvertex(pts[size_t(k)], k);
    _calcbounds(box, makeRecords(pts.data(), int(pts.size()), m));
}

std::vector<vert_t> accessorRecords(const vertacc_t& acc, const Yhmat3<double>* m) {
    std::vector<Yvec3<double>> pts(size_t(acc.nvert > 0 ? acc.nvert : 0));
    for (int k = 0; k < acc.nvert; ++k) acc.getvertex(pts[size_t(k)], k);
    return makeRecords(pts.data(), int(pts.size()), m);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Control attributes

bool ymVertCopyCmd::_adddoubleattr(MPlug& plug, const MDagPath& shape, const char* name, double value, bool create) {
    plug = _quietfindplug(shape, name);
    if (plug.isNull()) {
        if (!create) return false;
        MFnNumericAttribute fn;
        MObject attr = fn.create(name, "", MFnNumericData::kDouble, value);
        fn.setSoftMin(0);
        fn.setSoftMax(1);
        fn.setKeyable(true);
        undoredo.addattribute(shape, attr, 0);
        plug = MPlug(shape.node(), attr);
        return !plug.isNull();
    }
    const MObject a = plug.attribute();
    MFnAttribute fa(a);
    if (!plug.isArray() && !plug.isCompound() && (a.hasFn(MFn::kNumericAttribute) || a.hasFn(MFn::kUnitAttribute)) &&
        fa.isReadable() && fa.isConnectable())
        return true;
    const MString text = "Ignoring incompatible " + plug.info();
    std::clog << text.asChar() << "\n";
    displayWarning(text);
    return false;
}

bool ymVertCopyCmd::_adddoublemapattr(MPlug& plug, const MDagPath& shape, const char* name) {
    geoinfo_t info;
    info.deriveinfo(shape, false);
    const MPlug bcx = MFnDagNode(shape).findPlug("bcx", true);
    if (!bcx.isNull()) (void)bcx.asInt();
    const int n = accessorCount(info.outplug);
    plug = _quietfindplug(shape, name);
    const auto ones = [](int count) {
        MDoubleArray a;
        for (int k = 0; k < count; ++k) a.append(1.0);
        return a;
    };
    if (plug.isNull()) {
        MFnTypedAttribute fn;
        MFnDoubleArrayData empty;
        MObject attr = fn.create(name, "", MFnData::kDoubleArray, empty.create());
        undoredo.addattribute(shape, attr, 0);
        plug = MPlug(shape.node(), attr);
        if (plug.isNull()) return false;
        if (n >= 1) {
            MFnDoubleArrayData d;
            plug.setMObject(d.create(ones(n)));
        }
        return true;
    }
    const MObject a = plug.attribute();
    MFnAttribute fa(a);
    bool usable = !plug.isArray() && !plug.isCompound() && a.hasFn(MFn::kTypedAttribute) && fa.isReadable() &&
                  fa.isConnectable();
    if (usable) usable = MFnTypedAttribute(a).attrType() == MFnData::kDoubleArray;
    if (!usable) {
        const MString text = "Ignoring incompatible " + plug.info();
        std::clog << text.asChar() << "\n";
        displayWarning(text);
        return false;
    }
    if (n < 1) return true;
    MObject old = plug.asMObject();
    MDoubleArray values;
    if (!old.isNull() && old.hasFn(MFn::kDoubleArrayData)) values = MFnDoubleArrayData(old).array();
    if (int(values.length()) == n && !old.isNull()) return true;
    MDoubleArray grown = ones(n);
    for (unsigned k = 0; k < values.length() && k < unsigned(n); ++k) grown[k] = values[k];
    MFnDoubleArrayData d;
    MObject data = d.create(grown);
    _changeobj(shape, name, data);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Bind

MStatus ymVertCopyCmd::p_bind(MSelectionList& geo, const bindargs_t& a) {
    MString sourceuv = a.byuv ? a.sourceuvset : MString();
    MString drivenuv = a.byuv ? a.drivenuvset : MString();
    MDagPath sourcemat, drivenmat;
    if (a.hassourcemat && !_seltransform(sourcemat, a.sourcemat)) {
        undoable = false;
        return MStatus::kFailure;
    }
    if (a.hasdrivenmat && !_seltransform(drivenmat, a.drivenmat)) {
        undoable = false;
        return MStatus::kFailure;
    }
    if (geo.length() < 2) {
        displayError("Select or specify source and driven geometry");
        undoable = false;
        return MStatus::kFailure;
    }
    MDagPath driven;
    MObject dcomp;
    geo.getDagPath(geo.length() - 1, driven, dcomp);
    geoinfo_t dinfo;
    dinfo.deriveinfo(driven, true);
    if (dinfo.inplug.isNull()) {
        displayError("Select a standard Maya geomtry shape for the driven shape");
        undoable = false;
        return MStatus::kFailure;
    }
    MFnDagNode drivenFn(driven);
    (void)drivenFn.findPlug("bcx", true).asInt();
    if (wholeComponent(dcomp, accessorCount(dinfo.outplug))) dcomp = MObject();

    MObject node;
    const MPlug upstream = firstSource(dinfo.inplug);
    if (!upstream.isNull() && MFnDependencyNode(upstream.node()).typeId() == Node::id) {
        node = upstream.node();
    } else {
        MFnDependencyNode nodeFn;
        node = nodeFn.create(Node::id);
        const int suffix = undoredo_t::numericsuffix(nodeFn.name());
        undoredo.savedependnode(nodeFn);

        MObject parent = driven.transform();
        char buf[64];
        std::snprintf(buf, sizeof buf, "_before_vertcopy%d_", suffix);
        MFnDagNode copyFn;
        MObject copy = copyFn.create(MString(dinfo.nodetype), drivenFn.name() + buf, parent);
        MDagPath copyPath;
        MDagPath::getAPathTo(copy, copyPath);
        undoredo.savedagpath(copyPath);
        geoinfo_t cinfo;
        cinfo.deriveinfo(copyPath, true);
        copyFn.findPlug("io", true).setBool(true);

        if (!upstream.isNull()) {
            undoredo.disconnect(upstream, dinfo.inplug, 1);
            undoredo.connect(upstream, cinfo.inplug, 1);
        } else if (dinfo.type == MFn::kMesh) {
            drivenpath = driven;
            copypath = copyPath;
            MDGModifier m;
            m.connect(dinfo.outplug, cinfo.inplug);
            m.doIt();
            // Reading the bounding box evaluates the copy in Maya; its geometry output is read as
            // well, so that the copy has pulled its input before the connection goes.
            (void)copyFn.findPlug("bcx", true).asInt();
            (void)cinfo.outplug.asMObject();
            m.undoIt();
        } else {
            cinfo.inplug.setMObject(dinfo.outplug.asMObject());
        }
        undoredo.connect(cinfo.outplug, MPlug(node, Node::iDrivenGeo), 1);
        undoredo.connect(MPlug(node, Node::oDrivenGeo), dinfo.inplug, 1);

        const MPlug layer = firstSource(drivenFn.findPlug("do", true));
        if (!layer.isNull() && layer.node().hasFn(MFn::kDisplayLayer))
            undoredo.connectonly(layer, copyFn.findPlug("do", true), 1);
        const MPlug rob = firstSource(drivenFn.findPlug("rob", true));
        if (!rob.isNull() && rob.node().hasFn(dinfo.type)) undoredo.connect(rob, copyFn.findPlug("rob", true), 1);

        for (const char* const* at = dinfo.attrs; at && *at; ++at) {
            MPlug from = drivenFn.findPlug(*at, true), to = copyFn.findPlug(*at, true);
            if (from.isNull() || to.isNull()) continue;
            to.setDouble(from.asDouble());
        }

        MPlugArray sets;
        MPlug iog = drivenFn.findPlug("iog", true).elementByLogicalIndex(driven.instanceNumber());
        if (iog.connectedTo(sets, false, true)) {
            for (unsigned k = 0; k < sets.length(); ++k) {
                MObject set = sets[k].node();
                if (!set.hasFn(MFn::kSet)) continue;
                MPlugArray parts;
                MPlug pa = MFnDependencyNode(set).findPlug("pa", true);
                bool render = false;
                if (!pa.isNull() && pa.connectedTo(parts, false, true))
                    for (unsigned q = 0; q < parts.length(); ++q)
                        render = render || (parts[q].node().hasFn(MFn::kPartition) &&
                                            MFnDependencyNode(parts[q].node()).name() == "renderPartition");
                if (!render) continue;
                int hint = -2;
                undoredo.connectset(copyPath, set, hint, 2);
                break;
            }
        }
    }

    MObject geoAttr = Node::iSourceGeo;
    const int numSource = MPlug(node, Node::numSource).asInt();
    int next = numSource;
    MDagPathArray connected;
    MIntArray bound;
    for (unsigned e = 0; e + 1 < geo.length(); ++e) {
        MDagPath source;
        MObject scomp;
        geo.getDagPath(e, source, scomp);
        bool seen = false;
        for (unsigned q = 0; q < connected.length(); ++q) seen = seen || connected[q] == source;
        if (seen) continue;
        geoinfo_t sinfo;
        sinfo.deriveinfo(source, false);
        MFnDagNode sourceFn(source);
        const MPlug sbcx = sourceFn.findPlug("bcx", true);
        if (!sbcx.isNull()) (void)sbcx.asInt();
        if (wholeComponent(scomp, accessorCount(sinfo.outplug))) scomp = MObject();

        int o = _findindex(source.node(), node, geoAttr, numSource);
        if (o >= numSource) {
            undoredo.connectonly(sinfo.outplug, MPlug(node, Node::iSourceGeo).elementByLogicalIndex(unsigned(next)), 1);
            connected.append(source);
            o = next++;
        }
        const unsigned oi = unsigned(o);
        MPlug mat = MPlug(node, Node::iSourceMat).elementByLogicalIndex(oi);
        if (a.sourcelocal || sinfo.osplug) {
            undoredo.disconnect(mat, 1);
        } else {
            MDagPath t = a.hassourcemat ? sourcemat : source;
            if (!a.hassourcemat) t.pop();
            undoredo.connectonly(MFnDagNode(t).findPlug("worldMatrix", true).elementByLogicalIndex(t.instanceNumber()),
                                 mat, 1);
        }
        MPlug inv = MPlug(node, Node::iSourceInv).elementByLogicalIndex(oi);
        if (a.drivenlocal) {
            undoredo.disconnect(inv, 1);
        } else {
            MDagPath t = a.hasdrivenmat ? drivenmat : driven;
            if (!a.hasdrivenmat) t.pop();
            undoredo.connectonly(MFnDagNode(t).findPlug("wim", true).elementByLogicalIndex(t.instanceNumber()), inv, 1);
        }
        MPlug w0, w1, rel, w;
        const auto to = [&](const MObject& attr) { return MPlug(node, attr).elementByLogicalIndex(oi); };
        if (_adddoubleattr(w0, source, "ymVertCopySrc0", 0, true)) undoredo.connectonly(w0, to(Node::iSourceW0), 1);
        if (_adddoubleattr(w1, source, "ymVertCopySrc1", 1, true)) undoredo.connectonly(w1, to(Node::iSourceW1), 1);
        if (_adddoubleattr(rel, source, "ymVertCopyRel", 0, a.hasrelative)) {
            if (a.hasrelative) _change(source, "ymVertCopyRel", a.relative);
            undoredo.connectonly(rel, to(Node::iSourceRel), 1);
        }
        if (a.addsourcemap && _adddoublemapattr(w, source, "ymVertCopySrc"))
            undoredo.connectonly(w, to(Node::iSourceW), 1);

        _buildvertset(source, node, "isc", scomp, o);
        _buildvertset(driven, node, "idc", dcomp, o);
        _changestr(node, "iss", sourceuv, o);
        _changestr(node, "ids", drivenuv, o);
        const int kind = a.match ? ((scomp.isNull() && dcomp.isNull()) ? 1 : 2) : (a.byuv ? 3 : 0);
        _change(node, "ist", double(kind), o);
        bound.append(o);
    }

    MPlug d0, d1, d;
    if (_adddoubleattr(d0, driven, "ymVertCopyDrv0", 0, true)) undoredo.connectonly(d0, MPlug(node, Node::iDrivenW0), 1);
    if (_adddoubleattr(d1, driven, "ymVertCopyDrv1", 1, true)) undoredo.connectonly(d1, MPlug(node, Node::iDrivenW1), 1);
    if (a.adddrivenmap && _adddoublemapattr(d, driven, "ymVertCopyDrv"))
        undoredo.connectonly(d, MPlug(node, Node::iDrivenW), 1);

    const bool allDone = undoredo.domods();
    _change(node, "ns", double(next), -1);
    _bind(node, a.maxdist, &bound);
    setResult(driven.fullPathName());
    undoredo.savesellist();
    MSelectionList sel;
    sel.add(driven);
    undoredo.setsellist(sel);
    if (!allDone) displayWarning("Could not do complete update of dependency graph");
    return MStatus::kSuccess;
}

// ---------------------------------------------------------------------------------------------
// Bind pass

void ymVertCopyCmd::p_storemap(MObject& node, const std::vector<int>& map, int i) {
    MIntArray entries;
    for (int v : map) entries.append(v);
    if (MPlug(node, Node::vertMapLen).elementByLogicalIndex(unsigned(i)).asInt() < 1) {
        MFnIntArrayData empty;
        MPlug(node, Node::vertMap).elementByLogicalIndex(unsigned(i)).setMObject(empty.create());
    }
    MFnIntArrayData d;
    MObject data = d.create(entries);
    _changeobj(node, "vm", data, i);
}

void ymVertCopyCmd::_bind(MObject& node, double maxdist, const MIntArray* sources) {
    const int n = MPlug(node, Node::numSource).asInt();
    if (n < 1) return;
    MObject drivenData = MPlug(node, Node::iDrivenGeo).asMObject();
    if (drivenData.isNull()) return;
    vertacc_t D(drivenData);
    if (!D.isvalid()) return;
    // Every source the node has below numSource, or the ones asked for.
    const MIntArray connected = sources ? *sources : _existingindices(node, Node::iSourceGeo, n);
    for (unsigned q = 0; q < connected.length(); ++q) {
        const int j = connected[q];
        if (j < 0 || j >= n) continue;
        MObject sourceData = MPlug(node, Node::iSourceGeo).elementByLogicalIndex(unsigned(j)).asMObject();
        if (sourceData.isNull()) continue;
        vertacc_t S(sourceData);
        if (!S.isvalid()) continue;
        const short topo = MPlug(node, Node::iSourceTopo).elementByLogicalIndex(unsigned(j)).asShort();
        if (topo == 3) {
            if (D.nvert < S.nvert)
                _buildvertmapbyuv(node, Node::iDrivenComp, Node::iDrivenUVSet, D, Node::iSourceComp, Node::iSourceUVSet, S,
                                  maxdist, j);
            else
                _buildvertmapbyuv(node, Node::iSourceComp, Node::iSourceUVSet, S, Node::iDrivenComp, Node::iDrivenUVSet, D,
                                  maxdist, j);
            continue;
        }
        Yhmat3<double> T;
        T.setidentity();
        Yhmat3<double> m;
        if (connectedMatrix(m, node, Node::iSourceMat, unsigned(j))) T = m;
        if (connectedMatrix(m, node, Node::iSourceInv, unsigned(j))) T.assign_prod(T, m);
        const Yhmat3<double>* useT = T.isidentity() ? nullptr : &T;
        Ybbox3<double> dbox, sbox;
        accessorBounds(dbox, D, nullptr);
        accessorBounds(sbox, S, useT);
        Ybbox3<double> box = dbox;
        for (int ax = 0; ax < 3; ++ax) {
            if (sbox.min[ax] < box.min[ax]) box.min[ax] = sbox.min[ax];
            if (sbox.max[ax] > box.max[ax]) box.max[ax] = sbox.max[ax];
        }
        if (D.nvert < S.nvert)
            _buildvertmap(node, Node::iDrivenComp, D, nullptr, Node::iSourceComp, S, useT, box, maxdist, j);
        else
            _buildvertmap(node, Node::iSourceComp, S, useT, Node::iDrivenComp, D, nullptr, box, maxdist, j);
    }
}

void ymVertCopyCmd::_buildvertmap(MObject& node, const MObject& compA, const vertacc_t& A, const Yhmat3<double>* matA,
                                  const MObject& compB, const vertacc_t& B, const Yhmat3<double>* matB,
                                  const Ybbox3<double>& box, double maxdist, int i) {
    std::vector<vert_t> ra = accessorRecords(A, matA), rb = accessorRecords(B, matB);
    const bool restrictedA = _usevertset(ra, int(ra.size()), node, compA, i);
    const bool restrictedB = _usevertset(rb, int(rb.size()), node, compB, i);
    const short topo = MPlug(node, Node::iSourceTopo).elementByLogicalIndex(unsigned(i)).asShort();
    std::vector<int> map;
    if (topo == 1 || topo == 2) {
        if (restrictedA || restrictedB) {
            map = matchByIndex(ra, rb);
            _change(node, "ist", 2.0, i);
        } else {
            _change(node, "ist", 1.0, i);
        }
    } else {
        map = matchByPosition(ra, restrictedA, rb, box, maxdist);
    }
    p_storemap(node, map, i);
}

void ymVertCopyCmd::_buildvertmapbyuv(MObject& node, const MObject& compA, const MObject& uvsetA, vertacc_t& A,
                                      const MObject& compB, const MObject& uvsetB, vertacc_t& B, double maxdist,
                                      int i) {
    Yfrange_bv setA, setB;
    _decodevertset(setA, A.nvert, node, compA, i);
    _decodevertset(setB, B.nvert, node, compB, i);
    MString nameA, nameB;
    _getuvsetname(nameA, node, uvsetA, i);
    _getuvsetname(nameB, node, uvsetB, i);
    auvva_t ta, tb;
    A.builduvtable(ta, nameA, setA);
    B.builduvtable(tb, nameB, setB);
    p_storemap(node, matchByUV(ta, tb, maxdist), i);
}

void ymVertCopyCmd::_buildvertset(const MDagPath& shape, const MObject& node, const char* attr,
                                  const MObject& component, int i) {
    std::vector<int> tokens;
    if (!component.isNull()) {
        geoinfo_t info;
        info.deriveinfo(shape, false);
        const MPlug bcx = MFnDagNode(shape).findPlug("bcx", true);
        if (!bcx.isNull()) (void)bcx.asInt();
        int nv = 1;
        const int N = accessorCount(info.outplug, &nv);
        if (N > 0) {
            Yfrange_bv marks;
            if (component.hasFn(MFn::kMeshVertComponent) || component.hasFn(MFn::kCurveCVComponent)) {
                MIntArray el;
                MFnSingleIndexedComponent(component).getElements(el);
                for (unsigned k = 0; k < el.length(); ++k)
                    if (unsigned(el[k]) < unsigned(N)) marks.mark(el[k]);
            } else if (component.hasFn(MFn::kSurfaceCVComponent)) {
                MIntArray us, vs;
                MFnDoubleIndexedComponent(component).getElements(us, vs);
                for (unsigned k = 0; k < us.length() && k < vs.length(); ++k) {
                    const long long e = (long long)us[k] * nv + vs[k];
                    if (us[k] >= 0 && vs[k] >= 0 && e < N) marks.mark(int(e));
                }
            }
            tokens = encodeVertSet(marks, N);
        }
    }
    MIntArray entries;
    for (int t : tokens) entries.append(t);
    MFnIntArrayData d;
    MObject data = d.create(entries);
    _changeobj(node, attr, data, i);
}

}  // namespace ymVertCopy
