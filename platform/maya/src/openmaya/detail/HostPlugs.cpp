#include "detail/HostPlugs.h"

#include "detail/DataAccess.h"
#include "detail/Graph.h"

namespace MayaInternal {

namespace {

bool isComponent(const Attribute* a) {
    return a->componentIndex >= 0 && a->parent && a->parent->isNumericCompound();
}

}  // namespace

PlugPath attrPath(const NodeImpl& node, const std::string& name, int index) {
    AttrPtr a = node.findAttribute(name);
    if (!a) return PlugPath();
    PlugPath path = NodeImpl::pathTo(a);
    if (index >= 0 && a->array) path.back().index = index;
    return path;
}

PlugPath builtinPath(const char* typeName, const char* longName, int index) {
    AttrPtr a = NodeRegistry::instance().builtinAttribute(typeName, longName);
    if (!a) return PlugPath();
    PlugPath path = NodeImpl::pathTo(a);
    if (index >= 0 && a->array) path.back().index = index;
    return path;
}

double plugNumber(NodeImpl& node, const PlugPath& path, int component) {
    if (path.empty() || !node.ownsAttribute(path[0].attr.get())) return 0;
    Graph::instance().evaluate(node, path);
    PlugData* d = node.locate(path, true);
    if (!d) return 0;
    const Attribute* a = path.back().attr.get();
    if (isComponent(a)) return readNumber(d->value, a->parent->store(), a->componentIndex);
    return readNumber(d->value, effectiveStore(d->value, *a), component);
}

MMatrix plugMatrix(NodeImpl& node, const PlugPath& path) {
    auto m = std::dynamic_pointer_cast<MatrixData>(plugData(node, path));
    return m ? m->value : MMatrix();
}

DataPtr plugData(NodeImpl& node, const PlugPath& path) {
    if (path.empty() || !node.ownsAttribute(path[0].attr.get())) return nullptr;
    Graph::instance().evaluate(node, path);
    PlugData* d = node.locate(path, true);
    return d ? d->value.data : nullptr;
}

MStatus setPlugNumber(NodeImpl& node, const PlugPath& path, double value, int component) {
    if (path.empty()) return MStatus::kInvalidParameter;
    return Graph::instance().setValue(PlugRef{node.shared_from_this(), path, true},
                                      [&](LeafValue& v, const Attribute& a, int comp) -> MStatus {
                                          const int c = comp >= 0 ? comp : (component >= 0 ? component : 0);
                                          return writeNumber(v, a.store(), c, value) ? MStatus::kSuccess
                                                                                     : MStatus::kInvalidParameter;
                                      });
}

MStatus setPlugData(NodeImpl& node, const PlugPath& path, const DataPtr& data) {
    if (path.empty()) return MStatus::kInvalidParameter;
    return Graph::instance().setValue(PlugRef{node.shared_from_this(), path, true},
                                      [&](LeafValue& v, const Attribute&, int) -> MStatus {
                                          v.data = data;
                                          return MStatus::kSuccess;
                                      });
}

void storeComputed(NodeImpl& node, const PlugPath& path, const DataPtr& data) {
    PlugData* d = node.locate(path, true);
    if (!d) return;
    d->value.data = data;
    Graph::instance().markClean(node, path);
}

void storeComputedNumber(NodeImpl& node, const PlugPath& path, double value, int component) {
    PlugData* d = node.locate(path, true);
    if (!d) return;
    const Attribute* a = path.back().attr.get();
    if (isComponent(a))
        writeNumber(d->value, a->parent->store(), a->componentIndex, value);
    else
        writeNumber(d->value, a->store(), component < 0 ? 0 : component, value);
    Graph::instance().markClean(node, path);
}

}  // namespace MayaInternal
