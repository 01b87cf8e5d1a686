#include <maya/MFnDependencyNode.h>
#include <maya/MNodeMessage.h>
#include <maya/MObjectArray.h>

#include <cstdlib>
#include <set>

#include "detail/Access.h"
#include "detail/Callbacks.h"
#include "detail/Graph.h"
#include "detail/References.h"

using namespace MayaInternal;

namespace {

NodeImpl* nodeFor(const MObject& object, MStatus* status) {
    auto n = nodeOf(object);
    if (status) *status = n ? MStatus::kSuccess : MStatus::kInvalidParameter;
    return n.get();
}

void collectTree(const AttrPtr& attr, std::vector<AttrPtr>& out) {
    out.push_back(attr);
    for (const AttrPtr& c : attr->children) collectTree(c, out);
}

// Parses "attr", "attr[3]", "parent[2].child" into a plug path on the node.
bool parsePlugName(NodeImpl& node, const std::string& name, PlugPath& path) {
    path.clear();
    size_t pos = 0;
    while (pos <= name.size()) {
        size_t dot = name.find('.', pos);
        if (dot == std::string::npos) dot = name.size();
        std::string part = name.substr(pos, dot - pos);
        int index = -1;
        const size_t bracket = part.find('[');
        if (bracket != std::string::npos) {
            if (part.back() != ']') return false;
            const std::string digits = part.substr(bracket + 1, part.size() - bracket - 2);
            if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos) return false;
            index = std::atoi(digits.c_str());
            part = part.substr(0, bracket);
        }
        AttrPtr attr;
        if (path.empty()) {
            attr = node.findAttribute(part);
            if (!attr) return false;
            if (attr->parent) {
                path = NodeImpl::pathTo(attr);
                path.pop_back();
            }
        } else {
            for (const AttrPtr& c : path.back().attr->children)
                if (c->longName == part || c->shortName == part) attr = c;
            if (!attr) return false;
        }
        if (index >= 0 && !attr->array) return false;
        path.push_back(PlugStep{attr, index});
        pos = dot + 1;
        if (dot == name.size()) break;
    }
    return !path.empty();
}

}  // namespace

MObject MFnDependencyNode::create(const MTypeId& typeId, MStatus* status) {
    return create(typeId, MString(), status);
}

MObject MFnDependencyNode::create(const MTypeId& typeId, const MString& name, MStatus* status) {
    NodeTypePtr type = NodeRegistry::instance().findType(typeId);
    NodePtr node = Graph::instance().createNode(type, name.asChar(), status);
    if (!node) return MObject();
    fObject = node->object();
    return fObject;
}

MObject MFnDependencyNode::create(const MString& type, MStatus* status) {
    return create(type, MString(), status);
}

MObject MFnDependencyNode::create(const MString& type, const MString& name, MStatus* status) {
    NodeTypePtr t = NodeRegistry::instance().findType(std::string(type.asChar()));
    NodePtr node = Graph::instance().createNode(t, name.asChar(), status);
    if (!node) return MObject();
    fObject = node->object();
    return fObject;
}

MTypeId MFnDependencyNode::typeId(MStatus* status) const {
    NodeImpl* n = nodeFor(fObject, status);
    return n ? n->type->id : MTypeId();
}

MString MFnDependencyNode::typeName(MStatus* status) const {
    NodeImpl* n = nodeFor(fObject, status);
    return n ? MString(n->type->name.c_str()) : MString();
}

MString MFnDependencyNode::name(MStatus* status) const {
    NodeImpl* n = nodeFor(fObject, status);
    return n ? MString(n->name.c_str()) : MString();
}

MString MFnDependencyNode::absoluteName(MStatus* status) const {
    return MString(":") + name(status);
}

MString MFnDependencyNode::setName(const MString& newName, bool, MStatus* status) {
    NodeImpl* n = nodeFor(fObject, status);
    if (!n) return MString();
    MStatus s = Graph::instance().renameNode(*n, newName.asChar());
    if (status) *status = s;
    return MString(n->name.c_str());
}

MPxNode* MFnDependencyNode::userNode(MStatus* status) const {
    NodeImpl* n = nodeFor(fObject, status);
    if (n && !n->user && status) *status = MStatus::kFailure;
    return n ? n->user : nullptr;
}

