#include "vertcopy/maya/YmVertCopyUndo.h"

#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MGlobal.h>
#include <maya/MPlug.h>
#include <maya/MPlugArray.h>

#include <new>
#include <vector>

#include "vertcopy/YmVertCopyOptions.h"
#include "ytext/Yparse.h"

namespace ymVertCopy {

bool compareplugs(const MPlug& a, const MPlug& b) {
    if (!(a == b)) return false;
    if (a.isNetworked() && b.isNetworked()) return true;
    return a.partialName(false, true, true, false, false, false) == b.partialName(false, true, true, false, false, false);
}

// ---------------------------------------------------------------------------------------------
// undoredo_t

undoredo_t::undoredo_t(int n) : mods(new MDGModifier[size_t(n > 0 ? n : 0)]), nmods(n > 0 ? n : 0) {}

undoredo_t::~undoredo_t() {
    // The modifiers go first (delete[] runs last to first), before the lists they may refer to.
    mods.reset();
}

MString undoredo_t::p_arg(int i) const {
    MStatus st;
    MString s = args.asString(unsigned(i), &st);
    return st ? s : MString();
}

int undoredo_t::countnums(int& i, int n) const {
    int k = 0;
    while (k < n && i + 1 < int(args.length())) {
        const MString s = p_arg(i + 1);
        if (!Yparse::isnumber(s.asChar())) break;
        ++i;
        ++k;
    }
    return k;
}

int undoredo_t::countargs(int& i, int n) const {
    int k = 0;
    while (k < n && i + 1 < int(args.length())) {
        const MString s = p_arg(i + 1);
        if (!isValueArgument(s.asChar())) break;
        ++i;
        ++k;
    }
    return k;
}

int undoredo_t::numericsuffix(const MString& s) { return numericSuffix(s.asChar()); }

void undoredo_t::savedependnode(const MFnDependencyNode& f) { nodes.append(f.name()); }

void undoredo_t::connect(const MPlug& src, const MPlug& dst, int i) {
    if (!valid(i)) return;
    mods[size_t(i)].connect(src, dst);
    pending |= bit(i);
}

void undoredo_t::disconnect(const MPlug& src, const MPlug& dst, int i) {
    if (!valid(i)) return;
    mods[size_t(i)].disconnect(src, dst);
    pending |= bit(i);
}

void undoredo_t::disconnect(const MPlug& p, int i) {
    if (!valid(i)) return;
    MPlugArray in;
    if (p.connectedTo(in, true, false) && in.length() > 0) {
        mods[size_t(i)].disconnect(in[0], p);
        pending |= bit(i);
    }
    MPlugArray out;
    if (p.connectedTo(out, false, true)) {
        for (unsigned k = 0; k < out.length(); ++k) {
            mods[size_t(i)].disconnect(p, out[k]);
            pending |= bit(i);
        }
    }
}

void undoredo_t::connectonly(const MPlug& src, const MPlug& dst, int i) {
    if (!valid(i)) return;
    MPlugArray in;
    if (dst.connectedTo(in, true, false) && in.length() > 0) {
        if (compareplugs(in[0], src)) return;
        mods[size_t(i)].disconnect(in[0], dst);
    }
    mods[size_t(i)].connect(src, dst);
    pending |= bit(i);
}

void undoredo_t::connectnext(const MPlug& src, const MPlug& arr, int& hint, int i) {
    if (!valid(i)) return;
    const bool now = hint < -1;
    // A bounded walk: a sparse array has no more connected elements than plugs in the scene.
    for (int k = (hint > -1 ? hint : -1) + 1; k >= 0; ++k) {
        hint = k;
        MPlug e = arr.elementByLogicalIndex(unsigned(k));
        MPlugArray in;
        if (e.connectedTo(in, true, false) && in.length() > 0) continue;
        mods[size_t(i)].connect(src, e);
        pending |= bit(i);
        if (now) mods[size_t(i)].doIt();
        return;
    }
}

void undoredo_t::connectset(const MDagPath& shape, MObject& set, int& hint, int i) {
    if (!valid(i)) return;
    const bool now = hint < -1;
    const auto reachesPartition = [](const MObject& node) {
        MPlug pa = MFnDependencyNode(node).findPlug("pa", true);
        MPlugArray out;
        if (pa.isNull() || !pa.connectedTo(out, false, true)) return std::vector<MPlug>();
        std::vector<MPlug> parts;
        for (unsigned k = 0; k < out.length(); ++k)
            if (out[k].node().hasFn(MFn::kPartition)) parts.push_back(out[k]);
        return parts;
    };
    const bool partitioned = !reachesPartition(set).empty();
    const unsigned n = shape.instanceNumber();
    MPlug iog = MFnDagNode(shape).findPlug("iog", true).elementByLogicalIndex(n);
    MPlugArray dests;
    bool member = false;
    if (iog.connectedTo(dests, false, true)) {
        for (unsigned k = 0; k < dests.length(); ++k) {
            const MObject other = dests[k].node();
            if (other == set) {
                member = true;
                continue;
            }
            if (!other.hasFn(MFn::kSet) || !partitioned) continue;
            for (size_t q = 0, c = reachesPartition(other).size(); q < c; ++q) {
                mods[size_t(i)].disconnect(iog, dests[k]);
                pending |= bit(i);
                if (now) mods[size_t(i)].doIt();
            }
        }
    }
    if (member) return;
    connectnext(iog, MFnDependencyNode(set).findPlug("dsm", true), hint, i);
}

void undoredo_t::addattribute(const MDagPath& p, const MObject& attr, int i) {
    if (!valid(i)) return;
    mods[size_t(i)].addAttribute(p.node(), attr);
    pending |= bit(i);
    mods[size_t(i)].doIt();
}

bool undoredo_t::domod(int i) {
    if (!valid(i) || !(pending & bit(i)) || (done & bit(i))) return true;
    done |= bit(i);
    return bool(mods[size_t(i)].doIt());
}

bool undoredo_t::domods() {
    bool ok = true;
    for (int i = 0; i < nmods; ++i)
        if (!domod(i)) ok = false;
    return ok;
}

void undoredo_t::undomod(int i) {
    if (!valid(i) || !(done & bit(i))) return;
    mods[size_t(i)].undoIt();
    mods[size_t(i)].~MDGModifier();
    new (&mods[size_t(i)]) MDGModifier;
    done &= ~bit(i);
}

void undoredo_t::savesellist() {
    MGlobal::getActiveSelectionList(sellist);
    selsaved = true;
}

void undoredo_t::setsellist(MSelectionList& l) { MGlobal::setActiveSelectionList(l); }

void undoredo_t::undo() {
    if (selsaved) {
        MGlobal::setActiveSelectionList(sellist);
        selsaved = false;
    }
    sellist.clear();
    for (int i = nmods - 1; i >= 0; --i) {
        if (!(done & bit(i))) continue;
        mods[size_t(i)].undoIt();
        mods[size_t(i)].~MDGModifier();
        new (&mods[size_t(i)]) MDGModifier;
    }
    pending = 0;
    done = 0;
    for (int k = int(nodes.length()) - 1; k >= 0; --k) {
        MSelectionList l;
        if (!l.add(nodes[unsigned(k)])) continue;
        MObject node;
        if (l.getDependNode(0, node)) MGlobal::deleteNode(node);
    }
    nodes.clear();
    for (int k = int(dagpaths.length()) - 1; k >= 0; --k) {
        MObject node = dagpaths[unsigned(k)].node();
        if (!node.isNull()) MGlobal::removeFromModel(node);
    }
    dagpaths.clear();
}

// ---------------------------------------------------------------------------------------------
// changeattra_t

void changeattr_t::_cfun(void* p, int) {
    if (p) new (p) changeattr_t;
}

void changeattr_t::_dfun(void* p, int) {
    if (p) static_cast<changeattr_t*>(p)->~changeattr_t();
}

changeattra_t::changeattra_t() : Ygarray<changeattr_t>(changeattr_t::_cfun, changeattr_t::_dfun, sizeof(changeattr_t), 0, 6) {}

changeattra_t::~changeattra_t() { setsize(0); }

changeattr_t& changeattra_t::p_append() {
    const int n = count;
    setsize(n + 1);
    return elem(n);
}

namespace {

MPlug plugOf(const MObject& node, const char* attr, int index) {
    MFnDependencyNode fn(node);
    MPlug p = fn.findPlug(attr, true);
    if (!p.isNull() && index >= 0) p = p.elementByLogicalIndex(unsigned(index));
    return p;
}

bool differs(double a, double b) { return !(a == b); }

}  // namespace

// Records are addressed by node name, or by path when the change came by path.
void changeattra_t::p_change(const MPlug& p, const MString& nodename, const MDagPath& path, const char* attr,
                             double v, int index) {
    if (p.isNull()) return;
    const double old = p.asDouble();
    if (!differs(old, v)) return;
    MPlug target(p);
    if (!target.setDouble(v)) return;
    changeattr_t& r = p_append();
    r.nodename = nodename;
    r.path = path;
    r.attr = attr;
    r.index = index;
    r.oldval = old;
}

void changeattra_t::p_changeobj(const MPlug& p, const MString& nodename, const MDagPath& path, const char* attr,
                                MObject& v, int index) {
    if (p.isNull()) return;
    changeattr_t& r = p_append();
    r.nodename = nodename;
    r.path = path;
    r.attr = attr;
    r.index = index;
    r.isobj = true;
    r.oldobj = p.asMObject();
    MPlug target(p);
    target.setMObject(v);
}

void changeattra_t::change(const MObject& node, const char* attr, double v, int index) {
    p_change(plugOf(node, attr, index), MFnDependencyNode(node).name(), MDagPath(), attr, v, index);
}

void changeattra_t::change(const MDagPath& path, const char* attr, double v) {
    p_change(plugOf(path.node(), attr, -1), MString(), path, attr, v, -1);
}

void changeattra_t::changeobj(const MObject& node, const char* attr, MObject& v, int index) {
    p_changeobj(plugOf(node, attr, index), MFnDependencyNode(node).name(), MDagPath(), attr, v, index);
}

void changeattra_t::changeobj(const MDagPath& path, const char* attr, MObject& v) {
    p_changeobj(plugOf(path.node(), attr, -1), MString(), path, attr, v, -1);
}

void changeattra_t::changestr(const MObject& node, const char* attr, MString& v, int index) {
    MPlug p = plugOf(node, attr, index);
    if (p.isNull()) return;
    const MString old = p.asString();
    if (old == v) return;
    if (!p.setString(v)) return;
    changeattr_t& r = p_append();
    r.nodename = MFnDependencyNode(node).name();
    r.attr = attr;
    r.index = index;
    r.oldstr = old;
    r.isstr = true;
}

void changeattra_t::undo() {
    for (int k = count - 1; k >= 0; --k) {
        changeattr_t& r = elem(k);
        MObject node;
        if (r.path.isValid()) {
            node = r.path.node();
        } else {
            MSelectionList l;
            if (!l.add(r.nodename) || !l.getDependNode(0, node)) continue;
        }
        MPlug p = plugOf(node, r.attr, r.index);
        if (p.isNull()) continue;
        if (r.isstr)
            p.setString(r.oldstr);
        else if (r.isobj)
            p.setMObject(r.oldobj);
        else
            p.setDouble(r.oldval);
    }
    setsize(0);
}

}  // namespace ymVertCopy
