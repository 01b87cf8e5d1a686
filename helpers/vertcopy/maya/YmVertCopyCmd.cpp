// The vertex-copy command object, how it finds geometry and vertex-copy nodes in a selection, and
// the readers of what it stored on a node (vertex sets, UV-set names).

#include "vertcopy/maya/YmVertCopyCmd.h"

#include <maya/MDataHandle.h>
#include <maya/MFnAttribute.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnDoubleIndexedComponent.h>
#include <maya/MFnIntArrayData.h>
#include <maya/MFnSingleIndexedComponent.h>
#include <maya/MFnTypedAttribute.h>
#include <maya/MIntArray.h>
#include <maya/MItDependencyNodes.h>
#include <maya/MItSelectionList.h>
#include <maya/MPlugArray.h>
#include <maya/MPxSurfaceShape.h>
#include <maya/MTypeId.h>
#include <yfrange/Yfrange.h>

#include <algorithm>
#include <vector>

#include "vertcopy/maya/YmVertCopyNode.h"

namespace ymVertCopy {

// Short attribute names that all three tables start with. The macro has no trailing comma, so each
// table supplies the one after it.
#define YVC_COMMON                                                                                              \
    "v", "tmp", "uoc", "oc", "rt", "rv", "vf", "mb", "vir", "vif", "csh", "vbo", "mvs", "gao", "gal", "sso",  \
        "ssa", "msa", "vso", "vss", "vis"

// These tables carry no length; the closing nullptr is what tells a reader where to stop, so it
// has to remain the last entry.
const char* const meshattra[] = {YVC_COMMON, "ds",  "op",  "smo", "bscx", "bscy", "bscz", "fbda", "dsr", "xsr",
                                 "fth",      "nat", "uxe", "uie", "uxs",  "uxu",  "uns",  "unp",  "nt",  "mxe",
                                 "mne",      "mxs", "xuv", "mns", "tsl",  "dv",   "db",   "de",   "dc",  "dt",
                                 "duv",      "din", "dnp", "bck", "vbc",  "bw",   "ns",   "ndt",  "dn",  nullptr};
const char* const curvattra[] = {YVC_COMMON, "dcv", "dep", "dh", "dg", nullptr};
const char* const surfattra[] = {YVC_COMMON, "ds",   "op",   "bscx", "bscy", "bscz", "fbda", "dsr",  "xsr",  "fth",
                                 "nat",      "dvu",  "dvv",  "cpr",  "cps",  "sm",   "smu",  "smv",  "ues",  "esr",
                                 "uch",      "ucr",  "es",   "uns",  "scvd", "dcv",  "dep",  "dh",   "dg",   "dor",
                                 "nu",       "mu",   "nv",   "mv",   "ch",   "chr",  "mns",  "ftwp", "gdsu", "gdsv",
                                 "eta",      "nufa", "nvfa", "cvto", "dsf",  "ndf",  nullptr};
#undef YVC_COMMON

namespace {

// Compared with a shape's type id in deriveinfo, which reads this one shape through its "os" plug
// rather than asking it for an output attribute.
const MTypeId kPluginSurfaceShapeId(0x101A, 0x82);

bool isVertCopyNode(const MObject& node) {
    // Callers pass the result of firstSourceNode directly, and that is a null object when nothing
    // is connected.
    if (node.isNull()) return false;
    return MFnDependencyNode(node).typeId() == ymVertCopyNode::id;
}

// The node of the first source plug feeding p, or a null object.
MObject firstSourceNode(const MPlug& p) {
    MPlugArray in;
    if (p.isNull() || !p.connectedTo(in, true, false) || in.length() == 0) return MObject();
    return in[0].node();
}

MObject elementData(const MObject& node, const MObject& attr, int index) {
    MPlug p(node, attr);
    // A negative index must be stopped before the cast, which would turn -1 into a huge logical
    // index.
    if (p.isNull() || index < 0) return MObject();
    return p.elementByLogicalIndex(unsigned(index)).asMObject();
}

// The tokens of a stored vertex-set element; false unless it is int-array data with an entry.
bool storedTokens(MIntArray& out, const MObject& node, const MObject& attr, int index) {
    const MObject d = elementData(node, attr, index);
    if (d.isNull() || !d.hasFn(MFn::kIntArrayData)) return false;
    out = MFnIntArrayData(d).array();
    return out.length() > 0;
}

}  // namespace

// The child is pushed onto a copy, so the recursive walks below can keep using the parent's path
// for the next child.
MDagPath pathtonode(const MDagPath& path, const MObject& child) {
    MDagPath p(path);
    p.push(child);
    return p;
}

// The reset comes first so that each early return leaves a blank record instead of values from an
// earlier path. Callers recognise a path without usable geometry by the type kInvalid or by a null
// inplug. With builtinonly set, plug-in shapes are left blank as well.
void geoinfo_t::deriveinfo(const MDagPath& path, bool builtinonly) {
    *this = geoinfo_t();
    MFnDagNode fn(path);
    const auto set = [&](const char* in, const char* out, const char* const* table, const char* type, MFn::Type t) {
        inplug = fn.findPlug(in, true);
        outplug = fn.findPlug(out, true);
        attrs = table;
        nodetype = type;
        this->type = t;
    };
    if (path.hasFn(MFn::kNurbsCurve)) {
        set("cr", "l", curvattra, "nurbsCurve", MFn::kNurbsCurve);
    } else if (path.hasFn(MFn::kNurbsSurface)) {
        set("cr", "l", surfattra, "nurbsSurface", MFn::kNurbsSurface);
    } else if (path.hasFn(MFn::kMesh)) {
        set("i", "o", meshattra, "mesh", MFn::kMesh);
    } else if (!builtinonly && path.apiType() == MFn::kPluginShape) {
        // The helper library's own surface shape publishes its surface on "os"; any other plug-in
        // shape says which attribute carries its geometry, and the attribute's data type says what
        // kind of geometry it is.
        if (fn.typeId() == kPluginSurfaceShapeId) {
            // Only the output side is filled in for plug-in shapes, here and below. Their inplug
            // stays null, which is why _selvertcopy finds no node through them.
            outplug = fn.findPlug("os", true);
            nodetype = "nurbsSurface";
            type = MFn::kNurbsSurface;
            plugin = true;
            osplug = true;
            return;
        }
        // The user node is null or of another class when the shape does not come from
        // MPxSurfaceShape; the cast then gives null and the record stays blank.
        const auto* shape = dynamic_cast<const MPxSurfaceShape*>(fn.userNode());
        if (!shape) return;
        const MObject attr = shape->localShapeOutAttr();
        if (attr.isNull() || !attr.hasFn(MFn::kTypedAttribute)) return;
        switch (MFnTypedAttribute(attr).attrType()) {
        case MFnData::kNurbsCurve:
            nodetype = "nurbsCurve";
            type = MFn::kNurbsCurve;
            break;
        case MFnData::kNurbsSurface:
            nodetype = "nurbsSurface";
            type = MFn::kNurbsSurface;
            break;
        case MFnData::kMesh:
            nodetype = "mesh";
            type = MFn::kMesh;
            break;
        // Other data types return before type is set, so the shape counts as no geometry.
        default:
            return;
        }
        outplug = MPlug(path.node(), attr);
        plugin = true;
    }
}

ymVertCopyCmd::ymVertCopyCmd() : undoredo(3) {}

ymVertCopyCmd::~ymVertCopyCmd() = default;

void* ymVertCopyCmd::creator() { return new ymVertCopyCmd; }

// Saving the arguments before the call lets the first run and a later redo share redoIt as their
// single path.
MStatus ymVertCopyCmd::doIt(const MArgList& args) {
    undoredo.savearglist(args);
    return redoIt();
}

// Takes things back in a fixed order: attribute changes first, then the refresh of the driven
// mesh, and undoredo.undo() last. Dropping changes makes p_changes start a new record on the next
// run, and clearing both paths keeps the refresh from being repeated by a later undo.
MStatus ymVertCopyCmd::undoIt() {
    if (changes) {
        changes->undo();
        changes.reset();
    }
    if (drivenpath.isValid() && copypath.isValid()) {
        undoredo.undomod(1);
        MFnDagNode copy(copypath), driven(drivenpath);
        // A temporary connection from the copy's output to the driven mesh's input. It only has to
        // last for the two reads below, whose values are discarded because the evaluation they
        // force is what matters; m.undoIt then removes it.
        MDGModifier m;
        m.connect(copy.findPlug("o", true), driven.findPlug("i", true));
        m.doIt();
        // As the bind did: the bounding box and the geometry output pull the copied mesh in.
        (void)driven.findPlug("bcx", true).asInt();
        (void)driven.findPlug("o", true).asMObject();
        m.undoIt();
        drivenpath = MDagPath();
        copypath = MDagPath();
    }
    undoredo.undo();
    return MStatus::kSuccess;
}

// ---------------------------------------------------------------------------------------------
// Geometry and vertex-copy nodes from a selection

void ymVertCopyCmd::_selgeo(MSelectionList& out, const MDagPath& path, const MObject& comp, bool allowtemplated,
                            bool allowintermediate) {
    // A transform stands for all the shapes below it. Any component is dropped on the way down,
    // and intermediate shapes are refused, so such a shape is accepted only when it is selected
    // itself.
    if (path.apiType() == MFn::kTransform || path.hasFn(MFn::kTransform)) {
        const unsigned n = path.childCount();
        for (unsigned k = 0; k < n; ++k) _selgeo(out, pathtonode(path, path.child(k)), MObject(), allowtemplated, false);
        return;
    }
    geoinfo_t info;
    info.deriveinfo(path, false);
    if (info.type == MFn::kInvalid) return;
    // The one component type that matches the points vertacc_t indexes: CVs for curves and
    // surfaces, vertices for meshes. A selection of edges or faces is ignored, not converted.
    const MFn::Type ctype = info.type == MFn::kNurbsCurve     ? MFn::kCurveCVComponent
                            : info.type == MFn::kNurbsSurface ? MFn::kSurfaceCVComponent
                                                              : MFn::kMeshVertComponent;
    if (!comp.isNull() && comp.apiType() != ctype) return;
    if (!allowintermediate && MFnDagNode(path).isIntermediateObject()) return;
    if (!allowtemplated && _istemplated(path)) return;
    MObject c = comp;
    // A whole shape arriving after some of its points must not become a second entry. With
    // vertices 0 to 3 already in the list, the complete component built here is merged into that
    // entry, which then covers every vertex.
    if (c.isNull()) {
        if (ctype == MFn::kSurfaceCVComponent) {
            MFnDoubleIndexedComponent fc;
            c = fc.create(ctype);
            fc.setComplete(true);
        } else {
            MFnSingleIndexedComponent fc;
            c = fc.create(ctype);
            fc.setComplete(true);
        }
        if (out.hasItemPartly(path, c)) {
            out.merge(path, c);
            return;
        }
    }
    // Points of a shape that is already listed whole add nothing. The original comp is passed on,
    // so a new whole shape is stored without a component.
    if (!out.hasItem(path, MObject())) out.merge(path, comp);
}

void ymVertCopyCmd::_selgeo(MSelectionList& out, MItSelectionList& it, bool allowtemplated) {
    MDagPath path;
    MObject comp;
    if (it.itemType() != MItSelectionList::kDagSelectionItem || !it.getDagPath(path, comp)) return;
    _selgeo(out, path, comp, allowtemplated, true);
}

void ymVertCopyCmd::_selvertcopy(MSelectionList& out, const MDagPath& path, bool allowintermediate) {
    if (path.apiType() == MFn::kTransform || path.hasFn(MFn::kTransform)) {
        const unsigned n = path.childCount();
        for (unsigned k = 0; k < n; ++k) _selvertcopy(out, pathtonode(path, path.child(k)), false);
        return;
    }
    geoinfo_t info;
    info.deriveinfo(path, false);
    if (info.inplug.isNull()) return;
    if (!allowintermediate && MFnDagNode(path).isIntermediateObject()) return;
    // Only the node directly feeding the geometry input is examined; a vertex-copy node further
    // upstream is not found.
    const MObject node = firstSourceNode(info.inplug);
    if (isVertCopyNode(node) && !out.hasItem(node)) out.add(node);
}

// An empty list of given items means every vertex-copy node in the scene. Both error tests look at
// out itself, so it must be empty on entry for a false result to mean that nothing was found.
bool ymVertCopyCmd::_selvertcopy(MSelectionList& out, MSelectionList& given) {
    if (given.isEmpty()) {
        for (MItDependencyNodes it; !it.isDone(); it.next()) {
            MObject node = it.thisNode();
            if (isVertCopyNode(node)) out.add(node);
        }
        if (out.isEmpty()) {
            displayError("There are no ymVertCopy nodes");
            return false;
        }
        return true;
    }
    for (unsigned k = 0; k < given.length(); ++k) {
        MDagPath path;
        MObject comp;
        // DAG items are tried first and lead to a node through their geometry input. A vertex-copy
        // node given by name has no DAG path and falls through to the test below.
        if (given.getDagPath(k, path, comp)) {
            _selvertcopy(out, path, true);
            continue;
        }
        MObject node;
        if (given.getDependNode(k, node) && isVertCopyNode(node) && !out.hasItem(node)) out.add(node);
    }
    if (out.isEmpty()) {
        displayError("No ymVertCopy nodes associated with selected/specified nodes");
        return false;
    }
    return true;
}

bool ymVertCopyCmd::_seltransform(MDagPath& out, const MString& name) {
    MSelectionList l;
    if (!l.add(name)) {
        displayError("Cannot find " + name);
        return false;
    }
    MDagPathArray found;
    for (unsigned k = 0; k < l.length(); ++k) {
        MDagPath p;
        MObject comp;
        if (!l.getDagPath(k, p, comp)) continue;
        // A shape is replaced by its parent transform. The duplicate test then folds the two
        // together, so a pattern that matches both a transform and its own shape still counts as
        // unique.
        if (!p.hasFn(MFn::kTransform)) p.pop();
        if (!p.hasFn(MFn::kTransform)) continue;
        bool seen = false;
        for (unsigned q = 0; q < found.length(); ++q) seen = seen || found[q] == p;
        if (!seen) found.append(p);
    }
    // out is written only on success; none and several are both errors, with different messages.
    if (found.length() == 1) {
        out = found[0];
        return true;
    }
    displayError(found.length() == 0 ? "Cannot find a transform " + name : "Cannot find a unique transform " + name);
    return false;
}

// Walks from the shape towards the root twice. In the first walk, tmp being on at any level is
// enough.
bool ymVertCopyCmd::_istemplated(const MDagPath& path) {
    for (MDagPath p(path);; p.pop()) {
        MFnDependencyNode fn(p.node());
        MPlug tmp = fn.findPlug("tmp", true);
        if (!tmp.isNull() && tmp.asBool()) return true;
        // Stopping at length 1 keeps the loop from popping the last node off the path.
        if (p.length() <= 1) break;
    }
    for (MDagPath p(path);; p.pop()) {
        MFnDependencyNode fn(p.node());
        MPlug ove = fn.findPlug("ove", true);
        // The nearest node with its override on decides alone. If the shape has ove on with ovdt
        // 2, the result is false even when its parent has ovdt 1.
        if (!ove.isNull() && ove.asBool()) {
            MPlug ovdt = fn.findPlug("ovdt", true);
            return !ovdt.isNull() && ovdt.asShort() == 1;
        }
        if (p.length() <= 1) break;
    }
    return false;
}

MPlug ymVertCopyCmd::_quietfindplug(const MDagPath& path, const char* name) {
    MFnDependencyNode fn(path.node());
    const MString want(name);
    // Dynamic attributes follow the static ones, so the search runs backwards and can stop at the
    // first static attribute. The name compared is the long one, and no match gives a null plug.
    for (unsigned k = fn.attributeCount(); k-- > 0;) {
        const MObject a = fn.attribute(k);
        MFnAttribute fa(a);
        if (!fa.isDynamic()) break;
        if (fa.name() == want) return MPlug(path.node(), a);
    }
    return MPlug();
}

// Returns the element fed by source, or count when there is none, which is also the next index to
// append at. With elements 0 and 2 fed by A and B and a count of 3, B gives 2 and an unknown
// source gives 3.
int ymVertCopyCmd::_findindex(const MObject& source, MObject& node, MObject& attr, int count) {
    MPlug arr(node, attr);
    const MIntArray indices = _existingindices(node, attr, count);
    for (unsigned k = 0; k < indices.length(); ++k) {
        if (firstSourceNode(arr.elementByLogicalIndex(unsigned(indices[k]))) == source) return indices[k];
    }
    return count;
}

MIntArray ymVertCopyCmd::_existingindices(const MObject& node, const MObject& attr, int count) {
    MIntArray below;
    MPlug arr(node, attr);
    MIntArray indices;
    if (arr.isNull() || count <= 0) return below;
    // Array attributes can be sparse, so the indices that exist are asked for instead of being
    // assumed to run from 0. For existing indices 5, 0, 2 and a count of 4 the result is 0, 2.
    arr.getExistingArrayAttributeIndices(indices);
    std::vector<int> sorted;
    for (unsigned k = 0; k < indices.length(); ++k)
        if (indices[k] >= 0 && indices[k] < count) sorted.push_back(indices[k]);
    std::sort(sorted.begin(), sorted.end());
    for (int i : sorted) below.append(i);
    return below;
}

void ymVertCopyCmd::_getuvsetname(MString& out, const MObject& node, const MObject& attr, int index) {
    MPlug p(node, attr);
    // An empty name is a usable result: mesh_builduvtable takes it as the mesh's current UV set.
    out = (p.isNull() || index < 0) ? MString() : p.elementByLogicalIndex(unsigned(index)).asString();
}

void ymVertCopyCmd::_decodevertset(Yfrange_bv& bits, int n, const MObject& node, const MObject& attr, int index) {
    // Cleared before the lookup, so an element without stored tokens gives an empty set and not
    // the marks of an earlier call.
    bits.zap();
    MIntArray tokens;
    if (!storedTokens(tokens, node, attr, index)) return;
    // Taking the address of the first token needs at least one entry, which storedTokens
    // guarantees when it returns true.
    decodeVertSet(bits, n, &tokens[0], int(tokens.length()));
}

bool ymVertCopyCmd::_usevertset(std::vector<vert_t>& verts, int n, const MObject& node, const MObject& attr,
                                int index) {
    MIntArray tokens;
    if (!storedTokens(tokens, node, attr, index)) return false;
    if (n > int(verts.size())) n = int(verts.size());
    // useVertSet gets a copy of just the first n entries, so those from n on cannot change. n must
    // not be negative, and part must not grow, since it is copied back over the same range.
    // Without stored tokens verts is left as it was and the result is false.
    std::vector<vert_t> part(verts.begin(), verts.begin() + n);
    const bool restricted = useVertSet(part, &tokens[0], int(tokens.length()));
    std::copy(part.begin(), part.end(), verts.begin());
    return restricted;
}

// ---------------------------------------------------------------------------------------------
// Attribute changes

changeattra_t& ymVertCopyCmd::p_changes() {
    // Created on first use, so a command that changes no attribute leaves the pointer null and
    // undoIt skips that step.
    if (!changes) changes.reset(new changeattra_t);
    return *changes;
}

// Attribute edits go through these wrappers so that they land in the one record undoIt reverses;
// an edit made directly on a plug would not be taken back there.
void ymVertCopyCmd::_change(const MObject& node, const char* attr, double v, int index) {
    p_changes().change(node, attr, v, index);
}
void ymVertCopyCmd::_changeobj(const MObject& node, const char* attr, MObject& v, int index) {
    p_changes().changeobj(node, attr, v, index);
}
void ymVertCopyCmd::_changestr(const MObject& node, const char* attr, MString& v, int index) {
    p_changes().changestr(node, attr, v, index);
}
void ymVertCopyCmd::_change(const MDagPath& path, const char* attr, double v) { p_changes().change(path, attr, v); }
void ymVertCopyCmd::_changeobj(const MDagPath& path, const char* attr, MObject& v) {
    p_changes().changeobj(path, attr, v);
}

}  // namespace ymVertCopy
