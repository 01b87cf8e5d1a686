#include <maya/MDGModifier.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MIntArray.h>

#include "detail/Dag.h"
#include "detail/DataAccess.h"
#include "detail/Graph.h"
#include "detail/ModifierOp.h"
#include "detail/PlugValue.h"
#include "detail/ScriptOp.h"

using namespace MayaInternal;

namespace MayaInternal {

ModifierOp::~ModifierOp() = default;

namespace {

class CreateNodeOp : public ModifierOp {
public:
    explicit CreateNodeOp(NodePtr n) : node(std::move(n)) { Graph::instance().retain(node); }
    ~CreateNodeOp() override { Graph::instance().release(node); }
    MStatus doIt() override {
        if (node->name.empty()) return Graph::instance().insert(node, std::string());
        return Graph::instance().restoreNode(node, {});
    }
    MStatus undoIt() override { return Graph::instance().removeNode(node, nullptr, nullptr); }
    NodePtr node;
};

class DeleteNodeOp : public ModifierOp {
public:
    DeleteNodeOp(NodePtr n, MDGModifier* m) : node(std::move(n)), modifier(m) {
        Graph::instance().retain(node);
    }
    ~DeleteNodeOp() override { Graph::instance().release(node); }
    MStatus doIt() override {
        broken.clear();
        return Graph::instance().removeNode(node, modifier, &broken);
    }
    MStatus undoIt() override { return Graph::instance().restoreNode(node, broken); }
    NodePtr node;
    MDGModifier* modifier;
    std::vector<ConnectionRecord> broken;
};

class RenameOp : public ModifierOp {
public:
    RenameOp(NodePtr n, std::string w) : node(std::move(n)), wanted(std::move(w)) {}
    MStatus doIt() override {
        previous = node->name;
        return Graph::instance().renameNode(*node, wanted);
    }
    MStatus undoIt() override { return Graph::instance().renameNode(*node, previous); }
    NodePtr node;
    std::string wanted, previous;
};

class ConnectOp : public ModifierOp {
public:
    ConnectOp(PlugRef s, PlugRef d, bool c) : src(std::move(s)), dst(std::move(d)), connect(c) {}
    MStatus doIt() override {
        return connect ? Graph::instance().connect(src, dst) : Graph::instance().disconnect(src, dst);
    }
    MStatus undoIt() override {
        return connect ? Graph::instance().disconnect(src, dst) : Graph::instance().connect(src, dst);
    }
    PlugRef src, dst;
    bool connect;
};

// An array source connected to an array destination whose indices do not matter (a set's members):
// the source's first element (the first instance's) goes to the destination's next free element, chosen
// when the connection is made, so that several such connections in one modifier each get their own.
class ArrayElementConnectOp : public ModifierOp {
public:
    ArrayElementConnectOp(MPlug s, MPlug d) : source(std::move(s)), dest(std::move(d)) {}
    MStatus doIt() override {
        // A redo connects the elements chosen the first time.
        if (!chosen) {
            MIntArray used;
            dest.getExistingArrayAttributeIndices(used);
            unsigned int next = 0;
            for (unsigned int k = 0; k < used.length(); ++k)
                if (used[k] >= 0 && static_cast<unsigned int>(used[k]) >= next)
                    next = static_cast<unsigned int>(used[k]) + 1;
            const MPlug s = source.elementByLogicalIndex(0), d = dest.elementByLogicalIndex(next);
            if (!plugRef(s) || !plugRef(d)) return MStatus::kInvalidParameter;
            src = *plugRef(s);
            dst = *plugRef(d);
            chosen = true;
        }
        return Graph::instance().connect(src, dst);
    }
    MStatus undoIt() override { return Graph::instance().disconnect(src, dst); }
    MPlug source, dest;
    PlugRef src, dst;
    bool chosen = false;
};

class AttributeOp : public ModifierOp {
public:
    AttributeOp(MObject n, MObject a, bool add) : node(std::move(n)), attr(std::move(a)), adding(add) {}
    MStatus doIt() override {
        if (adding) return fn().addAttribute(attr);
        keepForUndo();
        return fn().removeAttribute(attr);
    }
    // Undoing a removal brings the attribute back with the values and connections it had.
    MStatus undoIt() override {
        if (adding) return fn().removeAttribute(attr);
        MStatus s = fn().addAttribute(attr);
        if (!s) return s;
        NodePtr n = nodeOf(node);
        AttrPtr a = attributeOf(attr);
        if (n && a && hadValues) {
            noteLevelChange();
            n->values[a.get()] = deepCopy(keptValues);
        }
        for (const auto& c : keptConnections) Graph::instance().connect(c.first, c.second);
        keptConnections.clear();
        return s;
    }
    MFnDependencyNode fn() const { return MFnDependencyNode(node); }
    void keepForUndo() {
        keptConnections.clear();
        hadValues = false;
        NodePtr n = nodeOf(node);
        AttrPtr a = attributeOf(attr);
        if (!n || !a || a->parent || !n->isDynamic(a.get())) return;
        auto v = n->values.find(a.get());
        if (v != n->values.end()) {
            keptValues = deepCopy(v->second);
            hadValues = true;
        }
        const PlugPath path = NodeImpl::pathTo(a);
        for (const Connection& c : n->inputs)
            if (pathWithin(c.local, path))
                keptConnections.emplace_back(PlugRef{c.other->shared_from_this(), c.remote, true},
                                             PlugRef{n, c.local, true});
        for (const Connection& c : n->outputs)
            if (pathWithin(c.local, path))
                keptConnections.emplace_back(PlugRef{n, c.local, true},
                                             PlugRef{c.other->shared_from_this(), c.remote, true});
    }
    MObject node, attr;
    bool adding;
    PlugData keptValues;
    bool hadValues = false;
    std::vector<std::pair<PlugRef, PlugRef>> keptConnections;
};

class RemoveElementOp : public ModifierOp {
public:
    RemoveElementOp(PlugRef e, bool b) : element(std::move(e)), breakConnections(b) {}
    MStatus doIt() override {
        NodeImpl* node = element.node.get();
        if (!node || !node->exists()) return MStatus::kInvalidParameter;
        const PlugData* data = node->locate(element.path, false);
        if (!data) return MStatus::kInvalidParameter;
        kept = deepCopy(*data);
        connections.clear();
        for (const Connection& c : node->inputs)
            if (pathWithin(c.local, element.path))
                connections.emplace_back(PlugRef{c.other->shared_from_this(), c.remote, true},
                                         PlugRef{element.node, c.local, true});
        for (const Connection& c : node->outputs)
            if (pathWithin(c.local, element.path))
                connections.emplace_back(PlugRef{element.node, c.local, true},
                                         PlugRef{c.other->shared_from_this(), c.remote, true});
        if (!breakConnections && !connections.empty()) return MStatus::kFailure;
        PlugRef array = element;
        array.path.back().index = -1;
        return Graph::instance().removeElement(array, static_cast<unsigned int>(element.path.back().index));
    }
    MStatus undoIt() override {
        MStatus s = Graph::instance().setData(element, kept);
        if (!s) return s;
        for (const auto& c : connections) Graph::instance().connect(c.first, c.second);
        return s;
    }
    PlugRef element;
    bool breakConnections;
    PlugData kept;
    std::vector<std::pair<PlugRef, PlugRef>> connections;
};

class PlugValueOp : public ModifierOp {
public:
    PlugValueOp(MPlug p, std::function<MStatus(MPlug&)> s) : plug(std::move(p)), set(std::move(s)) {}
    MStatus doIt() override {
        const PlugRef* r = plugRef(plug);
        if (!r || !r->node) return MStatus::kInvalidParameter;
        PlugData* current = r->node->locate(r->path, true);
        if (!current) return MStatus::kInvalidParameter;
        previous = deepCopy(*current);
        return set(plug);
    }
    MStatus undoIt() override {
        const PlugRef* r = plugRef(plug);
        return r ? Graph::instance().setData(*r, previous) : MStatus(MStatus::kInvalidParameter);
    }
    MPlug plug;
    std::function<MStatus(MPlug&)> set;
    PlugData previous;
};

class LockOp : public ModifierOp {
public:
    LockOp(NodePtr n, bool s) : node(std::move(n)), state(s) {}
    MStatus doIt() override {
        previous = node->locked;
        node->locked = state;
        return MStatus::kSuccess;
    }
    MStatus undoIt() override {
        node->locked = previous;
        return MStatus::kSuccess;
    }
    NodePtr node;
    bool state, previous = false;
};

}  // namespace
}  // namespace MayaInternal