bool MFnDependencyNode::isLocked(MStatus* status) const {
    NodeImpl* n = nodeFor(fObject, status);
    return n && n->locked;
}

MStatus MFnDependencyNode::setLocked(bool locked) {
    NodeImpl* n = nodeFor(fObject, nullptr);
    if (!n) return MStatus::kInvalidParameter;
    n->locked = locked;
    return MStatus::kSuccess;
}

bool MFnDependencyNode::isDefaultNode(MStatus* status) const {
    NodeImpl* n = nodeFor(fObject, status);
    // The nodes every new scene starts with (time1, the startup cameras, the render partition and
    // the initial shading group) are default nodes.
    return n && (n->isDefault || n == Graph::instance().time1().get());
}

unsigned int MFnDependencyNode::attributeCount(MStatus* status) const {
    NodeImpl* n = nodeFor(fObject, status);
    return n ? static_cast<unsigned int>(n->attributeCount()) : 0;
}

MObject MFnDependencyNode::attribute(unsigned int index, MStatus* status) const {
    NodeImpl* n = nodeFor(fObject, status);
    if (!n) return MObject();
    if (index >= n->attributeCount()) {
        if (status) *status = MStatus::kInvalidParameter;
        return MObject();
    }
    return MayaInternal::ApiAccess::object(n->attributeAt(index));
}

MObject MFnDependencyNode::attribute(const MString& attrName, MStatus* status) const {
    NodeImpl* n = nodeFor(fObject, status);
    AttrPtr a = n ? n->findAttribute(attrName.asChar()) : nullptr;
    if (n && !a && status) *status = MStatus::kInvalidParameter;
    return a ? MayaInternal::ApiAccess::object(a) : MObject();
}

MFnDependencyNode::MAttrClass MFnDependencyNode::attributeClass(const MObject& attr, MStatus* status) const {
    NodeImpl* n = nodeFor(fObject, status);
    AttrPtr a = attributeOf(attr);
    if (!n || !a || !n->ownsAttribute(a.get())) return kInvalidAttr;
    return a->dynamic ? kLocalDynamicAttr : kNormalAttr;
}

bool MFnDependencyNode::hasAttribute(const MString& attrName, MStatus* status) const {
    NodeImpl* n = nodeFor(fObject, status);
    return n && n->findAttribute(attrName.asChar()) != nullptr;
}

MStatus MFnDependencyNode::addAttribute(const MObject& attribute) {
    NodeImpl* n = nodeFor(fObject, nullptr);
    AttrPtr a = attributeOf(attribute);
    if (!n || !a || a->added || a->parent) return MStatus::kInvalidParameter;
    std::vector<AttrPtr> tree;
    collectTree(a, tree);
    for (const AttrPtr& t : tree) {
        for (const AttrPtr& existing : n->attributes())
            if (existing->longName == t->longName ||
                (!t->shortName.empty() && existing->shortName == t->shortName))
                return MStatus::kFailure;
    }
    for (const AttrPtr& t : tree) {
        t->dynamic = true;
        t->added = true;
    }
    n->dynamicAttrs.insert(n->dynamicAttrs.end(), tree.begin(), tree.end());
    MPlug plug = makePlug(n->shared_from_this(), NodeImpl::pathTo(a));
    Callbacks::instance().attributeAddedOrRemoved(*n, MNodeMessage::kAttributeAdded, plug);
    Callbacks::instance().attributeChanged(*n, MNodeMessage::kAttributeAdded, plug, MPlug());
    return MStatus::kSuccess;
}

MStatus MFnDependencyNode::removeAttribute(const MObject& attribute) {
    NodeImpl* n = nodeFor(fObject, nullptr);
    AttrPtr a = attributeOf(attribute);
    if (!n || !a || a->parent || !n->isDynamic(a.get())) return MStatus::kInvalidParameter;
    const PlugPath path = NodeImpl::pathTo(a);
    MPlug plug = makePlug(n->shared_from_this(), path);
    Callbacks::instance().attributeAddedOrRemoved(*n, MNodeMessage::kAttributeRemoved, plug);
    Callbacks::instance().attributeChanged(*n, MNodeMessage::kAttributeRemoved, plug, MPlug());
    Graph& g = Graph::instance();
    const std::vector<Connection> ins = n->inputs, outs = n->outputs;
    for (const Connection& c : ins)
        if (pathWithin(c.local, path))
            g.disconnect(PlugRef{c.other->shared_from_this(), c.remote, true},
                         PlugRef{n->shared_from_this(), c.local, true}, false);
    for (const Connection& c : outs)
        if (pathWithin(c.local, path))
            g.disconnect(PlugRef{n->shared_from_this(), c.local, true},
                         PlugRef{c.other->shared_from_this(), c.remote, true}, false);
    std::vector<AttrPtr> tree;
    collectTree(a, tree);
    std::set<const Attribute*> gone;
    for (const AttrPtr& t : tree) {
        gone.insert(t.get());
        t->added = false;
    }
    std::vector<AttrPtr> kept;
    for (const AttrPtr& d : n->dynamicAttrs)
        if (!gone.count(d.get())) kept.push_back(d);
    n->dynamicAttrs = kept;
    noteLevelChange();
    n->values.erase(a.get());
    return MStatus::kSuccess;
}

