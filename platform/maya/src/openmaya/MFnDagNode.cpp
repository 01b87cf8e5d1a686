#include <maya/MFnDagNode.h>

#include <algorithm>

#include "detail/Access.h"
#include "detail/Dag.h"
#include "detail/GeometryBounds.h"
#include "detail/HostPlugs.h"
#include "detail/StatusReport.h"

using namespace MayaInternal;

namespace {

DagPtr dagFor(const MObject& object, MStatus* status) {
    DagPtr d = dagOf(object);
    report(status, d ? MStatus::kSuccess : MStatus::kInvalidParameter);
    return d;
}

}  // namespace

MStatus MFnDagNode::setObject(const MDagPath& path, MStatus* status) {
    MStatus s;
    MObject node = path.node(&s);
    if (!s) {
        fObject = MObject();
        fPath = MDagPath();
        return report(status, MStatus::kInvalidParameter);
    }
    s = attach(node, status);
    fPath = s ? path : MDagPath();
    return s;
}

MObject MFnDagNode::create(const MTypeId& typeId, MObject& parent, MStatus* status) {
    return create(typeId, MString(), parent, status);
}

MObject MFnDagNode::create(const MString& type, MObject& parent, MStatus* status) {
    return create(type, MString(), parent, status);
}

MObject MFnDagNode::create(const MTypeId& typeId, const MString& name, MObject& parent, MStatus* status) {
    NodeTypePtr t = NodeRegistry::instance().findType(typeId);
    return create(MString(t ? t->name.c_str() : ""), name, parent, status);
}

MObject MFnDagNode::create(const MString& type, const MString& name, MObject& parent, MStatus* status) {
    NodeTypePtr t = NodeRegistry::instance().findType(std::string(type.asChar()));
    DagPtr p = parent.isNull() ? nullptr : dagOf(parent);
    if (!parent.isNull() && !p) {
        report(status, MStatus::kInvalidParameter);
        return MObject();
    }
    DagPtr made;
    DagPtr node = Dag::create(t, name.asChar(), p, status, &made);
    if (!node) return MObject();
    fObject = made ? made->object() : node->object();
    fPath = MDagPath();
    return fObject;
}

unsigned int MFnDagNode::parentCount(MStatus* status) const {
    DagPtr d = dagFor(fObject, status);
    return d ? static_cast<unsigned int>(d->parentNodes().size()) : 0;
}

MObject MFnDagNode::parent(unsigned int index, MStatus* status) const {
    DagPtr d = dagFor(fObject, status);
    if (!d) return MObject();
    const std::vector<DagPtr> ps = d->parentNodes();
    if (index >= ps.size()) {
        report(status, MStatus::kInvalidParameter);
        return MObject();
    }
    return MayaInternal::ApiAccess::object(ps[index]);
}

MStatus MFnDagNode::addChild(MObject& child, unsigned int index, bool keepExistingParents) {
    DagPtr d = dagOf(fObject), c = dagOf(child);
    if (!d || !c) return MStatus::kInvalidParameter;
    std::vector<DagPtr> old = c->parentNodes();
    if (!keepExistingParents)
        for (const DagPtr& p : old) Dag::unlink(p, c);
    MStatus s = Dag::link(d, c, index == kNextPos ? size_t(-1) : index);
    if (!s && !keepExistingParents)
        for (const DagPtr& p : old) Dag::link(p, c);
    return s;
}

MStatus MFnDagNode::removeChild(MObject& child) {
    DagPtr d = dagOf(fObject), c = dagOf(child);
    if (!d || !c) return MStatus::kInvalidParameter;
    // A transform left without parents goes under the world; a shape cannot be left without one.
    if (c->parentNodes().size() == 1 && c->isShape()) return MStatus::kInvalidParameter;
    MStatus s = Dag::unlink(d, c);
    if (s && c->parentNodes().empty()) Dag::link(Dag::world(), c);
    return s;
}

MStatus MFnDagNode::removeChildAt(unsigned int index) {
    DagPtr d = dagOf(fObject);
    if (!d || index >= d->children.size()) return MStatus::kInvalidParameter;
    MObject c = MayaInternal::ApiAccess::object(d->children[index]);
    return removeChild(c);
}

unsigned int MFnDagNode::childCount(MStatus* status) const {
    DagPtr d = dagFor(fObject, status);
    return d ? static_cast<unsigned int>(d->children.size()) : 0;
}