MDGModifier::MDGModifier() = default;

MDGModifier::~MDGModifier() = default;

void MDGModifier::queue(std::unique_ptr<ModifierOp> op) {
    fOps.push_back(std::move(op));
}

MObject MDGModifier::createNode(const MTypeId& typeId, MStatus* status) {
    NodeTypePtr type = NodeRegistry::instance().findType(typeId);
    return createNode(MString(type ? type->name.c_str() : ""), status);
}

MObject MDGModifier::createNode(const MString& type, MStatus* status) {
    NodeTypePtr t = NodeRegistry::instance().findType(std::string(type.asChar()));
    // DAG nodes need a place in the hierarchy: MDagModifier makes those.
    if (t && Dag::isDagType(*t)) {
        if (status) *status = MStatus::kInvalidParameter;
        return MObject();
    }
    NodePtr node = Graph::instance().instantiate(t, status);
    if (!node) return MObject();
    queue(std::make_unique<CreateNodeOp>(node));
    return node->object();
}

MStatus MDGModifier::deleteNode(const MObject& node, bool) {
    NodePtr n = nodeOf(node);
    if (!n) return MStatus::kInvalidParameter;
    queue(std::make_unique<DeleteNodeOp>(n, this));
    return MStatus::kSuccess;
}

MStatus MDGModifier::renameNode(const MObject& node, const MString& newName) {
    NodePtr n = nodeOf(node);
    if (!n || newName.length() == 0) return MStatus::kInvalidParameter;
    queue(std::make_unique<RenameOp>(n, newName.asChar()));
    return MStatus::kSuccess;
}