MPlug MFnDependencyNode::findPlug(const MObject& attribute, bool wantNetworkedPlug, MStatus* status) const {
    NodeImpl* n = nodeFor(fObject, status);
    AttrPtr a = attributeOf(attribute);
    if (!n || !a || !n->ownsAttribute(a.get())) {
        if (status) *status = MStatus::kInvalidParameter;
        return MPlug();
    }
    MPlug plug = makePlug(n->shared_from_this(), NodeImpl::pathTo(a));
    const_cast<PlugRef*>(plugRef(plug))->networked = wantNetworkedPlug;
    return plug;
}

MPlug MFnDependencyNode::findPlug(const MString& plugName, bool wantNetworkedPlug, MStatus* status) const {
    NodeImpl* n = nodeFor(fObject, status);
    PlugPath path;
    if (!n || !parsePlugName(*n, plugName.asChar(), path)) {
        if (status) *status = MStatus::kInvalidParameter;
        return MPlug();
    }
    MPlug plug = makePlug(n->shared_from_this(), path);
    const_cast<PlugRef*>(plugRef(plug))->networked = wantNetworkedPlug;
    return plug;
}

MPlug MFnDependencyNode::findPlug(const MObject& attribute, MStatus* status) const {
    return findPlug(attribute, true, status);
}

MPlug MFnDependencyNode::findPlug(const MString& plugName, MStatus* status) const {
    return findPlug(plugName, true, status);
}

MStatus MFnDependencyNode::getConnections(MPlugArray& array) const {
    array.clear();
    NodeImpl* n = nodeFor(fObject, nullptr);
    if (!n) return MStatus::kInvalidParameter;
    std::vector<PlugPath> seen;
    for (const auto* list : {&n->inputs, &n->outputs})
        for (const Connection& c : *list) {
            bool dup = false;
            for (const PlugPath& p : seen) dup = dup || p == c.local;
            if (dup) continue;
            seen.push_back(c.local);
            array.append(makePlug(n->shared_from_this(), c.local));
        }
    return MStatus::kSuccess;
}

MStatus MFnDependencyNode::getAffectedAttributes(const MObject& attribute, MObjectArray& affected) const {
    affected.clear();
    NodeImpl* n = nodeFor(fObject, nullptr);
    AttrPtr a = attributeOf(attribute);
    if (!n || !a) return MStatus::kInvalidParameter;
    std::vector<const Attribute*> out;
    n->type->affectedBy(a.get(), out);
    for (const Attribute* b : out)
        affected.append(MayaInternal::ApiAccess::object(const_cast<Attribute*>(b)->shared_from_this()));
    return MStatus::kSuccess;
}

MStatus MFnDependencyNode::getAffectedByAttributes(const MObject& attribute, MObjectArray& affectedBy) const {
    affectedBy.clear();
    NodeImpl* n = nodeFor(fObject, nullptr);
    AttrPtr a = attributeOf(attribute);
    if (!n || !a) return MStatus::kInvalidParameter;
    std::vector<const Attribute*> out;
    n->type->affecting(a.get(), out);
    for (const Attribute* b : out)
        affectedBy.append(MayaInternal::ApiAccess::object(const_cast<Attribute*>(b)->shared_from_this()));
    return MStatus::kSuccess;
}

bool MFnDependencyNode::isFromReferencedFile(MStatus* status) const {
    NodeImpl* n = nodeFor(fObject, status);
    return n && References::instance().owning(n) != nullptr;
}