MObject MFnDagNode::child(unsigned int index, MStatus* status) const {
    DagPtr d = dagFor(fObject, status);
    if (!d) return MObject();
    if (index >= d->children.size()) {
        report(status, MStatus::kInvalidParameter);
        return MObject();
    }
    return MayaInternal::ApiAccess::object(d->children[index]);
}

MObject MFnDagNode::dagRoot(MStatus* status) {
    DagPtr d = dagFor(fObject, status);
    if (!d) return MObject();
    DagPtr top = d;
    for (std::vector<DagPtr> ps = top->parentNodes(); !ps.empty() && !ps.front()->isWorld();
         ps = top->parentNodes())
        top = ps.front();
    return MayaInternal::ApiAccess::object(top);
}

bool MFnDagNode::hasParent(const MObject& node, MStatus* status) const {
    DagPtr d = dagFor(fObject, status), p = dagOf(node);
    if (!d || !p) return false;
    const std::vector<DagPtr> ps = d->parentNodes();
    return std::find(ps.begin(), ps.end(), p) != ps.end();
}

bool MFnDagNode::hasChild(const MObject& node, MStatus* status) const {
    DagPtr d = dagFor(fObject, status), c = dagOf(node);
    return d && c && std::find(d->children.begin(), d->children.end(), c) != d->children.end();
}

bool MFnDagNode::isChildOf(const MObject& node, MStatus* status) const {
    DagPtr d = dagFor(fObject, status), a = dagOf(node);
    return d && a && d != a && Dag::isBelow(*d, *a);
}

bool MFnDagNode::isParentOf(const MObject& node, MStatus* status) const {
    DagPtr d = dagFor(fObject, status), c = dagOf(node);
    return d && c && d != c && Dag::isBelow(*c, *d);
}

bool MFnDagNode::inModel(MStatus* status) const {
    DagPtr d = dagFor(fObject, status);
    return d && !Dag::allPaths(d).empty();
}

bool MFnDagNode::isInstanced(bool indirect, MStatus* status) const {
    DagPtr d = dagFor(fObject, status);
    if (!d) return false;
    return indirect ? Dag::allPaths(d).size() > 1 : d->parentNodes().size() > 1;
}

unsigned int MFnDagNode::instanceCount(bool total, MStatus* status) const {
    DagPtr d = dagFor(fObject, status);
    if (!d) return 0;
    return static_cast<unsigned int>(total ? Dag::allPaths(d).size() : d->parentNodes().size());
}

MStatus MFnDagNode::getPath(MDagPath& path) const {
    if (fPath.isValid()) {
        path = fPath;
        return MStatus::kSuccess;
    }
    return MDagPath::getAPathTo(fObject, path);
}

MStatus MFnDagNode::getAllPaths(MDagPathArray& paths) const {
    return MDagPath::getAllPathsTo(fObject, paths);
}

MDagPath MFnDagNode::dagPath(MStatus* status) const {
    MDagPath p;
    report(status, getPath(p));
    return p;
}

MString MFnDagNode::fullPathName(MStatus* status) const {
    return dagPath(status).fullPathName();
}

MString MFnDagNode::partialPathName(MStatus* status) const {
    return dagPath(status).partialPathName();
}

MMatrix MFnDagNode::transformationMatrix(MStatus* status) const {
    DagPtr d = dagFor(fObject, status);
    return d ? Dag::localMatrix(*d) : MMatrix();
}

bool MFnDagNode::isIntermediateObject(MStatus* status) const {
    DagPtr d = dagFor(fObject, status);
    return d && plugNumber(*d, builtinPath("dagNode", "intermediateObject")) != 0;
}

MStatus MFnDagNode::setIntermediateObject(bool isIntermediate) {
    DagPtr d = dagOf(fObject);
    if (!d) return MStatus::kInvalidParameter;
    return setPlugNumber(*d, builtinPath("dagNode", "intermediateObject"), isIntermediate ? 1 : 0);
}

int MFnDagNode::objectColor(MStatus* status) const {
    DagPtr d = dagFor(fObject, status);
    return d ? static_cast<int>(plugNumber(*d, builtinPath("dagNode", "objectColor"))) : 0;
}

MBoundingBox MFnDagNode::boundingBox(MStatus* status) const {
    DagPtr d = dagFor(fObject, status);
    return d ? objectBounds(*d) : MBoundingBox();
}