MStatus MDGModifier::connect(const MObject& sourceNode, const MObject& sourceAttr, const MObject& destNode,
                             const MObject& destAttr) {
    const MPlug source(sourceNode, sourceAttr), dest(destNode, destAttr);
    const AttrPtr sa = attributeOf(sourceAttr), da = attributeOf(destAttr);
    if (sa && da && sa->array && da->array && !da->indexMatters) {
        if (!plugRef(source) || !plugRef(dest)) return MStatus::kInvalidParameter;
        queue(std::make_unique<ArrayElementConnectOp>(source, dest));
        return MStatus::kSuccess;
    }
    return connect(source, dest);
}

MStatus MDGModifier::connect(const MPlug& source, const MPlug& dest) {
    if (!plugRef(source) || !plugRef(dest)) return MStatus::kInvalidParameter;
    queue(std::make_unique<ConnectOp>(*plugRef(source), *plugRef(dest), true));
    return MStatus::kSuccess;
}

MStatus MDGModifier::disconnect(const MObject& sourceNode, const MObject& sourceAttr, const MObject& destNode,
                                const MObject& destAttr) {
    return disconnect(MPlug(sourceNode, sourceAttr), MPlug(destNode, destAttr));
}

MStatus MDGModifier::disconnect(const MPlug& source, const MPlug& dest) {
    if (!plugRef(source) || !plugRef(dest)) return MStatus::kInvalidParameter;
    queue(std::make_unique<ConnectOp>(*plugRef(source), *plugRef(dest), false));
    return MStatus::kSuccess;
}

