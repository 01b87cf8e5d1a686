// The body of the vertex-copy command: option parsing (every problem of a call is reported before
// it fails), the choice of shapes or nodes it works on, and the operations other than bind.

#include <maya/MDagPath.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnIntArrayData.h>
#include <maya/MGlobal.h>
#include <maya/MIntArray.h>
#include <maya/MItSelectionList.h>
#include <maya/MPlugArray.h>
#include <maya/MStringArray.h>
#include <ybarray/Ybvec.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "vertcopy/YmVertCopyOptions.h"
#include "vertcopy/maya/YmVertAccess.h"
#include "vertcopy/maya/YmVertCopyCmd.h"
#include "vertcopy/maya/YmVertCopyNode.h"
#include "ytext/Yparse.h"

namespace ymVertCopy {

namespace {

using OPT = have_t::OPT;

MObject drivingVertCopy(const geoinfo_t& info) {
    MPlugArray in;
    if (info.inplug.isNull() || !info.inplug.connectedTo(in, true, false) || in.length() == 0) return MObject();
    MObject node = in[0].node();
    if (MFnDependencyNode(node).typeId() != ymVertCopyNode::id) return MObject();
    return node;
}

int vertexCount(const MPlug& geo) {
    if (geo.isNull()) return 0;
    MObject data = geo.asMObject();
    if (data.isNull()) return 0;
    vertacc_t acc(data);
    return acc.isvalid() ? acc.nvert : 0;
}

int intElement(const MObject& node, const MObject& attr, unsigned i) {
    return MPlug(node, attr).elementByLogicalIndex(i).asInt();
}

MIntArray mapOf(const MObject& node, unsigned i) {
    MObject d = MPlug(node, ymVertCopyNode::vertMap).elementByLogicalIndex(i).asMObject();
    if (d.isNull() || !d.hasFn(MFn::kIntArrayData)) return MIntArray();
    return MFnIntArrayData(d).array();
}

}  // namespace

MStatus ymVertCopyCmd::redoIt() {
    undoable = true;
    have_t have;
    bool help = false, error = false;
    bindargs_t b;
    int nodestate = 0;
    MSelectionList specified;

    const MArgList& args = undoredo.args;
    const int nargs = int(args.length());
    for (int j = 0; j < nargs; ++j) {
        const MString arg = args.asString(unsigned(j));
        const char* text = arg.asChar();
        if (!Yparse::mightbeopt(text)) {
            if (!specified.add(arg)) {
                displayError("Cannot find " + arg);
                error = true;
            }
            continue;
        }
        const OPT opt = have.optcode(text + 1);
        if (opt == have_t::NOPT) {
            if (arg == "-help")
                help = true;
            else {
                displayError("Unrecognized option: " + arg);
                error = true;
            }
            continue;
        }
        bool valueOk = true;
        switch (opt) {
        case OPT::maxdist:
            if (undoredo.countnums(j, 1) == 1)
                b.maxdist = std::fabs(std::atof(args.asString(unsigned(j)).asChar()));
            else {
                displayError("Need maximum distance for coincidence after -maxdist");
                valueOk = false;
            }
            break;
        case OPT::relative:
            if (undoredo.countnums(j, 1) == 1) {
                double r = std::atof(args.asString(unsigned(j)).asChar());
                b.relative = r < 0 ? 0 : r > 1 ? 1 : r;
            } else {
                displayError("Need relative mode value after -relative");
                valueOk = false;
            }
            break;
        case OPT::sourcemat:
        case OPT::drivenmat:
        case OPT::sourceuvset:
        case OPT::drivenuvset: {
            if (undoredo.countargs(j, 1) == 1) {
                const MString v = args.asString(unsigned(j));
                (opt == OPT::sourcemat     ? b.sourcemat
                 : opt == OPT::drivenmat   ? b.drivenmat
                 : opt == OPT::sourceuvset ? b.sourceuvset
                                           : b.drivenuvset) = v;
            } else {
                displayError(opt == OPT::sourcemat     ? "Need name of transform for source geometry after -sourcemat"
                             : opt == OPT::drivenmat   ? "Need name of transform for driven geometry after -drivenmat"
                             : opt == OPT::sourceuvset ? "Need UV Set Name after -sourceuvset"
                                                       : "Need UV Set Name after -drivenuvset");
                valueOk = false;
            }
            break;
        }
        case OPT::nodestate:
            nodestate = undoredo.countargs(j, 1) == 1 ? parseNodeState(args.asString(unsigned(j)).asChar()) : -1;
            if (nodestate < 0) {
                displayError("Need 0, Normal, 1, HasNoEffect, 2, or Blocking after -nodestate");
                valueOk = false;
            }
            break;
        default:
            break;
        }
        if (!valueOk) {
            error = true;
            continue;
        }
        const std::vector<std::string> problems = have.conflicts(opt);
        for (const std::string& p : problems) displayError(MString(p.c_str()));
        if (!problems.empty())
            error = true;
        else
            have.mark(opt);
    }

    if (help) {
        setResult(MString(kVertCopyHelpText));
        undoable = false;
        return MStatus::kSuccess;
    }
    if (error) return MStatus::kFailure;
    static const OPT kOperations[] = {OPT::bind,        OPT::rebind, OPT::getpairs,     OPT::numundriven,
                                      OPT::select,      OPT::nodestate, OPT::addsourcemap, OPT::adddrivenmap,
                                      OPT::relative};
    bool anyOperation = false;
    for (OPT o : kOperations) anyOperation = anyOperation || have.given(o);
    if (!anyOperation) {
        displayError("Specify operation or use -help");
        return MStatus::kFailure;
    }

    const bool allowtemplated = have.given(OPT::allowtemplated);
    if (specified.isEmpty() && !have.given(OPT::all)) {
        MGlobal::getActiveSelectionList(specified);
    } else if (!specified.isEmpty() && have.given(OPT::all)) {
        displayWarning("Ignoring specified nodes because of -all option");
        specified.clear();
    }

    const bool wantsGeometry = have.given(OPT::bind) || have.given(OPT::addsourcemap) ||
                               have.given(OPT::adddrivenmap) || have.given(OPT::relative) ||
                               have.given(OPT::getpairs) || have.given(OPT::numundriven);
    MSelectionList geo, nodes;
    if (wantsGeometry) {
        for (MItSelectionList it(specified); !it.isDone(); it.next()) _selgeo(geo, it, allowtemplated);
    }
    if (have.given(OPT::rebind) || have.given(OPT::select) || have.given(OPT::nodestate)) {
        if (!_selvertcopy(nodes, specified)) {
            undoable = false;
            return MStatus::kFailure;
        }
    }

    if (have.given(OPT::bind)) {
        b.sourcelocal = have.given(OPT::sourcelocal);
        b.drivenlocal = have.given(OPT::drivenlocal);
        b.addsourcemap = have.given(OPT::addsourcemap);
        b.adddrivenmap = have.given(OPT::adddrivenmap);
        b.byuv = have.given(OPT::byuv);
        b.match = have.given(OPT::match);
        b.hasrelative = have.given(OPT::relative);
        b.hassourcemat = have.given(OPT::sourcemat);
        b.hasdrivenmat = have.given(OPT::drivenmat);
        return p_bind(geo, b);
    }

    if (have.given(OPT::rebind)) {
        for (unsigned k = 0; k < nodes.length(); ++k) {
            MObject node;
            if (!nodes.getDependNode(k, node)) continue;
            if (MPlug(node, ymVertCopyNode::numSource).asInt() <= 0) continue;
            MObject driven = MPlug(node, ymVertCopyNode::iDrivenGeo).asMObject();
            if (driven.isNull() || !vertacc_t(driven).isvalid()) continue;
            _bind(node, b.maxdist, nullptr);
        }
        return MStatus::kSuccess;
    }

    if (have.given(OPT::getpairs) || have.given(OPT::numundriven)) {
        const bool pairs = have.given(OPT::getpairs);
        const unsigned want = pairs ? 2 : 1;
        if (geo.length() != want) {
            displayError(pairs ? "Select or specify one source and one driven geometry shape"
                               : "Select or specify one driven geometry shape");
            undoable = false;
            return MStatus::kFailure;
        }
        MDagPath drivenPath;
        MObject comp;
        geo.getDagPath(want - 1, drivenPath, comp);
        geoinfo_t dinfo;
        dinfo.deriveinfo(drivenPath, false);
        if (dinfo.inplug.isNull()) {
            displayError("Select standard Maya geometry for the driven shape");
            undoable = false;
            return MStatus::kFailure;
        }
        MObject node = drivingVertCopy(dinfo);
        if (node.isNull()) {
            displayError("Could not find a ymVertCopy node driving " + drivenPath.partialPathName());
            undoable = false;
            return MStatus::kFailure;
        }
        const int D = vertexCount(dinfo.outplug);
        const int nsrc = MPlug(node, ymVertCopyNode::numSource).asInt();
        if (pairs) {
            MDagPath sourcePath;
            geo.getDagPath(0, sourcePath, comp);
            MObject geoAttr = ymVertCopyNode::iSourceGeo;
            const int j = _findindex(sourcePath.node(), node, geoAttr, nsrc);
            if (j >= nsrc) {
                displayError("The ymVertCopy node driving " + drivenPath.partialPathName() + " is not connected from " +
                             sourcePath.partialPathName());
                undoable = false;
                return MStatus::kFailure;
            }
            geoinfo_t sinfo;
            sinfo.deriveinfo(sourcePath, false);
            const int S = vertexCount(sinfo.outplug);
            MIntArray result;
            if (MPlug(node, ymVertCopyNode::iSourceTopo).elementByLogicalIndex(unsigned(j)).asShort() == 1) {
                for (int k = 0; k < S && k < D; ++k) {
                    result.append(k);
                    result.append(k);
                }
            } else if (intElement(node, ymVertCopyNode::vertMapLen, unsigned(j)) > 0) {
                MIntArray map = mapOf(node, unsigned(j));
                if (map.length() > 0)
                    forEachMapPair(&map[0], map.length(), S, D, [&](int s, int d) {
                        result.append(s);
                        result.append(d);
                    });
            }
            setResult(result);
            undoable = false;
            return MStatus::kSuccess;
        }
        Ybvec driven(D > 0 ? D : 0);
        driven.fill(false);
        // A source without geometry drives nothing.
        const MIntArray connected = _existingindices(node, ymVertCopyNode::iSourceGeo, nsrc);
        for (unsigned q = 0; q < connected.length(); ++q) {
            const int j = connected[q];
            const short topo = MPlug(node, ymVertCopyNode::iSourceTopo).elementByLogicalIndex(unsigned(j)).asShort();
            const int S = vertexCount(MPlug(node, ymVertCopyNode::iSourceGeo).elementByLogicalIndex(unsigned(j)));
            if (topo == 1) {
                for (int k = 0; k < S && k < D; ++k) driven.set(k, true);
            } else if (intElement(node, ymVertCopyNode::vertMapLen, unsigned(j)) > 0) {
                MIntArray map = mapOf(node, unsigned(j));
                if (map.length() > 0)
                    forEachMapPair(&map[0], map.length(), S, D, [&](int, int d) { driven.set(d, true); });
            }
        }
        int u = 0;
        for (int k = 0; k < D; ++k) u += driven.get(k) ? 0 : 1;
        if (u > 0) {
            MString n;
            n += u;
            displayWarning("Note that " + n + " vertices of " + drivenPath.partialPathName() +
                           " are undriven via ymVertCopy node " + MFnDependencyNode(node).name());
        }
        setResult(u);
        undoable = false;
        return MStatus::kSuccess;
    }

    if (have.given(OPT::select)) {
        undoredo.savesellist();
        undoredo.setsellist(nodes);
        MStringArray names;
        for (unsigned k = 0; k < nodes.length(); ++k) {
            MObject node;
            nodes.getDependNode(k, node);
            names.append(MFnDependencyNode(node).name());
        }
        setResult(names);
        return MStatus::kSuccess;
    }

    if (have.given(OPT::nodestate)) {
        for (unsigned k = 0; k < nodes.length(); ++k) {
            MObject node;
            if (nodes.getDependNode(k, node)) _change(node, "nds", double(nodestate), -1);
        }
        return MStatus::kSuccess;
    }

    // Control attributes without a bind.
    if (geo.isEmpty()) {
        std::vector<const char*> given;
        if (have.given(OPT::addsourcemap)) given.push_back("-addsourcemap");
        if (have.given(OPT::adddrivenmap)) given.push_back("-adddrivenmap");
        if (have.given(OPT::relative)) given.push_back("-relative");
        MString list(given[0]);
        if (given.size() == 2) list += MString(" and ") + given[1];
        if (given.size() == 3) list += MString(", ") + given[1] + ", and " + given[2];
        displayWarning("Select or specify geometry for " + list);
        undoable = false;
        return MStatus::kSuccess;
    }
    for (unsigned k = 0; k < geo.length(); ++k) {
        MDagPath shape;
        MObject comp;
        if (!geo.getDagPath(k, shape, comp)) continue;
        geoinfo_t info;
        info.deriveinfo(shape, false);
        if (have.given(OPT::addsourcemap) || have.given(OPT::relative)) {
            MPlug w0, w1, w, rel;
            const bool hw0 = _adddoubleattr(w0, shape, "ymVertCopySrc0", 0, true);
            const bool hw1 = _adddoubleattr(w1, shape, "ymVertCopySrc1", 1, true);
            const bool hw = have.given(OPT::addsourcemap) && _adddoublemapattr(w, shape, "ymVertCopySrc");
            bool hrel = false;
            if (have.given(OPT::relative)) {
                hrel = _adddoubleattr(rel, shape, "ymVertCopyRel", 0, true);
                if (hrel) _change(shape, "ymVertCopyRel", b.relative);
            }
            MPlugArray out;
            if (!info.outplug.isNull() && info.outplug.connectedTo(out, false, true)) {
                for (unsigned q = 0; q < out.length(); ++q) {
                    const MObject node = out[q].node();
                    if (MFnDependencyNode(node).typeId() != ymVertCopyNode::id) continue;
                    if (!(out[q].attribute() == ymVertCopyNode::iSourceGeo) || !out[q].isElement()) continue;
                    const unsigned e = out[q].logicalIndex();
                    const auto to = [&](const MObject& attr) { return MPlug(node, attr).elementByLogicalIndex(e); };
                    if (hw0) undoredo.connectonly(w0, to(ymVertCopyNode::iSourceW0), 1);
                    if (hw1) undoredo.connectonly(w1, to(ymVertCopyNode::iSourceW1), 1);
                    if (hw) undoredo.connectonly(w, to(ymVertCopyNode::iSourceW), 1);
                    if (hrel) undoredo.connectonly(rel, to(ymVertCopyNode::iSourceRel), 1);
                }
            }
        }
        if (have.given(OPT::adddrivenmap)) {
            MPlug d0, d1, d;
            const bool hd0 = _adddoubleattr(d0, shape, "ymVertCopyDrv0", 0, true);
            const bool hd1 = _adddoubleattr(d1, shape, "ymVertCopyDrv1", 1, true);
            const bool hd = _adddoublemapattr(d, shape, "ymVertCopyDrv");
            MObject node = drivingVertCopy(info);
            if (!node.isNull()) {
                if (hd0) undoredo.connectonly(d0, MPlug(node, ymVertCopyNode::iDrivenW0), 1);
                if (hd1) undoredo.connectonly(d1, MPlug(node, ymVertCopyNode::iDrivenW1), 1);
                if (hd) undoredo.connectonly(d, MPlug(node, ymVertCopyNode::iDrivenW), 1);
            }
        }
    }
    if (!undoredo.domods()) displayWarning("Could not do complete update of dependency graph");
    return MStatus::kSuccess;
}

}  // namespace ymVertCopy
