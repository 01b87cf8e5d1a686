#include <maya/MDGContext.h>
#include <maya/MDataBlock.h>
#include <maya/MPlug.h>

#include "detail/DataAccess.h"
#include "detail/Graph.h"

using namespace MayaInternal;

MDGContext MDGContext::fsNormal;

namespace {

bool pathOf(NodeImpl* node, const MPlug& plug, PlugPath& path) {
    const PlugRef* r = plugRef(plug);
    if (!node || !r || r->node.get() != node) return false;
    path = r->path;
    return true;
}

bool pathOf(NodeImpl* node, const MObject& attribute, PlugPath& path) {
    auto a = attributeOf(attribute);
    if (!node || !a || !node->ownsAttribute(a.get())) return false;
    path = NodeImpl::pathTo(a);
    return true;
}

int componentOf(const PlugPath& path) {
    const Attribute* a = path.back().attr.get();
    return a->componentIndex >= 0 && a->parent && a->parent->isNumericCompound() ? a->componentIndex : -1;
}

template <class Key>
MDataHandle valueHandle(NodeImpl* node, const Key& key, bool pull, MStatus* status) {
    PlugPath path;
    if (!pathOf(node, key, path)) {
        if (status) *status = MStatus::kInvalidParameter;
        return MDataHandle();
    }
    MStatus s = pull ? Graph::instance().evaluate(*node, path) : MStatus(MStatus::kSuccess);
    PlugData* data = node->locate(path, true);
    if (!data) s = MStatus::kInvalidParameter;
    if (status) *status = s;
    return data ? DataAccess::handle(node, data, path.back().attr.get(), componentOf(path)) : MDataHandle();
}

template <class Key>
MArrayDataHandle arrayHandle(NodeImpl* node, const Key& key, bool pull, MStatus* status) {
    PlugPath path;
    if (!pathOf(node, key, path) || !path.back().attr->array || path.back().index >= 0) {
        if (status) *status = MStatus::kInvalidParameter;
        return DataAccess::arrayHandle(nullptr, nullptr, nullptr);
    }
    MStatus s = pull ? Graph::instance().evaluate(*node, path) : MStatus(MStatus::kSuccess);
    PlugData* data = node->locate(path, true);
    if (status) *status = data ? s : MStatus(MStatus::kInvalidParameter);
    return data ? DataAccess::arrayHandle(node, data, path.back().attr.get())
                : DataAccess::arrayHandle(nullptr, nullptr, nullptr);
}

}  // namespace

MDataHandle MDataBlock::inputValue(const MPlug& plug, MStatus* status) {
    return valueHandle(fNode, plug, true, status);
}
MDataHandle MDataBlock::inputValue(const MObject& attribute, MStatus* status) {
    return valueHandle(fNode, attribute, true, status);
}
MDataHandle MDataBlock::outputValue(const MPlug& plug, MStatus* status) {
    return valueHandle(fNode, plug, false, status);
}
MDataHandle MDataBlock::outputValue(const MObject& attribute, MStatus* status) {
    return valueHandle(fNode, attribute, false, status);
}
MArrayDataHandle MDataBlock::inputArrayValue(const MPlug& plug, MStatus* status) {
    return arrayHandle(fNode, plug, true, status);
}
MArrayDataHandle MDataBlock::inputArrayValue(const MObject& attribute, MStatus* status) {
    return arrayHandle(fNode, attribute, true, status);
}
MArrayDataHandle MDataBlock::outputArrayValue(const MPlug& plug, MStatus* status) {
    return arrayHandle(fNode, plug, false, status);
}
MArrayDataHandle MDataBlock::outputArrayValue(const MObject& attribute, MStatus* status) {
    return arrayHandle(fNode, attribute, false, status);
}

MStatus MDataBlock::setClean(const MPlug& plug) {
    PlugPath path;
    if (!pathOf(fNode, plug, path)) return MStatus::kInvalidParameter;
    Graph::instance().markClean(*fNode, path);
    return MStatus::kSuccess;
}

MStatus MDataBlock::setClean(const MObject& attribute) {
    PlugPath path;
    if (!pathOf(fNode, attribute, path)) return MStatus::kInvalidParameter;
    Graph::instance().markClean(*fNode, path);
    return MStatus::kSuccess;
}

bool MDataBlock::isClean(const MObject& attribute, MStatus* status) {
    PlugPath path;
    const bool ok = pathOf(fNode, attribute, path);
    if (status) *status = ok ? MStatus::kSuccess : MStatus::kInvalidParameter;
    return ok && !Graph::instance().isDirty(*fNode, path);
}

bool MDataBlock::isClean(const MPlug& plug, MStatus* status) {
    PlugPath path;
    const bool ok = pathOf(fNode, plug, path);
    if (status) *status = ok ? MStatus::kSuccess : MStatus::kInvalidParameter;
    return ok && !Graph::instance().isDirty(*fNode, path);
}

MDGContext MDataBlock::context(MStatus* status) {
    if (status) *status = MStatus::kSuccess;
    return MDGContext::fsNormal;
}

MStatus MDataBlock::setContext(const MDGContext&) {
    return MStatus::kSuccess;
}