MStatus MDGModifier::addAttribute(const MObject& node, const MObject& attribute) {
    if (!nodeOf(node) || !attributeOf(attribute)) return MStatus::kInvalidParameter;
    queue(std::make_unique<AttributeOp>(node, attribute, true));
    return MStatus::kSuccess;
}

MStatus MDGModifier::removeAttribute(const MObject& node, const MObject& attribute) {
    if (!nodeOf(node) || !attributeOf(attribute)) return MStatus::kInvalidParameter;
    queue(std::make_unique<AttributeOp>(node, attribute, false));
    return MStatus::kSuccess;
}

MStatus MDGModifier::removeMultiInstance(const MPlug& plugToRemove, bool breakConnections) {
    const PlugRef* r = plugRef(plugToRemove);
    if (!r || !r->node || r->path.empty() || !r->path.back().attr->array || r->path.back().index < 0)
        return MStatus::kInvalidParameter;
    queue(std::make_unique<RemoveElementOp>(*r, breakConnections));
    return MStatus::kSuccess;
}

MStatus MDGModifier::queuePlugValue(const MPlug& plug, const std::function<MStatus(MPlug&)>& set) {
    if (plug.isNull()) return MStatus::kInvalidParameter;
    queue(std::make_unique<PlugValueOp>(plug, set));
    return MStatus::kSuccess;
}

MStatus MDGModifier::newPlugValue(const MPlug& plug, const MObject& value) {
    return queuePlugValue(plug, [value](MPlug& p) { return p.setValue(value); });
}

#define MAYA_NEW_PLUG_VALUE(Name, T)                                                  \
    MStatus MDGModifier::Name(const MPlug& plug, T value) {                           \
        return queuePlugValue(plug, [value](MPlug& p) { return p.setValue(value); }); \
    }
MAYA_NEW_PLUG_VALUE(newPlugValueBool, bool)
MAYA_NEW_PLUG_VALUE(newPlugValueChar, char)
MAYA_NEW_PLUG_VALUE(newPlugValueShort, short)
MAYA_NEW_PLUG_VALUE(newPlugValueInt, int)
MAYA_NEW_PLUG_VALUE(newPlugValueInt64, MInt64)
MAYA_NEW_PLUG_VALUE(newPlugValueFloat, float)
MAYA_NEW_PLUG_VALUE(newPlugValueDouble, double)
MAYA_NEW_PLUG_VALUE(newPlugValueString, const MString&)
MAYA_NEW_PLUG_VALUE(newPlugValueMTime, const MTime&)
MAYA_NEW_PLUG_VALUE(newPlugValueMAngle, const MAngle&)
MAYA_NEW_PLUG_VALUE(newPlugValueMDistance, const MDistance&)
#undef MAYA_NEW_PLUG_VALUE

MStatus MDGModifier::setNodeLockState(const MObject& node, bool newState) {
    NodePtr n = nodeOf(node);
    if (!n) return MStatus::kInvalidParameter;
    queue(std::make_unique<LockOp>(n, newState));
    return MStatus::kSuccess;
}

MStatus MDGModifier::commandToExecute(const MString& command) {
    queue(makeScriptOp(command.asChar(), false));
    return MStatus::kSuccess;
}

MStatus MDGModifier::pythonCommandToExecute(const MString& command) {
    queue(makeScriptOp(command.asChar(), true));
    return MStatus::kSuccess;
}

MStatus MDGModifier::doIt() {
    // Operations queued by callbacks during doIt run in the same call.
    while (fDone < fOps.size()) {
        MStatus s = fOps[fDone]->doIt();
        if (!s) return s;
        ++fDone;
    }
    return MStatus::kSuccess;
}

MStatus MDGModifier::undoIt() {
    MStatus result = MStatus::kSuccess;
    while (fDone > 0) {
        --fDone;
        MStatus s = fOps[fDone]->undoIt();
        if (!s) result = s;
    }
    return result;
}
