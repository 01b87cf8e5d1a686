#pragma once
// Reading and writing leaf values in the attribute's store, and building handles.
#include <maya/MArrayDataBuilder.h>
#include <maya/MArrayDataHandle.h>
#include <maya/MDataHandle.h>

#include "detail/Attribute.h"
#include "detail/PlugData.h"

namespace MayaInternal {

class NodeImpl;

class DataAccess {
public:
    static MDataHandle handle(NodeImpl* node, PlugData* data, const Attribute* attr, int component);
    static MArrayDataHandle arrayHandle(NodeImpl* node, PlugData* data, const Attribute* attr);
    static PlugData* data(const MDataHandle& h) { return h.fData; }
    static const Attribute* attr(const MDataHandle& h) { return h.fAttr; }
    static int component(const MDataHandle& h) { return h.fComponent; }
    static NodeImpl* node(const MDataHandle& h) { return h.fNode; }
    static PlugData* data(const MArrayDataBuilder& b) { return b.fTarget; }
};

// Component c of a numeric leaf as a double, whatever its store.
double readNumber(const LeafValue& v, Store store, int c);
// False, with the value left as it was, when x (truncated) is not a value of an integer store.
bool writeNumber(LeafValue& v, Store store, int c, double x);
std::int64_t readInt64(const LeafValue& v, Store store, int c);
bool writeInt64(LeafValue& v, Store store, int c, std::int64_t x);
// The store that holds the value of a leaf of `attr` (a generic attribute: what was last set).
Store effectiveStore(const LeafValue& v, const Attribute& attr);
// Deep copy of a value level, data objects included.
PlugData deepCopy(const PlugData& data);

}  // namespace MayaInternal
